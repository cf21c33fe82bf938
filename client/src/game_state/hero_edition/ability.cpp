/*
 * Fills the hero editor's ability area and reacts to its buttons. handle_build_ability spawns one
 * button per ability of the edited hero's class, marking those the hero already has.
 * handle_ability_interaction adds or removes an ability on a press, or refills the shared tooltip
 * on hover. The two meet in the squads resource: a press marks it changed and alters the list
 * length, which makes the builder recreate the buttons with fresh selection marks.
 */
#include "game_state/hero_edition/ability.hpp"

#include "game_state/hero_edition/card.hpp"
#include "rules/abilities.hpp"
#include "rules/constraint.hpp"
#include "rules/costs.hpp"
#include "rules/texts.hpp"
#include "util/stop.hpp"

#include <algorithm>
#include <array>

namespace velmorin::game_state::hero_edition::ability {

namespace {

using engine::px;

// In class order; each class's abilities follow the previous class's.
constexpr std::array<AbilityRange, model::hero_class_count> class_ranges = {{
    {12, 12}, {0, 12}, {24, 12}, {36, 12}, {48, 13}, {61, 13}, {74, 12},
    {86, 13}, {99, 12}, {111, 12}, {123, 12}, {135, 12}, {147, 12}, {159, 12},
}};

std::string name_of(model::AbilityId ability) {
    std::string name;
    rules::ability_name(ability, name);
    return name;
}

}  // namespace

// The class value is the index into the table, so reordering the classes means reordering the
// table. Index 4 gives {48, 13}, that is ids 48 to 60. A value past the table gives an empty
// range, hence no buttons.
AbilityRange class_abilities(model::HeroClass hero_class) {
    const auto index = static_cast<std::size_t>(hero_class);
    return index < class_ranges.size() ? class_ranges[index] : AbilityRange{};
}

// The order is relied upon: handle_ability_interaction inserts the gold cost after index 1, so the
// name and the description must stay the first two entries.
std::vector<std::string> ability_tooltip_texts(model::AbilityId ability) {
    std::vector<std::string> texts;
    texts.push_back("Ability: " + name_of(ability));
    texts.push_back("Description: this is a good ability");
    std::string activation;
    for (const model::Characteristic& cost : rules::ability_activation_cost(ability)) {
        // Costs of other kinds are passed over, and an ability without a PA cost gets no
        // activation line at all.
        if (cost.kind == model::CharacteristicKind::PA) activation += " " + std::to_string(cost.amount) + " PA";
    }
    if (!activation.empty()) texts.push_back("Activation: " + activation);
    const rules::AbilityReach reach = rules::ability_reach(ability);
    texts.push_back("Reach: " + std::to_string(reach.minimum) + " - " + std::to_string(reach.maximum));
    return texts;
}

void handle_build_ability(engine::Commands commands, std::optional<engine::Res<common::SquadsResource>> squads,
                          std::optional<engine::Res<common::AssetsResource>> assets,
                          std::optional<engine::Res<common::AbilityIcons>> icons,
                          engine::Query<engine::Entity, engine::Ref<AbilityContainer>> containers,
                          engine::Local<BuiltAbilities> built) {
    // The resources are optional, so the system can run before they exist; it then returns without
    // touching what it remembers and tries again next time.
    if (!squads || !assets || !icons) return;
    const model::Hero* hero = edited_hero(**squads);
    if (!hero) return;
    bool added = false;
    for (auto [entity, container] : containers) added = added || container.is_added();
    // The squads resource changes for many reasons, so the class and list length of the last build
    // are compared too. An ability press always moves the length by one, which is enough to
    // trigger a rebuild here.
    const bool list_changed = squads->is_changed() && (built->hero_class != hero->class_ ||
                                                       built->length != hero->abilities.size());
    // A newly added area is empty and needs filling even when class and length match the
    // remembered ones.
    if (!added && !list_changed) return;

    auto area = containers.single();
    // Reached only when a build is due, so having no area at all is fine until the list changes; a
    // second area stops the program.
    if (!area) util::stop_program("The hero edition screen has no single ability area");
    built->hero_class = hero->class_;
    built->length = hero->abilities.size();
    const engine::Entity area_entity = std::get<0>(*area);
    // The area itself stays and only its contents go, otherwise the new buttons would be added
    // after the old ones.
    commands.entity(area_entity).despawn_descendants();
    engine::ChildSpawner spawner(commands, area_entity);

    const AbilityRange range = class_abilities(hero->class_);
    // The end is exclusive: {159, 12} runs from 159 to 170.
    for (std::size_t id = range.first; id < std::size_t(range.first) + range.count; ++id) {
        const auto ability = static_cast<model::AbilityId>(id);
        const bool chosen = std::ranges::find(hero->abilities, ability) != hero->abilities.end();
        engine::Node button{.height = px(40.0f),
                            .min_width = px(60.0f),
                            .margin = {.left = px(0.0f), .right = px(10.0f), .top = px(10.0f), .bottom = px(0.0f)},
                            .padding = engine::UiRect::all(px(5.0f))};
        engine::Node panel{.min_width = engine::percent(100.0f),
                           .min_height = engine::percent(100.0f),
                           .align_items = engine::AlignItems::Center,
                           .justify_content = engine::JustifyContent::Center,
                           .padding = engine::UiRect::all(px(5.0f)),
                           .column_gap = px(6.0f)};
        // Yields the text to show and its localisation data, which are spawned together below so
        // that the label can be translated.
        auto [shown, localized] = common::make_localized_text(name_of(ability));
        spawn_picker_button(spawner, button, ButtonAbility{ability}, chosen).with_children([&](engine::ChildSpawner& inner) {
            inner.spawn(panel, engine::BackgroundColor{idle_color}, pass_pointer())
                .with_children([&](engine::ChildSpawner& content) {
                    content.spawn(sized_node(24.0f, 24.0f),
                                  engine::UiImage{.image = common::ability_icon(**icons, ability)}, pass_pointer());
                    content.spawn(engine::Node{}, edition_text(std::move(shown), 14.0f, (*assets)->font),
                                  std::move(localized), pass_pointer());
                });
        });
    }
}

void handle_ability_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const ButtonAbility&, const ButtonSelected*,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Entity, engine::With<DetailsContainer>> tooltips,
    std::optional<engine::Res<common::AssetsResource>> assets, engine::ResMut<common::SquadsResource> squads) {
    for (auto [interaction, button, selected] : buttons) {
        if (interaction == engine::Interaction::Pressed) {
            // The change is flagged by hand, and the access below bypasses detection. This flag is
            // what handle_build_ability and handle_build_hero_card look for, so without it neither
            // the buttons nor the card would follow the press.
            squads.set_changed();
            model::Hero* hero = edited_hero(squads.bypass_change_detection());
            if (!hero) continue;
            // The selection mark dates from the last build, so the ability is searched for again
            // before erasing; erasing the end iterator would be undefined behaviour.
            if (selected) {
                auto found = std::ranges::find(hero->abilities, button.ability);
                if (found != hero->abilities.end()) hero->abilities.erase(found);
            } else {
                hero->abilities.push_back(button.ability);
            }
        } else if (interaction == engine::Interaction::Hovered && assets) {
            // The lines come out as name, description, gold cost, activation if there is one,
            // reach, effects, constraints and cooldown.
            std::vector<TooltipLine> lines;
            std::vector<std::string> texts = ability_tooltip_texts(button.ability);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                lines.push_back({common::make_localized_text(std::move(texts[i]))});
                // The cost comes right after the description.
                if (i == 1) lines.push_back({.cost = rules::ability_gold_cost(button.ability)});
            }
            for (const model::AbilityEffect& effect : rules::ability_effects(button.ability)) {
                std::string text = rules::effect_description(effect);
                // The key takes a copy of the text before the next line moves the text away;
                // swapping the two would leave the key with a moved-from string.
                common::LocalizedText localized{.key = text, .effect = true};
                lines.push_back({{std::move(text), std::move(localized)}});
            }
            if (auto constraints = rules::ability_constraints(button.ability)) {
                for (rules::AbilityConstraint constraint : *constraints) {
                    lines.push_back({common::make_localized_text(std::string(rules::constraint_description(constraint)))});
                }
            }
            if (auto cooldown = rules::ability_cooldown(button.ability)) {
                lines.push_back({common::make_localized_text("Cooldown: " + std::to_string(*cooldown))});
            }
            auto tooltip = tooltips.single();
            // Hovering needs exactly one details container, since the lines are put under that
            // single entity.
            if (!tooltip) util::stop_program("The hero edition screen has no single tooltip");
            refill_tooltip(commands, std::get<0>(*tooltip), **assets, std::move(lines));
        }
    }
}

}  // namespace velmorin::game_state::hero_edition::ability

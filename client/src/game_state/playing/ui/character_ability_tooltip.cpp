/*
 * Spawns a hidden panel under an ability button and switches its visibility from the button's
 * interaction. The contents are fixed at spawn time from the rules lookups, so pointing at the
 * button changes visibility and not text. The system goes from each button whose interaction
 * changed to its children and picks out the panel by its marker component, so the panel has to
 * stay a direct child of the button.
 */
#include "game_state/playing/ui/character_ability_tooltip.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/effect_lines.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/abilities.hpp"
#include "rules/constraint.hpp"

namespace velmorin::game_state::playing::ui::character_ability_tooltip {

using namespace ui_component::panel_style;
using namespace ui_component::text;

using engine::percent;
using engine::px;

std::string reach_text(model::AbilityId ability) {
    const rules::AbilityReach reach = rules::ability_reach(ability);
    return std::to_string(reach.minimum) + " - " + std::to_string(reach.maximum);
}

void spawn_ability_tooltip(engine::ChildSpawner& button, const common::AssetsResource& assets, model::AbilityId ability) {
    // A bottom offset of 100% puts the panel's lower edge at the button's top edge, and the 24 px
    // bottom margin lifts it clear of the button.
    engine::Node node{.position_type = engine::PositionType::Absolute,
                      .left = px(0.0f),
                      .bottom = percent(100.0f),
                      .width = px(280.0f),
                      .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(24.0f)},
                      .padding = engine::UiRect::all(px(8.0f)),
                      .flex_direction = engine::FlexDirection::Column};

    const std::string reach = reach_text(ability);
    button
        .spawn(node, UiAbilityTooltip{}, engine::NodeVisibility::Hidden, engine::GlobalZIndex{floating_layer},
               engine::BackgroundColor{tooltip_color}, engine::BorderRadius::all(px(6.0f)), pass_through())
        .with_children([&](engine::ChildSpawner& tooltip) {
            // The visible text is spawned already filled in, while the key keeps its {value}
            // placeholder with the value beside it, so both have to describe the same sentence.
            tooltip.spawn(engine::Node{}, panel_text("Reach: " + reach, 12.0f, assets.font),
                          common::LocalizedText{.key = "Reach: {value}", .value = reach});
            for (const model::AbilityEffect& effect : rules::ability_effects(ability))
                ui_component::effect_lines::spawn_effect_lines(tooltip, effect, assets.font, assets.coins_image, "");
            const auto constraints = rules::ability_constraints(ability);
            // An ability without constraints ends the child list here. The return leaves only this
            // lambda, so the panel keeps the reach and effect lines spawned above.
            if (!constraints) return;
            for (const rules::AbilityConstraint constraint : *constraints) {
                std::string text(rules::constraint_description(constraint));
                tooltip.spawn(engine::Node{}, panel_text(text, 12.0f, assets.font), common::LocalizedText{.key = text});
            }
        });
}

namespace {

void handle_ui_ability_tooltip(
    engine::Query<const engine::Interaction&, const engine::Children&, engine::Changed<engine::Interaction>,
                  engine::With<character_ability::UiCharacterAbilityEvent>>
        buttons,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<UiAbilityTooltip>> tooltips) {
    for (auto [interaction, children] : buttons) {
        // Anything but None counts as pointing at the button, so a press does not close the panel.
        const engine::NodeVisibility wanted =
            interaction == engine::Interaction::None ? engine::NodeVisibility::Hidden : engine::NodeVisibility::Inherited;
        for (engine::Entity child : children) {
            // The lookup gives nothing for children without the tooltip marker, which leaves the
            // button's other content untouched.
            auto visibility = tooltips.get(child);
            if (visibility) **visibility = wanted;
        }
    }
}

}  // namespace

void register_character_ability_tooltip(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Heroes, engine::system<handle_ui_ability_tooltip>()));
}

}  // namespace velmorin::game_state::playing::ui::character_ability_tooltip

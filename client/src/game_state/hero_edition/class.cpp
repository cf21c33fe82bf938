/*
 * Keeps the row of class buttons in step with the edited hero and answers the pointer on them. A
 * press writes the new class into SquadsResource; handle_build_class then sees the changed
 * resource and a class that differs from the one in its BuiltClass, and spawns the row anew with
 * the new selection. A hover leaves the hero alone and refills the shared tooltip. Both systems
 * reach the hero through edited_hero and do nothing to it when that gives null.
 */
#include "game_state/hero_edition/class.hpp"

#include "game_state/hero_edition/card.hpp"
#include "rules/characteristics.hpp"
#include "rules/texts.hpp"
#include "util/stop.hpp"

#include <string>

namespace velmorin::game_state::hero_edition::class_ {

namespace {

using engine::px;

// The button carries its class in ButtonClass, which handle_class_interaction reads back on a
// press or hover.
void spawn_class_button(engine::ChildSpawner& area, const common::AssetsResource& assets, model::HeroClass hero_class,
                        bool selected) {
    engine::Node button{.margin = {.left = px(0.0f), .right = px(10.0f), .top = px(10.0f), .bottom = px(0.0f)},
                        .padding = engine::UiRect::all(px(5.0f))};
    engine::Node panel{.align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .padding = engine::UiRect{px(10.0f), px(10.0f), px(5.0f), px(5.0f)}};
    spawn_picker_button(area, button, ButtonClass{hero_class}, selected).with_children([&](engine::ChildSpawner& inner) {
        inner.spawn(panel, engine::BackgroundColor{idle_color}, pass_pointer())
            .with_children([&](engine::ChildSpawner& content) {
                content.spawn(sized_node(30.0f, 40.0f),
                              engine::UiImage{.image = common::class_skin_image(assets, hero_class)}, pass_pointer());
            });
    });
}

}  // namespace

// Rebuilds the whole row instead of moving the selection, and only when the area is new or the
// class differs.
void handle_build_class(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                        engine::Res<common::AssetsResource> assets,
                        engine::Query<engine::Entity, engine::Ref<ClassContainer>> containers,
                        engine::Local<BuiltClass> built) {
    const model::Hero* hero = edited_hero(*squads);
    if (!hero) return;
    bool added = false;
    // BuiltClass outlives a visit, so on return it may already equal the hero's class while the
    // new area is still empty; is_added catches that case.
    for (auto [entity, container] : containers) added = added || container.is_added();
    const bool class_changed = squads.is_changed() && built->hero_class != hero->class_;
    if (!added && !class_changed) return;

    auto area = containers.single();
    if (!area) util::stop_program("The hero edition screen has no single class area");
    built->hero_class = hero->class_;
    const engine::Entity area_entity = std::get<0>(*area);
    // Old buttons go first, or each rebuild would append a second set.
    commands.entity(area_entity).despawn_descendants();
    engine::ChildSpawner spawner(commands, area_entity);
    for (std::size_t id = 0; id < model::hero_class_count; ++id) {
        const auto hero_class = static_cast<model::HeroClass>(id);
        spawn_class_button(spawner, *assets, hero_class, hero_class == hero->class_);
    }
}

void handle_class_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const ButtonClass&, const ButtonSelected*,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Entity, engine::With<DetailsContainer>> tooltips,
    std::optional<engine::Res<common::AssetsResource>> assets, engine::ResMut<common::SquadsResource> squads) {
    for (auto [interaction, button, selected] : buttons) {
        if (interaction == engine::Interaction::Pressed) {
            // Pressing the current class must do nothing, since going on would clear the hero's
            // abilities.
            if (selected) continue;
            model::Hero* hero = edited_hero(*squads);
            if (!hero) continue;
            hero->class_ = button.hero_class;
            hero->abilities.clear();
        } else if (interaction == engine::Interaction::Hovered && assets) {
            // A hero with nothing but the class set gives the class's own figures, free of the
            // edited hero's abilities and equipment.
            model::Hero bare{.class_ = button.hero_class};
            const rules::Characteristics base = rules::base_characteristics(bare, {});
            std::vector<TooltipLine> lines;
            lines.push_back({common::make_localized_text("Class: " + std::string(rules::class_name(button.hero_class)))});
            lines.push_back({common::make_localized_text("Health: " + std::to_string(base.health))});
            lines.push_back({common::make_localized_text("Dodge: " + std::to_string(base.dodge))});
            lines.push_back({common::make_localized_text("Blocking: " + std::to_string(base.blocking))});
            auto tooltip = tooltips.single();
            if (!tooltip) util::stop_program("The hero edition screen has no single tooltip");
            refill_tooltip(commands, std::get<0>(*tooltip), **assets, std::move(lines));
        }
    }
}

}  // namespace velmorin::game_state::hero_edition::class_

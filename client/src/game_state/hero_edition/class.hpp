/*
 * Declares the two systems behind the class picker, the tag that tells them which class a button
 * stands for, and the record used to decide on a redraw.
 */
#pragma once

// The fourteen class buttons; a new class empties the hero's abilities.

#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/hero_edition/plugin.hpp"
#include "model/hero.hpp"

#include <optional>

namespace velmorin::game_state::hero_edition::class_ {

struct ButtonClass {
    model::HeroClass hero_class = model::HeroClass::Warrior;
};

// Kept for the program's life: the class the buttons show.
struct BuiltClass {
    // Empty until the first build, so it differs from whatever class the hero has.
    std::optional<model::HeroClass> hero_class;
};

// Does nothing while no hero is edited; otherwise an added area or a changed class needs exactly
// one ClassContainer.
void handle_build_class(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                        engine::Res<common::AssetsResource> assets,
                        engine::Query<engine::Entity, engine::Ref<ClassContainer>> containers,
                        engine::Local<BuiltClass> built);

// A hover needs exactly one DetailsContainer once the assets are present; otherwise the program
// stops.
void handle_class_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const ButtonClass&, const ButtonSelected*,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Entity, engine::With<DetailsContainer>> tooltips,
    std::optional<engine::Res<common::AssetsResource>> assets, engine::ResMut<common::SquadsResource> squads);

}  // namespace velmorin::game_state::hero_edition::class_

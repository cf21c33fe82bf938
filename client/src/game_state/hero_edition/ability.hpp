#pragma once

// The abilities of the hero's class; each press adds or takes off one.

#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/hero_edition/plugin.hpp"
#include "model/hero.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmorin::game_state::hero_edition::ability {

struct ButtonAbility {
    model::AbilityId ability = model::AbilityId{};
};

// The consecutive ability ids a class learns, first and count.
struct AbilityRange {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
};
AbilityRange class_abilities(model::HeroClass hero_class);

// The tooltip's English texts, in order, the cost line left out.
std::vector<std::string> ability_tooltip_texts(model::AbilityId ability);

struct BuiltAbilities {
    std::optional<model::HeroClass> hero_class;
    std::size_t length = 0;
};

void handle_build_ability(engine::Commands commands, std::optional<engine::Res<common::SquadsResource>> squads,
                          std::optional<engine::Res<common::AssetsResource>> assets,
                          std::optional<engine::Res<common::AbilityIcons>> icons,
                          engine::Query<engine::Entity, engine::Ref<AbilityContainer>> containers,
                          engine::Local<BuiltAbilities> built);

void handle_ability_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const ButtonAbility&, const ButtonSelected*,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Entity, engine::With<DetailsContainer>> tooltips,
    std::optional<engine::Res<common::AssetsResource>> assets, engine::ResMut<common::SquadsResource> squads);

}  // namespace velmorin::game_state::hero_edition::ability

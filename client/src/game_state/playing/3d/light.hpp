#pragma once
// The battle's sun and ambient light, from behind the local player's corner.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"

#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace velmorin::game_state::playing::three_d {

glm::quat battle_light_rotation(std::uint64_t local_order);

// The sun, set on entering the match.
void register_light(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

#pragma once
// When a death ends the match: the world slows to a fifth while the battle
// camera closes in on the dying hero; the game-over banner waits for it.
#include "engine/ecs/ecs.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/final_death_cinematic.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

#include <glm/vec3.hpp>

#include <string_view>

namespace velmorin::game_state::game_over {

inline constexpr std::string_view cinematic_log_target = "velmorin::game_state::game_over::cinematic";

using common::FinalDeathCinematic;

inline constexpr float hero_lookup_patience_secs = 1.0f;
inline constexpr float death_clip_patience_secs = 20.0f;
inline constexpr float slow_motion_factor = 0.2f;
inline constexpr float zoom_secs = 0.9f;
inline constexpr float cinematic_secs = 1.8f;
inline constexpr float zoom_amount = 0.65f;
inline constexpr glm::vec3 focus_offset{-7.5f, 0.7f, -7.5f};

// The camera's eased progress after `zoom_elapsed` real seconds, 0 to 1.
float cinematic_progress(float zoom_elapsed);

void update_final_death_cinematic(
    engine::Commands commands, std::optional<engine::ResMut<FinalDeathCinematic>> cinematic,
    engine::Res<engine::RealTime> real_time, engine::ResMut<engine::Time> time,
    engine::Query<const playing::three_d::CharacterComponent&, const engine::Transform&,
                  std::optional<engine::Mut<engine::Visibility>>, const playing::three_d::CharacterAnimation*,
                  engine::Without<engine::Camera>>
        characters,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<engine::Camera>, engine::With<engine::Camera3d>> cameras);

void finish_final_death_cinematic(engine::Commands commands,
                                  std::optional<engine::Res<FinalDeathCinematic>> cinematic,
                                  engine::ResMut<engine::Time> time);

// Gives the clock its speed back when the slow motion had begun, and removes the resource.
void end_final_death_cinematic(engine::Commands& commands, engine::Time& time, bool started, float saved_speed);

}  // namespace velmorin::game_state::game_over

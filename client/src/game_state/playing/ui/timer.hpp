#pragma once
// The turn's count-down on the current player's badge: a display only, it
// never ends a turn.
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"

#include <cstdint>
#include <string>

namespace velmorin::game_state::playing::ui {

// Lives across matches; only a turn start resets it. Counts real time.
struct TurnTimer {
    float elapsed = 0.0f;
    float duration = 60.0f;
};

struct UiTimerBadge {
    std::string player_id;
};
struct UiTimerText {};

inline constexpr engine::Color timer_red = engine::Color::srgb(1.0f, 0.15f, 0.10f, 1.0f);
inline constexpr engine::Color timer_amber = engine::Color::srgb(1.0f, 0.85f, 0.10f, 1.0f);

// 60 s, and more for each living hero and summon of the player.
float turn_duration_secs(std::uint32_t heroes, std::uint32_t summons);
engine::Color timer_color(float remaining);
// The whole seconds shown: never below 0.
std::int32_t timer_number(float remaining);

struct TimerShake {
    float rotation_radians = 0.0f;
    float scale = 1.0f;
};
// Advances the shake time by `delta` while little time is left, resets it otherwise.
TimerShake timer_shake(float remaining, float delta, float& shake_time);

void update_ui_timer(
    engine::ResMut<TurnTimer> timer, engine::Res<engine::RealTime> time,
    engine::Query<engine::Entity, engine::Added<three_d::CurrentPlayingPlayer>> started,
    engine::Query<const common::PlayerComponent&, engine::With<three_d::CurrentPlayingPlayer>> current,
    engine::Query<const three_d::CharacterComponent&, const three_d::CharacterState&,
                  engine::Without<common::RemovedEntity>>
        characters,
    engine::Query<const UiTimerBadge&, engine::Mut<engine::NodeVisibility>, engine::Mut<engine::BorderColor>,
                  const engine::Children*>
        badges,
    engine::Query<engine::Mut<engine::Text>, engine::With<UiTimerText>> texts);

void jiggle_timer(engine::Res<TurnTimer> timer, engine::Res<engine::Time> time, engine::Local<float> shake_time,
                  engine::Query<engine::Mut<engine::UiTransform>, engine::With<UiTimerBadge>> badges);

}  // namespace velmorin::game_state::playing::ui

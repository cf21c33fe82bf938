#pragma once
// The turn's count-down on the current player's badge: a display only, it
// never ends a turn.
#include "engine/app/app.hpp"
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

namespace velmorin::game_state::playing::ui::timer {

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

// The turn timer; its resource lives across matches.
void register_timer(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::timer

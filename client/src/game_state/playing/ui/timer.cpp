/*
 * Shows a turn's remaining time on the badge of the player whose turn it is. One system keeps the
 * TurnTimer resource: it restarts it when CurrentPlayingPlayer is newly added, advances it, and
 * writes visibility, color and number to the badges. A second system reads the same resource to
 * rotate and scale them. Both go through small functions that map the remaining seconds to a look,
 * with common thresholds at 15 and 5 seconds.
 */
#include "game_state/playing/ui/timer.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace velmorin::game_state::playing::ui::timer {

float turn_duration_secs(std::uint32_t heroes, std::uint32_t summons) {
    // Three heroes and two summons give 60 + 45 + 10 = 115 seconds. The sum is done in 64 bits
    // because 15 times a large 32-bit count could wrap.
    const std::uint64_t seconds = 60u + 15u * std::uint64_t{heroes} + 5u * std::uint64_t{summons};
    return static_cast<float>(seconds);
}

engine::Color timer_color(float remaining) {
    // The bounds are strict: exactly 5 seconds is still amber and exactly 15 is still white. Past
    // the end the remaining time is negative and stays red.
    if (remaining < 5.0f) return timer_red;
    if (remaining < 15.0f) return timer_amber;
    return engine::Color::white();
}

std::int32_t timer_number(float remaining) {
    // Rounding up keeps a 1 on show until the time has run out: 4.2 gives 5, 0.3 gives 1, 0 gives
    // 0.
    const float up = std::ceil(remaining);
    if (std::isnan(up) || up < 1.0f) return 0;
    // The int32 maximum becomes 2^31 as a float, which no longer fits an int32, so equality has to
    // be caught here as well.
    if (up >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(up);
}

TimerShake timer_shake(float remaining, float delta, float& shake_time) {
    if (remaining < 5.0f) {
        shake_time += delta;
        // The swing reaches pi/7, about 26 degrees, to either side, while the absolute value makes
        // the scale swell from 1.15 to 1.25 on both sides.
        const float wave = std::sin(24.0f * shake_time);
        return {std::numbers::pi_v<float> / 7.0f * wave, 1.15f + 0.1f * std::abs(wave)};
    }
    if (remaining < 15.0f) {
        shake_time += delta;
        return {std::numbers::pi_v<float> / 14.0f * std::sin(9.0f * shake_time), 1.05f};
    }
    // The next shake then starts at a sine of 0, upright, and the default result returned here
    // puts the badge back to no rotation and scale 1.
    shake_time = 0.0f;
    return {};
}

namespace {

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
    engine::Query<engine::Mut<engine::Text>, engine::With<UiTimerText>> texts) {
    const common::PlayerComponent* playing = nullptr;
    for (auto [player] : current) {
        playing = &player;
        break;
    }
    // The reset comes before the delta is added, so a turn's first frame already counts.
    // Characters are counted only here: a death or a summon later in the turn leaves the duration
    // as it is. With no current player the previous duration stays.
    if (!started.is_empty()) {
        timer->elapsed = 0.0f;
        if (playing) {
            std::uint32_t heroes = 0, summons = 0;
            for (auto [character, state] : characters) {
                if (character.player_id != playing->player.id || state.is(three_d::CharacterStateKind::Dying)) continue;
                ++(character.spawned_by_invocation ? summons : heroes);
            }
            timer->duration = turn_duration_secs(heroes, summons);
        }
    }
    // The server's turn runs on the wall clock: a slow frame is not cut down to the engine's cap.
    timer->elapsed += time->delta_secs();
    const float remaining = timer->duration - timer->elapsed;
    const engine::Color color = timer_color(remaining);
    const std::string number = std::to_string(timer_number(remaining));

    for (auto [badge, visibility, border, children] : badges) {
        const bool shown = playing && playing->player.id == badge.player_id;
        visibility.set_if_neq(shown ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden);
        if (border.read().top != color) *border = engine::BorderColor::all(color);
        if (!children) continue;
        // Number and color go to hidden badges too; only the visibility depends on whose turn it
        // is.
        for (engine::Entity child : *children) {
            auto text = texts.get(child);
            if (!text) continue;
            (*text)->text = number;
            (*text)->color = color;
        }
    }
}

void jiggle_timer(engine::Res<TurnTimer> timer, engine::Res<engine::Time> time, engine::Local<float> shake_time,
                  engine::Query<engine::Mut<engine::UiTransform>, engine::With<UiTimerBadge>> badges) {
    const TimerShake shake = timer_shake(timer->duration - timer->elapsed, time->delta_secs(), *shake_time);
    for (auto [transform] : badges) {
        transform->rotation_radians = shake.rotation_radians;
        transform->scale = {shake.scale, shake.scale};
    }
}

}  // namespace

void register_timer(engine::App& app) {
    using engine::system;
    app.init_resource<TurnTimer>();
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Turn, system<update_ui_timer>(), system<jiggle_timer>()));
}

}  // namespace velmorin::game_state::playing::ui::timer

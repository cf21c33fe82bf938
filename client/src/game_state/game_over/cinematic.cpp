/*
 * Advances the final death cinematic once per call, with its whole state in one resource. It first
 * waits for the hero and then for the death animation, next records the camera and the clock
 * speed, and from then on zooms until the time is up. Durations are counted on the real clock, so
 * the slow motion it causes does not stretch them. Normal end, failure and early finish share one
 * function that restores the speed and removes the resource.
 */
#include "game_state/game_over/cinematic.hpp"

#include "engine/log/log.hpp"

#include <algorithm>
#include <variant>

namespace velmorin::game_state::game_over {

namespace log = engine::log;

float cinematic_progress(float zoom_elapsed) {
    const float s = std::clamp(zoom_elapsed / zoom_secs, 0.0f, 1.0f);
    // Smoothstep: the slope is zero at both ends, so the motion starts and stops gently. With
    // `zoom_secs` 0.9, 0.225 s gives s = 0.25 and a progress of about 0.156, 0.45 s gives 0.5, and
    // from 0.9 s on it stays 1.
    return s * s * (3.0f - 2.0f * s);
}

void end_final_death_cinematic(engine::Commands& commands, engine::Time& time, bool started, float saved_speed) {
    // `saved_speed` is recorded only at the start, so before that the clock must be left alone.
    if (started) time.set_relative_speed(saved_speed);
    commands.remove_resource<FinalDeathCinematic>();
}

void update_final_death_cinematic(
    engine::Commands commands, std::optional<engine::ResMut<FinalDeathCinematic>> cinematic,
    engine::Res<engine::RealTime> real_time, engine::ResMut<engine::Time> time,
    engine::Query<const playing::three_d::CharacterComponent&, const engine::Transform&,
                  std::optional<engine::Mut<engine::Visibility>>, const playing::three_d::CharacterAnimation*,
                  engine::Without<engine::Camera>>
        characters,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<engine::Camera>, engine::With<engine::Camera3d>> cameras) {
    if (!cinematic) return;
    FinalDeathCinematic& state = **cinematic;
    const float dt = real_time->delta_secs();
    // Captures by reference, so `started` is read when an ending happens and not when the lambda
    // is made.
    auto end = [&](std::string_view warning) {
        if (!warning.empty()) log::warn(cinematic_log_target, "{}", warning);
        end_final_death_cinematic(commands, *time, state.started, state.saved_speed);
    };

    std::optional<decltype(*characters.begin())> hero;
    for (auto row : characters) {
        if (std::get<0>(row).id == state.final_hero_id) {
            hero.emplace(row);
            break;
        }
    }
    if (!hero) {
        // Once the zoom runs a missing hero ends it at once; before that, the hero may still turn
        // up within the patience time.
        if (state.started) return end("Final hero disappeared during the game-over cinematic");
        state.wait_elapsed += dt;
        if (state.wait_elapsed >= hero_lookup_patience_secs) end("Final hero was not available for the game-over cinematic");
        return;
    }
    auto& [character, hero_transform, visibility, animation] = *hero;

    if (!state.started) {
        // The same counter serves both waits: half a second spent looking for the hero already
        // counts towards the 20 seconds allowed for the animation.
        state.wait_elapsed += dt;
        if (!animation || !animation->death) {
            if (state.wait_elapsed >= death_clip_patience_secs) end("Final hero's death animation did not start in time");
            return;
        }
        auto camera = cameras.single();
        if (!camera) return end("Cannot play the game-over cinematic without a single game camera");
        auto& [camera_transform, camera_value] = *camera;
        const auto* orthographic = std::get_if<engine::OrthographicProjection>(&camera_value.read().projection);
        if (!orthographic) return end("Cannot play the game-over cinematic without an orthographic camera");
        state.camera_start_translation = camera_transform.read().translation;
        state.camera_start_scale = orthographic->scale;
        // Must be read before the clock is slowed, or the slow speed would be the one restored.
        // The factor applies to the current speed: 1 becomes 0.2 and 2 becomes 0.4.
        state.saved_speed = static_cast<float>(time.read().relative_speed());
        state.started = true;
        state.zoom_elapsed = 0.0f;
        time->set_relative_speed(static_cast<double>(state.saved_speed) * slow_motion_factor);
        log::info(cinematic_log_target, "Final death close-up on {}", state.final_hero_id);
    }

    if (visibility) visibility->set_if_neq(engine::Visibility::Visible);
    // The starting frame falls through to here, so its own duration already counts towards the
    // zoom.
    state.zoom_elapsed += dt;
    auto camera = cameras.single();
    if (!camera) return end("Game camera disappeared during the game-over cinematic");
    auto& [camera_transform, camera_value] = *camera;
    auto* orthographic = std::get_if<engine::OrthographicProjection>(&camera_value->projection);
    if (!orthographic) return end("Game camera projection changed during the game-over cinematic");
    const float t = cinematic_progress(state.zoom_elapsed);
    camera_transform->translation = state.camera_start_translation + t * (hero_transform.translation + focus_offset);
    // Computed from the recorded scale and not from the last frame's, so the reduction does not
    // compound: half progress gives 0.675 of the start, full progress 0.35.
    orthographic->scale = state.camera_start_scale * (1.0f - zoom_amount * t);
    // The zoom is complete after 0.9 s; the remaining 0.9 s up to `cinematic_secs` hold the
    // close-up.
    if (state.zoom_elapsed >= cinematic_secs) end("");
}

// Cuts short a cinematic that is still present, waiting or zooming; once the resource is gone it
// does nothing.
void finish_final_death_cinematic(engine::Commands commands,
                                  std::optional<engine::Res<FinalDeathCinematic>> cinematic,
                                  engine::ResMut<engine::Time> time) {
    if (!cinematic) return;
    end_final_death_cinematic(commands, *time, (*cinematic)->started, (*cinematic)->saved_speed);
}

}  // namespace velmorin::game_state::game_over

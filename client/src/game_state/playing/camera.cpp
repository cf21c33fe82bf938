/*
 * Places the match's camera by the local player's order, looking down at the middle of the board
 * from one of two opposite corners.
 */
#include "game_state/playing/camera.hpp"

#include "engine/log/log.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"

namespace velmorin::game_state::playing {

namespace {
constexpr std::string_view log_target = "velmorin::game_state::playing::camera";
}

std::uint64_t local_player_order(LocalPlayers& players) {
    // Fails for no local player as well as for several; both fall back to order 0 after the
    // warning.
    auto single = players.single();
    if (!single) {
        engine::log::warn(log_target, "No single local player: the board is seen from the first corner");
        return 0;
    }
    auto [player] = *single;
    return player.player.order;
}

engine::Transform battle_camera_transform(std::uint64_t local_order) {
    // Any order other than 0 takes the far corner. Both corners lie 8 units from the target 7.5 on
    // each axis (7.5 - 8 = -0.5, 7.5 + 8 = 15.5), so the two views mirror each other.
    const float corner = local_order == 0 ? -0.5f : 15.5f;
    return engine::Transform::from_xyz(corner, 10.666667f, corner).looking_at({7.5f, 0.0f, 7.5f}, {0.0f, 1.0f, 0.0f});
}

void setup_cameras(engine::Commands commands, LocalPlayers players) {
    engine::OrthographicProjection projection;
    projection.near = 0.0f;
    projection.far = 1000.0f;
    projection.viewport_origin = {0.5f, 0.5f};
    projection.scaling_mode = engine::ScalingMode::auto_min(24.0f, 18.666666f);
    projection.scale = 1.0f;
    commands.spawn(engine::Camera{.projection = projection}, engine::Camera3d{},
                   battle_camera_transform(local_player_order(players)), engine::Tonemapping::Filmic, engine::Bloom{},
                   engine::Msaa{4}, engine::ShadowFilteringMethod::Gaussian, engine::MeshPickingCamera{});
}

}  // namespace velmorin::game_state::playing

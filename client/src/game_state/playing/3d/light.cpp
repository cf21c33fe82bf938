/*
 * Lights the battle with one shadow-casting directional light and a bluish ambient light, both
 * created on entering Playing. The local player's order picks the sun's angle, so the light is set
 * for that player's side of the board.
 */
#include "game_state/playing/3d/light.hpp"

#include "engine/render/light.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/playing/camera.hpp"

#include <cmath>

namespace velmorin::game_state::playing::three_d {

// Builds the product of a turn about x by theta_x and one about y by theta_y, with y applied
// first; the components are w, x, y, z of half-angle products. For order 0, a is -0.9 and b is
// -0.1, giving about (0.619, -0.779, -0.062, 0.078). Every order but 0 shares the second pair of
// angles.
glm::quat battle_light_rotation(std::uint64_t local_order) {
    const float theta_x = local_order == 0 ? -1.8f : -1.3f;
    const float theta_y = local_order == 0 ? -0.2f : 0.2f;
    const float a = theta_x / 2.0f;
    const float b = theta_y / 2.0f;
    return glm::quat(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::cos(a) * std::sin(b),
                     std::sin(a) * std::sin(b));
}

namespace {

void setup_light(engine::Commands commands,
                 engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> players) {
    engine::Transform placement = engine::Transform::from_xyz(0.0f, 16.0f, 0.0f);
    placement.rotation = battle_light_rotation(local_player_order(players));
    commands.spawn(engine::DirectionalLight{.color = engine::Color::srgb(1.0f, 0.95f, 0.85f, 1.0f),
                                            .illuminance = 22000.0f,
                                            .shadows_enabled = true,
                                            .contact_shadows_enabled = false,
                                            .shadow_depth_bias = 0.04f,
                                            .shadow_normal_bias = 1.2f},
                   engine::build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f), placement);
    commands.insert_resource(engine::AmbientLight{engine::Color::srgb(0.75f, 0.82f, 1.0f, 1.0f), 120.0f});
}

}  // namespace

void register_light(engine::App& app) {
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<setup_light>());
}

}  // namespace velmorin::game_state::playing::three_d

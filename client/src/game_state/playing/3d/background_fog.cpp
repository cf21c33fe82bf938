/*
 * Spawns one large alpha-blended plane under the board on entering the match. The same constants
 * size the mesh and fill the material's parameters, so the shader's idea of the plane matches the
 * geometry.
 */
#include "game_state/playing/3d/background_fog.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

void setup_background_fog(engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                          engine::ResMut<engine::Assets<BackgroundFogMaterial>> fogs) {
    // The shader gets the plane's full extent, 29, while the mesh below takes half sizes, 14.5.
    // Centred on 8, the plane runs from -6.5 to 22.5 along x and z.
    const BackgroundFogMaterial fog{
        {fog_board_half_extent, fog_board_half_extent, fog_plane_extent, fog_plane_extent}};
    commands.spawn(engine::Mesh3d{meshes->add(engine::plane_mesh(fog_plane_extent / 2.0f, fog_plane_extent / 2.0f))},
                   engine::MeshMaterial3d<BackgroundFogMaterial>{fogs->add(fog)},
                   engine::Transform::from_translation(fog_plane_position), engine::Visibility::Inherited,
                   engine::NotShadowCaster{}, engine::NotShadowReceiver{});
}

void register_background_fog(engine::App& app) {
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<setup_background_fog>());
}

}  // namespace velmorin::game_state::playing::three_d

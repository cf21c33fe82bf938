#include "game_state/playing/3d/scenery_materials.hpp"

#include "engine/render/custom_material.hpp"
#include "game_state/loading/warmup.hpp"
#include "game_state/playing/3d/background_fog.hpp"
#include "game_state/playing/3d/background_skybox.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/placement_fire.hpp"

namespace velmorin::game_state::playing::three_d {

void SceneryMaterialsPlugin::build(engine::App& app) const {
    namespace loading = game_state::loading;
    app.add_plugin(engine::MaterialPlugin<LineMaterial>{});
    app.add_plugin(engine::MaterialPlugin<BoardTerrainMaterial>{});
    app.add_plugin(engine::MaterialPlugin<BackgroundFogMaterial>{});
    app.add_plugin(engine::MaterialPlugin<PlacementFireMaterial>{});
    app.add_plugin(engine::MaterialPlugin<StarsMaterial>{});
    loading::add_warmup_material<loading::LineItem>(app, LineMaterial{});
    loading::add_warmup_material<loading::TerrainItem>(app, BoardTerrainMaterial{});
    loading::add_warmup_material<loading::BackgroundFogItem>(
        app, BackgroundFogMaterial{{fog_board_half_extent, fog_board_half_extent, fog_plane_extent, fog_plane_extent}});
    loading::add_warmup_material<loading::PlacementFireItem>(app, PlacementFireMaterial{{0.8f, 0.0f, 0.0f, 0.0f}});
    loading::add_warmup_material<loading::StarsItem>(app, StarsMaterial{});
}

}  // namespace velmorin::game_state::playing::three_d

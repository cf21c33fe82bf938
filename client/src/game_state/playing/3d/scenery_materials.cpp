/*
 * Registers the material types used by the battle's scenery and gives each one a warm-up item. The
 * plugins come first, then one warm-up call per type with a sample value of the material. A
 * material added here needs both halves: the plugin line and the warm-up line.
 */
#include "game_state/playing/3d/scenery_materials.hpp"

#include "engine/render/custom_material.hpp"
#include "game_state/common/warmup_items.hpp"
#include "game_state/playing/3d/background_fog.hpp"
#include "game_state/playing/3d/background_skybox.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/placement_fire.hpp"

namespace velmorin::game_state::playing::three_d {

void SceneryMaterialsPlugin::build(engine::App& app) const {
    app.add_plugin(engine::MaterialPlugin<LineMaterial>{});
    app.add_plugin(engine::MaterialPlugin<BoardTerrainMaterial>{});
    app.add_plugin(engine::MaterialPlugin<BackgroundFogMaterial>{});
    app.add_plugin(engine::MaterialPlugin<PlacementFireMaterial>{});
    app.add_plugin(engine::MaterialPlugin<StarsMaterial>{});
    common::add_warmup_material<common::LineItem>(app, LineMaterial{});
    common::add_warmup_material<common::TerrainItem>(app, BoardTerrainMaterial{});
    // The sample is filled from the fog constants, the board's half extent for the first pair and
    // the plane's extent for the second.
    common::add_warmup_material<common::BackgroundFogItem>(
        app, BackgroundFogMaterial{{fog_board_half_extent, fog_board_half_extent, fog_plane_extent, fog_plane_extent}});
    common::add_warmup_material<common::PlacementFireItem>(app, PlacementFireMaterial{{0.8f, 0.0f, 0.0f, 0.0f}});
    common::add_warmup_material<common::StarsItem>(app, StarsMaterial{});
}

}  // namespace velmorin::game_state::playing::three_d

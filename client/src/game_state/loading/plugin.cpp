/*
 * Registers the loading screen with the app: its resources, the set-up on entering `Loading`, the
 * work of each frame while in it and the clean-up on leaving. The pipeline watch starts at `Home`
 * and outlives the loading state.
 */
#include "game_state/loading/plugin.hpp"

#include "game_state/common/ability_icons.hpp"
#include "game_state/common/equipment_icons.hpp"
#include "game_state/common/user_data/user_data_loading.hpp"
#include "game_state/game_state.hpp"
#include "game_state/loading/assets_loading.hpp"
#include "game_state/loading/loading_screen.hpp"
#include "game_state/loading/pipeline_watch.hpp"
#include "game_state/loading/warmup.hpp"
#include "game_state/state_systems.hpp"

namespace velmorin::game_state::loading {

void LoadingPlugin::build(engine::App& app) const {
    app.init_resource<AssetsLoading>();
    app.init_resource<AssetsResource>();
    common::init_ability_icons(app.world());
    common::init_equipment_icons(app.world());

    // After the assets' set-up, so the title gets the loaded font.
    app.add_systems(engine::OnEnter{GameState::Loading}, setup_loading_assets,
                    engine::system<setup_loading>().after<setup_loading_assets>(),
                    common::setup_loading_user_settings);
    app.add_systems(engine::Update, engine::systems(load_queued_assets, manage_loading, run_warmup, show_loading_title)
                                        .run_if(engine::in_state(GameState::Loading)));
    // Looked up once, here: the context must already be in the world when this plugin is built, or
    // nothing is queued in the background.
    if (auto* render = app.world().get_resource<engine::RenderContext>())
        render->on_renderer_made.push_back(queue_warmup_pipelines);
    app.add_systems(engine::OnExit{GameState::Loading}, remove_state);

    app.init_resource<PipelineWatchResource>();
    app.add_systems(engine::OnEnter{GameState::Home}, mark_pipelines_at_home);
    // Tied to no state, since a pipeline can be built late in any; it returns at once until the
    // mark is set.
    app.add_systems(engine::Last, report_late_pipelines);
}

}  // namespace velmorin::game_state::loading

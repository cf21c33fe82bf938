#include "game_state/loading/plugin.hpp"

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

    // After the assets' set-up, so the title gets the loaded font.
    app.add_systems(engine::OnEnter{GameState::Loading}, setup_loading_assets,
                    engine::system<setup_loading>().after<setup_loading_assets>(),
                    common::setup_loading_user_settings);
    // The early pipelines first, so that the frame that ends the assets' phase still builds them.
    app.add_systems(engine::Update, engine::systems(prepare_warmup_pipelines, load_queued_assets, manage_loading,
                                                    run_warmup, show_loading_title)
                                        .run_if(engine::in_state(GameState::Loading)));
    app.add_systems(engine::OnExit{GameState::Loading}, remove_state);

    app.init_resource<PipelineWatchResource>();
    app.add_systems(engine::OnEnter{GameState::Home}, mark_pipelines_at_home);
    app.add_systems(engine::Last, report_late_pipelines);
}

}  // namespace velmorin::game_state::loading

#pragma once
// The 42 tasks that ask for every asset the client uses, in their fixed order:
// 27 single files, 14 classes, then the summons.
#include <string_view>
#include <vector>

#include "game_state/loading/assets_loading.hpp"
#include "model/identifiers.hpp"

namespace velmorin::game_state::loading {

std::vector<AssetLoadTask> build_loading_tasks();

// The folder of a summon kind under "3d_model/invocation/".
std::string_view summon_directory(model::InvocationKind kind);

// The model, skin and six clips of every summon kind that has a model (all but
// `Double`), into `invocation_assets`; 64 tracked handles.
std::vector<TrackedHandle> load_summon_assets(AssetsResource& assets, engine::AssetServer& server);

}  // namespace velmorin::game_state::loading

#pragma once
#include <string_view>

#include "engine/app/app.hpp"

namespace velmorin::game_state::loading {

// Every log line of the loading screen, its warm-up and its pipeline watch.
inline constexpr std::string_view log_target = "velmorin::game_state::loading";

// The loading screen: asks for every asset, reads the player's files, warms
// the renderer up and fades out into `Home`.
struct LoadingPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::loading

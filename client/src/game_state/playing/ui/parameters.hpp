#pragma once
// The cogwheel at the bottom right and its menu: the settings panel over the
// battle, and surrender.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/settings_panel.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "network/network.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::ui::parameters {

struct UiParameterEvent {
    // The cogwheel: 0 while the menu is closed, 1 while it is open; the entries: 2 Settings, 3 Surrender.
    std::uint8_t value = 0;
    static constexpr std::uint8_t closed = 0, open = 1, settings = 2, surrender = 3;
};
struct UiParameterContainer {};

// The parameters button and its menu, right of the End turn button.
void register_parameters(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::parameters

#pragma once

#include "engine/app/app.hpp"
#include "game_state/common/localization/localization_system.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "game_state/common/volume_system.hpp"

namespace velmorin::game_state::common {

// The settings resource (the default unless one is there), the localization,
// and the volume and saver systems, which run in every state (the saver at the
// end of the frame). `TextT` is the interface's text component, `WalkTag` the
// footsteps channel.
template <class TextT, class WalkTag>
struct SettingsPluginFor {
    void build(engine::App& app) const {
        if (!app.world().has_resource<SettingsResource>()) app.insert_resource(default_settings());
        app.add_plugin(LocalizationPluginFor<TextT>{});
        app.add_systems(engine::Update, engine::system<apply_volume<WalkTag>>());
        add_saver(app, engine::system<save_settings>());
    }
};

}  // namespace velmorin::game_state::common

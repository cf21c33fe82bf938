// A small program with the game's save path and its two ways out: a setting
// changed in the last frame, and many files queued just before, then either
// Escape or an interrupt. The test around it looks at the disk afterwards.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/platform.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "shell/escape.hpp"
#include "util/save_writer.hpp"

namespace common = velmorin::game_state::common;

int main(int argc, char** argv) {
    const std::string_view way = argc > 1 ? argv[1] : "";
    auto saves = std::make_shared<velmorin::util::SaveWriter>();
    if (!engine::platform::install_interrupt_handler(
            [saves] { velmorin::util::flush_saves_before_interrupt_exit(*saves); })) {
        return 3;
    }
    engine::App app;
    app.insert_resource(common::UserDataWriterResource{saves});
    app.add_plugin(common::UserDataWriterPlugin{});
    app.init_resource<engine::ButtonInput<engine::KeyCode>>();
    app.insert_resource(common::SettingsResource{1.0f, 1.0f, common::Language::English});
    app.add_systems(engine::Update, common::save_settings, velmorin::close_on_esc);
    app.update();

    // enough fsynced files that an exit without waiting would cut them short
    for (int i = 0; i < 100; ++i) saves->save("Extra" + std::to_string(i), std::string(16 * 1024, 'a' + i % 26));
    app.world().resource_mut<common::SettingsResource>()->music_volume = 0.25f;
    if (way == "interrupt") {
        app.update();
        std::fputs("queued\n", stderr);
        kill(getpid(), SIGINT);
        for (;;) pause();
    }
    app.world().resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(engine::KeyCode::Escape);
    app.run();
    velmorin::util::finish_saves_at_exit(*saves);
    return 0;
}

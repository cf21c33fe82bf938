// The game as one application: logging, interrupt handler, the application and
// its plugins, the frame loop, the farewell.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/defaults/default_plugins.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/camera.hpp"
#include "game_assets_embedded.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "game_state/plugin.hpp"
#include "game_state/update/worker.hpp"
#include "main/args.hpp"
#include "main/client.hpp"
#include "menu_background/plugin.hpp"
#include "menu_scene/plugin.hpp"
#include "network/network.hpp"
#include "shell/button_style.hpp"
#include "shell/escape.hpp"
#include "shell/toast.hpp"
#include "util/save_writer.hpp"

namespace velmorin {

namespace {

constexpr std::string_view LOG_TARGET = "velmorin";
// Under the user's cache folder: lost, it is only rebuilt.
constexpr std::string_view pipeline_cache_folder = "velmorin";
constexpr std::string_view pipeline_cache_name = "pipeline-cache";
// glibc's own first threshold, kept: on the software device, device memory (render targets, staging
// buffers, memory blocks) is the process's own and comes from malloc.
constexpr std::size_t mapped_allocation_bytes = 128 * 1024;

int run_client(const Args& args, const std::function<void(engine::App&)>& prepare) {
    engine::log::info(LOG_TARGET, "Starting client !");
    engine::platform::map_allocations_from(mapped_allocation_bytes);
    // Its thread starts with the first save, after the handler has blocked the signals.
    auto saves = std::make_shared<velmorin::util::SaveWriter>();
    auto handler = engine::platform::install_interrupt_handler([saves] {
        engine::log::info(LOG_TARGET, "Ctrl+C received, bye dear friend...");
        velmorin::game_state::update::remove_update_folder_at_exit();
        velmorin::util::flush_saves_before_interrupt_exit(*saves);
    });
    if (!handler) {
        engine::log::warn(LOG_TARGET, "Could not install Ctrl+C handler: {}", handler.error());
    } else {
        engine::log::debug(LOG_TARGET, "Ctrl+C handler installed");
    }

    int status = 0;
    {
        engine::App app;
        app.insert_resource(engine::ClearColor{engine::Color::black()});
        app.insert_resource(velmorin::game_state::common::UserDataWriterResource{saves});

        engine::DefaultPlugins defaults;
        engine::Window window;
        window.title = "Velmorin !";
        window.mode = engine::WindowMode::BorderlessFullscreen;
        window.monitor = engine::MonitorSelection::Current;
        defaults.primary_window = window;
        defaults.embedded = engine::EmbeddedSource{{game_assets_embedded_table()}};
        if (auto cache = engine::platform::cache_dir_from(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")))
            defaults.pipeline_cache_file = (*cache / pipeline_cache_folder / pipeline_cache_name).string();
        app.add_plugin(defaults);
        if (prepare) prepare(app);

        app.add_plugin(velmorin::game_state::GameStatePlugin{});
        app.add_plugin(velmorin::button_style::ButtonStylePlugin{});
        app.add_plugin(velmorin::menu_background::MenuBackgroundPlugin{});
        app.add_plugin(velmorin::menu_scene::MenuScenePlugin{});
        app.add_plugin(velmorin::toast::ToastPlugin{});
        app.add_plugin(velmorin::network::NetworkPlugin{args.server_address, args.port});
        app.add_systems(engine::Update, velmorin::close_on_esc);
        // A window or graphics device that could not be opened is a failure, never reported as success.
        status = app.run();
        engine::log::info(LOG_TARGET, "See you later little POS !");
    }
    // A download still under way stops with the process: its partial file goes first.
    velmorin::game_state::update::remove_update_folder_at_exit();
    // A window closed without an exit message ends the loop too: nothing queued may be lost.
    velmorin::util::finish_saves_at_exit(*saves);
    engine::log::info(LOG_TARGET, "Bye dear friend...");
    return status;
}

}  // namespace

int run_program(int argc, char** argv, const std::function<void(engine::App&)>& prepare) {
    engine::log::init_from_env();
    engine::log::set_target_level("velmorin", engine::log::Level::Trace);
    // The framework's diagnostics stay silent, as its own logger is not installed.
    engine::log::set_target_level(engine::log::diagnostic_target, engine::log::Level::Off);
    std::vector<std::string> arguments(argv, argv + argc);
    ArgsOutcome outcome = parse_args(arguments, VELMORIN_SERVER_HOST);
    if (!outcome.args) return outcome.exit_code;
    return run_client(*outcome.args, prepare);
}

}  // namespace velmorin

// The program: logging, command line, interrupt handler, the application and
// its plugins, the frame loop, the farewell.
#include <string>
#include <vector>

#include "app/app.hpp"
#include "game_state/game_state.hpp"
#include "log/log.hpp"
#include "main/args.hpp"
#include "platform/platform.hpp"
#include "time/time.hpp"

namespace log = engine::log;

namespace {
constexpr std::string_view LOG_TARGET = "velmorin";

int run_client(const velmorin::Args& args) {
    log::info(LOG_TARGET, "Starting client !");
    auto handler = engine::platform::install_interrupt_handler(
        [] { log::info(LOG_TARGET, "Ctrl+C received, bye dear friend..."); });
    if (!handler) {
        log::warn(LOG_TARGET, "Could not install Ctrl+C handler: {}", handler.error());
    } else {
        log::debug(LOG_TARGET, "Ctrl+C handler installed");
    }

    {
        engine::App app;
        app.add_plugin(engine::MinimalPlugins{});
        (void)args;
        app.run();
        log::info(LOG_TARGET, "See you later little POS !");
    }
    log::info(LOG_TARGET, "Bye dear friend...");
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    log::init_from_env();
    log::set_target_level("velmorin", log::Level::Trace);
    // The framework's diagnostics stay silent, as its own logger is not installed.
    log::set_target_level(log::diagnostic_target, log::Level::Off);
    std::vector<std::string> arguments(argv, argv + argc);
    velmorin::ArgsOutcome outcome = velmorin::parse_args(arguments, VELMORIN_SERVER_HOST);
    if (!outcome.args) return outcome.exit_code;
    return run_client(*outcome.args);
}

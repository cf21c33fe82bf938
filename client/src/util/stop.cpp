#include "util/stop.hpp"

#include "engine/log/log.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmorin::util {

namespace {

constexpr std::string_view log_target = "velmorin::util";

}  // namespace

void stop_program(std::string_view message) {
    // Said even where the filter silences this module: a stop must never be mute.
    if (engine::log::enabled(engine::log::Level::Error, log_target))
        engine::log::write(engine::log::Level::Error, log_target, message);
    else
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // Other threads may still run: static destructors must not race them, so the process ends at once.
    std::_Exit(stop_exit_status);
}

}  // namespace velmorin::util

// The game, looking for updates at the end-to-end test's own service, on
// 127.0.0.1 at the port VELMORIN_UPDATE_TEST_PORT names (the built-in one when unset).
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/log/log.hpp"
#include "game_state/update/screen.hpp"
#include "main/client.hpp"

namespace {

constexpr const char* port_variable = "VELMORIN_UPDATE_TEST_PORT";

std::string update_origin() {
    const char* text = std::getenv(port_variable);
    if (text == nullptr || *text == '\0') return TEST_UPDATE_ORIGIN ":" TEST_UPDATE_PORT;
    const std::string_view digits(text);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535) {
        engine::log::error(velmorin::game_state::update::LOG_TARGET, "{}={} is not a port; using {}", port_variable, digits, TEST_UPDATE_PORT);
        return TEST_UPDATE_ORIGIN ":" TEST_UPDATE_PORT;
    }
    return std::string(TEST_UPDATE_ORIGIN) + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
    return velmorin::run_program(argc, argv, [](engine::App& app) {
        using namespace velmorin::game_state::update;
        UpdateSettings settings = built_in_update_settings();
        settings.origin = update_origin();
        std::ifstream in(TEST_UPDATE_CA, std::ios::binary);
        std::stringstream roots;
        roots << in.rdbuf();
        // Without it every certificate is refused, which the screen shows as a failure.
        if (!in) engine::log::error(LOG_TARGET, "No test certificate authority at {}", TEST_UPDATE_CA);
        settings.ca_bundle = roots.str();
        app.insert_resource(UpdateServiceResource{std::move(settings)});
    });
}

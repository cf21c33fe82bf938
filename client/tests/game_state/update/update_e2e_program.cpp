// The game, looking for updates at the end-to-end test's own service.
#include <fstream>
#include <sstream>

#include "engine/log/log.hpp"
#include "game_state/update/screen.hpp"
#include "main/client.hpp"

int main(int argc, char** argv) {
    return velmorin::run_program(argc, argv, [](engine::App& app) {
        using namespace velmorin::game_state::update;
        UpdateSettings settings = built_in_update_settings();
        settings.origin = TEST_UPDATE_ORIGIN;
        std::ifstream in(TEST_UPDATE_CA, std::ios::binary);
        std::stringstream roots;
        roots << in.rdbuf();
        // Without it every certificate is refused, which the screen shows as a failure.
        if (!in) engine::log::error(LOG_TARGET, "No test certificate authority at {}", TEST_UPDATE_CA);
        settings.ca_bundle = roots.str();
        app.insert_resource(UpdateServiceResource{std::move(settings)});
    });
}

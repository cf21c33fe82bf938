// The game with the holds an end-to-end case needs to look at a screen that a
// fast machine shows only for a moment. Each hold is asked for by a variable
// that only this program reads, naming a file: the hold lasts while the file exists.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/app/app.hpp"
#include "game_state/loading/loading_screen.hpp"
#include "game_state/playing/ui/your_turn_banner.hpp"
#include "main/client.hpp"

namespace {

constexpr const char* loading_hold_variable = "VELMORIN_TEST_LOADING_HOLD";
// Unlike the loading's, this hold comes back whenever the file does: each turn's banner may be held.
constexpr const char* banner_hold_variable = "VELMORIN_TEST_BANNER_HOLD";

struct LoadingHoldFileResource {
    std::string path;
};

struct BannerHoldFileResource {
    std::string path;
};

void follow_banner_hold(engine::Res<BannerHoldFileResource> file,
                        engine::ResMut<velmorin::game_state::playing::ui::your_turn::TurnBannerHoldResource> hold) {
    std::error_code error;
    const bool held = std::filesystem::exists(file->path, error);
    if (hold.read().held != held) hold->held = held;
}

void release_loading_hold(engine::Res<LoadingHoldFileResource> file,
                          engine::ResMut<velmorin::game_state::loading::LoadingHoldResource> hold) {
    if (!hold.read().held) return;
    std::error_code error;
    if (!std::filesystem::exists(file->path, error)) hold->held = false;
}

}  // namespace

int main(int argc, char** argv) {
    return velmorin::run_program(argc, argv, [](engine::App& app) {
        if (const char* path = std::getenv(loading_hold_variable); path != nullptr && *path != '\0') {
            app.insert_resource(LoadingHoldFileResource{path});
            app.insert_resource(velmorin::game_state::loading::LoadingHoldResource{});
            app.add_systems(engine::Update, release_loading_hold);
        }
        if (const char* path = std::getenv(banner_hold_variable); path != nullptr && *path != '\0') {
            app.insert_resource(BannerHoldFileResource{path});
            app.insert_resource(velmorin::game_state::playing::ui::your_turn::TurnBannerHoldResource{});
            app.add_systems(engine::Update, follow_banner_hold);
        }
    });
}

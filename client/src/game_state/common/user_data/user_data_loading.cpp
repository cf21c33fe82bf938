/*
 * Fetches each user data file by its key, decodes it and settles what a failure means for the
 * player. A file without content and a file that cannot be decoded take different paths: the first
 * gives an empty optional, the second stops the program for squads and key bindings. The setup
 * system then copies what was found over the resources.
 */
#include "game_state/common/user_data/user_data_loading.hpp"

#include "engine/log/log.hpp"
#include "util/stop.hpp"
#include "util/user_data.hpp"

namespace velmorin::game_state::common {
namespace {

constexpr std::string_view log_target = "velmorin::game_state::loading";

// Nothing has written the file yet: the player is told which one, and that it is as they left it.
[[noreturn]] void refuse_file(std::string_view key, std::string_view refusal, const std::string& error) {
    // Does not return, which is why the readers can take `decoded.value()` right after their
    // check.
    util::stop_program(std::string(refusal) + ": " + error +
                       ". File left unchanged: " + (util::user_data_dir() / key).string());
}

}  // namespace

std::optional<SquadsFileContent> read_squads_file() {
    util::UserDataContent content = util::read_user_data(squads_key);
    if (!content) return std::nullopt;
    auto decoded = decode_squads_file(content.value());
    if (!decoded) refuse_file(squads_key, "Failed deserializing user squad file as SquadsResource.", decoded.error());
    return std::move(decoded.value());
}

std::optional<KeyboardBindingsResource> read_keyboard_bindings_file() {
    util::UserDataContent content = util::read_user_data(keyboard_bindings_key);
    if (!content) return std::nullopt;
    auto decoded = decode_keyboard_bindings(content.value());
    if (!decoded) {
        refuse_file(keyboard_bindings_key, "Failed deserializing keyboard bindings file as KeyboardBindingsResource.",
                    decoded.error());
    }
    return decoded.value();
}

std::optional<SettingsResource> read_settings_file() {
    util::UserDataContent content = util::read_user_data(settings_key);
    if (!content) return std::nullopt;
    // A file holding only "music_volume" 0.5 gives that volume, effects at 1 and the preferred
    // language.
    auto decoded = decode_settings(content.value(), default_settings());
    if (!decoded) {
        engine::log::error(log_target, "Ignoring the invalid settings file: {}", decoded.error());
        // To the caller an invalid file now looks like a missing one, so the settings resource
        // keeps its values.
        return std::nullopt;
    }
    return decoded.value();
}

void setup_loading_user_settings(engine::Commands commands, engine::ResMut<SquadsResource> squads,
                                 engine::ResMut<KeyboardBindingsResource> bindings,
                                 engine::ResMut<SettingsResource> settings) {
    if (auto file = read_squads_file()) {
        // Only these two fields are replaced; `edited` and `hero_edited` keep their values.
        squads->squads = std::move(file->squads);
        squads->selected = file->selected;
    }
    if (auto read_bindings = read_keyboard_bindings_file()) commands.insert_resource(*read_bindings);
    // The write stays inside the condition because `save_settings` reacts to modification: an
    // unconditional one would get the defaults written to disk.
    if (auto read_settings = read_settings_file()) *settings = *read_settings;
    squads->is_loaded = true;
    bindings->is_loaded = true;
}

}  // namespace velmorin::game_state::common

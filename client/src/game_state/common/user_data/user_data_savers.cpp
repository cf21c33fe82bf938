/*
 * Turns changed resources into queued saves and reports the saves that failed. Each saver tests
 * its resource, encodes the whole of it and hands the text to the shared writer under the file's
 * key. The settling system then collects failures from that same writer.
 */
#include "game_state/common/user_data/user_data_savers.hpp"

#include "util/stop.hpp"

namespace velmorin::game_state::common {

void save_settings(engine::Res<SettingsResource> settings, engine::Res<UserDataWriterResource> writer) {
    if (!settings.is_modified()) return;
    writer->writer->save(settings_key, encode_settings(*settings));
}

void handle_resource_change(engine::Res<SquadsResource> squads, engine::Res<UserDataWriterResource> writer) {
    if (!squads.is_changed()) return;
    writer->writer->save(squads_key, encode_squads(*squads));
}

void handle_keyboard_settings_change(engine::Res<KeyboardBindingsResource> bindings,
                                     engine::Res<UserDataWriterResource> writer) {
    if (!bindings.is_changed()) return;
    writer->writer->save(keyboard_bindings_key, encode_keyboard_bindings(*bindings));
}

void stop_on_failed_save(const std::vector<std::string>& failures) {
    // Stopping does not return, so only the first message is shown even when several saves failed.
    if (!failures.empty()) util::stop_program(failures.front());
}

void settle_saves(engine::MessageReader<engine::AppExit> exits, engine::Res<UserDataWriterResource> writer) {
    const bool exiting = !exits.read().empty();
    stop_on_failed_save(exiting ? writer->writer->flush() : writer->writer->take_failures());
}

void UserDataWriterPlugin::build(engine::App& app) const {
    app.init_resource<UserDataWriterResource>();
    // The set is what the `before` in `add_saver` refers to. A saver running after it in an exit
    // frame would queue its text too late for the flush.
    app.add_systems(engine::Last, engine::system<settle_saves>().in_set(UserDataSet::Settle));
}

}  // namespace velmorin::game_state::common

/*
 * Keeps the movement points shown in UiPM text nodes in step with the live characters, by a system
 * that runs in the Heroes phase of Update.
 */
#include "game_state/playing/ui/character_pm.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/live_values.hpp"

namespace velmorin::game_state::playing::ui::character_pm {

namespace {

void handle_ui_character_pm(engine::Query<engine::Ref<UiPM>, engine::Mut<engine::Text>> nodes,
                            live_values::LiveCharacters characters, live_values::ChangedCharacters changed) {
    // Only the lambda is specific to this value; which nodes get rewritten is decided in
    // write_live_value.
    live_values::write_live_value(nodes, characters, changed, [](const rules::Characteristics& values) { return values.pm; });
}

}  // namespace

void register_character_pm(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Heroes, engine::system<handle_ui_character_pm>()));
}

}  // namespace velmorin::game_state::playing::ui::character_pm

/*
 * Keeps the action points shown in UiPA text nodes in step with the live characters, by a system
 * that runs in the Heroes phase of Update.
 */
#include "game_state/playing/ui/character_pa.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/live_values.hpp"

namespace velmorin::game_state::playing::ui::character_pa {

namespace {

void handle_ui_character_pa(engine::Query<engine::Ref<UiPA>, engine::Mut<engine::Text>> nodes,
                            live_values::LiveCharacters characters, live_values::ChangedCharacters changed) {
    // Only the lambda is specific to this value; which nodes get rewritten is decided in
    // write_live_value.
    live_values::write_live_value(nodes, characters, changed, [](const rules::Characteristics& values) { return values.pa; });
}

}  // namespace

void register_character_pa(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Heroes, engine::system<handle_ui_character_pa>()));
}

}  // namespace velmorin::game_state::playing::ui::character_pa

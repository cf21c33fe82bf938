/*
 * Runs one frame per game state with both saver plugins added, then looks in the user data folder
 * to see which files appeared. Saves are queued to a writer, so the flush has to come between the
 * frame and the look.
 */
#include "game_state/common/user_data/save_plugins.hpp"

#include "temp_user_data.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {
namespace {

// The savers of the game's plugins run in exactly their states.
TEST(SavePlugins, BindTheSaversToTheirGameStates) {
    struct Case {
        GameState state;
        bool squads_saved;
        bool bindings_saved;
    };
    const Case cases[] = {
        {GameState::Home, false, false},
        {GameState::Loading, false, false},
        {GameState::Playing, false, false},
        {GameState::Squads, true, false},
        {GameState::SquadEdition, true, false},
        {GameState::HeroEdition, true, false},
        {GameState::KeyBoardSettingsEdition, false, true},
    };
    for (const Case& c : cases) {
        // Declared before the app so that it is destroyed after it. Nothing may carry over between
        // cases: the last row expects no squads file after three rows that wrote one.
        testing::TempUserData data;
        engine::App app;
        // Set by hand: the state machine's own systems are not needed here.
        app.insert_resource(engine::State<GameState>{c.state});
        app.init_resource<SquadsResource>();
        app.init_resource<KeyboardBindingsResource>();
        app.add_plugins(SaveSquadPlugin{}, SaveKeyboardSettingsPlugin{});
        app.update();
        app.world().resource<UserDataWriterResource>().writer->flush();
        EXPECT_EQ(data.exists("SquadResource"), c.squads_saved) << static_cast<int>(c.state);
        EXPECT_EQ(data.exists("KeyboardBindings"), c.bindings_saved) << static_cast<int>(c.state);
    }
}

}  // namespace
}  // namespace velmorin::game_state::common

/*
 * Runs the game's audio plugin in a small app without an audio device and checks which commands
 * each frame queues. A listening system runs after the two systems that queue them and copies what
 * it finds into `Heard`: music as text, clicks as a count. Each test changes the screen state or
 * the buttons, runs one frame and compares. The frames of one app build on each other, so the
 * order of the steps matters.
 */
#include "game_state/common/audio.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmorin::game_state::common {
namespace {

// The three handles differ in their index, which is enough to tell the sounds apart by comparison;
// no sound is loaded.
const engine::Handle<engine::AudioSource> battle{1, 0};
const engine::Handle<engine::AudioSource> welcome{2, 0};
const engine::Handle<engine::AudioSource> click{3, 0};

// The commands of one frame, read before the channels carry them out.
struct Heard {
    std::string music;
    int clicks = 0;
    // Not reset between frames: once a looped click is heard, it stays true for the rest of that
    // app.
    bool click_looped = false;
};

// Turns a command into the words used in the tables: a looped play of `battle` gives "loop
// battle", and a kind other than stop or play gives "volume".
std::string describe(const engine::AudioCommand& command) {
    if (command.kind == engine::AudioCommand::Kind::Stop) return "stop";
    if (command.kind != engine::AudioCommand::Kind::Play) return "volume";
    std::string track = command.source == battle ? "battle" : command.source == welcome ? "menu" : "other";
    return (command.looped ? "loop " : "once ") + track;
}

void listen(engine::Res<engine::AudioChannel<MusicChannel>> music, engine::Res<engine::Audio> main,
            engine::ResMut<Heard> heard) {
    // Commands are joined in queue order, so "stop, loop menu" also checks that the stop comes
    // before the play.
    for (const engine::AudioCommand& command : music->commands)
        heard->music += (heard->music.empty() ? "" : ", ") + describe(command);
    for (const engine::AudioCommand& command : main->commands) {
        // Other sounds and other kinds of command on the main channel are passed over, not counted
        // as clicks.
        if (command.kind != engine::AudioCommand::Kind::Play || command.source != click) continue;
        ++heard->clicks;
        heard->click_looped = heard->click_looped || command.looped;
    }
}

struct AudioApp {
    engine::App app;

    explicit AudioApp(GameState first = GameState::Updating) {
        app.insert_resource(engine::State<GameState>{first});
        app.init_resource<engine::Audio>();
        // The handles must be in place before the first frame, as the first music command already
        // names one of them.
        AssetsResource assets;
        assets.battle_sound = battle;
        assets.welcome_sound = welcome;
        assets.click_sound = click;
        app.insert_resource(std::move(assets));
        app.init_resource<Heard>();
        app.add_plugin(GameAudioPlugin{});
        // Without this order the listener could run before the queues are filled and hear nothing,
        // or hear a frame late.
        app.add_systems(engine::Update,
                        engine::system<listen>().after<play_music>().after<play_click_sound>());
    }

    Heard frame() {
        // Without the audio device's plugin nothing carries out the main channel's commands.
        app.world().resource_mut<engine::Audio>()->commands.clear();
        app.world().resource_mut<Heard>()->music.clear();
        app.world().resource_mut<Heard>()->clicks = 0;
        app.update();
        // Returned by value, so the result stays as it was when later frames clear the resource.
        return app.world().resource<Heard>();
    }
    Heard frame_in(GameState state) {
        // Writes the current state directly, so the frame that follows already runs in it.
        app.world().resource_mut<engine::State<GameState>>()->current = state;
        return frame();
    }
};

TEST(Music, OneTrackPerKindOfScreenWithoutRestarts) {
    struct Step {
        GameState state;
        const char* heard;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // An empty text means that no music command was queued. From Playing to GameOverDefeat the
    // track changes, so "stop, loop menu" is expected; from there to Home it stays the same and
    // nothing is. Loading wants silence: it gives "stop" after a track, but nothing when it comes
    // first.
    const Case cases[] = {
        {"start, loading, menus",
         {{GameState::Updating, "stop, loop menu"},
          {GameState::Loading, "stop"},
          {GameState::Loading, ""},
          {GameState::Home, "stop, loop menu"},
          {GameState::Squads, ""},
          {GameState::SquadEdition, ""},
          {GameState::HeroEdition, ""},
          {GameState::Home, ""}}},
        {"a match and back",
         {{GameState::MatchMaking, "stop, loop menu"},
          {GameState::Playing, "stop, loop battle"},
          {GameState::Playing, ""},
          {GameState::GameOverDefeat, "stop, loop menu"},
          {GameState::Home, ""}}},
        {"loading first: nothing to stop", {{GameState::Loading, ""}, {GameState::Home, "stop, loop menu"}}},
        {"every other screen wants the menu track",
         {{GameState::Playing, "stop, loop battle"},
          {GameState::ServerUnavailable, "stop, loop menu"},
          {GameState::Playing, "stop, loop battle"},
          {GameState::KeyBoardSettingsEdition, "stop, loop menu"},
          {GameState::InputText, ""},
          {GameState::GameOverAborted, ""}}},
    };
    for (const Case& c : cases) {
        // A new app for each case, so no track carries over from the case before.
        AudioApp test;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(test.frame_in(c.steps[i].state).music, c.steps[i].heard) << c.what << ", step " << i;
    }
}

TEST(Music, ChannelCommandsAreCarriedOutEachFrame) {
    AudioApp test;
    test.frame();
    // Read after the update has ended, whereas the listener reads during it: the commands it saw
    // must be gone by now, or the next frame would hear them again.
    EXPECT_TRUE(test.app.world().resource<engine::AudioChannel<MusicChannel>>().commands.empty());
}

TEST(Clicks, OneClickForAFrameOfPressesNoneOnRelease) {
    AudioApp test(GameState::Home);
    auto& world = test.app.world();
    engine::Entity play = world.spawn(engine::Button{}, engine::Interaction::Pressed);
    engine::Entity back = world.spawn(engine::Button{}, engine::Interaction::Pressed);
    world.spawn(engine::Button{}, engine::Interaction::Hovered);
    engine::Entity styled = world.spawn(engine::Interaction::None);  // a node that is not a button

    auto set = [&](engine::Entity e, engine::Interaction interaction) { *world.get_mut<engine::Interaction>(e) = interaction; };
    struct Step {
        std::function<void()> change;
        int clicks;
        const char* what;
    };
    // Each step starts from the buttons as the last one left them. A click needs a button that
    // becomes pressed in this frame: two at once give 1, holding gives 0, and releasing `play`
    // while pressing `back` gives 1.
    const Step steps[] = {
        {[] {}, 1, "two new buttons pressed"},
        {[] {}, 0, "held"},
        {[&] { set(play, engine::Interaction::Hovered); }, 0, "released over the button"},
        {[&] { set(play, engine::Interaction::Pressed); set(back, engine::Interaction::Hovered); }, 1, "pressed again"},
        {[&] { set(back, engine::Interaction::Pressed); set(play, engine::Interaction::Hovered); }, 1, "another one"},
        {[&] { set(styled, engine::Interaction::Pressed); }, 0, "not a button"},
    };
    for (const Step& step : steps) {
        step.change();
        Heard heard = test.frame();
        EXPECT_EQ(heard.clicks, step.clicks) << step.what;
        EXPECT_FALSE(heard.click_looped) << step.what;
    }
}

}  // namespace
}  // namespace velmorin::game_state::common

#include "game_state/playing/audio.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmorin::game_state::playing {
namespace {

using Kind = engine::AudioCommand::Kind;

// Frames of "someone walks" in, the channel's requests out: P looped play, S stop.
std::string requests(const std::string& frames) {
    engine::AudioChannel<WalkSound> channel;
    const engine::Handle<engine::AudioSource> sound{3, 1};
    bool playing = false;
    std::string out;
    for (char frame : frames) {
        channel.commands.clear();
        update_walk_sound(frame == 'w', playing, channel, sound);
        if (channel.commands.empty()) {
            out += '.';
            continue;
        }
        EXPECT_EQ(channel.commands.size(), 1u);
        const engine::AudioCommand& c = channel.commands.front();
        if (c.kind == Kind::Play) {
            EXPECT_TRUE(c.looped);
            EXPECT_EQ(c.source, sound);
        }
        out += c.kind == Kind::Play ? 'P' : 'S';
    }
    return out;
}

TEST(WalkSound, OneLoopWhileAnyoneWalks) {
    struct Case {
        const char* frames;  // w: some character walks, -: none
        const char* expected;
    };
    const Case cases[] = {
        {"---", "..."},
        {"-www-", ".P..S"},     // one move over several frames: one uninterrupted loop
        {"ww-ww", "P.SP."},     // a frame without a move stops and restarts it
        {"w", "P"},
    };
    for (const Case& c : cases) EXPECT_EQ(requests(c.frames), c.expected) << c.frames;
}

// The system itself: only whether some entity carries a move counts, in every state.
TEST(WalkSound, TheSystemPlaysTheAssetsWalkSoundWhileAnyEntityMoves) {
    engine::App app;
    app.init_resource<engine::AudioChannel<WalkSound>>();
    common::AssetsResource assets;
    assets.walk_sound = engine::Handle<engine::AudioSource>{9, 2};
    app.insert_resource(assets);
    app.add_systems(engine::Update, engine::system<play_walk_sound>());
    const auto frame = [&]() {
        app.world().resource_mut<engine::AudioChannel<WalkSound>>()->commands.clear();
        app.update();
        return app.world().resource<engine::AudioChannel<WalkSound>>().commands;
    };
    EXPECT_TRUE(frame().empty());
    const engine::Entity first = app.world().spawn(three_d::CharacterMove{});
    auto started = frame();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].kind, Kind::Play);
    EXPECT_EQ(started[0].source, assets.walk_sound);
    EXPECT_TRUE(started[0].looped);
    const engine::Entity second = app.world().spawn(three_d::CharacterMove{});
    EXPECT_TRUE(frame().empty()) << "a second walker shares the loop";
    app.world().remove<three_d::CharacterMove>(first);
    EXPECT_TRUE(frame().empty());
    app.world().despawn(second);
    auto stopped = frame();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].kind, Kind::Stop);
}

}  // namespace
}  // namespace velmorin::game_state::playing

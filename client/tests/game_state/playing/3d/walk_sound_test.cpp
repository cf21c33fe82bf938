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

}  // namespace
}  // namespace velmorin::game_state::playing

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include "engine/audio/audio.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace {
struct MusicTag {};

// A short generated tone, encoded as MP3 by the same tools the assets use.
std::vector<std::byte> tone_mp3() {
    std::string path = "/tmp/velmorin-audio-test-" + std::to_string(::getpid()) + ".mp3";
    std::string command = "sox -R -n -r 48000 -c 2 -t mp3 " + path + " synth 0.5 sine 440 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}
}  // namespace

TEST(Audio, DecibelsToGain) {
    EXPECT_FLOAT_EQ(decibels_to_gain(0.0f), 1.0f);
    EXPECT_NEAR(decibels_to_gain(-6.0206f), 0.5f, 1e-4);
    EXPECT_NEAR(decibels_to_gain(2.0f), 1.2589f, 1e-4);
    EXPECT_EQ(decibels_to_gain(-60.0f), 0.0f);
    EXPECT_EQ(decibels_to_gain(-100.0f), 0.0f);
    EXPECT_EQ(decibels_to_gain(NAN), 0.0f);
}

TEST(Audio, ChannelsPlayLoopStopAndKeepTheirVolume) {
    App app;
    app.add_plugin(MinimalPlugins{});
    app.add_plugin(AudioPlugin{});
    add_audio_channel<MusicTag>(app);
    auto& output = app.world().resource<AudioOutput>();
    ASSERT_TRUE(output.has_device()) << "the dummy driver should open";

    std::vector<std::byte> bytes = tone_mp3();
    ASSERT_FALSE(bytes.empty());
    auto decoded = decode_audio(bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    Handle<AudioSource> tone = app.world().resource<Assets<AudioSource>>().add(*decoded);

    auto& music = app.world().resource<AudioChannel<MusicTag>>();
    music.set_volume(0.05f);
    music.play_looped(tone);
    // A placeholder handle is accepted and plays nothing.
    app.world().resource<Audio>().play(Handle<AudioSource>{});
    app.update();
    std::uint32_t music_id = type_id<AudioChannel<MusicTag>>();
    EXPECT_EQ(output.playing(music_id), 1u);
    EXPECT_EQ(output.playing(type_id<Audio>()), 0u);
    EXPECT_FLOAT_EQ(output.volume_decibels(music_id), 0.05f);

    music.stop();
    music.play_looped(tone);
    app.update();
    EXPECT_EQ(output.playing(music_id), 1u);  // stop, then the new play
    music.stop();
    app.update();
    EXPECT_EQ(output.playing(music_id), 0u);
    EXPECT_FLOAT_EQ(output.volume_decibels(music_id), 0.05f);
}

TEST(Audio, BrokenBytesFailToDecode) {
    App app;
    app.add_plugin(AudioPlugin{});
    std::vector<std::byte> junk(100, std::byte{0x42});
    EXPECT_FALSE(decode_audio(junk).has_value());
}

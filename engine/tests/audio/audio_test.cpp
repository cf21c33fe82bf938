#include <gtest/gtest.h>

#include <algorithm>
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

// A generated tone, encoded by the same tools the assets use.
std::vector<std::byte> tone(const std::string& format, int rate, int channels, double seconds, int frequency) {
    std::string path = "/tmp/velmorin-audio-test-" + std::to_string(::getpid()) + "." + format;
    std::string command = "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -t " +
                          format + " " + path + " synth " + std::to_string(seconds) + " sine " +
                          std::to_string(frequency) + " gain -3 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

std::vector<std::byte> tone_mp3() { return tone("mp3", 48000, 2, 0.5, 440); }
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
    std::vector<std::byte> junk(100, std::byte{0x42});
    EXPECT_FALSE(decode_audio(junk).has_value());
    EXPECT_FALSE(decode_audio({}).has_value());
    // A real file cut short keeps what it had or fails, never reads past the end.
    std::vector<std::byte> cut = tone("wav", 48000, 2, 0.2, 440);
    ASSERT_FALSE(cut.empty());
    cut.resize(200);
    auto decoded = decode_audio(cut);
    if (decoded) {
        EXPECT_LT(decoded->duration_secs(), 0.01);
    }
}

// The loading screen decodes every sound before any mixer exists, and on a
// machine without a sound card none ever will: decoding needs no device, and
// every file comes out in the mixer's own rate and layout, tail included.
TEST(Audio, DecodesWithoutADeviceIntoTheMixerFormat) {
    struct Case {
        std::string format;
        int rate;
        int channels;
        double seconds;
        int frequency;
        double length_tolerance;  // MP3 frames round the length up
    };
    const Case cases[] = {
        {"mp3", 48000, 2, 0.5, 440, 0.06},
        {"mp3", 44100, 1, 0.3, 1000, 0.06},
        {"wav", 22050, 1, 1.0, 300, 0.002},
        {"ogg", 44100, 2, 0.25, 880, 0.01},
        {"flac", 96000, 2, 0.2, 500, 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " at " + std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s)");
        std::vector<std::byte> bytes = tone(c.format, c.rate, c.channels, c.seconds, c.frequency);
        ASSERT_FALSE(bytes.empty()) << "sox could not write the file";
        auto decoded = decode_audio(bytes);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        const AudioSource& sound = *decoded;

        EXPECT_NEAR(sound.duration_secs(), c.seconds, c.length_tolerance);
        auto samples = sound.samples();
        ASSERT_EQ(samples.size(), sound.frames() * audio_channels);

        // Samples: loud as written (-3 dB), no clipping, both sides alike for a
        // mono file, and the pitch kept through the change of rate.
        int peak = 0;
        int crossings = 0;
        std::size_t first_crossing = 0;
        std::size_t last_crossing = 0;
        int side_difference = 0;
        int last_sign = 0;
        for (std::size_t f = 0; f < sound.frames(); ++f) {
            const int left = samples[f * 2];
            const int right = samples[f * 2 + 1];
            peak = std::max({peak, std::abs(left), std::abs(right)});
            side_difference = std::max(side_difference, std::abs(left - right));
            // Only swings past a threshold count: codecs leave faint noise around silence.
            if (std::abs(left) > 4000) {
                const int sign = left < 0 ? -1 : 1;
                if (last_sign != 0 && sign != last_sign) {
                    if (crossings++ == 0) first_crossing = f;
                    last_crossing = f;
                }
                last_sign = sign;
            }
        }
        EXPECT_GT(peak, 18000);
        EXPECT_LT(peak, 32767);
        if (c.channels == 1) {
            EXPECT_LE(side_difference, 1);
        }
        ASSERT_GT(crossings, 10);
        const double frequency = (crossings - 1) / 2.0 / (double(last_crossing - first_crossing) / audio_sample_rate);
        EXPECT_NEAR(frequency, c.frequency, c.frequency * 0.05);
    }
}

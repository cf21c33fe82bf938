#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include "engine/audio/audio.hpp"
#include "engine/audio/stream.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace {
struct MusicTag {};

// A generated sound (`effects` are sox's), encoded by the same tools the assets use.
std::vector<std::byte> sox_file(const std::string& format, int rate, int channels, const std::string& effects) {
    std::string path = "/tmp/velmorin-audio-test-" + std::to_string(::getpid()) + "." + format;
    std::string command = "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -t " +
                          format + " " + path + " " + effects + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

std::vector<std::byte> tone(const std::string& format, int rate, int channels, double seconds, int frequency) {
    return sox_file(format, rate, channels,
                    "synth " + std::to_string(seconds) + " sine " + std::to_string(frequency) + " gain -3");
}

// An app with the mixer open on the dummy driver and a music channel.
struct MixerApp {
    App app;
    MixerApp() {
        app.add_plugin(MinimalPlugins{});
        app.add_plugin(AudioPlugin{});
        add_audio_channel<MusicTag>(app);
    }
};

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
    MixerApp mixer;
    App& app = mixer.app;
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

namespace {
// A sweep over most of the band, louder at its end than at its start, so that
// an offset, a dropped block or a smoothed seam all change samples.
std::vector<std::byte> sweep(const std::string& format, int rate, int channels, double seconds) {
    return sox_file(format, rate, channels,
                    "synth " + std::to_string(seconds) + " sine 200-6000 fade t 0 0 " + std::to_string(seconds * 0.7) +
                        " gain -4");
}

// What the mixer's music hook hears, pulled in buffers of `buffer_frames`,
// the frame loop collecting between them unless `frame_loop` is false.
std::vector<std::int16_t> pull(AudioStreams& streams, std::size_t frames, std::size_t buffer_frames,
                               bool frame_loop = true) {
    std::vector<std::int16_t> out(frames * audio_channels);
    for (std::size_t at = 0; at < frames; at += buffer_frames) {
        const std::size_t n = std::min(buffer_frames, frames - at);
        streams.mix(std::span(out).subspan(at * audio_channels, n * audio_channels));
        if (frame_loop) streams.collect();
    }
    return out;
}

// Where `heard` first differs from `expected`, the whole decoded sound played
// again and again from `offset` (in samples); -1 when it never does.
long first_difference(std::span<const std::int16_t> heard, std::span<const std::int16_t> expected,
                      std::size_t offset = 0) {
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] != expected[(offset + i) % expected.size()]) return long(i);
    return -1;
}

struct Sounds {
    std::vector<std::byte> bytes;
    AudioSource whole;
    AudioSource streamed;
};

Sounds both_ways(std::vector<std::byte> bytes) {
    Sounds sounds{std::move(bytes), {}, {}};
    auto whole = decode_audio(sounds.bytes);
    auto streamed = stream_audio(sounds.bytes);
    EXPECT_TRUE(whole.has_value()) << (whole ? "" : whole.error());
    EXPECT_TRUE(streamed.has_value()) << (streamed ? "" : streamed.error());
    if (whole) sounds.whole = *whole;
    if (streamed) sounds.streamed = *streamed;
    return sounds;
}
}  // namespace

// The music is kept as its file and decoded as it plays: what plays must be the
// samples the whole decoding gives, frame for frame, across the loop's seam too.
TEST(AudioStreams, PlayTheWholeDecodedSoundAndLoopItWithoutASeam) {
    struct Case {
        std::string format;
        int rate;
        int channels;
        double seconds;
    };
    const Case cases[] = {
        {"mp3", 48000, 2, 0.7}, {"mp3", 44100, 1, 0.4}, {"ogg", 44100, 2, 0.3},
        {"wav", 22050, 1, 0.25}, {"flac", 96000, 2, 0.2},
    };
    for (const Case& c : cases) {
        for (const std::size_t buffer_frames : {std::size_t(2048), std::size_t(997)}) {
            SCOPED_TRACE(c.format + " at " + std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) +
                         " channel(s), buffers of " + std::to_string(buffer_frames));
            Sounds sounds = both_ways(sweep(c.format, c.rate, c.channels, c.seconds));
            ASSERT_FALSE(sounds.whole.samples().empty());
            ASSERT_TRUE(sounds.streamed.streamed());
            EXPECT_TRUE(sounds.streamed.samples().empty());
            const std::span<const std::int16_t> whole = sounds.whole.samples();
            const std::size_t length = sounds.whole.frames();

            AudioStreams streams;
            const std::atomic<float> unity{1.0f};
            ASSERT_TRUE(streams.play(sounds.streamed, 1, &unity, true));
            const std::vector<std::int16_t> looped = pull(streams, length * 5 / 2, buffer_frames);
            EXPECT_EQ(first_difference(looped, whole), -1);
            EXPECT_EQ(streams.playing(1), 1u);

            // A frame loop too slow to open the next pass: the stream seeks back,
            // which a decoder may give to within a step.
            streams.stop(1);
            ASSERT_TRUE(streams.play(sounds.streamed, 1, &unity, true));
            const std::vector<std::int16_t> sought = pull(streams, length * 7 / 2, buffer_frames, false);
            int worst = 0;
            for (std::size_t i = 0; i < sought.size(); ++i)
                worst = std::max(worst, std::abs(sought[i] - whole[i % whole.size()]));
            EXPECT_LE(worst, 1);

            streams.stop(1);
            ASSERT_TRUE(streams.play(sounds.streamed, 1, &unity, false));
            const std::vector<std::int16_t> once = pull(streams, length + 3000, buffer_frames);
            EXPECT_EQ(first_difference(std::span(once).first(whole.size()), whole), -1);
            EXPECT_TRUE(std::all_of(once.begin() + long(whole.size()), once.end(), [](std::int16_t s) { return s == 0; }))
                << "silence after the end";
            EXPECT_EQ(streams.playing(1), 0u);
            streams.collect();
        }
    }
}

// The channel's gain scales the stream as it scales a decoded sound on a voice,
// gains above 0 dB included (the music's +0.05 dB at full volume, the footsteps'
// +2 dB), saturating rather than wrapping; a change is heard from the next
// buffer on, without a restart.
TEST(AudioStreams, ChannelGainsAndVolumeChangesApplyToTheStream) {
    Sounds sounds = both_ways(sweep("mp3", 48000, 2, 0.5));
    const std::span<const std::int16_t> whole = sounds.whole.samples();
    ASSERT_FALSE(whole.empty());
    const std::size_t length = sounds.whole.frames();
    const std::size_t buffer_frames = 1000;

    const float decibels[] = {0.05f, 2.0f, 12.0f, -6.0206f, -19.95f, -60.0f};
    for (const float db : decibels) {
        SCOPED_TRACE(std::to_string(db) + " dB");
        const float gain_value = decibels_to_gain(db);
        AudioStreams streams;
        std::atomic<float> gain{gain_value};
        ASSERT_TRUE(streams.play(sounds.streamed, 7, &gain, true));
        const std::vector<std::int16_t> heard = pull(streams, length, buffer_frames);
        int worst = 0;
        bool saturated = false;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const float exact = float(whole[i]) * gain_value;
            const float kept = std::clamp(exact, -32768.0f, 32767.0f);
            saturated = saturated || kept != exact;
            worst = std::max(worst, int(std::abs(float(heard[i]) - kept) + 0.5f));
        }
        EXPECT_LE(worst, 1);
        EXPECT_EQ(saturated, db >= 12.0f);
    }

    // Half-way through a loop the volume drops by 6 dB, then the channel is muted.
    AudioStreams streams;
    std::atomic<float> gain{1.0f};
    ASSERT_TRUE(streams.play(sounds.streamed, 7, &gain, true));
    const std::vector<std::int16_t> before = pull(streams, 3000, buffer_frames);
    gain.store(decibels_to_gain(-6.0206f));
    const std::vector<std::int16_t> after = pull(streams, length, buffer_frames);
    gain.store(decibels_to_gain(-60.0f));
    const std::vector<std::int16_t> muted = pull(streams, 2000, buffer_frames);
    EXPECT_EQ(first_difference(before, whole), -1);
    int worst = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const int expected = whole[(3000 * audio_channels + i) % whole.size()] / 2;
        worst = std::max(worst, std::abs(after[i] - expected));
    }
    EXPECT_LE(worst, 1) << "half as loud, going on from where it was";
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_EQ(streams.playing(7), 1u) << "a muted channel keeps its track";
}

// A track switch stops the channel's stream and starts the next from its first
// frame; streams of two channels add up, and stopping one leaves the other.
TEST(AudioStreams, TrackSwitchesAndChannelsPlayTheirOwnStreams) {
    Sounds menu = both_ways(sweep("mp3", 48000, 2, 0.4));
    Sounds battle = both_ways(tone("mp3", 44100, 2, 0.3, 330));
    ASSERT_FALSE(menu.whole.samples().empty());
    ASSERT_FALSE(battle.whole.samples().empty());
    const std::atomic<float> unity{1.0f};
    const std::uint32_t music = 1;
    const std::uint32_t other = 2;

    AudioStreams streams;
    ASSERT_TRUE(streams.play(menu.streamed, music, &unity, true));
    pull(streams, 5000, 2048);
    streams.stop(music);
    EXPECT_EQ(streams.playing(music), 0u);
    ASSERT_TRUE(streams.play(battle.streamed, music, &unity, true));
    EXPECT_EQ(streams.playing(music), 1u);
    EXPECT_EQ(first_difference(pull(streams, battle.whole.frames() * 2, 2048), battle.whole.samples()), -1);

    ASSERT_TRUE(streams.play(menu.streamed, other, &unity, true));
    const std::vector<std::int16_t> together = pull(streams, 4000, 2048);
    int worst = 0;
    for (std::size_t i = 0; i < together.size(); ++i) {
        const int sum = battle.whole.samples()[i % battle.whole.samples().size()] +
                        menu.whole.samples()[i % menu.whole.samples().size()];
        worst = std::max(worst, std::abs(together[i] - std::clamp(sum, -32768, 32767)));
    }
    EXPECT_EQ(worst, 0);
    streams.stop(music);
    EXPECT_EQ(first_difference(pull(streams, 3000, 2048), menu.whole.samples(), 4000 * audio_channels), -1);
    EXPECT_EQ(streams.playing(other), 1u);

    // The slots are few; one more than they hold is refused, not mixed over another.
    for (std::size_t i = streams.playing(other); i < AudioStreams::slot_count; ++i)
        EXPECT_TRUE(streams.play(menu.streamed, other, &unity, true));
    EXPECT_FALSE(streams.play(menu.streamed, other, &unity, true));
    EXPECT_FALSE(streams.play(menu.whole, other, &unity, true)) << "a decoded sound plays on a voice";
}

// The loader streams the long music and keeps short effects decoded, and
// refuses what a stream could not play.
TEST(AudioStreams, TheLoaderStreamsLongSoundsOnly) {
    const std::vector<std::byte> long_file = tone("mp3", 44100, 2, audio_streamed_from_secs + 2.0, 440);
    const std::vector<std::byte> short_file = tone("mp3", 44100, 2, 0.5, 440);
    auto music = load_audio(long_file);
    auto effect = load_audio(short_file);
    ASSERT_TRUE(music.has_value()) << music.error();
    ASSERT_TRUE(effect.has_value()) << effect.error();
    EXPECT_TRUE(music->streamed());
    EXPECT_NEAR(music->duration_secs(), audio_streamed_from_secs + 2.0, 0.1);  // as MP3 frames round it
    EXPECT_FALSE(effect->streamed());
    EXPECT_NEAR(effect->duration_secs(), 0.5, 0.06);

    std::vector<std::byte> junk(4000, std::byte{0x42});
    EXPECT_FALSE(stream_audio(junk).has_value());
    EXPECT_FALSE(load_audio(junk).has_value());
    EXPECT_FALSE(stream_audio({}).has_value());
}

// On the device the mixer's own thread pulls the streams while the frame loop
// switches tracks and volumes (the thread sanitizer watches this one).
TEST(AudioStreams, TheMixerThreadPlaysStreamsWhileChannelsChange) {
    MixerApp mixer;
    App& app = mixer.app;
    auto& output = app.world().resource<AudioOutput>();
    ASSERT_TRUE(output.has_device()) << "the dummy driver should open";

    const std::vector<std::byte> long_bytes = sweep("mp3", 48000, 2, 0.6);
    const std::vector<std::byte> short_bytes = tone("ogg", 44100, 2, 0.1, 500);
    auto looped = stream_audio(long_bytes);
    auto once = stream_audio(short_bytes);
    ASSERT_TRUE(looped.has_value() && once.has_value());
    auto& sources = app.world().resource<Assets<AudioSource>>();
    const Handle<AudioSource> track = sources.add(*looped);
    const Handle<AudioSource> jingle = sources.add(*once);
    const std::uint32_t music_id = type_id<AudioChannel<MusicTag>>();
    const std::uint32_t main_id = type_id<Audio>();
    auto& music = app.world().resource<AudioChannel<MusicTag>>();

    // The jingle, not looped, ends once the mixer has pulled it through: until
    // then the frames switch the music's track and volume under its feet.
    app.world().resource<Audio>().play(jingle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int frame = 0;
    do {
        music.set_volume(frame % 3 == 0 ? 2.0f : -12.0f);
        if (frame % 5 == 0) {
            music.stop();
            music.play_looped(track);
        }
        app.update();
        ++frame;
        EXPECT_EQ(output.playing(music_id), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (output.playing(main_id) != 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(output.playing(main_id), 0u);
    music.stop();
    app.update();
    EXPECT_EQ(output.playing(music_id), 0u);
}

#pragma once
// Audio playback: channels with command queues, carried out after the update
// stage in issue order. The main channel is `AudioChannel<MainChannel>`
// (alias `Audio`); others are registered with `add_audio_channel<Tag>`.
// Volumes are in decibels; -60 dB and below is silence, gains above 0 dB are
// applied by the mixer, to decoded and streamed sounds alike. With no audio
// device everything is accepted and silent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"

namespace engine {

// Every sound is decoded into this one format, which is also the format the
// mixer is opened in, so that decoding never needs the device.
inline constexpr int audio_sample_rate = 48000;
inline constexpr int audio_channels = 2;

// A sound file kept as it is, decoded as it plays.
struct EncodedSound {
    std::span<const std::byte> bytes;
    std::size_t frames = 0;  // the length the file declares, in mixer frames
};

// A sound ready to mix: decoded once, when it is loaded, or, for a long one,
// kept as its file and decoded as it plays.
struct AudioSource {
    std::shared_ptr<struct DecodedSound> sound;
    std::shared_ptr<const EncodedSound> encoded;

    bool streamed() const { return encoded != nullptr; }
    // Interleaved signed 16-bit frames at `audio_sample_rate`, `audio_channels`
    // wide; empty for a placeholder or a streamed sound.
    std::span<const std::int16_t> samples() const;
    std::size_t frames() const { return encoded ? encoded->frames : samples().size() / audio_channels; }
    double duration_secs() const { return double(frames()) / audio_sample_rate; }
};

// Decodes an MP3, OGG Vorbis, FLAC or WAV file held in memory, whether or not
// an audio device is open. Safe to call from any thread.
Result<AudioSource> decode_audio(std::span<const std::byte> bytes);
// A sound that plays from `bytes`, which must outlive every copy of it; the
// file is checked here (it opens and its first frames decode).
Result<AudioSource> stream_audio(std::span<const std::byte> bytes);

// Sounds longer than this are streamed by the loader; shorter ones are decoded.
inline constexpr double audio_streamed_from_secs = 10.0;
// What the loader does with a file: `stream_audio` or `decode_audio` by its length.
Result<AudioSource> load_audio(std::span<const std::byte> bytes);

// Registers the sound loader (MP3, OGG, WAV) with the app's asset server.
// Add after `AssetPlugin` and `AudioPlugin`. Long sounds stream from the
// embedded bytes, which live as long as the program.
struct AudioLoaderPlugin {
    void build(App& app) const;
};

struct MainChannel {};

struct AudioCommand {
    enum class Kind : std::uint8_t { Play, Stop, SetVolume };
    Kind kind = Kind::Play;
    Handle<AudioSource> source;
    bool looped = false;
    float decibels = 0.0f;
};

template <class Tag>
struct AudioChannel {
    std::vector<AudioCommand> commands;

    void play(Handle<AudioSource> source) { commands.push_back({AudioCommand::Kind::Play, source, false, 0.0f}); }
    void play_looped(Handle<AudioSource> source) { commands.push_back({AudioCommand::Kind::Play, source, true, 0.0f}); }
    void stop() { commands.push_back({AudioCommand::Kind::Stop, {}, false, 0.0f}); }
    void set_volume(float decibels) { commands.push_back({AudioCommand::Kind::SetVolume, {}, false, decibels}); }
};

using Audio = AudioChannel<MainChannel>;

// The mixer: one per app, a resource. Channels map to groups of voices.
class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    AudioOutput(AudioOutput&& other) noexcept;
    AudioOutput& operator=(AudioOutput&& other) noexcept;

    bool has_device() const { return open_; }
    // Carries out one channel's commands; `channel` is its id.
    void apply(std::uint32_t channel, std::vector<AudioCommand>& commands, const Assets<AudioSource>& sources);
    float volume_decibels(std::uint32_t channel) const;
    // Sounds a channel is playing now.
    std::size_t playing(std::uint32_t channel) const;
    // Frees the streams that ended and opens each loop's next pass (every frame).
    void collect_streams();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool open_ = false;
};

// Linear gain of a level in decibels; -60 dB and below is 0.
float decibels_to_gain(float decibels);

template <class Tag>
void apply_audio_commands(ResMut<AudioChannel<Tag>> channel, std::optional<ResMut<AudioOutput>> output,
                          std::optional<Res<Assets<AudioSource>>> sources) {
    auto& commands = channel.bypass_change_detection().commands;
    if (commands.empty()) return;
    if (output && sources) {
        output->bypass_change_detection().apply(type_id<AudioChannel<Tag>>(), commands, **sources);
    }
    commands.clear();
}

template <class Tag>
void add_audio_channel(App& app) {
    app.init_resource<AudioChannel<Tag>>();
    app.add_systems(PostUpdate, system<apply_audio_commands<Tag>>());
}

struct AudioPlugin {
    void build(App& app) const;
};

}  // namespace engine

/*
 * Turns sound files into playable sources and plays them through SDL_mixer on behalf of numbered
 * channels. A loaded source holds either decoded samples, which play on one of a fixed set of
 * mixer voices, or its encoded bytes, which `AudioStreams` decodes during playback. Channel
 * commands are carried out in order by `AudioOutput::apply`, while the mixer pulls samples on its
 * own audio thread. The two sides share each channel's atomic gain, so a volume change reaches
 * sounds already playing. Without a usable device, volumes are still recorded and playback
 * commands do nothing.
 */
#include "engine/audio/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "engine/asset_server/server.hpp"
#include "engine/audio/decoder.hpp"
#include "engine/audio/stream.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace {
constexpr std::string_view LOG_TARGET = "engine::audio";
// Shared by all channels and counting decoded sounds only: while 32 play, a 33rd is dropped.
constexpr int voice_count = 32;
}  // namespace

// Handled through a `shared_ptr` and not copied: a copy's chunk would still point into the first
// object's samples.
struct DecodedSound {
    std::vector<std::int16_t> samples;
    // Points into `samples`; built by hand so that no device is needed to make it.
    Mix_Chunk chunk{};
};

std::span<const std::int16_t> AudioSource::samples() const {
    if (!sound) return {};
    return sound->samples;
}

float decibels_to_gain(float decibels) {
    // Written as a negated comparison so that NaN also gives silence. Otherwise -20 dB gives 0.1,
    // 0 dB gives 1, and +20 dB gives 10.
    if (!(decibels > -60.0f)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

Result<AudioSource> decode_audio(std::span<const std::byte> bytes) {
    auto opened = SoundDecoder::open(bytes);
    if (!opened) return unexpected(opened.error());
    SoundDecoder& decoder = **opened;
    auto sound = std::make_shared<DecodedSound>();
    const std::size_t declared = decoder.declared_frames();
    // The declared length is only a hint for reserving memory: zero or an implausibly large value
    // is ignored, and the loop below grows the buffer as needed.
    if (declared > 0 && declared < std::size_t(1) << 31) sound->samples.reserve((declared + 1024) * audio_channels);
    constexpr std::size_t step_frames = 16384;
    while (!decoder.ended()) {
        const std::size_t start = sound->samples.size();
        // Grows by a full step, 32768 samples for 16384 stereo frames, then cuts back to what was
        // really read, so a short read leaves no silent tail.
        sound->samples.resize(start + step_frames * audio_channels);
        const std::size_t got = decoder.read(std::span(sound->samples).subspan(start));
        sound->samples.resize(start + got * audio_channels);
    }
    // Checked after the loop, so a failure partway through discards the samples already decoded
    // instead of returning a truncated sound.
    if (decoder.failed()) return unexpected(decoder.error_message());
    if (sound->samples.empty()) return unexpected(std::string("a sound file without samples"));
    // Must come before the chunk is filled in, since shrinking may move the samples and leave
    // `abuf` dangling.
    sound->samples.shrink_to_fit();

    // Zero tells SDL_mixer that it does not own the buffer; the vector frees it.
    sound->chunk.allocated = 0;
    sound->chunk.abuf = reinterpret_cast<Uint8*>(sound->samples.data());
    // The length is in bytes: one second is 48000 frames * 2 channels * 2 bytes = 192000.
    sound->chunk.alen = Uint32(sound->samples.size() * sizeof(std::int16_t));
    sound->chunk.volume = MIX_MAX_VOLUME;
    return AudioSource{sound, nullptr};
}

Result<AudioSource> stream_audio(std::span<const std::byte> bytes) {
    auto opened = SoundDecoder::open(bytes);
    if (!opened) return unexpected(opened.error());
    SoundDecoder& decoder = **opened;
    // A trial read of up to 1024 frames, thrown away along with this decoder. It makes a broken
    // file fail at load time rather than when played.
    std::vector<std::int16_t> first(1024 * audio_channels);
    if (decoder.read(first) == 0) {
        if (decoder.failed()) return unexpected(decoder.error_message());
        return unexpected(std::string("a sound file without samples"));
    }
    auto encoded = std::make_shared<EncodedSound>();
    // Only the view is stored, not a copy of the bytes.
    encoded->bytes = bytes;
    encoded->frames = decoder.declared_frames();
    return AudioSource{nullptr, std::move(encoded)};
}

Result<AudioSource> load_audio(std::span<const std::byte> bytes) {
    auto opened = SoundDecoder::open(bytes);
    if (!opened) return unexpected(opened.error());
    const double seconds = double((*opened)->declared_frames()) / audio_sample_rate;
    // The comparison is strict: 480000 frames, exactly 10 seconds, is decoded. A file declaring
    // zero frames is decoded too, whatever its real length.
    return seconds > audio_streamed_from_secs ? stream_audio(bytes) : decode_audio(bytes);
}

struct AudioOutput::Impl {
    struct Channel {
        float decibels = 0.0f;
        // Atomic because `apply` writes it while the audio thread reads it in the effect.
        std::atomic<float> gain{1.0f};
    };
    // Channel objects stay put: voices' effects point at their gain.
    std::map<std::uint32_t, std::unique_ptr<Channel>> channels;
    // Which channel each voice plays for, and what, so that sounds stay alive
    // while they play.
    std::uint32_t voice_owner[voice_count] = {};
    // Keeps the samples alive even if the asset is freed during playback. A slot holds its last
    // sound until the voice is reused or the output is destroyed.
    std::shared_ptr<DecodedSound> voice_sound[voice_count];
    // The address of a channel's gain doubles as the channel's identity when voices are searched.
    // It stays set after a sound ends, so it is paired with a `Mix_Playing` check.
    std::atomic<float>* voice_gain[voice_count] = {};
    AudioStreams streams;

    Channel& channel(std::uint32_t id) {
        // Created on first use, so a volume set before anything plays is remembered.
        auto& slot = channels[id];
        if (!slot) slot = std::make_unique<Channel>();
        return *slot;
    }
};

namespace {
// A voice's effect: its samples scaled by its channel's gain.
void apply_gain(int, void* stream, int length, void* user) {
    auto* gain = static_cast<std::atomic<float>*>(user);
    if (!gain) return;
    // The mixer gives the length in bytes, hence the division. Relaxed order is enough because no
    // other data is published through the gain.
    scale_samples({static_cast<std::int16_t*>(stream), std::size_t(length) / sizeof(std::int16_t)},
                  gain->load(std::memory_order_relaxed));
}

// Called by the mixer on the audio thread, before it adds the voices.
void mix_streams(void* user, Uint8* stream, int length) {
    static_cast<AudioStreams*>(user)->mix(
        {reinterpret_cast<std::int16_t*>(stream), std::size_t(length) / sizeof(std::int16_t)});
}
}  // namespace

AudioOutput::AudioOutput() : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warn(LOG_TARGET, "No audio: {}", SDL_GetError());
        return;
    }
    // No format change allowed: SDL converts for the hardware, so decoded sounds
    // play as they are.
    if (Mix_OpenAudioDevice(audio_sample_rate, AUDIO_S16SYS, audio_channels, 2048, nullptr, 0) != 0) {
        log::warn(LOG_TARGET, "No audio device, running silent: {}", Mix_GetError());
        return;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Samples are handed over without conversion, so a device with another rate or layout would
    // play them at the wrong speed or garbled.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency != audio_sample_rate ||
        format != AUDIO_S16SYS || channels != audio_channels) {
        log::warn(LOG_TARGET, "The audio device opened as {} Hz, {} channels; running silent", frequency, channels);
        Mix_CloseAudio();
        return;
    }
    Mix_AllocateChannels(voice_count);
    // The hook keeps a raw pointer into the heap-allocated `Impl`, so moving the `AudioOutput`
    // does not invalidate it.
    Mix_HookMusic(mix_streams, &impl_->streams);
    open_ = true;
}

AudioOutput::AudioOutput(AudioOutput&& other) noexcept
    : impl_(std::move(other.impl_)), open_(std::exchange(other.open_, false)) {}

AudioOutput& AudioOutput::operator=(AudioOutput&& other) noexcept {
    // Swapping leaves the previous device and `Impl` with `other`, whose destructor shuts them
    // down.
    std::swap(impl_, other.impl_);
    std::swap(open_, other.open_);
    return *this;
}

AudioOutput::~AudioOutput() {
    // A moved-from output has no `Impl` and must not shut down the audio now owned by another
    // object.
    if (!impl_) return;
    if (open_) {
        // Order matters: the hook and voices are stopped first, so the audio thread no longer
        // reads the streams or samples when they are released.
        Mix_HookMusic(nullptr, nullptr);
        Mix_HaltChannel(-1);
        for (auto& s : impl_->voice_sound) s.reset();
        Mix_CloseAudio();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::apply(std::uint32_t id, std::vector<AudioCommand>& commands, const Assets<AudioSource>& sources) {
    Impl::Channel& channel = impl_->channel(id);
    for (const AudioCommand& command : commands) {
        switch (command.kind) {
            case AudioCommand::Kind::SetVolume:
                channel.decibels = command.decibels;
                // Takes effect on sounds already playing, since their effects read this same gain.
                channel.gain.store(decibels_to_gain(command.decibels), std::memory_order_relaxed);
                break;
            case AudioCommand::Kind::Stop:
                if (!open_) break;
                for (int v = 0; v < voice_count; ++v) {
                    // Other channels' voices are left alone.
                    if (impl_->voice_gain[v] == &channel.gain && Mix_Playing(v)) Mix_HaltChannel(v);
                }
                impl_->streams.stop(id);
                break;
            case AudioCommand::Kind::Play: {
                if (!open_) break;
                const AudioSource* source = sources.get(command.source);
                if (source && source->streamed()) {
                    if (!impl_->streams.play(*source, id, &channel.gain, command.looped))
                        log::debug(LOG_TARGET, "Every stream is busy or a sound did not open; it is dropped");
                    break;
                }
                // A placeholder or a sound not loaded yet plays nothing.
                if (!source || !source->sound || source->sound->samples.empty()) break;
                // Takes the first idle voice; a playing one is never cut off to make room.
                int voice = -1;
                for (int v = 0; v < voice_count; ++v)
                    if (!Mix_Playing(v)) {
                        voice = v;
                        break;
                    }
                if (voice < 0) {
                    log::debug(LOG_TARGET, "Every voice is busy; a sound is dropped");
                    break;
                }
                // Clears effects left on the voice so that the gain is not applied twice; the new
                // one is registered before playback so that the first buffer is already scaled.
                Mix_UnregisterAllEffects(voice);
                Mix_RegisterEffect(voice, apply_gain, nullptr, &channel.gain);
                impl_->voice_owner[voice] = id;
                impl_->voice_gain[voice] = &channel.gain;
                // Releasing the slot's previous sound is fine here because the voice was found
                // idle.
                impl_->voice_sound[voice] = source->sound;
                if (Mix_PlayChannel(voice, &source->sound->chunk, command.looped ? -1 : 0) < 0)
                    log::warn(LOG_TARGET, "Could not play a sound: {}", Mix_GetError());
                break;
            }
        }
    }
}

float AudioOutput::volume_decibels(std::uint32_t id) const {
    // Looks up without creating: a channel that has had no commands reports 0 dB, the default
    // level.
    auto it = impl_->channels.find(id);
    return it == impl_->channels.end() ? 0.0f : it->second->decibels;
}

std::size_t AudioOutput::playing(std::uint32_t id) const {
    if (!open_) return 0;
    std::size_t n = 0;
    auto it = impl_->channels.find(id);
    if (it == impl_->channels.end()) return 0;
    for (int v = 0; v < voice_count; ++v)
        if (impl_->voice_gain[v] == &it->second->gain && Mix_Playing(v)) ++n;
    return n + impl_->streams.playing(id);
}

void AudioOutput::collect_streams() { impl_->streams.collect(); }

namespace {
// Bypasses change detection so that this per-frame cleanup does not mark the output as changed.
void collect_audio_streams(ResMut<AudioOutput> output) { output.bypass_change_detection().collect_streams(); }
}  // namespace

void AudioPlugin::build(App& app) const {
    // The temporary is moved into the world, which the move constructor allows without reopening
    // the device.
    app.world().insert_resource(AudioOutput{});
    app.add_systems(Last, system<collect_audio_streams>());
    app.init_resource<Assets<AudioSource>>();
    add_audio_channel<MainChannel>(app);
}

}  // namespace engine

namespace engine {

void AudioLoaderPlugin::build(App& app) const {
    // The asset server must already be a resource here. Until a load finishes, its handle shows an
    // empty `AudioSource`, which `apply` skips when asked to play it.
    app.world().resource<AssetServer>().register_loader<AudioSource>(
        {".mp3", ".ogg", ".wav"}, [](std::span<const std::byte> bytes, LoadContext&) { return load_audio(bytes); });
}

}  // namespace engine

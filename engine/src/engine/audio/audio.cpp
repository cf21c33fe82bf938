#include "engine/audio/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "engine/asset_server/server.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace {
constexpr std::string_view LOG_TARGET = "engine::audio";
constexpr int voice_count = 32;
}  // namespace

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
    if (!(decibels > -60.0f)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

namespace {

// libsndfile reads the file through these, straight from memory.
struct MemoryFile {
    std::span<const std::byte> bytes;
    sf_count_t position = 0;
};

sf_count_t memory_length(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = sf_count_t(file->bytes.size());
    sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? size : 0;
    file->position = std::clamp<sf_count_t>(base + offset, 0, size);
    return file->position;
}

sf_count_t memory_read(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto left = sf_count_t(file->bytes.size()) - file->position;
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0) std::memcpy(out, file->bytes.data() + file->position, std::size_t(n));
    file->position += n;
    return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct StreamFreer {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

// Moves what the stream has converted to the end of `out`.
bool drain(SDL_AudioStream* stream, std::vector<std::int16_t>& out) {
    const int available = SDL_AudioStreamAvailable(stream);
    if (available <= 0) return true;
    const std::size_t start = out.size();
    out.resize(start + std::size_t(available) / sizeof(std::int16_t));
    const int got = SDL_AudioStreamGet(stream, out.data() + start, available);
    if (got < 0) return false;
    out.resize(start + std::size_t(got) / sizeof(std::int16_t));
    return true;
}

}  // namespace

Result<AudioSource> decode_audio(std::span<const std::byte> bytes) {
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file) return unexpected(std::string("not a sound file: ") + sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0) return unexpected(std::string("a sound file without samples"));

    // Floats keep the resampler from clipping; the stream ends in the mixer's format.
    // SDL picks its sample converters on the first stream without a lock: sounds
    // decoded on two threads at once must not make their streams together.
    static std::mutex stream_creation;
    std::unique_lock creating(stream_creation);
    std::unique_ptr<SDL_AudioStream, StreamFreer> stream(SDL_NewAudioStream(
        AUDIO_F32SYS, Uint8(std::min(info.channels, 255)), info.samplerate, AUDIO_S16SYS, audio_channels,
        audio_sample_rate));
    creating.unlock();
    if (!stream) return unexpected(std::string("cannot convert this sound: ") + SDL_GetError());

    auto sound = std::make_shared<DecodedSound>();
    if (info.frames > 0 && info.frames < sf_count_t(1) << 31) {
        const double ratio = double(audio_sample_rate) / info.samplerate;
        sound->samples.reserve(std::size_t(double(info.frames) * ratio + 1024) * audio_channels);
    }
    constexpr sf_count_t block_frames = 4096;
    std::vector<float> block(std::size_t(block_frames) * std::size_t(info.channels));
    sf_count_t read_frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), block.data(), block_frames);
        if (got <= 0) break;
        read_frames += got;
        const int length = int(got * info.channels * sf_count_t(sizeof(float)));
        if (SDL_AudioStreamPut(stream.get(), block.data(), length) != 0 || !drain(stream.get(), sound->samples))
            return unexpected(std::string("cannot convert this sound: ") + SDL_GetError());
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return unexpected(std::string("broken sound file: ") + sf_strerror(file.get()));
    // The resampler holds back its last few hundred frames even when flushed: feed it silence,
    // then cut the result to the length of the sound, so that its tail is kept.
    std::fill(block.begin(), block.end(), 0.0f);
    const int silence = int(block.size() * sizeof(float));
    if (SDL_AudioStreamPut(stream.get(), block.data(), silence) != 0 || SDL_AudioStreamFlush(stream.get()) != 0 ||
        !drain(stream.get(), sound->samples))
        return unexpected(std::string("cannot convert this sound: ") + SDL_GetError());
    const auto frames = std::size_t((read_frames * audio_sample_rate + info.samplerate - 1) / info.samplerate);
    sound->samples.resize(std::min(sound->samples.size(), frames * audio_channels));
    if (sound->samples.empty()) return unexpected(std::string("a sound file without samples"));
    sound->samples.shrink_to_fit();

    sound->chunk.allocated = 0;
    sound->chunk.abuf = reinterpret_cast<Uint8*>(sound->samples.data());
    sound->chunk.alen = Uint32(sound->samples.size() * sizeof(std::int16_t));
    sound->chunk.volume = MIX_MAX_VOLUME;
    return AudioSource{sound};
}

struct AudioOutput::Impl {
    struct Channel {
        float decibels = 0.0f;
        std::atomic<float> gain{1.0f};
    };
    // Channel objects stay put: voices' effects point at their gain.
    std::map<std::uint32_t, std::unique_ptr<Channel>> channels;
    // Which channel each voice plays for, and what, so that sounds stay alive
    // while they play.
    std::uint32_t voice_owner[voice_count] = {};
    std::shared_ptr<DecodedSound> voice_sound[voice_count];
    std::atomic<float>* voice_gain[voice_count] = {};

    Channel& channel(std::uint32_t id) {
        auto& slot = channels[id];
        if (!slot) slot = std::make_unique<Channel>();
        return *slot;
    }
};

namespace {
// Scales a voice's 16-bit samples by its channel's gain, saturating, so that
// gains above 0 dB are possible.
void apply_gain(int, void* stream, int length, void* user) {
    auto* gain = static_cast<std::atomic<float>*>(user);
    if (!gain) return;
    float g = gain->load(std::memory_order_relaxed);
    if (g == 1.0f) return;
    auto* samples = static_cast<Sint16*>(stream);
    int count = length / int(sizeof(Sint16));
    for (int i = 0; i < count; ++i) {
        float v = float(samples[i]) * g;
        samples[i] = Sint16(std::clamp(v, -32768.0f, 32767.0f));
    }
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
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency != audio_sample_rate ||
        format != AUDIO_S16SYS || channels != audio_channels) {
        log::warn(LOG_TARGET, "The audio device opened as {} Hz, {} channels; running silent", frequency, channels);
        Mix_CloseAudio();
        return;
    }
    Mix_AllocateChannels(voice_count);
    open_ = true;
}

AudioOutput::AudioOutput(AudioOutput&& other) noexcept
    : impl_(std::move(other.impl_)), open_(std::exchange(other.open_, false)) {}

AudioOutput& AudioOutput::operator=(AudioOutput&& other) noexcept {
    std::swap(impl_, other.impl_);
    std::swap(open_, other.open_);
    return *this;
}

AudioOutput::~AudioOutput() {
    if (!impl_) return;
    if (open_) {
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
                channel.gain.store(decibels_to_gain(command.decibels), std::memory_order_relaxed);
                break;
            case AudioCommand::Kind::Stop:
                if (!open_) break;
                for (int v = 0; v < voice_count; ++v) {
                    if (impl_->voice_gain[v] == &channel.gain && Mix_Playing(v)) Mix_HaltChannel(v);
                }
                break;
            case AudioCommand::Kind::Play: {
                if (!open_) break;
                const AudioSource* source = sources.get(command.source);
                // A placeholder or a sound not loaded yet plays nothing.
                if (!source || !source->sound || source->sound->samples.empty()) break;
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
                Mix_UnregisterAllEffects(voice);
                Mix_RegisterEffect(voice, apply_gain, nullptr, &channel.gain);
                impl_->voice_owner[voice] = id;
                impl_->voice_gain[voice] = &channel.gain;
                impl_->voice_sound[voice] = source->sound;
                if (Mix_PlayChannel(voice, &source->sound->chunk, command.looped ? -1 : 0) < 0)
                    log::warn(LOG_TARGET, "Could not play a sound: {}", Mix_GetError());
                break;
            }
        }
    }
}

float AudioOutput::volume_decibels(std::uint32_t id) const {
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
    return n;
}

void AudioPlugin::build(App& app) const {
    app.world().insert_resource(AudioOutput{});
    app.init_resource<Assets<AudioSource>>();
    add_audio_channel<MainChannel>(app);
}

}  // namespace engine

namespace engine {

void AudioLoaderPlugin::build(App& app) const {
    app.world().resource<AssetServer>().register_loader<AudioSource>(
        {".mp3", ".ogg", ".wav"}, [](std::span<const std::byte> bytes, LoadContext&) { return decode_audio(bytes); });
}

}  // namespace engine

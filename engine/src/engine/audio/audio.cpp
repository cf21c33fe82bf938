#include "engine/audio/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "engine/asset_server/server.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace {
constexpr std::string_view LOG_TARGET = "engine::audio";
constexpr int voice_count = 32;
constexpr int sample_rate = 48000;
}  // namespace

struct DecodedSound {
    Mix_Chunk* chunk = nullptr;
    ~DecodedSound() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

float decibels_to_gain(float decibels) {
    if (!(decibels > -60.0f)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

Result<AudioSource> decode_audio(std::span<const std::byte> bytes) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return unexpected(std::string("no audio device is open"));
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return unexpected(std::string(SDL_GetError()));
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) return unexpected(std::string(Mix_GetError()));
    auto sound = std::make_shared<DecodedSound>();
    sound->chunk = chunk;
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
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(sample_rate, AUDIO_S16SYS, 2, 2048) != 0) {
        log::warn(LOG_TARGET, "No audio device, running silent: {}", Mix_GetError());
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
    Mix_Quit();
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
                if (!source || !source->sound || !source->sound->chunk) break;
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
                if (Mix_PlayChannel(voice, source->sound->chunk, command.looped ? -1 : 0) < 0)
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

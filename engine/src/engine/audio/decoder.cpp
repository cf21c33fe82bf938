/*
 * Turns a sound file in memory into 16-bit frames for the mixer. libsndfile decodes blocks of
 * floats through the memory callbacks, an SDL audio stream converts them to the mixer's rate and
 * channels, and read() rounds what comes out. open() builds that chain; read() then goes through
 * three phases: Reading while the file gives frames, Flushed while the converter is drained up to
 * the computed length, and Ended after that or on a failure. A failure also leaves a Fault for
 * failed() and error_message(), and rewind() resets both. The calls share State without a lock, so
 * one decoder serves one thread at a time.
 */
#include "engine/audio/decoder.hpp"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/audio/audio.hpp"

namespace engine {

// Named rather than anonymous: the decoder's state holds these types.
namespace decoding {

// libsndfile reads the file through these, straight from memory.
struct MemoryFile {
    std::span<const std::byte> bytes;
    sf_count_t position = 0;
};

sf_count_t memory_length(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }

// Keeps the position within 0 and the size, which memory_read relies on for its remaining count.
// In a file of 100 bytes, SEEK_END with -10 gives 90, and SEEK_SET with 105 stops at 100.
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
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (n > 0) std::memcpy(out, file->bytes.data() + file->position, std::size_t(n));
    file->position += n;
    return n;
}

// The file is opened for reading, so this just fills the table's slot and reports nothing written.
sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct StreamFreer {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

constexpr sf_count_t block_frames = 4096;
// The converter hands out floats: SDL's own float to 16-bit step rounds its
// vector part and its scalar part differently, and where one ends depends on
// the buffers' addresses, so a second pass of a loop could differ by a step.
constexpr int frame_bytes = int(sizeof(float)) * audio_channels;
constexpr std::size_t converted_frames = 1024;

// The clamp comes before the cast, because converting a float outside the 16-bit range is
// undefined. 1.0 gives 32767, -1.0 gives -32767, and 1.5 is held at 32767.
std::int16_t to_sample(float value) {
    return std::int16_t(std::nearbyint(std::clamp(value * 32767.0f, -32768.0f, 32767.0f)));
}

}  // namespace decoding

using namespace decoding;

struct SoundDecoder::State {
    enum class Phase : std::uint8_t { Reading, Flushed, Ended };
    enum class Fault : std::uint8_t { None, Broken, Convert };

    // libsndfile keeps a pointer to this member, so State must stay at one address: it lives on
    // the heap and the decoder holds just the pointer to it.
    MemoryFile memory;
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    // Declared after `memory`, so it is closed while the object its callbacks use is still alive.
    std::unique_ptr<SNDFILE, SndfileCloser> file;
    std::unique_ptr<SDL_AudioStream, StreamFreer> stream;
    std::vector<float> block;
    std::vector<float> converted;
    // Counted in the file's own rate, while `emitted` and `length` are in mixer frames.
    sf_count_t read_frames = 0;
    std::size_t emitted = 0;
    std::size_t length = 0;  // known once the file is read through
    Phase phase = Phase::Reading;
    Fault fault = Fault::None;

    // Rounds up, so that a last partial frame is kept: 1000 frames at 44100 Hz make 1088.4 at
    // 48000 Hz, hence 1089. The sample rate must not be zero, which open() checks.
    std::size_t mixer_frames(sf_count_t source_frames) const {
        return std::size_t((source_frames * audio_sample_rate + info.samplerate - 1) / info.samplerate);
    }
    void fail(Fault why) {
        fault = why;
        phase = Phase::Ended;
    }
};

SoundDecoder::SoundDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundDecoder::~SoundDecoder() = default;

Result<std::unique_ptr<SoundDecoder>> SoundDecoder::open(std::span<const std::byte> bytes) {
    auto state = std::make_unique<State>();
    state->memory.bytes = bytes;
    state->file.reset(sf_open_virtual(&state->io, SFM_READ, &state->info, &state->memory));
    // No handle exists after a failed open; with null, sf_strerror gives the error of that open.
    if (!state->file) return unexpected(std::string("not a sound file: ") + sf_strerror(nullptr));
    const SF_INFO& info = state->info;
    if (info.channels <= 0 || info.samplerate <= 0) return unexpected(std::string("a sound file without samples"));

    // Floats keep the resampler from clipping; the stream ends in the mixer's rate and layout.
    // SDL picks its sample converters on the first stream without a lock: sounds
    // opened on two threads at once must not make their streams together.
    static std::mutex stream_creation;
    std::unique_lock creating(stream_creation);
    // The cap keeps the narrowing from wrapping: 258 channels would otherwise pass as 2.
    state->stream.reset(SDL_NewAudioStream(AUDIO_F32SYS, Uint8(std::min(info.channels, 255)), info.samplerate,
                                           AUDIO_F32SYS, audio_channels, audio_sample_rate));
    creating.unlock();
    if (!state->stream) return unexpected(std::string("cannot convert this sound: ") + SDL_GetError());
    state->block.resize(std::size_t(block_frames) * std::size_t(info.channels));
    state->converted.resize(converted_frames * audio_channels);
    return std::unique_ptr<SoundDecoder>(new SoundDecoder(std::move(state)));
}

// Takes converted frames first and decodes another block when the converter has none ready, so
// leftovers carry over to the next call.
std::size_t SoundDecoder::read(std::span<std::int16_t> out) {
    State& s = *state_;
    const std::size_t wanted = out.size() / audio_channels;
    std::size_t done = 0;
    while (done < wanted && s.phase != State::Phase::Ended) {
        std::size_t room = wanted - done;
        // The silence fed at the end must not be heard: with a length of 1089 and 1024 frames
        // emitted, 65 may still go out. The comparison keeps the unsigned subtraction from
        // wrapping.
        if (s.phase == State::Phase::Flushed) room = std::min(room, s.length > s.emitted ? s.length - s.emitted : 0);
        const int available = SDL_AudioStreamAvailable(s.stream.get()) / frame_bytes;
        if (available > 0 && room > 0) {
            const std::size_t take = std::min({room, std::size_t(available), converted_frames});
            const int got = SDL_AudioStreamGet(s.stream.get(), s.converted.data(), int(take) * frame_bytes);
            if (got <= 0) {
                s.fail(State::Fault::Convert);
                break;
            }
            const std::size_t frames = std::size_t(got / frame_bytes);
            std::transform(s.converted.begin(), s.converted.begin() + long(frames * audio_channels),
                           out.begin() + long(done * audio_channels), to_sample);
            done += frames;
            s.emitted += frames;
            continue;
        }
        // Either the length is reached or the converter is empty. A read that takes exactly the
        // last frames stops before this point, so ended() turns true on the following read, which
        // returns 0.
        if (s.phase == State::Phase::Flushed) {
            s.phase = State::Phase::Ended;
            break;
        }
        const sf_count_t got = sf_readf_float(s.file.get(), s.block.data(), block_frames);
        if (got > 0) {
            s.read_frames += got;
            const int length = int(got * s.info.channels * sf_count_t(sizeof(float)));
            if (SDL_AudioStreamPut(s.stream.get(), s.block.data(), length) != 0) s.fail(State::Fault::Convert);
            continue;
        }
        // Zero frames can mean the end of the file or a decoding error; sf_error tells them apart.
        if (sf_error(s.file.get()) != SF_ERR_NO_ERROR) {
            s.fail(State::Fault::Broken);
            break;
        }
        // The resampler holds back its last few hundred frames even when flushed: feed it
        // silence, then cut at the length of the sound, so that its tail is kept.
        std::fill(s.block.begin(), s.block.end(), 0.0f);
        const int silence = int(s.block.size() * sizeof(float));
        if (SDL_AudioStreamPut(s.stream.get(), s.block.data(), silence) != 0 ||
            SDL_AudioStreamFlush(s.stream.get()) != 0) {
            s.fail(State::Fault::Convert);
            break;
        }
        // Computed from frames the file gave, without the silence, and set before Flushed, whose
        // limit depends on it.
        s.length = s.mixer_frames(s.read_frames);
        s.phase = State::Phase::Flushed;
    }
    return done;
}

bool SoundDecoder::rewind() {
    State& s = *state_;
    // sf_seek returns the new position, so anything but 0 is a failure.
    if (sf_seek(s.file.get(), 0, SEEK_SET) != 0) {
        s.fail(State::Fault::Broken);
        return false;
    }
    // Drops what the converter still holds, such as the closing silence, which would otherwise
    // come out at the start of the next pass.
    SDL_AudioStreamClear(s.stream.get());
    s.read_frames = 0;
    s.emitted = 0;
    s.length = 0;
    s.phase = State::Phase::Reading;
    s.fault = State::Fault::None;
    return true;
}

bool SoundDecoder::ended() const { return state_->phase == State::Phase::Ended; }
bool SoundDecoder::failed() const { return state_->fault != State::Fault::None; }

std::string SoundDecoder::error_message() const {
    switch (state_->fault) {
        case State::Fault::None: return {};
        case State::Fault::Broken: return std::string("broken sound file: ") + sf_strerror(state_->file.get());
        case State::Fault::Convert: return std::string("cannot convert this sound: ") + SDL_GetError();
    }
    return {};
}

std::size_t SoundDecoder::declared_frames() const {
    const sf_count_t frames = state_->info.frames;
    // Beyond rejecting implausible lengths, the bound keeps the product in mixer_frames within 64
    // bits: 2^40 frames times 48000 is about 5.3e16.
    if (frames <= 0 || frames >= sf_count_t(1) << 40) return 0;
    return state_->mixer_frames(frames);
}

}  // namespace engine

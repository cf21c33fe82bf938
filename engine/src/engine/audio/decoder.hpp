#pragma once
// Decodes a sound file held in memory block by block into the mixer's format.
// Whole decoding and streaming both go through it, so that a streamed sound
// plays exactly the samples its whole decoding gives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/result.hpp"

namespace engine {

class SoundDecoder {
public:
    // Reads the header and makes the converter: allocates, so never on the audio thread.
    // `bytes` must outlive the decoder.
    static Result<std::unique_ptr<SoundDecoder>> open(std::span<const std::byte> bytes);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // Writes the next frames (interleaved, `audio_channels` wide) to `out`;
    // fewer than it holds only once the sound has ended. Reads only memory; its
    // buffers reach their size within the first blocks.
    std::size_t read(std::span<std::int16_t> out);
    // Back to the first frame, as freshly opened.
    bool rewind();

    bool ended() const;
    bool failed() const;
    // Why the sound ended early; for the thread that opened it.
    std::string error_message() const;
    // The length the file declares, in mixer frames; 0 when it declares none.
    std::size_t declared_frames() const;

private:
    struct State;
    explicit SoundDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace engine

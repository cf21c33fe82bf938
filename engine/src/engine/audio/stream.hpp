#pragma once
// Long sounds play from their file: the audio thread decodes them block by
// block as the mixer asks (its music hook), each scaled by its channel's gain
// as a voice's effect scales a decoded sound.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace engine {

struct AudioSource;
class SoundDecoder;

class AudioStreams {
public:
    static constexpr std::size_t slot_count = 4;

    AudioStreams();
    ~AudioStreams();
    AudioStreams(const AudioStreams&) = delete;
    AudioStreams& operator=(const AudioStreams&) = delete;

    // Main thread. Opens the decoder here, so that the audio thread never
    // makes or frees one. `gain` must outlive the stream; `channel` owns it.
    // False when `source` is not streamed, does not open, or every slot is busy.
    bool play(const AudioSource& source, std::uint32_t channel, const std::atomic<float>* gain, bool looped);
    void stop(std::uint32_t channel);
    std::size_t playing(std::uint32_t channel) const;
    // Each frame: frees what streams that ended on their own held and opens
    // the next pass of each loop.
    void collect();

    // Audio thread: writes the whole of `out` (interleaved frames): the sum of
    // every stream, saturated, silence where none plays. Reads only memory; the
    // decoders' buffers reach their size in the first blocks (and a loop's
    // rewind gives the converter's few spare packets back).
    void mix(std::span<std::int16_t> out);

private:
    struct Slot;
    mutable std::mutex mutex_;
    std::unique_ptr<Slot[]> slots_;
    std::vector<std::int16_t> scratch_;
    std::uint64_t generations_ = 0;
};

// Scales 16-bit samples by `gain`, saturating, so that gains above 0 dB are possible.
void scale_samples(std::span<std::int16_t> samples, float gain);

}  // namespace engine

#include "engine/audio/stream.hpp"

#include <algorithm>
#include <utility>

#include "engine/audio/audio.hpp"
#include "engine/audio/decoder.hpp"

namespace engine {

namespace {
// Frames decoded per step of the mix; the mixer asks for 2048 at a time.
constexpr std::size_t scratch_frames = 1024;
}  // namespace

struct AudioStreams::Slot {
    std::unique_ptr<SoundDecoder> decoder;
    // A loop's next pass, opened on the main thread: a fresh decoder gives the
    // first pass's samples exactly, where a seek back may not (mono MP3).
    std::unique_ptr<SoundDecoder> next;
    std::unique_ptr<SoundDecoder> spent;  // a pass that ended, freed on the main thread
    std::shared_ptr<const EncodedSound> file;  // the bytes the decoders read
    const std::atomic<float>* gain = nullptr;
    std::uint32_t channel = 0;
    std::uint64_t generation = 0;  // which play the slot holds
    bool looped = false;
    bool ended = false;  // set by the audio thread; the main thread frees the slot

    bool active() const { return decoder && !ended; }
};

void scale_samples(std::span<std::int16_t> samples, float gain) {
    if (gain == 1.0f) return;
    for (std::int16_t& sample : samples) sample = std::int16_t(std::clamp(float(sample) * gain, -32768.0f, 32767.0f));
}

AudioStreams::AudioStreams()
    : slots_(std::make_unique<Slot[]>(slot_count)), scratch_(scratch_frames * audio_channels) {}

AudioStreams::~AudioStreams() = default;

bool AudioStreams::play(const AudioSource& source, std::uint32_t channel, const std::atomic<float>* gain,
                        bool looped) {
    if (!source.encoded) return false;
    auto decoder = SoundDecoder::open(source.encoded->bytes);
    if (!decoder) return false;
    Slot fresh;
    fresh.decoder = std::move(*decoder);
    if (looped) {
        if (auto next = SoundDecoder::open(source.encoded->bytes)) fresh.next = std::move(*next);
    }
    fresh.file = source.encoded;
    fresh.gain = gain;
    fresh.channel = channel;
    fresh.generation = ++generations_;
    fresh.looped = looped;
    bool placed = false;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < slot_count && !placed; ++i) {
            if (slots_[i].active()) continue;
            // What a stream that ended on its own held is freed below, off the audio thread.
            std::swap(slots_[i], fresh);
            placed = true;
        }
    }
    return placed;
}

void AudioStreams::stop(std::uint32_t channel) {
    Slot stopped[slot_count];
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < slot_count; ++i)
            if (slots_[i].decoder && slots_[i].channel == channel) std::swap(slots_[i], stopped[i]);
    }
}

void AudioStreams::collect() {
    Slot done[slot_count];
    std::unique_ptr<SoundDecoder> spent[slot_count];
    std::shared_ptr<const EncodedSound> wanted[slot_count];
    std::uint64_t generation[slot_count] = {};
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < slot_count; ++i) {
            Slot& slot = slots_[i];
            if (!slot.decoder) continue;
            if (slot.ended) {
                std::swap(slot, done[i]);
                continue;
            }
            spent[i] = std::move(slot.spent);
            if (slot.looped && !slot.next) {
                wanted[i] = slot.file;
                generation[i] = slot.generation;
            }
        }
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        if (!wanted[i]) continue;
        auto next = SoundDecoder::open(wanted[i]->bytes);
        if (!next) continue;
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[i];
        // The stream may have been stopped or replaced meanwhile.
        if (slot.active() && slot.generation == generation[i] && !slot.next) std::swap(slot.next, *next);
    }
}

std::size_t AudioStreams::playing(std::uint32_t channel) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots_[i].active() && slots_[i].channel == channel) ++n;
    return n;
}

void AudioStreams::mix(std::span<std::int16_t> out) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < slot_count; ++i) {
        Slot& slot = slots_[i];
        if (!slot.active()) continue;
        const float gain = slot.gain ? slot.gain->load(std::memory_order_relaxed) : 1.0f;
        for (std::size_t at = 0; at < out.size() && !slot.ended;) {
            const std::size_t chunk = std::min(out.size() - at, scratch_.size());
            std::span<std::int16_t> part(scratch_.data(), chunk);
            std::size_t got = 0;
            bool rewound = false;
            while (got * audio_channels < chunk) {
                const std::size_t n = slot.decoder->read(part.subspan(got * audio_channels));
                got += n;
                if (got * audio_channels >= chunk) break;
                // The end of the sound: a loop starts again at its first frame, unless
                // the file gives nothing from there (a broken one would spin).
                if (!slot.looped || slot.decoder->failed() || (rewound && n == 0)) {
                    slot.ended = true;
                    break;
                }
                rewound = true;
                if (slot.next && !slot.spent) {
                    slot.spent = std::move(slot.decoder);
                    slot.decoder = std::move(slot.next);
                    continue;
                }
                // The main thread has not opened the next pass yet: seek back.
                if (!slot.decoder->rewind()) {
                    slot.ended = true;
                    break;
                }
            }
            std::span<std::int16_t> heard = part.first(got * audio_channels);
            scale_samples(heard, gain);
            for (std::size_t k = 0; k < heard.size(); ++k)
                out[at + k] = std::int16_t(std::clamp(int(out[at + k]) + int(heard[k]), -32768, 32767));
            at += chunk;
        }
    }
}

}  // namespace engine

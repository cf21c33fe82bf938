#pragma once
// What an image decoder really holds. stb's allocations go through these hooks
// (STBI_MALLOC, STBI_REALLOC, STBI_FREE), which count the bytes held on the
// decoding thread and refuse any allocation that would pass the cap, so that a
// file can never cost more than it is charged, whatever its header claims.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {

struct DecoderMemory {
    std::size_t cap = 0;   // bytes the decoder may hold at once
    std::size_t held = 0;  // now
    std::size_t peak = 0;  // the most held at once
    bool refused = false;  // an allocation would have passed the cap
};

namespace decoder_memory_detail {
inline thread_local DecoderMemory* current = nullptr;
// Before each block: its size, in as many bytes as malloc aligns to.
inline constexpr std::size_t header = 16;

inline std::size_t size_of(void* block) {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<unsigned char*>(block) - header, sizeof size);
    return size;
}
// Whether `more` bytes may be held on top of what is; counts the peak as if they were.
inline bool admit(std::size_t more) {
    DecoderMemory* memory = current;
    if (memory == nullptr) return true;
    if (more > memory->cap - std::min(memory->held, memory->cap)) {
        memory->refused = true;
        return false;
    }
    memory->peak = std::max(memory->peak, memory->held + more);
    return true;
}
}  // namespace decoder_memory_detail

// Counts the allocations of the decoders on this thread while it lives.
class DecoderMemoryScope {
public:
    explicit DecoderMemoryScope(DecoderMemory& memory)
        : previous_(std::exchange(decoder_memory_detail::current, &memory)) {}
    ~DecoderMemoryScope() { decoder_memory_detail::current = previous_; }
    DecoderMemoryScope(const DecoderMemoryScope&) = delete;
    DecoderMemoryScope& operator=(const DecoderMemoryScope&) = delete;

private:
    DecoderMemory* previous_;
};

inline void* decoder_allocate(std::size_t size) {
    using namespace decoder_memory_detail;
    if (size > SIZE_MAX - header || !admit(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    if (current != nullptr) current->held += size;
    return block + header;
}

inline void decoder_free(void* pointer) {
    using namespace decoder_memory_detail;
    if (pointer == nullptr) return;
    const std::size_t size = size_of(pointer);
    if (current != nullptr) current->held -= std::min(current->held, size);
    std::free(static_cast<unsigned char*>(pointer) - header);
}

// A moving realloc holds both blocks for a moment: the peak counts them both.
inline void* decoder_reallocate(void* pointer, std::size_t size) {
    using namespace decoder_memory_detail;
    if (pointer == nullptr) return decoder_allocate(size);
    const std::size_t old = size_of(pointer);
    if (size > SIZE_MAX - header || !admit(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(pointer) - header, size + header));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    if (current != nullptr) current->held = current->held - std::min(current->held, old) + size;
    return block + header;
}

}  // namespace engine

// For the files that compile stb_image, before they include it.
#define STBI_MALLOC(size) ::engine::decoder_allocate(size)
#define STBI_REALLOC(pointer, size) ::engine::decoder_reallocate(pointer, size)
#define STBI_FREE(pointer) ::engine::decoder_free(pointer)

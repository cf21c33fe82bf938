#pragma once
// A font file as an asset: its bytes, served from the embedded table without a copy.
#include <cstddef>
#include <span>

namespace engine {

struct FontSource {
    std::span<const std::byte> bytes;
};

}  // namespace engine

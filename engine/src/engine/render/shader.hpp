#pragma once
#include <cstdint>
#include <vector>

namespace engine {

// A compiled shader (SPIR-V words), as the asset server loads it from a ".spv" file.
struct ShaderSource {
    std::vector<std::uint32_t> words;
};

}  // namespace engine

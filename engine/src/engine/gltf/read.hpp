#pragma once
// Inside the glTF loader: decoding what tinygltf hands back. Not for use
// outside engine/src/gltf (it pulls in tiny_gltf.h).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "engine/core/result.hpp"

namespace engine::gltf::detail {

// The bytes one model may decode, charged before each allocation.
struct Budget {
    std::size_t limit = 0;
    std::size_t used = 0;
    std::size_t reads = 0;

    // Refuses `count` elements of `element_size` bytes when they do not fit.
    Result<void> charge(std::size_t count, std::size_t element_size, const std::string& what);
};

// What the image callback needs beside the bytes: tinygltf hands a buffer
// view's bytes over without checking the view against its buffer.
struct ImageContext {
    const tinygltf::Model* model = nullptr;
    Budget* budget = nullptr;
    std::uint32_t max_side = 0;
};

// tinygltf's image callback (`user` is an ImageContext): any format stb
// reads, to RGBA8.
bool decode_image(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int req_width,
                  int req_height, const unsigned char* bytes, int size, void* user);

inline constexpr std::size_t all_elements = std::numeric_limits<std::size_t>::max();

// An accessor's elements, `components` floats each (normalised integers
// scaled to 0..1 or -1..1), at most `max_elements` of them; an error names
// `what` and what is wrong.
Result<std::vector<float>> read_floats(const tinygltf::Model& m, int index, int components, const std::string& what,
                                       Budget& budget, std::size_t max_elements = all_elements);
// Unsigned integer elements (indices, joints).
Result<std::vector<std::uint32_t>> read_uints(const tinygltf::Model& m, int index, int components, const std::string& what,
                                              Budget& budget);

template <class V, int N>
std::vector<V> to_vectors(const std::vector<float>& flat) {
    std::vector<V> out(flat.size() / N);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < N; ++c) out[i][c] = flat[i * N + std::size_t(c)];
    return out;
}

}  // namespace engine::gltf::detail

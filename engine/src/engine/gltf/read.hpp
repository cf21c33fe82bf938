#pragma once
// Inside the glTF loader: decoding what tinygltf hands back. Not for use
// outside engine/src/gltf (it pulls in tiny_gltf.h).
#include <cstdint>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "engine/core/result.hpp"

namespace engine::gltf::detail {

// tinygltf's image callback: any format stb reads, to RGBA8.
bool decode_image(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int req_width,
                  int req_height, const unsigned char* bytes, int size, void* user);

// An accessor's elements, `components` floats each (normalised integers
// scaled to 0..1 or -1..1); an error names `what` and what is wrong.
Result<std::vector<float>> read_floats(const tinygltf::Model& m, int index, int components, const std::string& what);
// Unsigned integer elements (indices, joints).
Result<std::vector<std::uint32_t>> read_uints(const tinygltf::Model& m, int index, int components, const std::string& what);

template <class V, int N>
std::vector<V> to_vectors(const std::vector<float>& flat) {
    std::vector<V> out(flat.size() / N);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < N; ++c) out[i][c] = flat[i * N + std::size_t(c)];
    return out;
}

}  // namespace engine::gltf::detail

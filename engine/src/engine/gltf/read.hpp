#pragma once
// Inside the glTF loader: decoding what tinygltf hands back. Not for use
// outside engine/src/gltf (it pulls in tiny_gltf.h).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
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
    std::size_t* decoder_runs = nullptr;  // counts the images handed to the decoder
};

// tinygltf's image callback (`user` is an ImageContext): a PNG image, to
// RGBA8; any other kind is refused unread.
bool decode_image(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int req_width,
                  int req_height, const unsigned char* bytes, int size, void* user);

inline constexpr std::size_t all_elements = std::numeric_limits<std::size_t>::max();

// An accessor's elements, `components` floats each (normalised integers
// scaled to 0..1 or -1..1); an error names `what` and what is wrong.
Result<std::vector<float>> read_floats(const tinygltf::Model& m, int index, int components, const std::string& what,
                                       Budget& budget);
// An accessor's elements read straight into vectors of floats (glm::vec2, vec3 or vec4), with no flat
// copy; `components` (when fewer than the vector's) fills the first ones and leaves the rest 0.
template <class V>
Result<std::vector<V>> read_vectors(const tinygltf::Model& m, int index, const std::string& what, Budget& budget,
                                    int components = 0);
// Column-major 4 x 4 matrices, at most `max_elements` of them.
Result<std::vector<glm::mat4>> read_matrices(const tinygltf::Model& m, int index, const std::string& what, Budget& budget,
                                             std::size_t max_elements = all_elements);
// Unsigned integer elements (indices, joints).
Result<std::vector<std::uint32_t>> read_uints(const tinygltf::Model& m, int index, int components, const std::string& what,
                                              Budget& budget);

}  // namespace engine::gltf::detail

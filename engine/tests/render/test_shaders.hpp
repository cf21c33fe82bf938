/*
 * Looks up an embedded SPIR-V module by name and repacks its bytes into 32-bit words. A missing
 * shader fails the running test with a non-fatal expectation and gives back an empty vector.
 */
#pragma once
// SPIR-V of the tests' own custom material shaders (engine/tests/render/shaders).
#include "engine/asset/embedded.hpp"
#include "render_test_shaders_embedded.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace render_test {

inline std::vector<std::uint32_t> test_shader(const std::string& name) {
    const auto bytes = engine::find_embedded(render_test_shaders_embedded_table(), "shaders/test/" + name + ".spv");
    EXPECT_TRUE(bytes) << name;
    std::vector<std::uint32_t> words(bytes ? bytes->size() / 4 : 0);
    if (bytes) std::memcpy(words.data(), bytes->data(), words.size() * 4);
    return words;
}

}  // namespace render_test

#pragma once
// The board's stone: a seamless procedural colour image and its normal map.
#include "engine/asset/assets.hpp"
#include "engine/render/image.hpp"

#include <utility>

namespace velmorin::game_state::playing::three_d {

inline constexpr std::uint32_t value_noise_size = 128;

// The same pixels on every call; adds two new images (colour, then normal map).
std::pair<engine::Handle<engine::Image>, engine::Handle<engine::Image>> value_noise_texture(
    engine::Assets<engine::Image>& images);

// The two images without the store, for tests and the warm-up.
std::pair<engine::Image, engine::Image> value_noise_images();

}  // namespace velmorin::game_state::playing::three_d

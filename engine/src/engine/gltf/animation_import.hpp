#pragma once
// glTF animations as engine clips.
#include <cstdint>
#include <optional>

#include "engine/animation/clip.hpp"
#include "engine/core/result.hpp"
#include "engine/gltf/gltf.hpp"

namespace engine {

// The model's animation `index` as a clip. Targets are named from the root of
// the hierarchy that holds the first channel's node, where the player sits;
// channels of nodes in other trees are dropped with a warning.
Result<AnimationClip> clip_from_gltf(const gltf::GltfModel& model, std::uint32_t index);

// The node the player of animation `index` belongs on: the root of its first
// channel's node; nothing for an animation without channels.
std::optional<std::uint32_t> gltf_animation_root(const gltf::GltfModel& model, std::uint32_t index);

}  // namespace engine

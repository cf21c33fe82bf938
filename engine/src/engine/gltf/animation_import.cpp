/*
 * Turns one animation of a loaded glTF model into an engine clip, with one curve for each channel
 * it keeps. gltf_animation_root picks the node that target paths are measured from, and
 * clip_from_gltf asks for it before walking the channels. A channel outside that tree is skipped,
 * while a curve that validate_curve objects to fails the whole clip.
 */
#include "engine/gltf/animation_import.hpp"

#include <fmt/format.h>

#include "engine/log/log.hpp"

namespace engine {
namespace {
constexpr std::string_view LOG_TARGET = "engine::gltf";
}  // namespace

std::optional<std::uint32_t> gltf_animation_root(const gltf::GltfModel& model, std::uint32_t index) {
    if (index >= model.animations.size() || model.animations[index].channels.empty()) return std::nullopt;
    return gltf::root_of(model, model.animations[index].channels.front().node);
}

Result<AnimationClip> clip_from_gltf(const gltf::GltfModel& model, std::uint32_t index) {
    if (index >= model.animations.size())
        return unexpected(fmt::format("animation {} does not exist (the model has {})", index, model.animations.size()));
    const gltf::GltfAnimation& animation = model.animations[index];
    AnimationClip clip;
    // Empty only when the animation has no channels, since index was checked above; the loop then
    // never runs, so *root is not read while empty.
    const std::optional<std::uint32_t> root = gltf_animation_root(model, index);
    for (const gltf::GltfChannel& channel : animation.channels) {
        std::optional<AnimationTargetPath> path = gltf::node_path(model, *root, channel.node);
        if (!path) {
            log::warn(LOG_TARGET, "animation {}: node {} lies outside the animated hierarchy; its channel is dropped", index,
                      channel.node);
            continue;
        }
        AnimationCurve curve;
        curve.target = std::move(*path);
        curve.property = channel.path == gltf::GltfChannelPath::Translation ? AnimatedProperty::Translation
                         : channel.path == gltf::GltfChannelPath::Rotation  ? AnimatedProperty::Rotation
                                                                            : AnimatedProperty::Scale;
        curve.interpolation = channel.interpolation == gltf::GltfInterpolation::Step     ? Interpolation::Step
                              : channel.interpolation == gltf::GltfInterpolation::Linear ? Interpolation::Linear
                                                                                         : Interpolation::CubicSpline;
        curve.times = channel.times;
        curve.values = channel.values;
        if (std::string problem = validate_curve(curve); !problem.empty())
            return unexpected(fmt::format("animation {}: {}", index, problem));
        // Key times do not decrease, so the last key of the longest curve sets the length: curves
        // ending at 1.5 and 2.0 seconds give 2.0.
        clip.duration = std::max(clip.duration, curve.times.back());
        clip.curves.push_back(std::move(curve));
    }
    return clip;
}

}  // namespace engine

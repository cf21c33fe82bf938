#pragma once
// Animation clips: keyed curves on node properties, each aimed at a node by
// its path of names below the entity that holds the animation player, so a
// clip drives whichever instance of its model it is played on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/result.hpp"

namespace engine {

enum class Interpolation : std::uint8_t { Step, Linear, CubicSpline };
enum class AnimatedProperty : std::uint8_t { Translation, Rotation, Scale };

// Names from below the player's entity down to the target, inclusive; empty:
// the player's entity itself.
using AnimationTargetPath = std::vector<std::string>;

// Values are (x, y, z, 0) for translation and scale and (x, y, z, w) for
// rotation; cubic splines hold in-tangent, value, out-tangent per key.
struct AnimationCurve {
    AnimationTargetPath target;
    AnimatedProperty property = AnimatedProperty::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;
    std::vector<glm::vec4> values;
};

struct AnimationClip {
    std::vector<AnimationCurve> curves;
    float duration = 0.0f;
};

// The curve's value at `time` (seconds); before the first key the first value,
// after the last key the last. Rotations come back normalised (x, y, z, w).
glm::vec4 sample_curve(const AnimationCurve& curve, float time);

inline glm::vec3 as_vec3(glm::vec4 v) { return {v.x, v.y, v.z}; }
inline glm::quat as_quat(glm::vec4 v) { return glm::quat(v.w, v.x, v.y, v.z); }

// Empty when the curve can be sampled; otherwise what is wrong with it.
std::string validate_curve(const AnimationCurve& curve);

}  // namespace engine

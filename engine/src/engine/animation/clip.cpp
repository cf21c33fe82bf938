/*
 * Checks keyed curves and works out their value at a given time. Sampling clamps to the first and
 * last key, finds the segment around the time by binary search, then steps, blends or runs a cubic
 * spline across it. It does not call the validation itself, so a curve must have passed that
 * first: the sampler indexes the values by key without checking their number, and the search
 * relies on sorted times.
 */
#include "engine/animation/clip.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log/log.hpp"
#include "engine/scene/transform.hpp"

namespace engine {
namespace {

constexpr std::string_view LOG_TARGET = "engine::animation";

glm::vec4 quat_vec(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

// A zero vector has no direction and would divide by zero, so it becomes the identity rotation.
glm::vec4 normalise_rotation(glm::vec4 v) {
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec4(0, 0, 0, 1);
}

}  // namespace

std::string validate_curve(const AnimationCurve& curve) {
    if (curve.times.empty()) return "no keys";
    const std::size_t per_key = curve.interpolation == Interpolation::CubicSpline ? 3 : 1;
    if (curve.values.size() != curve.times.size() * per_key)
        return fmt::format("{} values for {} keys", curve.values.size(), curve.times.size());
    for (std::size_t i = 0; i < curve.times.size(); ++i) {
        if (!std::isfinite(curve.times[i])) return "a key time is not finite";
        // Equal neighbouring times are allowed, which lets a curve jump at one instant.
        if (i > 0 && curve.times[i] < curve.times[i - 1]) return "key times go backwards";
    }
    return {};
}

glm::vec4 sample_curve(const AnimationCurve& curve, float time) {
    const std::vector<float>& times = curve.times;
    const bool cubic = curve.interpolation == Interpolation::CubicSpline;
    const bool rotation = curve.property == AnimatedProperty::Rotation;
    // The value of key k, past the in-tangent of a cubic key.
    auto value = [&](std::size_t k) { return curve.values[cubic ? k * 3 + 1 : k]; };
    auto finish = [&](glm::vec4 v) { return rotation ? normalise_rotation(v) : v; };
    if (times.empty()) return rotation ? glm::vec4(0, 0, 0, 1) : glm::vec4(0.0f);
    if (!(time > times.front())) return finish(value(0));  // also NaN
    if (time >= times.back()) return finish(value(times.size() - 1));

    // First key strictly after `time`; the one before it starts the segment.
    const std::size_t next = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // The early returns leave a time at or after the first key and before the last, so next is at
    // least 1 and both indices are valid. With keys at 0, 1 and 2 and time 1, next is 2 and k is
    // 1.
    const std::size_t k = next - 1;
    const float span = times[next] - times[k];
    if (curve.interpolation == Interpolation::Step) return finish(value(k));
    // Guards the division below; sorted times give a positive span here.
    if (!(span > 0.0f)) return finish(value(next));
    // Runs from 0 up to but not including 1: keys at 2 and 4 with time 2.5 give 0.25.
    const float u = (time - times[k]) / span;

    if (curve.interpolation == Interpolation::Linear) {
        if (rotation) return quat_vec(slerp_shortest(as_quat(value(k)), as_quat(value(next)), u));
        return value(k) + (value(next) - value(k)) * u;
    }
    // Hermite spline; the tangents are per second, so they scale with the span.
    const glm::vec4 p0 = value(k);
    // The segment leaves key k by its out-tangent and reaches the next key by its in-tangent. From
    // key 1 to key 2 these are values 5 and 6.
    const glm::vec4 m0 = curve.values[k * 3 + 2] * span;
    const glm::vec4 p1 = value(next);
    const glm::vec4 m1 = curve.values[next * 3] * span;
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0 the weights leave p0 alone, and at u = 0.5 they are 0.5, 0.125, 0.5 and -0.125. The
    // sum of quaternions is in general not of unit length, so finish() normalises it.
    const glm::vec4 v = (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * m1;
    return finish(v);
}

}  // namespace engine

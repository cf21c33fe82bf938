/*
 * Checks curve sampling, repeat counting and the animation player on their own, without an app or
 * a world. The glTF fixture is parsed from text and turned into clips, whose curves are sampled at
 * chosen times; further curves are built by hand for cases such as repeated keys. The playback
 * tests advance an ActiveAnimation directly, passing a step and a clip length in seconds, so their
 * numbers can be followed by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gltf/animation_import.hpp"
#include "engine/animation/clip.hpp"
#include "engine/animation/player.hpp"
#include "engine/gltf/gltf.hpp"
#include "test_model.hpp"

using namespace engine;

namespace {

// Reports a failed load and carries on with an empty model, because gtest's ASSERT macros cannot
// be used in a function that returns a value.
gltf::GltfModel fixture() {
    auto model = gltf::load_gltf(test_model::bytes_of(test_model::gltf_text()), "fixture");
    EXPECT_TRUE(model) << model.error();
    return model ? std::move(*model) : gltf::GltfModel{};
}

// Returns a reference into `clip`, which must outlive it. A missing curve throws, which gtest
// reports as a failure of the running test.
const AnimationCurve& curve_of(const AnimationClip& clip, const AnimationTargetPath& target, AnimatedProperty property) {
    for (const AnimationCurve& c : clip.curves)
        if (c.target == target && c.property == property) return c;
    throw std::runtime_error("no such curve");
}

void expect_near(glm::vec4 actual, glm::vec4 expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

TEST(AnimationClip, GltfClipsTargetNodesByNamePathBelowTheirRoot) {
    const gltf::GltfModel model = fixture();
    EXPECT_EQ(gltf_animation_root(model, 0), 0u);  // the Armature
    const AnimationClip walk = clip_from_gltf(model, 0).value();
    EXPECT_FLOAT_EQ(walk.duration, 2.0f);
    ASSERT_EQ(walk.curves.size(), 3u);
    EXPECT_EQ(walk.curves[0].target, (AnimationTargetPath{"Hip"}));
    EXPECT_EQ(walk.curves[2].target, (AnimationTargetPath{"Hip", "Head"}));
    const AnimationClip wave = clip_from_gltf(model, 1).value();
    EXPECT_FLOAT_EQ(wave.duration, 2.0f);
    EXPECT_FALSE(clip_from_gltf(model, 2));
}

TEST(AnimationClip, SamplesEachInterpolationAtChosenTimes) {
    const gltf::GltfModel model = fixture();
    const AnimationClip walk = clip_from_gltf(model, 0).value();
    const AnimationClip wave = clip_from_gltf(model, 1).value();
    const AnimationCurve& hip_t = curve_of(walk, {"Hip"}, AnimatedProperty::Translation);
    const AnimationCurve& hip_r = curve_of(walk, {"Hip"}, AnimatedProperty::Rotation);
    const AnimationCurve& head_s = curve_of(walk, {"Hip", "Head"}, AnimatedProperty::Scale);
    const AnimationCurve& head_t = curve_of(wave, {"Hip", "Head"}, AnimatedProperty::Translation);
    // A quaternion holds the sine and cosine of half the angle: 22.5 degrees for a 45 degree turn,
    // and 45 degrees for a 90 degree one, where both equal r2.
    const float s45 = std::sin(glm::radians(22.5f)), c45 = std::cos(glm::radians(22.5f));
    const float r2 = 0.70710677f;
    struct Case {
        const char* what;
        const AnimationCurve& curve;
        float time;
        glm::vec4 expected;
    };
    // The hip passes (1, 1, 0) at 1 s and reaches (1, 2, 0) at 2 s, so at 1.5 s y is half-way,
    // 1.5. Times outside the keys clamp to the nearest key instead of extrapolating.
    const Case cases[] = {
        {"linear before the first key", hip_t, -1.0f, {0, 1, 0, 0}},
        {"linear on a key", hip_t, 1.0f, {1, 1, 0, 0}},
        {"linear inside the first segment", hip_t, 0.5f, {0.5f, 1, 0, 0}},
        {"linear inside the second segment", hip_t, 1.5f, {1, 1.5f, 0, 0}},
        {"linear after the last key", hip_t, 3.0f, {1, 2, 0, 0}},
        {"slerp half-way: 45 degrees about +Y", hip_r, 0.5f, {0, s45, 0, c45}},
        {"slerp past its last key", hip_r, 1.5f, {0, r2, 0, r2}},
        {"step holds the earlier key", head_s, 0.999f, {1, 1, 1, 0}},
        {"step takes a key at its time", head_s, 1.0f, {2, 2, 2, 0}},
        {"cubic at its first key", head_t, 0.0f, {0, 0.5f, 0, 0}},
        // Hermite at u = 0.5 over a 2 s span: 0.125 * (out-tangent 1 * 2 s) + 0.5 * 2.
        {"cubic half-way uses the out-tangent scaled by the span", head_t, 1.0f, {1.25f, 0.5f, 0, 0}},
        {"cubic at its last key", head_t, 2.0f, {2, 0.5f, 0, 0}},
    };
    for (const Case& c : cases) expect_near(sample_curve(c.curve, c.time), c.expected, c.what);
}

TEST(AnimationClip, RotationsTakeTheShortWayAndComeBackNormalised) {
    AnimationCurve curve;
    curve.property = AnimatedProperty::Rotation;
    // The same rotation twice, the second written negated: no turn in between.
    curve.times = {0, 1};
    // A plain blend at 0.5 would cancel to a zero quaternion here, so one key's sign has to be
    // flipped first. The check takes |w| because either sign is the same rotation.
    curve.values = {{0, 0, 0, 1}, {0, 0, 0, -1}};
    const glm::vec4 mid = sample_curve(curve, 0.5f);
    EXPECT_NEAR(std::abs(mid.w), 1.0f, 1e-6f);

    curve.interpolation = Interpolation::CubicSpline;
    // Cubic curves store three values per key: in-tangent, value, out-tangent. With zero tangents
    // the midpoint is the plain average (0, 0.5, 0, 1), of length about 1.118, so the result has
    // unit length only if it is normalised.
    curve.values = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}};
    const glm::vec4 v = sample_curve(curve, 0.5f);
    EXPECT_NEAR(glm::length(v), 1.0f, 1e-6f);
}

TEST(AnimationClip, ZeroLengthSegmentsAndMalformedCurves) {
    AnimationCurve curve;
    curve.times = {0, 1, 1, 2};
    curve.values = {{0, 0, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}};
    EXPECT_EQ(validate_curve(curve), "");
    // Keys 1 and 2 share the time 1 s, a span of zero length that cannot be divided by; the later
    // key's 5 wins over the earlier key's 1.
    expect_near(sample_curve(curve, 1.0f), {5, 0, 0, 0}, "a repeated key time jumps to the later key");
    expect_near(sample_curve(curve, std::nanf("")), {0, 0, 0, 0}, "NaN time reads the first key");

    curve.values.pop_back();
    EXPECT_EQ(validate_curve(curve), "3 values for 4 keys");
    curve.values.push_back({});
    curve.times = {0, 2, 1, 3};
    EXPECT_EQ(validate_curve(curve), "key times go backwards");
}

// Each pass over the 1 s end counts one completion and wraps the seek time, so 2.5 s gives 2
// completions and 0.5 s. Once the allowed runs are used up, further steps change neither number.
TEST(ActiveAnimation, RepeatModesCountCompletionsAndFinish) {
    struct Case {
        const char* what;
        RepeatAnimation repeat;
        float played;
        std::uint32_t completions;
        float seek;
        bool finished;
    };
    // A 1 s clip, advanced in 0.25 s steps.
    const Case cases[] = {
        {"once, still playing", RepeatAnimation::never(), 0.75f, 0, 0.75f, false},
        {"once, past the end: holds the last pose", RepeatAnimation::never(), 1.5f, 1, 1.0f, true},
        {"three times, after two and a half", RepeatAnimation::times(3), 2.5f, 2, 0.5f, false},
        {"three times, past the end", RepeatAnimation::times(3), 3.5f, 3, 1.0f, true},
        {"zero times finishes before it starts", RepeatAnimation::times(0), 0.5f, 0, 0.0f, true},
        {"forever never finishes", RepeatAnimation::forever(), 5.25f, 5, 0.25f, false},
    };
    for (const Case& c : cases) {
        ActiveAnimation a;
        a.set_repeat(c.repeat);
        // Takes played / 0.25 steps: 0.75 gives three, at t = 0, 0.25 and 0.5. The small margin
        // keeps a rounded t from adding one more.
        for (float t = 0; t < c.played - 1e-4f; t += 0.25f) advance_active_animation(a, 0.25f, 1.0f);
        EXPECT_EQ(a.completions, c.completions) << c.what;
        EXPECT_NEAR(a.seek_time, c.seek, 1e-5f) << c.what;
        EXPECT_EQ(a.is_finished(), c.finished) << c.what;
    }
}

TEST(ActiveAnimation, PauseSeekReplayAndRepeatChangedWhilePlaying) {
    ActiveAnimation a;
    a.repeat_forever();
    advance_active_animation(a, 0.4f, 1.0f);
    a.pause();
    advance_active_animation(a, 0.4f, 1.0f);
    EXPECT_FLOAT_EQ(a.seek_time, 0.4f);
    EXPECT_FLOAT_EQ(a.elapsed, 0.4f);
    a.resume().seek_to(0.9f);
    // 0.9 + 0.2 passes the 1 s end once and wraps to 0.1. `elapsed` counts played time only, 0.4 +
    // 0.2, so neither the seek nor the paused step adds to it.
    advance_active_animation(a, 0.2f, 1.0f);
    EXPECT_EQ(a.completions, 1u);
    EXPECT_NEAR(a.seek_time, 0.1f, 1e-5f);
    EXPECT_NEAR(a.elapsed, 0.6f, 1e-5f);

    // Jump a loop to its end and make it play once: it ends on the next step.
    a.seek_to(1.0f).set_repeat(RepeatAnimation::never());
    EXPECT_TRUE(a.is_finished());  // already completed once while looping
    // Clears the completion left from the loop, which would otherwise use up the single run that
    // never() allows.
    a.replay();
    EXPECT_EQ(a.completions, 0u);
    EXPECT_FLOAT_EQ(a.seek_time, 0.0f);
    a.seek_to(1.0f);
    advance_active_animation(a, 0.01f, 1.0f);
    EXPECT_TRUE(a.is_finished());
    EXPECT_FLOAT_EQ(a.seek_time, 1.0f);

    // A clip without length completes each step instead of looping forever.
    ActiveAnimation empty;
    empty.repeat_forever();
    advance_active_animation(empty, 0.1f, 0.0f);
    EXPECT_EQ(empty.completions, 1u);
}

// Calling play() on a running node returns its existing entry, while stop() removes the entry
// altogether. A player without entries counts as all finished, yet plays nothing.
TEST(AnimationPlayer, PlayKeepsARunningNodeAndStopsClear) {
    AnimationPlayer player;
    player.play(1).repeat_forever().seek_to(0.5f);
    EXPECT_FLOAT_EQ(player.play(1).seek_time, 0.5f);  // not restarted
    EXPECT_EQ(player.play(2).weight, 1.0f);
    EXPECT_TRUE(player.is_playing_animation(2));
    EXPECT_FALSE(player.all_finished());
    player.stop(1);
    EXPECT_EQ(player.animation(1), nullptr);
    player.stop_all();
    EXPECT_FALSE(player.is_playing_any());
    EXPECT_TRUE(player.all_finished());
}

}  // namespace

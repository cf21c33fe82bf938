// The stage's arithmetic: presets, the cast draw, blending and framing.
#include "menu_scene/stage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace velmorin::menu_scene {
namespace {

// Playing stands for the states without a preset of their own: its row repeats the MatchMaking
// numbers.
TEST(MenuStagePresets, EachMenuStateHasItsOwnAndTheRestShareMatchMaking) {
    struct Case {
        GameState state;
        CastSlot first_slot;
        glm::vec3 camera;
        float half_width;
    };
    const Case cases[] = {
        {GameState::Home, {-4.4f, 0.0f, 0.5f}, {0.0f, 2.4f, 9.0f}, 6.0f},
        {GameState::Squads, {-4.6f, 0.0f, 0.5f}, {0.0f, 3.2f, 9.0f}, 6.2f},
        {GameState::SquadEdition, {-4.5f, 0.0f, 0.5f}, {0.0f, 2.0f, 8.0f}, 6.1f},
        {GameState::HeroEdition, {-4.5f, 0.0f, 0.5f}, {0.0f, 1.6f, 7.5f}, 6.1f},
        {GameState::MatchMaking, {-3.4f, 0.0f, -0.6f}, {0.0f, 2.6f, 9.5f}, 6.8f},
        {GameState::Playing, {-3.4f, 0.0f, -0.6f}, {0.0f, 2.6f, 9.5f}, 6.8f},
    };
    for (const Case& c : cases) {
        const MenuStage stage = stage_for(c.state);
        EXPECT_EQ(stage.cast_slots[0], c.first_slot) << to_string(c.state);
        EXPECT_EQ(stage.camera_position, c.camera) << to_string(c.state);
        EXPECT_NEAR(stage_half_width(stage), c.half_width, 1e-5f) << to_string(c.state);
    }
    // Left of the centre faces right and the mirrored slot the other way.
    const MenuStage home = stage_for(GameState::Home);
    // Slot 0 stands at x = -4.4, so slot 2 must be at exactly 4.4; negating a float loses nothing.
    EXPECT_EQ(home.cast_slots[2].x, -home.cast_slots[0].x);
    EXPECT_EQ(home.cast_slots[2].yaw, -home.cast_slots[0].yaw);
    EXPECT_EQ(home.background_color, engine::Color::srgb(0.035f, 0.04f, 0.055f));
    EXPECT_EQ(stage_for(GameState::HeroEdition).accent_color, engine::Color::srgb(0.42f, 0.34f, 0.58f));
}

TEST(MenuStagePresets, TextInputNeitherDrivesNorRemovesTheScene) {
    for (std::size_t i = 0; i < game_state::game_state_count; ++i) {
        const auto state = GameState(i);
        const bool menu = state == GameState::MatchMaking || state == GameState::Home || state == GameState::Squads ||
                          state == GameState::SquadEdition || state == GameState::HeroEdition;
        EXPECT_EQ(is_menu_scene_state(state), menu) << to_string(state);
        // InputText is the one state where both predicates are false; each other state satisfies
        // exactly one of them.
        EXPECT_EQ(is_outside_menu_scene(state), !menu && state != GameState::InputText) << to_string(state);
    }
}

TEST(MenuCast, ShuffleGivesFourDistinctClassesAndReachesEveryClass) {
    std::set<model::HeroClass> ever_cast;
    std::set<model::HeroClass> ever_last;
    // Fixed seeds make a failure repeatable, and the seed in the message names the run to repeat.
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        std::mt19937 rng(seed);
        const auto classes = shuffle_classes(rng);
        std::set<model::HeroClass> all(classes.begin(), classes.end());
        EXPECT_EQ(all.size(), model::hero_class_count) << "seed " << seed;  // a permutation
        // The cast is the first four places of the permutation.
        std::set<model::HeroClass> cast(classes.begin(), classes.begin() + 4);
        EXPECT_EQ(cast.size(), 4u) << "seed " << seed;
        ever_cast.insert(cast.begin(), cast.end());
        ever_last.insert(classes.back());
    }
    EXPECT_EQ(ever_cast.size(), model::hero_class_count);
    // The last place is drawn too, not left to its starting class.
    EXPECT_GT(ever_last.size(), 1u);

    // Two generators with the same seed must give the same order, so the draw may depend on
    // nothing but the generator.
    std::mt19937 a(7), b(7);
    EXPECT_EQ(shuffle_classes(a), shuffle_classes(b));
}

TEST(MenuCast, UniformDrawsStayInsideTheirHalfOpenRange) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        const float v = uniform_float(rng, 0.4f, 0.75f);
        ASSERT_GE(v, 0.4f);
        ASSERT_LT(v, 0.75f);
    }
}

TEST(MenuCast, FloatersCircleTheirHeroWithAnglesSteppingFromHeroToHero) {
    const CastSlot slot{-4.4f, 0.0f, 0.5f};
    const Floater first = floater_for(0, 0, slot);
    EXPECT_FLOAT_EQ(first.angle, 0.0f);
    // Angle 0 lies on the +x side of the hero at radius 1.3, so x is -4.4 + 1.3 = -3.1.
    EXPECT_NEAR(first.base_position.x, -4.4f + 1.3f, 1e-5f);
    EXPECT_NEAR(first.base_position.y, 0.6f, 1e-6f);
    const Floater top = floater_for(2, 4, slot);
    EXPECT_NEAR(top.angle, 1.3f * 14.0f, 1e-5f);
    EXPECT_NEAR(top.base_position.y, 2.4f, 1e-5f);
    // At 18.2 radians, almost three turns, the position is checked by its distance from the slot
    // in the x-z plane, which must stay 1.3 at any angle.
    EXPECT_NEAR(glm::distance(glm::vec2(top.base_position.x, top.base_position.z), glm::vec2(slot.x, slot.z)), 1.3f,
                1e-5f);
}

// A conversion in local time would fail here in any zone off UTC: west of it the first instant is
// still January, east of it the second before is already February.
TEST(MenuCast, FebruaryInUtcBringsChristmasTrees) {
    // 2026-02-01 00:00:00 UTC and the second before it, and a December day.
    EXPECT_TRUE(is_february_utc(std::time_t{1769904000}));
    EXPECT_FALSE(is_february_utc(std::time_t{1769904000 - 1}));
    EXPECT_FALSE(is_february_utc(std::time_t{1797724800}));  // 2026-12-20
}

TEST(MenuStageBlend, FractionIsFrameRateIndependentAndNeverOvershoots) {
    EXPECT_EQ(blend_fraction(0.0f), 0.0f);
    // Both values fit 1 - exp(-1.6 t): 1 - exp(-1.6) = 0.798 and 1 - exp(-3.04) = 0.952.
    EXPECT_NEAR(blend_fraction(1.0f), 0.798f, 1e-3f);
    EXPECT_NEAR(blend_fraction(1.9f), 0.952f, 1e-3f);
    // Sixty small steps close as much as one second.
    float value = 0.0f;
    // Each step leaves exp(-1.6 / 60) of the gap, and sixty such factors multiply to exp(-1.6),
    // the gap left by one whole second.
    for (int i = 0; i < 60; ++i) value = blend_value(value, 1.0f, blend_fraction(1.0f / 60.0f));
    EXPECT_NEAR(value, blend_fraction(1.0f), 1e-4f);
    const float long_frame = blend_fraction(1000.0f);
    EXPECT_LE(long_frame, 1.0f);
    EXPECT_LE(blend_value(2.0f, 5.0f, long_frame), 5.0f);
}

TEST(MenuStageBlend, ColoursBlendInTheSpaceTheyAreHeldIn) {
    const engine::Color target = engine::Color::srgb(0.5f, 0.5f, 0.5f);
    const engine::Color srgb = blend_color(engine::Color::srgb(0, 0, 0), target, 0.5f);
    EXPECT_EQ(srgb.space, engine::Color::Space::Srgb);
    EXPECT_FLOAT_EQ(srgb.r, 0.25f);
    // The first colour's space decides: the target is converted to linear before blending, so a
    // full fraction lands on about 0.214 and not on 0.5.
    const engine::Color linear = blend_color(engine::Color::linear(0, 0, 0), target, 1.0f);
    EXPECT_EQ(linear.space, engine::Color::Space::Linear);
    EXPECT_NEAR(linear.r, engine::srgb_to_linear(0.5f), 1e-6f);
    const glm::vec4 glow = glow_emissive(target);
    EXPECT_NEAR(glow.r, engine::srgb_to_linear(0.5f) * 0.5f, 1e-6f);
}

TEST(MenuCameraFraming, BacksOffAndRisesOnNarrowWindows) {
    const MenuCamera home{{0.0f, 2.4f, 9.0f}, stage_look_target, 6.0f};
    struct Case {
        float width, height;
        float z;
    };
    // The distance needed goes with the inverse of the aspect: 9.27 * 16 / 9 = 16.48 for the
    // square window. At 2560x1080 that gives about 6.95, less than the preset's 9, so the preset
    // holds.
    const Case cases[] = {
        {1600.0f, 900.0f, 9.27f},
        {900.0f, 900.0f, 16.48f},
        {2560.0f, 1080.0f, 9.0f},  // wide enough: the preset's own distance
    };
    for (const Case& c : cases) {
        const glm::vec3 eye = camera_placement(home, camera_fov, window_aspect(c.width, c.height), 0.0f);
        EXPECT_NEAR(eye.z, c.z, 0.01f) << c.width << "x" << c.height;
        // The eye rises 0.15 for each unit it backs off: in the square window 2.4 + 0.15 * 7.48 =
        // 3.52.
        EXPECT_NEAR(eye.y, 2.4f + 0.15f * (eye.z - 9.0f), 1e-4f);
        EXPECT_EQ(eye.x, 0.0f);
    }
    // A zero height counts as 1, and a zero width gives the lower limit of 0.1, so neither the
    // division nor the camera distance becomes infinite.
    EXPECT_FLOAT_EQ(window_aspect(1280.0f, 0.0f), 1280.0f);
    EXPECT_FLOAT_EQ(window_aspect(0.0f, 720.0f), 0.1f);
    // The sway follows the clock alone.
    const glm::vec3 later = camera_placement(home, camera_fov, 2.0f, 10.0f);
    // Aspect 2.0 needs only about 8.24, so there is no back-off and the sway alone moves the eye.
    // At clock 10 the sines take 1.5 and 1.1, which is 0.15 and 0.11 radians per unit of time.
    EXPECT_NEAR(later.x, 0.4f * std::sin(1.5f), 1e-5f);
    EXPECT_NEAR(later.y, 2.4f + 0.25f * std::sin(1.1f), 1e-5f);
}

}  // namespace
}  // namespace velmorin::menu_scene

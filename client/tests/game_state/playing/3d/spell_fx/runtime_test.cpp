// Particle poses as pure functions of stage, number, time and end points.
#include "game_state/playing/3d/spell_fx/hand_built.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace velmorin::game_state::playing::three_d {
namespace {

using K = SpellMotionKind;
using model::AbilityId;
constexpr float pi = glm::pi<float>();

// LongShot's clock from (2, 3) to (8, 3).
AbilitySpellComponent clock_at(float elapsed) {
    AbilitySpellComponent spell;
    spell.elapsed = elapsed;
    spell.travel_start = 0.2f;
    spell.impact = 0.5f;
    spell.end = 1.0f;
    spell.from = {2, 0, 3};
    spell.to = {8, 0, 3};
    return spell;
}

AbilitySpellStage stage_of(K kind, std::array<float, 3> params, bool at_target = true, SpellMesh mesh = SpellMesh::Sphere,
                           float size = 0.1f) {
    AbilitySpellStage stage;
    stage.motion = {kind, params};
    stage.count = 4;
    stage.size = size;
    stage.at_target = at_target;
    stage.mesh = mesh;
    return stage;
}

void expect_vec(glm::vec3 actual, glm::vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(SpellParticleHash, GivesTheKnownValues) {
    EXPECT_EQ(spell_particle_hash(0, 0), 0.0f);
    EXPECT_NEAR(spell_particle_hash(1, 0), 0.88088f, 2e-4f);
    EXPECT_NEAR(spell_particle_hash(0, 1), 0.84105f, 2e-4f);
    EXPECT_NEAR(spell_particle_hash(1, 1), 0.87391f, 2e-4f);
    for (std::uint64_t a = 0; a < 40; ++a)
        for (std::uint64_t b = 0; b < 40; ++b) {
            const float h = spell_particle_hash(a, b);
            EXPECT_TRUE(h >= 0.0f && h < 1.0f) << a << ", " << b;
        }
    const float huge = spell_particle_hash(~0ull, ~0ull);
    EXPECT_TRUE(huge >= 0.0f && huge < 1.0f);
}

TEST(SpellWindows, FollowThePhaseOrTheMotionsOwnDefault) {
    const AbilitySpellComponent spell = clock_at(0.0f);
    struct Case {
        K kind;
        bool at_target;
        std::optional<SpellPhase> phase;
        float start, end;
    };
    const Case cases[] = {
        {K::Projectile, true, std::nullopt, 0.2f, 0.5f},  {K::Beam, true, std::nullopt, 0.5f, 0.725f},
        {K::Flash, false, std::nullopt, 0.5f, 0.725f},    {K::Sweep, true, std::nullopt, 0.5f, 0.725f},
        {K::Drop, true, std::nullopt, 0.0f, 0.5f},        {K::Burst, true, std::nullopt, 0.5f, 1.0f},
        {K::Orbit, false, std::nullopt, 0.0f, 1.0f},      {K::Vortex, false, SpellPhase::BeforeImpact, 0.0f, 0.5f},
        {K::Pillar, true, SpellPhase::Whole, 0.0f, 1.0f}, {K::Shockwave, false, SpellPhase::AfterImpact, 0.5f, 1.0f},
        {K::Burst, false, SpellPhase::Travel, 0.2f, 0.5f},
    };
    for (const Case& c : cases) {
        AbilitySpellStage stage = stage_of(c.kind, {}, c.at_target);
        stage.phase = c.phase;
        const SpellWindow window = spell_stage_window(stage, spell);
        EXPECT_NEAR(window.start, c.start, 1e-6f) << int(c.kind);
        EXPECT_NEAR(window.end, c.end, 1e-6f) << int(c.kind);
    }
    // A burst window that closes as it opens never shows.
    AbilitySpellComponent instant = clock_at(0.5f);
    instant.end = instant.impact;
    EXPECT_FALSE(spell_stage_pose(stage_of(K::Flash, {}), 0, 1, instant));
    // Outside the window: hidden; at its start: shown.
    EXPECT_FALSE(spell_stage_pose(stage_of(K::Flash, {}), 0, 1, clock_at(0.49f)));
    EXPECT_TRUE(spell_stage_pose(stage_of(K::Flash, {}), 0, 1, clock_at(0.5f)));
    EXPECT_FALSE(spell_stage_pose(stage_of(K::Flash, {}), 0, 1, clock_at(0.725f)));
}

TEST(SpellMotions, TravelLikeTheirRules) {
    // A projectile chain: particle i starts 0.05 of the window later, smaller and fainter.
    const AbilitySpellStage arrow = stage_of(K::Projectile, {0.6f, 0, 0}, true, SpellMesh::Cube, 0.1f);
    const auto head = spell_stage_pose(arrow, 0, 4, clock_at(0.35f));  // p = 0.5
    ASSERT_TRUE(head);
    expect_vec(head->position, {5.0f, 0.55f + 0.6f, 3.0f}, "the arc's top half-way");
    EXPECT_NEAR(head->opacity, 1.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(head->rotation * glm::vec3(0, 0, 1), glm::vec3(1, 0, 0)), 1.0f, 5e-3f);
    const auto third = spell_stage_pose(arrow, 2, 4, clock_at(0.35f));
    ASSERT_TRUE(third);
    EXPECT_LT(third->position.x, head->position.x);
    EXPECT_NEAR(third->scale.x, 0.1f * 0.75f, 1e-6f);
    EXPECT_NEAR(third->opacity, 0.4f + 0.6f * 0.5f, 1e-6f);
    EXPECT_FALSE(spell_stage_pose(arrow, 3, 4, clock_at(0.2f + 0.3f * 0.1f)));  // its start is 0.15 later

    // A cone flies tip first.
    const auto cone = spell_stage_pose(stage_of(K::Projectile, {0, 0, 0}, true, SpellMesh::Cone), 0, 1, clock_at(0.3f));
    ASSERT_TRUE(cone);
    EXPECT_NEAR(glm::dot(cone->rotation * glm::vec3(0, 1, 0), glm::normalize(glm::vec3(6, -0.3f, 0))), 1.0f, 1e-3f);

    // A single beam runs from caster to target without a side offset; its length is the gap.
    AbilitySpellStage beam = stage_of(K::Beam, {}, true, SpellMesh::Cube, 0.08f);
    const auto ray = spell_stage_pose(beam, 0, 1, clock_at(0.6f));
    ASSERT_TRUE(ray);
    expect_vec(ray->position, {5.0f, 0.65f, 3.0f}, "beam centre");
    EXPECT_NEAR(ray->scale.z, std::sqrt(36.0f + 0.09f), 1e-4f);
    const auto second_ray = spell_stage_pose(beam, 1, 3, clock_at(0.6f));
    ASSERT_TRUE(second_ray);
    EXPECT_NEAR(second_ray->position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(second_ray->position.z - 3.0f), std::fabs(spell_particle_hash(1, 7) - 0.5f) * 0.2f, 1e-4f);
}

TEST(SpellMotions, GatherAndSpreadAboutTheirAnchor) {
    const glm::vec3 target{8, 0, 3};
    const auto horizontal = [&](glm::vec3 p) { return glm::length(glm::vec2(p.x - target.x, p.z - target.z)); };

    // Orbit: on its circle at its height.
    const auto orbit = spell_stage_pose(stage_of(K::Orbit, {0.9f, 1.0f, 4.0f}), 1, 4, clock_at(0.75f));
    ASSERT_TRUE(orbit);
    EXPECT_NEAR(horizontal(orbit->position), 0.9f, 1e-4f);
    EXPECT_NEAR(orbit->position.y, 1.0f + 0.12f * std::sin(3 * 0.75f + 1), 1e-4f);

    // Shockwave: flat ring, scaled by its radius, each later one staggered.
    const auto wave = spell_stage_pose(stage_of(K::Shockwave, {3.0f, 0, 0}, true, SpellMesh::Torus, 0.2f), 0, 2,
                                       clock_at(0.5f + 0.5f * 0.3f));  // p = 0.3, q = 0.5
    ASSERT_TRUE(wave);
    EXPECT_NEAR(wave->scale.x, 3.0f * 0.875f + 0.2f, 1e-4f);
    EXPECT_EQ(wave->scale.y, 1.0f);
    EXPECT_NEAR(wave->opacity, 0.45f, 1e-4f);
    EXPECT_FALSE(spell_stage_pose(stage_of(K::Shockwave, {3.0f, 0, 0}), 1, 2, clock_at(0.5f + 0.5f * 0.1f)));

    // Pillar: grows from the ground, its base on the anchor.
    const auto column = spell_stage_pose(stage_of(K::Pillar, {4.0f, 0, 0}, true, SpellMesh::Cylinder, 0.35f), 0, 1,
                                         clock_at(0.5f + 0.5f * 0.15f));
    ASSERT_TRUE(column);
    EXPECT_NEAR(column->scale.y, 4.0f * 0.875f, 1e-4f);
    EXPECT_NEAR(column->position.y, column->scale.y / 2, 1e-5f);
    EXPECT_NEAR(column->scale.x, 1.05f, 1e-5f);

    // Geyser: one jet stands on the anchor; a jet of no height is hidden.
    const auto jet = spell_stage_pose(stage_of(K::Geyser, {0.8f, 1.0f, 0}, true, SpellMesh::Cone), 0, 1, clock_at(0.75f));
    ASSERT_TRUE(jet);
    EXPECT_NEAR(horizontal(jet->position), 0.0f, 1e-5f);
    EXPECT_FALSE(spell_stage_pose(stage_of(K::Geyser, {0.8f, 1.0f, 0}), 0, 1, clock_at(0.5f)));

    // Cross with fewer than four bars keeps them on the anchor; odd bars stand, even bars lie.
    const auto bar = spell_stage_pose(stage_of(K::Cross, {1.0f, 0, 0}, true, SpellMesh::Cube), 1, 2, clock_at(0.75f));
    ASSERT_TRUE(bar);
    EXPECT_NEAR(horizontal(bar->position), 0.0f, 1e-5f);
    EXPECT_GT(bar->scale.y, bar->scale.x);
    const auto four = spell_stage_pose(stage_of(K::Cross, {1.0f, 0, 0}), 0, 4, clock_at(0.75f));
    ASSERT_TRUE(four);
    EXPECT_NEAR(horizontal(four->position), 0.5f, 1e-4f);
    EXPECT_GT(four->scale.x, four->scale.y);

    // Drop: falls onto the anchor before the impact, a cone upside down.
    const auto falling = spell_stage_pose(stage_of(K::Drop, {4.0f, 0, 0}, true, SpellMesh::Cone), 0, 2, clock_at(0.25f));
    ASSERT_TRUE(falling);
    EXPECT_NEAR(falling->position.y, 4.0f * 0.75f + 0.3f, 1e-4f);
    EXPECT_NEAR((falling->rotation * glm::vec3(0, 1, 0)).y, -1.0f, 1e-5f);

    // Flash: grows and fades at the anchor.
    const auto flash = spell_stage_pose(stage_of(K::Flash, {}, true, SpellMesh::Sphere, 0.2f), 0, 1,
                                        clock_at(0.5f + 0.225f * 0.5f));
    ASSERT_TRUE(flash);
    expect_vec(flash->position, target + glm::vec3(0, 0.5f, 0), "flash");
    EXPECT_NEAR(flash->scale.x, 0.2f * (1 + 6 * 0.875f), 1e-4f);
    EXPECT_NEAR(flash->opacity, 0.5f, 1e-4f);

    // Burst: thrown out no further than its radius, fading as p².
    for (std::uint64_t i = 0; i < 6; ++i) {
        const auto spark = spell_stage_pose(stage_of(K::Burst, {1.8f, 0.8f, 0}), i, 6, clock_at(0.95f));
        ASSERT_TRUE(spark);
        EXPECT_LE(horizontal(spark->position), 1.8f + 1e-4f);
        EXPECT_NEAR(spark->opacity, 1.0f - 0.81f, 1e-4f);
    }

    // Vortex closes in on the anchor; Pulse swells and fades past 0.6.
    const auto early = spell_stage_pose(stage_of(K::Vortex, {1.0f, 0, 0}, false), 0, 4, clock_at(0.1f));
    const auto late = spell_stage_pose(stage_of(K::Vortex, {1.0f, 0, 0}, false), 0, 4, clock_at(0.9f));
    ASSERT_TRUE(early && late);
    EXPECT_GT(glm::length(early->position - glm::vec3(2, early->position.y, 3)),
              glm::length(late->position - glm::vec3(2, late->position.y, 3)));
    const auto pulse = spell_stage_pose(stage_of(K::Pulse, {2.0f, 0, 0}), 0, 1, clock_at(0.5f + 0.5f * 0.8f));
    ASSERT_TRUE(pulse);
    EXPECT_NEAR(pulse->opacity, 0.35f * 0.5f, 1e-4f);

    // Spiral, Sparks, Cloud, Carousel, Bounce and Sweep keep to their circles and heights.
    const auto turn = spell_stage_pose(stage_of(K::Carousel, {0.8f, 12.0f, 0}, true, SpellMesh::Cube), 2, 4, clock_at(0.7f));
    ASSERT_TRUE(turn);
    EXPECT_NEAR(horizontal(turn->position), 0.8f, 1e-4f);
    EXPECT_NEAR(turn->position.y, 0.5f + 0.24f, 1e-4f);
    const auto hop = spell_stage_pose(stage_of(K::Bounce, {0.6f, 0.7f, 0}), 0, 4, clock_at(0.5f));
    ASSERT_TRUE(hop);
    EXPECT_NEAR(hop->position.y, 0.1f, 1e-4f);
    const auto puff = spell_stage_pose(stage_of(K::Cloud, {1.5f, 0, 0}), 3, 4, clock_at(0.75f));
    ASSERT_TRUE(puff);
    EXPECT_LE(horizontal(puff->position), 1.5f + 1e-4f);
    EXPECT_NEAR(puff->opacity, 0.5f, 1e-4f);
    const auto coil = spell_stage_pose(stage_of(K::Spiral, {1.0f, 2.0f, 0}), 0, 4, clock_at(0.5f + 0.5f * 0.2f));
    ASSERT_TRUE(coil);
    EXPECT_NEAR(coil->position.y, 2.0f * 0.3f, 1e-4f);  // u = 0.3
    EXPECT_NEAR(horizontal(coil->position), 1.0f * (1 - 0.4f * 0.3f), 1e-4f);
    for (std::uint64_t i = 0; i < 4; ++i) {
        const auto spark = spell_stage_pose(stage_of(K::Sparks, {1.0f, 2.0f, 0}), i, 4, clock_at(0.5f + 0.5f * 0.45f));
        if (!spark) continue;
        EXPECT_LE(horizontal(spark->position), 1.0f + 1e-4f);
        EXPECT_LE(spark->position.y, 2.08f + 1e-4f);
    }
    // Sweep at the target swings on the caster's side, from one flank to the other.
    const auto swing = spell_stage_pose(stage_of(K::Sweep, {0.8f, 0, 0}, true, SpellMesh::Cube), 0, 2, clock_at(0.6125f));
    ASSERT_TRUE(swing);  // p = 0.5: straight towards the caster
    expect_vec(swing->position, target + glm::vec3(-0.8f, 0.6f, 0), "sweep");
    EXPECT_NEAR(swing->opacity, 1.0f, 1e-5f);
}

TEST(SpellMotions, StagesNumberTheirOwnParticlesAndSkipEmptyOnes) {
    AbilitySpellRecipe recipe;
    recipe.stages = {stage_of(K::Flash, {}), stage_of(K::Flash, {}), stage_of(K::Orbit, {0.9f, 1, 0}, false)};
    recipe.stages[0].count = 1;
    recipe.stages[1].count = 0;
    recipe.stages[2].count = 3;
    const AbilitySpellComponent spell = clock_at(0.6f);
    const auto flash = spell_recipe_pose(recipe, 0, spell);
    ASSERT_TRUE(flash);
    EXPECT_NEAR(flash->position.x, 8.0f, 1e-5f);
    const auto ring = spell_recipe_pose(recipe, 1, spell);  // orbit particle 0 of 3
    ASSERT_TRUE(ring);
    expect_vec(ring->position, glm::vec3(2 + 0.9f, 1 + 0.12f * std::sin(1.8f), 3), "orbit 0");
    EXPECT_FALSE(spell_recipe_pose(recipe, 4, spell));
}

TEST(HandBuiltSpells, TimesFollowTheirFlightAndTemplatesTheirTable) {
    const auto near_shot = hand_built_spell(AbilityId::RecoilShot, 2.0f);
    ASSERT_TRUE(near_shot);
    EXPECT_NEAR(near_shot->impact, 0.3f, 1e-6f);
    EXPECT_NEAR(near_shot->end, 0.9f, 1e-6f);
    EXPECT_EQ(near_shot->particles.size(), 7u);
    const auto far_shot = hand_built_spell(AbilityId::RecoilShot, 14.0f);
    EXPECT_NEAR(far_shot->impact, 0.65f, 1e-6f);
    EXPECT_NEAR(far_shot->end, 1.25f, 1e-6f);
    const auto expert = hand_built_spell(AbilityId::MagicalExpert, 9.0f);
    EXPECT_NEAR(expert->impact, 0.5f, 1e-6f);
    EXPECT_NEAR(expert->end, 1.0f, 1e-6f);
    EXPECT_EQ(expert->particles.size(), 10u);
    const std::size_t counts[] = {3, 5, 7, 9, 8, 14, 11, 3, 7, 7, 10, 7, 9, 7, 4, 9, 6, 4, 11, 4, 12};
    std::size_t k = 0;
    for (std::size_t id = 0; id < model::ability_id_count; ++id) {
        const auto built = hand_built_spell(static_cast<AbilityId>(id), 3.0f);
        EXPECT_EQ(built.has_value(), is_hand_built_spell(static_cast<AbilityId>(id))) << id;
        if (built) {
            EXPECT_EQ(built->particles.size(), counts[k++]) << id;
        }
    }
    const auto dust = hand_built_spell(AbilityId::FireDust, 3.0f);
    EXPECT_EQ(dust->particles[0].color, engine::Color::srgb(1, 0.45f, 0.1f));
    EXPECT_EQ(dust->particles[11].color, engine::Color::srgb(0.9f, 0.7f, 0.3f));
    EXPECT_FALSE(hand_built_spell(AbilityId::Fireball, 3.0f));
}

AbilitySpellComponent hand_clock(AbilityId ability, float elapsed, glm::vec3 from = {2, 0, 3}, glm::vec3 to = {8, 0, 3}) {
    AbilitySpellComponent spell = spell_clock(ability, from, to);
    spell.elapsed = elapsed;
    return spell;
}

TEST(HandBuiltSpells, PosesAtFixedTimes) {
    // A flight of 6 cells at 28 cells/s: the arrow's head and trail on their arc, tip first.
    const AbilitySpellComponent shot = hand_clock(AbilityId::RecoilShot, 0.15f + 0.5f * (6.0f / 28.0f));
    const auto head = hand_built_spell_pose(AbilityId::RecoilShot, 1, shot);
    const auto trail = hand_built_spell_pose(AbilityId::RecoilShot, 0, shot);
    ASSERT_TRUE(head && trail);
    EXPECT_NEAR(head->position.x, 5.0f + 0.05f, 1e-3f);
    EXPECT_NEAR(head->position.y, 0.55f + 0.1f, 5e-3f);
    EXPECT_NEAR(trail->position.x, 5.0f - 0.35f, 1e-3f);
    EXPECT_NEAR(trail->scale.z, 0.7f, 1e-6f);
    EXPECT_NEAR((head->rotation * glm::vec3(0, 1, 0)).x, 1.0f, 5e-3f);
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::RecoilShot, 2, shot));  // the ring waits for the impact

    // The shortest flight: the projectile never shows, the impact's particles start at once.
    const AbilitySpellComponent short_shot = hand_clock(AbilityId::ScatterShot, 0.2f, {2, 0, 3}, {3, 0, 3});
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::ScatterShot, 1, hand_clock(AbilityId::ScatterShot, 0.3f, {2, 0, 3}, {3, 0, 3})));
    EXPECT_TRUE(hand_built_spell_pose(AbilityId::ScatterShot, 1, short_shot));  // 0.15 <= t < 0.3

    // GeneralCessation's rings: none at the exact start or end of their growth.
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::GeneralCessation, 0, hand_clock(AbilityId::GeneralCessation, 0.0f)));
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::GeneralCessation, 0, hand_clock(AbilityId::GeneralCessation, 0.8f)));
    const auto ring = hand_built_spell_pose(AbilityId::GeneralCessation, 0, hand_clock(AbilityId::GeneralCessation, 0.4f));
    ASSERT_TRUE(ring);
    EXPECT_NEAR(ring->scale.x, 4.0f * 0.875f + 0.3f, 1e-4f);
    EXPECT_NEAR(ring->opacity, 0.45f, 1e-4f);

    // The lightning exists only from 0.1 s to 0.5 s; its first segment starts at the caster's hand.
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::LightingBolt, 0, hand_clock(AbilityId::LightingBolt, 0.05f)));
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::LightingBolt, 3, hand_clock(AbilityId::LightingBolt, 0.55f)));
    const auto segment = hand_built_spell_pose(AbilityId::LightingBolt, 0, hand_clock(AbilityId::LightingBolt, 0.2f));
    ASSERT_TRUE(segment);
    const glm::vec3 start = segment->position - segment->rotation * glm::vec3(0, 0, segment->scale.z / 2);
    EXPECT_NEAR(glm::length(start - glm::vec3(2, 0.8f, 3)), 0.0f, 1e-3f);

    // ViewAid's eye closes for the last 15 % of every blink cycle.
    const float open_at = 0.4f, closed_at = 0.55f;  // fract(1.7 t): 0.68, 0.935
    EXPECT_NEAR(hand_built_spell_pose(AbilityId::ViewAid, 2, hand_clock(AbilityId::ViewAid, open_at))->scale.y,
                0.3f * spell_ease(0.2f / 0.3f), 1e-4f);
    const auto shut = hand_built_spell_pose(AbilityId::ViewAid, 2, hand_clock(AbilityId::ViewAid, closed_at));
    ASSERT_TRUE(shut);
    EXPECT_NEAR(shut->scale.y, shut->scale.x * 0.1f, 1e-5f);

    // IceSpike's bolt grows at its start until impact when there is no time to fly.
    const AbilitySpellComponent spike = hand_clock(AbilityId::IceSpike, 0.1f, {2, 0, 3}, {3, 0, 3});
    const auto bolt = hand_built_spell_pose(AbilityId::IceSpike, 0, spike);
    ASSERT_TRUE(bolt);
    expect_vec(bolt->position, {2, 0.7f, 3}, "bolt at its start");
    EXPECT_NEAR(bolt->scale.x, 0.1f / 0.15f, 1e-4f);

    // MagicalExpert circles the caster; FireDust's dust scatters on the target after impact.
    const auto mote = hand_built_spell_pose(AbilityId::MagicalExpert, 0, hand_clock(AbilityId::MagicalExpert, 0.25f));
    ASSERT_TRUE(mote);
    EXPECT_NEAR(glm::length(glm::vec2(mote->position.x - 2, mote->position.z - 3)), 0.65f, 1e-4f);
    const AbilitySpellComponent dust = hand_clock(AbilityId::FireDust, 1.0f);
    const auto grain = hand_built_spell_pose(AbilityId::FireDust, 5, dust);
    ASSERT_TRUE(grain);
    EXPECT_LE(glm::length(glm::vec2(grain->position.x - 8, grain->position.z - 3)), 1.8f + 1e-4f);

    // Every rule stays finite over the whole spell, caster and target on one cell included.
    for (std::size_t id = 0; id < model::ability_id_count; ++id) {
        const auto ability = static_cast<AbilityId>(id);
        if (!is_hand_built_spell(ability)) continue;
        for (glm::vec3 to : {glm::vec3(8, 0, 3), glm::vec3(2, 0, 3)}) {
            const auto built = hand_built_spell(ability, glm::length(to - glm::vec3(2, 0, 3)));
            for (float t = 0.0f; t < built->end + 0.1f; t += 0.05f)
                for (std::uint64_t i = 0; i < built->particles.size(); ++i) {
                    const auto p = hand_built_spell_pose(ability, i, hand_clock(ability, t, {2, 0, 3}, to));
                    if (!p) continue;
                    for (float v : {p->position.x, p->position.y, p->position.z, p->scale.x, p->scale.y, p->scale.z,
                                    p->opacity, p->rotation.w})
                        ASSERT_TRUE(std::isfinite(v)) << model::ability_id_names[id] << " #" << i << " at " << t;
                }
        }
    }
    EXPECT_FALSE(hand_built_spell_pose(AbilityId::Fireball, 0, clock_at(0.3f)));
}

// The thirteen spells the test above leaves out: a moment of each particle role, the figures worked out
// apart from the code; caster (2, 3) and target (5, 7), so that no axis stands in for the flight.
TEST(HandBuiltSpells, EachRoleHasItsPoseAtAChosenMoment) {
    using A = AbilityId;
    struct Expected {
        glm::vec3 position;  // NaN: a coordinate drawn from the particle's hash
        glm::vec3 scale;
        float opacity;
        glm::quat rotation;
    };
    struct Case {
        A ability;
        std::uint64_t index;
        float t;  // spell time; `at_impact`: the impact itself
        std::optional<Expected> pose;
    };
    const float free = std::numeric_limits<float>::quiet_NaN();
    const float at_impact = -1.0f;
    const std::optional<Expected> hidden;
    const auto shown = [](glm::vec3 position, glm::vec3 scale, float opacity, glm::quat rotation) {
        return std::optional<Expected>{Expected{position, scale, opacity, rotation}};
    };
    using turn = glm::quat;  // w, x, y, z
    const turn none{1.0f, 0.0f, 0.0f, 0.0f};
    const Case cases[] = {
        // the caster's ring swells and fades
        {A::BeadyEyes, 0, 0.5f, shown({2.0f, 0.9f, 3.0f}, {1.31139f, 1.31139f, 1.31139f}, 0.444444f, none)},
        // the right eye, opening
        {A::BeadyEyes, 2, 0.3f, shown({2.15f, 1.0f, 3.0f}, {0.240211f, 0.240211f, 0.240211f}, 1.0f, none)},
        // the bolt in flight
        {A::Blindly, 0, 0.4f, shown({3.8f, 0.52f, 5.4f}, {0.25f, 0.25f, 0.25f}, 0.9f, none)},
        {A::Blindly, 1, 0.5f, hidden},
        // the orbiting motes fading over the target
        {A::Blindly, 3, 1.2f, shown({5.28949f, 0.961818f, 6.65548f}, {0.12f, 0.12f, 0.12f}, 0.46875f, none)},
        // the core ahead of the arcing projectile
        {A::IncendiaryFire, 2, 0.3f,
         shown({3.76824f, 1.6904f, 5.35766f}, {0.173171f, 0.173171f, 0.173171f}, 1.0f, none)},
        // the burning disc
        {A::IncendiaryFire, 13, 0.7f, shown({5.0f, 0.04f, 7.0f}, {4.01705f, 1.0f, 4.01705f}, 0.333333f, none)},
        // an ember leaving the target at the impact
        {A::IncendiaryFire, 5, at_impact, shown({5.0f, 0.2f, 7.0f}, {0.25f, 0.25f, 0.25f}, 0.9f, none)},
        // the third flame, lighting up
        {A::FlamingArrow, 5, 0.45f, shown({5.75f, 0.25f, 8.0f}, {0.399061f, 0.399061f, 0.399061f}, 0.536657f, none)},
        // the first flame, dying
        {A::FlamingArrow, 3, 1.2f, shown({5.15f, 0.25f, 7.2f}, {0.395638f, 0.395638f, 0.395638f}, 0.340136f, none)},
        {A::FlamingArrow, 4, 0.35f, hidden},
        // the ring at the caster's feet
        {A::SuddenDexterity, 0, 0.3f, shown({2.0f, 0.05f, 3.0f}, {1.55f, 1.0f, 1.55f}, 0.6f, none)},
        // a streak circling the caster, facing its way
        {A::SuddenDexterity, 3, 0.05f,
         shown({1.48282f, 0.7f, 3.18715f}, {0.03f, 0.03f, 0.5f}, 0.4f, turn{0.172728f, 0.0f, -0.98497f, 0.0f})},
        // the upper ring, fading
        {A::SlowingArrow, 3, 1.25f, shown({5.0f, 0.15f, 7.0f}, {0.780702f, 0.780702f, 0.780702f}, 0.269006f, none)},
        // a mote sinking around the target
        {A::SlowingArrow, 5, 0.9f,
         shown({4.74458f, 0.150882f, 6.76071f}, {0.159766f, 0.159766f, 0.159766f}, 0.452632f, none)},
        {A::SlowingArrow, 2, 0.4f, hidden},
        // the bolt in flight
        {A::EvilFog, 0, 0.45f, shown({3.5f, 0.55f, 5.0f}, {0.35f, 0.35f, 0.35f}, 0.9f, none)},
        {A::EvilFog, 0, 0.7f, hidden},
        // a cloud of the fog
        {A::EvilFog, 4, 1.2f, shown({free, 0.434965f, free}, {1.50776f, 1.50776f, 1.50776f}, 0.450484f, none)},
        // the aura growing
        {A::SpiritualWithdrawal, 0, 0.2f, shown({2.0f, 0.6f, 3.0f}, {1.17592f, 1.17592f, 1.17592f}, 0.35f, none)},
        // a mote spiralling up, in the last fade
        {A::SpiritualWithdrawal, 2, 1.15f, shown({1.49277f, 0.0816667f, 3.2864f}, {0.08f, 0.08f, 0.08f}, 0.5f, none)},
        // an odd ring closing on the target, turned its way
        {A::PsychicAttack, 1, 0.2f,
         shown({5.0f, 0.6f, 7.0f}, {3.45571f, 3.45571f, 3.45571f}, 0.533333f, turn{0.902701f, -0.182987f, -0.381656f, -0.0773655f})},
        // the burst after impact
        {A::PsychicAttack, 3, 1.0f, shown({5.0f, 0.6f, 7.0f}, {1.7f, 1.7f, 1.7f}, 0.5f, none)},
        {A::PsychicAttack, 0, 0.9f, hidden},
        // the disc spreading before the impact
        {A::Kindling, 8, 0.65f, shown({5.0f, 0.03f, 7.0f}, {3.5f, 1.0f, 3.5f}, 0.4375f, none)},
        // the disc fading after it
        {A::Kindling, 8, 1.2f, shown({5.0f, 0.03f, 7.0f}, {4.0f, 1.0f, 4.0f}, 0.214286f, none)},
        // an ember landed and gone
        {A::Kindling, 3, 1.6f, shown({free, 0.1f, free}, {0.09f, 0.09f, 0.09f}, 0.0f, none)},
        // the turning ring
        {A::Apprentice, 0, 0.2f,
         shown({5.0f, 0.05f, 7.0f}, {1.54074f, 1.54074f, 1.54074f}, 1.0f, turn{0.955336f, 0.0f, 0.29552f, 0.0f})},
        // the column rising
        {A::Apprentice, 1, 0.45f, shown({5.0f, 0.875f, 7.0f}, {1.0f, 1.75f, 1.0f}, 0.5f, none)},
        // a mote climbing around the column
        {A::Apprentice, 4, 0.2f, shown({4.91502f, 1.476f, 6.50728f}, {0.09f, 0.09f, 0.09f}, 0.666667f, none)},
        // the bolt in flight
        {A::Weakness, 0, 0.4f, shown({3.5f, 0.55f, 5.0f}, {0.4f, 0.4f, 0.4f}, 0.9f, none)},
        // a cone coming down, upside down
        {A::Weakness, 2, 0.75f,
         shown({4.68527f, 1.6321f, 6.84688f}, {1.2f, 1.2f, 1.2f}, 0.7875f, turn{0.0f, 1.0f, 0.0f, 0.0f})},
        {A::Weakness, 1, 0.6f, hidden},
        // the tilted dial growing
        {A::MagicDial, 0, 0.1f,
         shown({5.0f, 0.9f, 7.0f}, {0.784f, 0.784f, 0.784f}, 0.6f, turn{0.968912f, 0.247404f, 0.0f, 0.0f})},
        // the hour hand, in the last fade
        {A::MagicDial, 3, 1.25f,
         shown({5.13912f, 0.918795f, 7.02817f}, {0.05f, 0.03f, 0.28f}, 0.5f, turn{0.722547f, 0.184497f, 0.645536f, 0.164832f})},
        // the minute hand
        {A::MagicDial, 2, 0.1f,
         shown({5.15452f, 0.91355f, 7.03777f}, {0.05f, 0.03f, 0.3136f}, 1.0f, turn{0.741065f, 0.189225f, 0.624191f, 0.159382f})},
    };
    for (const Case& c : cases) {
        AbilitySpellComponent spell = hand_clock(c.ability, c.t, {2, 0, 3}, {5, 0, 7});
        if (c.t == at_impact) spell.elapsed = spell.impact;
        const std::string what = std::string(model::name(c.ability)) + " #" + std::to_string(c.index) + " at " +
                                 std::to_string(spell.elapsed);
        const auto pose = hand_built_spell_pose(c.ability, c.index, spell);
        ASSERT_EQ(pose.has_value(), c.pose.has_value()) << what;
        if (!pose) continue;
        for (int axis = 0; axis < 3; ++axis) {
            if (!std::isnan(c.pose->position[axis])) {
                EXPECT_NEAR(pose->position[axis], c.pose->position[axis], 1e-4f) << what;
            }
            EXPECT_NEAR(pose->scale[axis], c.pose->scale[axis], 1e-4f) << what;
        }
        EXPECT_NEAR(pose->opacity, c.pose->opacity, 1e-4f) << what;
        EXPECT_NEAR(std::abs(glm::dot(pose->rotation, c.pose->rotation)), 1.0f, 1e-5f) << what;
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d

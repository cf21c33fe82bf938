// The recipe table: its shape, its ranges and the invariants the renderer relies on.
#include "game_state/playing/3d/spell_fx/recipes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace velmorin::game_state::playing::three_d {
namespace {

using model::AbilityId;
using K = SpellMotionKind;

// The id is used as an index into the name table, so it must be below ability_id_count.
std::string name_of(std::size_t id) { return std::string(model::ability_id_names[id]); }

// The tolerance is absolute, which suits the small values compared here, such as delays of 0.15 to
// 0.4.
bool near(float a, float b) { return std::fabs(a - b) < 1e-5f; }
bool one_of(float value, std::initializer_list<float> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](float a) { return near(value, a); });
}

// The range of each motion's parameters, in order.
const std::map<K, std::vector<std::pair<float, float>>> parameter_ranges = {
    {K::Projectile, {{0, 2.2f}}}, {K::Beam, {}}, {K::Burst, {{0.7f, 3}, {0.3f, 1.6f}}},
    {K::Orbit, {{0.5f, 1.3f}, {0.6f, 1.2f}, {-9, 9}}}, {K::Spiral, {{0.4f, 1.5f}, {1.4f, 2.4f}}},
    {K::Sparks, {{0.4f, 1.2f}, {1.2f, 3}}}, {K::Shockwave, {{1.3f, 6}}}, {K::Pillar, {{1.2f, 4}}},
    {K::Pulse, {{1, 2.2f}}}, {K::Vortex, {{0.5f, 2}}}, {K::Carousel, {{0.4f, 1.2f}, {9, 16}}},
    {K::Geyser, {{0.45f, 1.2f}, {0.6f, 1.4f}}}, {K::Drop, {{1.2f, 5}}}, {K::Cloud, {{0.5f, 2.2f}}},
    {K::Cross, {{0.8f, 1.5f}}}, {K::Bounce, {{0.5f, 0.8f}, {0.5f, 0.9f}}}, {K::Flash, {}}, {K::Sweep, {{0.6f, 1.1f}}},
};

TEST(SpellRecipes, TheTableHoldsEveryRecipeAndNoneForTheHandBuiltOrUnknownIds) {
    std::size_t recipes = 0, stages = 0, travelling = 0;
    std::map<std::size_t, std::size_t> by_stage_count;
    // The loop runs over each value a byte can hold, past the last known ability, to show that
    // unknown ids give no recipe. The counter is wider than a byte, since a byte could not get
    // past 255 to end the loop.
    for (std::size_t id = 0; id <= 255; ++id) {
        const auto recipe = ability_spell_recipe(static_cast<AbilityId>(id));
        const bool hand_built = (id >= 2 && id <= 11) || (id >= 25 && id <= 35);
        // Hand-built and unknown ids both lack a recipe; is_hand_built_spell is what tells them
        // apart, so it is checked against the same id ranges.
        if (hand_built || id >= model::ability_id_count) {
            EXPECT_FALSE(recipe) << id;
            EXPECT_EQ(is_hand_built_spell(static_cast<AbilityId>(id)), hand_built) << id;
            continue;
        }
        ASSERT_TRUE(recipe) << name_of(id);
        ++recipes;
        stages += recipe->stages.size();
        ++by_stage_count[recipe->stages.size()];
        if (recipe->travels) ++travelling;
    }
    // These totals are tied together: 1 + 49 + 98 + 7 + 2 + 1 = 158 recipes, and 1*1 + 2*49 + 3*98
    // + 4*7 + 5*2 + 6*1 = 437 stages. Adding a stage to a recipe therefore changes both the stage
    // total and the distribution.
    EXPECT_EQ(recipes, 158u);
    EXPECT_EQ(stages, 437u);
    EXPECT_EQ(travelling, 44u);
    EXPECT_EQ(by_stage_count, (std::map<std::size_t, std::size_t>{{1, 1}, {2, 49}, {3, 98}, {4, 7}, {5, 2}, {6, 1}}));
}

TEST(SpellRecipes, EveryValueStaysWithinItsRangeAndTheInvariantsHold) {
    std::size_t geysers_off_cone = 0, lifted = 0;
    for (std::size_t id = 0; id < model::ability_id_count; ++id) {
        const auto recipe = ability_spell_recipe(static_cast<AbilityId>(id));
        if (!recipe) continue;
        const std::string name = name_of(id);
        // Speed is checked just for recipes that travel; the others may hold another value.
        if (recipe->travels) {
            EXPECT_TRUE(one_of(recipe->speed, {8, 9, 10, 11, 12, 13, 14, 16, 20, 24, 30})) << name;
        }
        EXPECT_TRUE(one_of(recipe->delay, {0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f})) << name;
        EXPECT_TRUE(recipe->linger >= 0.5f - 1e-5f && recipe->linger <= 1.4f + 1e-5f) << name;
        // Linger must be a whole number of tenths: 0.7 gives 7 and passes, while 0.75 gives 7.5
        // and fails.
        EXPECT_NEAR(recipe->linger * 10.0f, std::round(recipe->linger * 10.0f), 1e-4f) << name;
        for (const AbilitySpellStage& stage : recipe->stages) {
            const std::string where = name + " stage motion " + std::to_string(int(stage.motion.kind));
            // An ASSERT, because the kind is used below as a key into parameter_ranges, where at()
            // throws for a motion that has no entry.
            ASSERT_LT(static_cast<std::size_t>(stage.motion.kind), spell_motion_count) << where;
            EXPECT_GE(stage.count, 1u) << where;
            EXPECT_LE(stage.count, 14u) << where;
            EXPECT_EQ(stage.color.space, engine::Color::Space::Srgb) << where;
            EXPECT_EQ(stage.color.a, 1.0f) << where;
            for (float c : {stage.color.r, stage.color.g, stage.color.b}) EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << where;
            EXPECT_TRUE(stage.size >= 0.04f - 1e-6f && stage.size <= 1.0f) << where;
            // Zero is excluded on each axis, since it would flatten the mesh to nothing in that
            // direction.
            for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(stage.stretch[axis] > 0.0f && stage.stretch[axis] <= 12.0f) << where;
            EXPECT_LE(stage.blend, 1u) << where;
            EXPECT_LT(static_cast<std::size_t>(stage.mesh), spell_mesh_count) << where;
            if (stage.phase) {
                EXPECT_LE(static_cast<int>(*stage.phase), 4) << where;
            }
            // Counted here and pinned down after the loop: exactly one stage is lifted, and it is
            // the first stage of Prediction.
            if (stage.lift != 0.0f) ++lifted;

            const auto& ranges = parameter_ranges.at(stage.motion.kind);
            // A motion has three parameter slots but may use fewer. Slots with a range must lie
            // within it and the rest must be zero: a Projectile with {0.1, 0, 0} passes because
            // 0.1 is within 0 to 2.2 and the other two are unused.
            for (std::size_t k = 0; k < 3; ++k) {
                const float value = stage.motion.params[k];
                if (k < ranges.size())
                    EXPECT_TRUE(value >= ranges[k].first - 1e-5f && value <= ranges[k].second + 1e-5f) << where << " #" << k;
                else
                    EXPECT_EQ(value, 0.0f) << where << " #" << k;
            }
            switch (stage.motion.kind) {
                // The fall-through is intended: a Pillar must be a cylinder and must also obey the
                // rule for Flash, a count of one.
                case K::Pillar: EXPECT_EQ(stage.mesh, SpellMesh::Cylinder) << where; [[fallthrough]];
                case K::Flash: EXPECT_EQ(stage.count, 1u) << where; break;
                case K::Pulse:
                    EXPECT_EQ(stage.count, 1u) << where;
                    EXPECT_EQ(stage.blend, spell_blend_alpha) << where;
                    break;
                case K::Cloud: EXPECT_EQ(stage.blend, spell_blend_alpha) << where; break;
                case K::Shockwave:
                    EXPECT_EQ(stage.mesh, SpellMesh::Torus) << where;
                    EXPECT_FLOAT_EQ(stage.size, 0.2f) << where;
                    break;
                case K::Beam:
                case K::Carousel:
                case K::Cross:
                case K::Sweep: EXPECT_EQ(stage.mesh, SpellMesh::Cube) << where; break;
                case K::Geyser:
                    // A geyser normally uses cones, but one exception is tolerated, so these are
                    // counted and limited after the loop instead of failing here.
                    if (stage.mesh != SpellMesh::Cone) ++geysers_off_cone;
                    break;
                // The remaining motions, such as Projectile, Orbit and Drop, have no rule beyond
                // the range checks above.
                default: break;
            }
        }
    }
    EXPECT_LE(geysers_off_cone, 1u);
    EXPECT_EQ(lifted, 1u);
    EXPECT_FLOAT_EQ(ability_spell_recipe(AbilityId::Prediction)->stages[0].lift, 0.4f);
}

TEST(SpellRecipes, AllRecipesDifferAndEachCallGivesItsOwnCopy) {
    std::vector<AbilitySpellRecipe> seen;
    for (std::size_t id = 0; id < model::ability_id_count; ++id) {
        auto recipe = ability_spell_recipe(static_cast<AbilityId>(id));
        if (!recipe) continue;
        // Each recipe is compared with those before it and then added, so each pair is compared
        // once. The comparison has to come first, because the next line moves the recipe away.
        for (const AbilitySpellRecipe& other : seen) EXPECT_NE(*recipe, other) << name_of(id);
        seen.push_back(std::move(*recipe));
    }
    auto first = ability_spell_recipe(AbilityId::Fireball);
    const auto second = ability_spell_recipe(AbilityId::Fireball);
    EXPECT_EQ(first, second);
    // Emptying one returned recipe must not show in the next call; if callers shared a single
    // stored recipe, this would damage it for later casts.
    first->stages.clear();
    EXPECT_EQ(ability_spell_recipe(AbilityId::Fireball), second);
}

TEST(SpellRecipes, TheReferenceRecipesAreExact) {
    const auto long_shot = ability_spell_recipe(AbilityId::LongShot);
    ASSERT_TRUE(long_shot);
    EXPECT_TRUE(long_shot->travels);
    EXPECT_FLOAT_EQ(long_shot->speed, 20.0f);
    EXPECT_FLOAT_EQ(long_shot->delay, 0.2f);
    EXPECT_FLOAT_EQ(long_shot->linger, 0.5f);
    ASSERT_EQ(long_shot->stages.size(), 3u);
    const AbilitySpellStage& shaft = long_shot->stages[0];
    // The unused second and third parameters are part of the comparison, so they have to be
    // written as zeros.
    EXPECT_EQ(shaft.motion, (SpellMotion{K::Projectile, {0.1f, 0, 0}}));
    EXPECT_EQ(shaft.count, 4u);
    EXPECT_EQ(shaft.color, engine::Color::srgb(1, 0.95f, 0.7f));
    EXPECT_FLOAT_EQ(shaft.size, 0.08f);
    EXPECT_EQ(shaft.stretch, glm::vec3(1, 1, 6));
    EXPECT_TRUE(shaft.at_target);
    EXPECT_EQ(shaft.mesh, SpellMesh::Cube);
    EXPECT_FALSE(shaft.phase);
    // With the shaft's 4, the three stages add up to 11 particles.
    EXPECT_EQ(long_shot->stages[1].count + long_shot->stages[2].count, 7u);

    const auto fireball = ability_spell_recipe(AbilityId::Fireball);
    ASSERT_TRUE(fireball);
    ASSERT_EQ(fireball->stages.size(), 6u);
    // The sum over the six stages fixes the total but not how it is divided, so moving a particle
    // from one stage to another would still pass.
    std::uint64_t particles = 0;
    for (const AbilitySpellStage& stage : fireball->stages) particles += stage.count;
    EXPECT_EQ(particles, 31u);
    EXPECT_EQ(fireball->stages[0].phase, SpellPhase::BeforeImpact);
    EXPECT_FALSE(fireball->stages[0].at_target);
    EXPECT_EQ(fireball->stages[1].blend, spell_blend_alpha);
    // Index 5 is the last stage, so the order of the stages matters here; the parameter 3.5 lies
    // within the 1.3 to 6 allowed for a Shockwave.
    EXPECT_EQ(fireball->stages[5].motion, (SpellMotion{K::Shockwave, {3.5f, 0, 0}}));

    const auto celestial = ability_spell_recipe(AbilityId::CelestialHit);
    ASSERT_TRUE(celestial);
    EXPECT_EQ(celestial->stages[0].phase, SpellPhase::Whole);
    EXPECT_EQ(celestial->stages[1].stretch, glm::vec3(0.5f, 3, 0.5f));
    const auto prediction = ability_spell_recipe(AbilityId::Prediction);
    ASSERT_TRUE(prediction);
    EXPECT_EQ(prediction->stages[2].phase, SpellPhase::AfterImpact);
    // An Orbit uses the full three parameters, and 0.5 sits exactly on the lower limit of the
    // first one's range.
    EXPECT_EQ(prediction->stages[1].motion, (SpellMotion{K::Orbit, {0.5f, 1, 4}}));
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d

#pragma once
// The look and the clock of each ability's spell, as data: groups of identical
// particles, each with one motion, colour, size and mesh.
#include "engine/render/color.hpp"
#include "model/identifiers.hpp"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmorin::game_state::playing::three_d {

enum class SpellMotionKind : std::uint32_t {
    Projectile = 0,  // arc
    Beam = 1,
    Burst = 2,       // radius, height
    Orbit = 3,       // radius, height, spin
    Spiral = 4,      // radius, rise
    Sparks = 5,      // radius, height
    Shockwave = 6,   // radius
    Pillar = 7,      // height
    Pulse = 8,       // radius
    Vortex = 9,      // radius
    Carousel = 10,   // radius, spin
    Geyser = 11,     // radius, height
    Drop = 12,       // height
    Cloud = 13,      // radius
    Cross = 14,      // height
    Bounce = 15,     // radius, height
    Flash = 16,
    Sweep = 17,      // radius
};
inline constexpr std::size_t spell_motion_count = 18;

// The parameters in the order the comments above name them; unused ones are 0.
struct SpellMotion {
    SpellMotionKind kind = SpellMotionKind::Flash;
    std::array<float, 3> params{};
    bool operator==(const SpellMotion&) const = default;
};

enum class SpellMesh : std::uint8_t { Sphere = 0, Cone = 1, Cube = 2, Torus = 3, Disc = 4, Cylinder = 5 };
inline constexpr std::size_t spell_mesh_count = 6;

enum class SpellPhase : std::uint8_t { Whole = 0, BeforeImpact = 1, AfterImpact = 2, Travel = 3, ImpactBurst = 4 };

inline constexpr std::uint8_t spell_blend_add = 0;
inline constexpr std::uint8_t spell_blend_alpha = 1;

struct AbilitySpellStage {
    SpellMotion motion;
    std::uint64_t count = 0;
    engine::Color color = engine::Color::white();
    float size = 0.1f;
    glm::vec3 stretch{1.0f};  // per axis, times `size`
    float lift = 0.0f;        // added to the anchor's height
    std::uint8_t blend = spell_blend_add;
    bool at_target = false;
    SpellMesh mesh = SpellMesh::Sphere;
    std::optional<SpellPhase> phase;  // none: the motion's own window
    bool operator==(const AbilitySpellStage&) const = default;
};

struct AbilitySpellRecipe {
    std::vector<AbilitySpellStage> stages;
    bool travels = false;
    float speed = 0.0f;  // cells per second, when it travels
    float delay = 0.0f;  // seconds before the travel (or the impact)
    float linger = 0.0f; // seconds the effect stays after the impact
    bool operator==(const AbilitySpellRecipe&) const = default;
};

// A fresh recipe on every call; none for the hand-built abilities and unknown ids.
std::optional<AbilitySpellRecipe> ability_spell_recipe(model::AbilityId ability);

// The abilities whose spell is written by hand rather than from a recipe.
constexpr bool is_hand_built_spell(model::AbilityId ability) {
    const auto id = static_cast<std::uint8_t>(ability);
    return (id >= 2 && id <= 11) || (id >= 25 && id <= 35);
}

}  // namespace velmorin::game_state::playing::three_d

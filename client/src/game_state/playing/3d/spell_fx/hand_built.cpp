/*
 * Computes the look of a fixed set of spells by formula: a table gives each spell's times and
 * particles, and one function per spell gives the pose of a single particle at a single moment.
 * `hand_built_spell` turns a table row into times and particle templates. `hand_built_spell_pose`
 * then wraps the spell component in a `Moment` and calls the function chosen by `rule_of`. The
 * functions keep no state between calls. The particle index ties the two halves together, so the
 * index tests in a function must follow the order and counts of the groups in its row.
 */
#include "game_state/playing/3d/spell_fx/hand_built.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace velmorin::game_state::playing::three_d {

namespace {

using A = model::AbilityId;
using enum SpellMesh;

constexpr float pi = glm::pi<float>();
constexpr glm::vec3 x_axis{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 y_axis{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 z_axis{0.0f, 0.0f, 1.0f};
// GLM's quaternion constructor takes w first, so this is the identity rotation.
const glm::quat no_turn{1.0f, 0.0f, 0.0f, 0.0f};

constexpr std::uint8_t add = spell_blend_add;
constexpr std::uint8_t alpha = spell_blend_alpha;

// A run of `count` consecutive particles with the same colour, blend and mesh. Indices carry on
// from one group to the next: for `BeadyEyes` the torus is particle 0 and the two spheres are 1
// and 2.
struct Group {
    std::size_t count;
    float r, g, b;
    std::uint8_t blend;
    SpellMesh mesh;
};

// A hand-built spell's times: fixed, or after its projectile's flight.
struct HandBuiltRow {
    A ability;
    float divisor;  // cells per second; 0: nothing travels
    float impact;   // added to the flight time when something travels
    float end;
    std::vector<Group> groups;
};

// Built once, on the first call, and shared by reference afterwards. In each row `impact` and
// `end` are measured from the same point, so the time between them does not depend on distance:
// `Blindly` lasts 0.95 - 0.15 = 0.8 s after its impact however far it flew. Changing a group's
// count or place means changing the index tests of the matching function too.
const std::vector<HandBuiltRow>& hand_built_rows() {
    static const std::vector<HandBuiltRow> rows = {
        {A::BeadyEyes, 0, 0.4f, 1.0f, {{1, 1, 0.9f, 0.4f, alpha, Torus}, {2, 1, 1, 0.6f, add, Sphere}}},
        {A::Blindly, 12, 0.15f, 0.95f,
         {{1, 0.3f, 0.1f, 0.4f, add, Sphere}, {1, 0.1f, 0.05f, 0.2f, alpha, Torus}, {3, 0.2f, 0.1f, 0.35f, alpha, Sphere}}},
        {A::RecoilShot, 28, 0.15f, 0.75f,
         {{1, 0.6f, 0.4f, 0.2f, add, Cube}, {1, 0.85f, 0.85f, 0.9f, add, Cone}, {1, 1, 0.9f, 0.7f, alpha, Torus},
          {4, 0.8f, 0.7f, 0.5f, alpha, Sphere}}},
        {A::ScatterShot, 18, 0.15f, 1.0f,
         {{1, 0.6f, 0.4f, 0.2f, add, Cube}, {1, 0.85f, 0.85f, 0.9f, add, Cone}, {6, 0.6f, 0.4f, 0.2f, add, Cube},
          {1, 1, 0.8f, 0.4f, alpha, Disc}}},
        {A::GeneralCessation, 0, 0.4f, 1.1f, {{2, 0.6f, 0.9f, 1, alpha, Torus}, {6, 0.8f, 0.95f, 1, add, Sphere}}},
        {A::IncendiaryFire, 18, 0.15f, 1.2f,
         {{1, 0.6f, 0.4f, 0.2f, add, Cube}, {1, 1, 0.6f, 0.2f, add, Cone}, {1, 1, 0.5f, 0.1f, add, Sphere},
          {10, 1, 0.45f, 0.1f, add, Sphere}, {1, 1, 0.35f, 0.05f, add, Disc}}},
        {A::FlamingArrow, 28, 0.15f, 1.2f,
         {{1, 0.6f, 0.4f, 0.2f, add, Cube}, {1, 1, 0.6f, 0.2f, add, Cone}, {1, 1, 0.5f, 0.1f, add, Sphere},
          {8, 1, 0.4f, 0.05f, add, Sphere}}},
        {A::ViewAid, 0, 0.5f, 1.4f,
         {{1, 0.3f, 0.9f, 0.8f, alpha, Disc}, {1, 0.4f, 1, 0.9f, alpha, Torus}, {1, 0.8f, 1, 1, add, Sphere}}},
        {A::SuddenDexterity, 0, 0.5f, 1.1f, {{1, 1, 1, 1, alpha, Torus}, {6, 0.9f, 0.95f, 1, alpha, Cube}}},
        {A::SlowingArrow, 18, 0.15f, 1.1f,
         {{1, 0.6f, 0.4f, 0.2f, add, Cube}, {1, 0.85f, 0.85f, 0.9f, add, Cone}, {2, 0.6f, 0.5f, 0.2f, alpha, Torus},
          {3, 0.5f, 0.4f, 0.2f, alpha, Sphere}}},
        {A::MagicalExpert, 0, 0.5f, 1.0f, {{10, 1, 0.85f, 0.25f, add, Sphere}}},
        {A::IceSpike, 14, 0.15f, 0.75f, {{1, 0.45f, 0.8f, 1, add, Cone}, {6, 0.7f, 0.9f, 1, add, Cube}}},
        {A::EvilFog, 10, 0.2f, 1.6f, {{1, 0.15f, 0.3f, 0.1f, alpha, Sphere}, {8, 0.35f, 0.75f, 0.25f, alpha, Sphere}}},
        {A::SpiritualWithdrawal, 0, 0.5f, 1.3f, {{1, 0.6f, 0.85f, 1, alpha, Sphere}, {6, 1, 1, 1, add, Sphere}}},
        {A::PsychicAttack, 0, 0.8f, 1.2f, {{3, 1, 0.3f, 0.9f, add, Torus}, {1, 1, 0.6f, 1, add, Sphere}}},
        {A::Kindling, 0, 0.8f, 1.5f, {{8, 1, 0.5f, 0.1f, add, Sphere}, {1, 1, 0.35f, 0.05f, add, Disc}}},
        {A::Apprentice, 0, 0.7f, 1.3f,
         {{1, 0.5f, 0.6f, 1, add, Torus}, {1, 0.5f, 0.5f, 1, add, Cylinder}, {4, 0.9f, 0.9f, 1, add, Sphere}}},
        {A::Weakness, 10, 0.15f, 1.05f, {{1, 0.45f, 0.1f, 0.55f, alpha, Sphere}, {3, 0.5f, 0.1f, 0.6f, alpha, Cone}}},
        {A::LightingBolt, 0, 0.25f, 0.7f, {{10, 0.9f, 0.95f, 1, add, Cube}, {1, 1, 1, 0.7f, add, Sphere}}},
        {A::MagicDial, 0, 0.7f, 1.4f,
         {{1, 0.25f, 0.4f, 0.9f, alpha, Disc}, {1, 1, 0.85f, 0.3f, add, Torus}, {2, 1, 0.95f, 0.6f, add, Cube}}},
        // Two colours, alternating; the even particles take the first.
        {A::FireDust, 10, 0.15f, 1.05f,
         {{1, 1, 0.45f, 0.1f, add, Sphere}, {1, 0.9f, 0.7f, 0.3f, add, Sphere}, {1, 1, 0.45f, 0.1f, add, Sphere},
          {1, 0.9f, 0.7f, 0.3f, add, Sphere}, {1, 1, 0.45f, 0.1f, add, Sphere}, {1, 0.9f, 0.7f, 0.3f, add, Sphere},
          {1, 1, 0.45f, 0.1f, add, Sphere}, {1, 0.9f, 0.7f, 0.3f, add, Sphere}, {1, 1, 0.45f, 0.1f, add, Sphere},
          {1, 0.9f, 0.7f, 0.3f, add, Sphere}, {1, 1, 0.45f, 0.1f, add, Sphere}, {1, 0.9f, 0.7f, 0.3f, add, Sphere}}},
    };
    return rows;
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Truncation goes toward zero, so a negative input would give a negative result. The callers pass
// phases that start at zero or above and grow with the elapsed time.
float fract(float x) { return x - std::trunc(x); }
float ease(float x) { return spell_ease(x); }
float h(std::uint64_t i, std::uint64_t s) { return spell_particle_hash(i, s); }
glm::vec3 up(float y) { return {0.0f, y, 0.0f}; }
// A point on a horizontal circle: angle 0 lies on +x and a quarter turn on +z.
glm::vec3 ring(float angle, float radius, float height) {
    return {radius * std::cos(angle), height, radius * std::sin(angle)};
}
// A zero vector stays zero instead of being divided by its zero length, which happens when caster
// and target share a position.
glm::vec3 normalised_or_zero(glm::vec3 v) { return glm::dot(v, v) > 0.0f ? glm::normalize(v) : glm::vec3(0.0f); }

SpellPose pose(glm::vec3 position, float scale, float opacity, glm::quat rotation = no_turn) {
    return {position, rotation, glm::vec3(scale), opacity};
}
SpellPose pose(glm::vec3 position, glm::vec3 scale, float opacity, glm::quat rotation = no_turn) {
    return {position, rotation, scale, opacity};
}

// What every rule of one spell reads.
struct Moment {
    const AbilitySpellComponent& spell;
    float t, impact, end, q, fend;
    glm::vec3 from, to, d_hat, p_hat;

    explicit Moment(const AbilitySpellComponent& s)
        : spell(s), t(s.elapsed), impact(s.impact), end(s.end), from(s.from), to(s.to) {
        // Progress from impact to end, from 0 to 1. For `Weakness` over 5 cells, impact is 0.65
        // and end 1.55, so t = 1.1 gives 0.45 / 0.9 = 0.5. When the end is not after the impact
        // there is nothing to divide by, and the value jumps from 0 to 1 at the impact.
        q = end > impact ? clamp01((t - impact) / (end - impact)) : (t >= impact ? 1.0f : 0.0f);
        // Stays at 1 until 0.3 s before the end, then falls to 0 at the end: with end = 1.0, t =
        // 0.85 gives 0.5.
        fend = 1.0f - clamp01((t - (end - 0.3f)) / 0.3f);
        const glm::vec3 d = to - from;
        d_hat = normalised_or_zero(d);
        // The horizontal sideways direction, at right angles to the flight. It is zero when the
        // flight has no horizontal part.
        p_hat = normalised_or_zero({-d.z, 0.0f, d.x});
    }
    bool before_impact() const { return t < impact; }
    // Flight progress from time a to the impact; held at the start when there is no time to fly.
    float flight(float a) const { return impact > a ? clamp01((t - a) / (impact - a)) : 0.0f; }
    // The straight path runs from 0.7 above the caster's position to 0.4 above the target's, with
    // `tf` going from 0 to 1.
    glm::vec3 flight_point(float tf) const { return glm::mix(from + up(0.7f), to + up(0.4f), tf); }

    struct ProjectilePoint {
        glm::vec3 point, direction;
    };
    std::optional<ProjectilePoint> projectile_point(float arc) const {
        // The projectile exists only from 0.15 s until the impact. Past this test the impact is
        // later than 0.15, so the division on the next line has a positive divisor.
        if (t < 0.15f || t >= impact) return std::nullopt;
        const float u = clamp01((t - 0.15f) / (impact - 0.15f));
        // The arc is a half sine added to the straight path: nothing at either end and the full
        // `arc` halfway.
        const auto path = [&](float x) { return flight_point(x) + up(arc * std::sin(pi * x)); };
        // The direction is taken from two points 0.03 of the flight apart on either side, cut off
        // at the ends of the path. Where they coincide, z stands in so that the rotations below
        // still have a usable direction.
        const glm::vec3 d = path(std::min(u + 0.03f, 1.0f)) - path(std::max(u - 0.03f, 0.0f));
        return ProjectilePoint{path(u), glm::dot(d, d) > 0.0f ? glm::normalize(d) : z_axis};
    }
    // Particle 1 is the head, particle 0 the trail.
    std::optional<SpellPose> projectile_particle(float arc, std::uint64_t index) const {
        const auto at = projectile_point(arc);
        if (!at) return std::nullopt;
        // The head's local y is turned along the flight and sits slightly ahead of the point. The
        // trail instead has its long side on local z and is centred 0.35 behind, half its 0.7
        // scale.
        if (index == 1)
            return pose(at->point + 0.05f * at->direction, 0.5f, 1.0f,
                        spell_rotation_arc(y_axis, at->direction, -z_axis));
        return pose(at->point - 0.35f * at->direction, glm::vec3(0.04f, 0.04f, 0.7f), 1.0f,
                    spell_rotation_arc(z_axis, at->direction, y_axis));
    }
};

// Point `k` of a jagged line with eleven points, 0 to 10. The two ends get no offset, so the bolt
// still meets caster and target. The offsets depend only on `k` and `seed`, so neighbouring
// segments agree on the point they share; the shifts of 50 and 100 give each axis its own hash
// input.
glm::vec3 lightning_point(glm::vec3 p0, glm::vec3 p1, std::uint64_t seed, std::uint64_t k) {
    const glm::vec3 base = glm::mix(p0, p1, static_cast<float>(k) / 10.0f);
    if (k == 0 || k == 10) return base;
    return base + glm::vec3((h(k, seed) - 0.5f) * 0.7f, (h(k, seed + 50) - 0.5f) * 0.6f * 0.7f,
                            (h(k, seed + 100) - 0.5f) * 0.7f);
}

using Rule = std::optional<SpellPose> (*)(const Moment&, std::uint64_t);
using std::nullopt;

// A bolt that swells as it leaves the caster at `start` and flies until the impact.
std::optional<SpellPose> flying_bolt(const Moment& m, float start, float growth) {
    if (!m.before_impact()) return std::nullopt;
    // Flight progress stays 0 until `start`, so the bolt grows in place first and moves only at
    // full size. With a start of 0.15 and a growth of 0.1 its scale goes from 0.15 to 0.25 before
    // it leaves.
    return pose(m.flight_point(m.flight(start)), 0.15f + growth * clamp01(m.t / start), 0.9f);
}

std::optional<SpellPose> beady_eyes(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) {
        const float a = clamp01((t - 0.05f) / 0.1f);
        // The upper side is left open on purpose of the test below: a value above 1 means the end
        // has passed, and the opacity is then 0.
        const float b = std::max((t - 0.1f) / (m.end - 0.1f), 0.0f);
        return pose(m.from + up(0.9f), 0.4f + 1.1f * ease(std::min(b, 1.0f)), b > 1.0f ? 0.0f : 0.8f * a * (1.0f - b));
    }
    const float x = i == 1 ? -0.15f : 0.15f;
    // The swell is a half sine over the first half second: scale 0.05 at the start, 0.25 at t =
    // 0.25, and 0.05 again from t = 0.5.
    return pose(m.from + glm::vec3(x, 1.0f, 0.0f), 0.05f + 0.2f * std::sin(pi * std::min(2.0f * t, 1.0f)), m.fend);
}

std::optional<SpellPose> blindly(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) return flying_bolt(m, 0.15f, 0.1f);
    if (m.before_impact()) return nullopt;
    // Full until 60 percent of the time after impact, then down to 0 at the end.
    const float fade = 1.0f - clamp01((m.q - 0.6f) / 0.4f);
    if (i == 1) return pose(m.to + up(0.9f), 1.5f - 0.9f * ease(std::min(2.0f * m.q, 1.0f)), 0.9f * fade);
    const float fi = static_cast<float>(i);
    const float angle = 8.0f * t + (fi - 2.0f) * 2.0f * pi / 3.0f;
    return pose(m.to + ring(angle, 0.45f, 0.9f + 0.15f * std::sin(5.0f * t + fi)), 0.12f, 0.9f * fade);
}

std::optional<SpellPose> recoil_shot(const Moment& m, std::uint64_t i) {
    if (i <= 1) return m.projectile_particle(0.1f, i);
    if (m.before_impact()) return nullopt;
    const float q = m.q;
    if (i == 2) return pose(m.to + up(0.05f), glm::vec3(2.0f * ease(q) + 0.3f, 1.0f, 2.0f * ease(q) + 0.3f), 1.0f - q);
    // Indices 3 to 6 become -1.5, -0.5, 0.5 and 1.5, so the puffs spread evenly to both sides of
    // the shot's line while they are pushed along it.
    const float k = static_cast<float>(i - 3) - 1.5f;
    return pose(m.to + up(0.2f + 0.3f * std::sin(pi * q)) + 2.8f * ease(q) * m.d_hat + 0.35f * k * q * m.p_hat,
                0.15f + 0.2f * q, 0.8f * (1.0f - q));
}

std::optional<SpellPose> scatter_shot(const Moment& m, std::uint64_t i) {
    if (i <= 1) return m.projectile_particle(0.4f, i);
    if (m.before_impact()) return nullopt;
    const float q = m.q;
    if (i == 8) return pose(m.to + up(0.04f), glm::vec3(2.2f * ease(q), 1.0f, 2.2f * ease(q)), 0.4f * (1.0f - q));
    // Indices 2 to 7 lie 60 degrees apart, and each piece has its long local z turned outward,
    // along the way it travels.
    const float angle = static_cast<float>(i - 2) * pi / 3.0f;
    const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
    return pose(m.to + ring(angle, 2.0f * ease(q), 0.4f + 0.6f * std::sin(pi * q)), glm::vec3(0.04f, 0.04f, 0.4f),
                1.0f - q * q, spell_rotation_arc(z_axis, out, y_axis));
}

std::optional<SpellPose> general_cessation(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i <= 1) {
        // The second ring starts 0.15 s after the first and each takes 0.8 s, so they are finished
        // at 0.8 and 0.95, before the spell's end at 1.1.
        const float u = clamp01((t - 0.15f * static_cast<float>(i)) / 0.8f);
        if (!(u > 0.0f && u < 1.0f)) return nullopt;
        return pose(m.from + up(0.05f), 4.0f * ease(u) + 0.3f, 0.9f * (1.0f - u));
    }
    const float angle = 2.0f * t + static_cast<float>(i - 2) * pi / 3.0f;
    const float a = clamp01((t - 0.05f) / 0.1f);
    const float b = clamp01((t - 0.1f) / 0.7f);
    return pose(m.from + ring(angle, 1.5f * ease(b) + 0.5f, 0.1f + 0.8f * b), 0.09f, a * m.fend);
}

// The glowing core riding just ahead of a burning projectile.
std::optional<SpellPose> fire_core(const Moment& m, float arc) {
    const auto at = m.projectile_point(arc);
    if (!at) return nullopt;
    return pose(at->point + 0.25f * at->direction, 0.2f + 0.05f * std::sin(40.0f * m.t), 1.0f);
}

std::optional<SpellPose> incendiary_fire(const Moment& m, std::uint64_t i) {
    // Particles 0 and 1 are the arrow, 2 its burning core, 3 to 12 the burst and 13 the disc on
    // the ground.
    if (i <= 1) return m.projectile_particle(1.2f, i);
    if (i == 2) return fire_core(m, 1.2f);
    if (m.before_impact()) return nullopt;
    const float q = m.q;
    if (i == 13) {
        // The disc reaches its full width at 40 percent of the time after impact, then only fades.
        const float g = ease(std::min(q / 0.4f, 1.0f));
        return pose(m.to + up(0.04f), glm::vec3(4.2f * g, 1.0f, 4.2f * g), 0.45f * (1.0f - q));
    }
    // A disc's area grows with the square of its radius, so the square root keeps evenly spread
    // hashes from crowding the centre.
    const float r = 2.0f * std::sqrt(h(i, 2)) * ease(q);
    return pose(m.to + ring(2.0f * pi * h(i, 1), r, 0.2f + 0.8f * q * h(i, 3)), 0.25f + 0.45f * q,
                0.9f * (1.0f - q * q));
}

std::optional<SpellPose> flaming_arrow(const Moment& m, std::uint64_t i) {
    if (i <= 1) return m.projectile_particle(0.05f, i);
    if (i == 2) return fire_core(m, 0.05f);
    const float t = m.t;
    const float k = static_cast<float>(i - 3);
    // The flames light one after another, 0.04375 s apart: the first at the impact, the eighth
    // 0.30625 s later. They stand 0.5 apart beyond the target, from 0.25 to 3.75 along the flight
    // direction, so the fire seems to run on with the arrow.
    const float s = m.impact + 0.04375f * k;
    if (t < s) return nullopt;
    const float u = (t - s) / 0.15f;
    // Each flame counts its life from its own start to the common end, and fades over the second
    // half of it. A late flame therefore has a shorter life but goes out with the rest.
    const float v = (t - s) / (m.end - s);
    const float tail = v > 1.0f ? 0.0f : 1.0f - clamp01(2.0f * (v - 0.5f));
    return pose(m.to + (0.5f * k + 0.25f) * m.d_hat + up(0.25f), 0.3f + 0.1f * std::sin(20.0f * t + static_cast<float>(i)),
                ease(std::min(u, 1.0f)) * tail);
}

std::optional<SpellPose> view_aid(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    const float grown = ease(clamp01(t / 0.4f));
    if (i == 0) return pose(m.to + up(0.03f), glm::vec3(1.3f * grown, 1.0f, 1.3f * grown), 0.6f * m.fend);
    if (i == 1) return pose(m.to + up(0.04f), grown, m.fend, glm::angleAxis(2.0f * t, y_axis));
    const float size = 0.3f * ease(clamp01((t - 0.2f) / 0.3f));
    // A blink: for the last 15 percent of each cycle the height shrinks to a tenth. At 1.7 cycles
    // per second that is about 0.09 s in every 0.59 s.
    const float lid = fract(1.7f * t) > 0.85f ? 0.1f : 1.0f;
    return pose(m.to + up(0.8f + 0.1f * std::sin(4.0f * t)), glm::vec3(size, size * lid, size), m.fend);
}

std::optional<SpellPose> sudden_dexterity(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) {
        const float g = 1.2f * ease(clamp01(t / 0.6f)) + 0.5f;
        return pose(m.from + up(0.05f), glm::vec3(g, 1.0f, g), 0.6f * m.fend);
    }
    const float k = static_cast<float>(i - 1);
    const float angle = 14.0f * t + k * pi / 3.0f;
    // Turning by minus the angle takes local z to (-sin, 0, cos), the tangent of the ring, so the
    // long streaks lie along their circular path instead of pointing outward.
    return pose(m.from + ring(angle, 0.55f, 0.2f + 0.25f * k), glm::vec3(0.03f, 0.03f, 0.5f),
                0.8f * m.fend * clamp01(t / 0.1f), glm::angleAxis(-angle, y_axis));
}

std::optional<SpellPose> slowing_arrow(const Moment& m, std::uint64_t i) {
    if (i <= 1) return m.projectile_particle(0.2f, i);
    if (m.before_impact()) return nullopt;
    const float q = m.q;
    // Particles 2 and 3 are two rings stacked 0.1 apart that tighten from scale 1.3 to 0.7; 4 to 6
    // sink around the target.
    if (i <= 3)
        return pose(m.to + up(0.05f + 0.1f * static_cast<float>(i - 2)), 1.3f - 0.6f * q,
                    0.8f * (1.0f - clamp01((q - 0.6f) / 0.4f)));
    const float angle = 2.0f * m.t + static_cast<float>(i - 4) * 2.0f * pi / 3.0f;
    return pose(m.to + ring(angle, 0.35f, 0.5f - 0.4f * ease(q)), 0.12f + 0.08f * q, 0.9f * (1.0f - q));
}

std::optional<SpellPose> magical_expert(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    const float fi = static_cast<float>(i);
    const float angle = 6.0f * t + 2.0f * pi * fi / 10.0f;
    // Each sphere climbs from 0.1 to 1.7 and starts again at the bottom. The offset of a tenth per
    // index keeps the ten of them spread over the height.
    const float f = fract(fi / 10.0f + 1.3f * t);
    // The radius is 0.65 up to t = 0.5 and shrinks to half of that at t = 1.
    const float r = 0.65f * (1.0f - 0.5f * clamp01(2.0f * (t - 0.5f)));
    return pose(m.from + ring(angle, r, 0.1f + 1.6f * f), 0.1f + 0.05f * std::sin(12.0f * t + fi),
                std::min(clamp01(t / 0.15f), m.fend));
}

std::optional<SpellPose> ice_spike(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) {
        if (!m.before_impact()) return nullopt;
        const float tf = m.flight(0.15f);
        const float g = clamp01(t / 0.15f);
        const glm::vec3 along = normalised_or_zero((m.to + up(0.4f)) - (m.from + up(0.7f)));
        // When start and end of the path coincide there is no direction to turn to, and the spike
        // keeps its own orientation.
        const glm::quat turn = glm::dot(along, along) > 0.0f ? spell_rotation_arc(y_axis, along, -z_axis) : no_turn;
        // The spike grows in during the first 0.15 s, then its length doubles over the flight,
        // since `tf` goes from 0 to 1.
        return pose(m.flight_point(tf), glm::vec3(g, (1.0f + tf) * g, g), 1.0f, turn);
    }
    if (m.before_impact()) return nullopt;
    const float q = m.q;
    const float fi = static_cast<float>(i);
    const float angle = (fi - 1.0f) * pi / 3.0f + 0.4f;
    // The height follows a thrown path: 0.4 at the impact, about 0.67 a third of the way through,
    // and -0.4 at the end. The opacity reaches 0 at that same end.
    return pose(m.to + ring(angle, 1.3f * ease(q), 0.4f + 1.6f * q - 2.4f * q * q), glm::vec3(0.07f, 0.07f, 0.22f),
                1.0f - q * q, glm::angleAxis(9.0f * q + fi, x_axis) * glm::angleAxis(7.0f * q, y_axis));
}

std::optional<SpellPose> evil_fog(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) return flying_bolt(m, 0.2f, 0.2f);
    if (m.before_impact()) return nullopt;
    const float angle = 2.0f * pi * h(i, 1) + 0.6f * t;
    // The half sine makes the cloud's opacity 0 at both impact and end, with its peak of 0.5
    // midway, so the puffs neither pop in nor cut off.
    return pose(m.to + ring(angle, 1.7f * std::sqrt(h(i, 2)), 0.4f + 0.3f * std::sin(2.0f * t + static_cast<float>(i))),
                0.7f + 1.1f * ease(m.q), 0.5f * std::sin(pi * m.q));
}

std::optional<SpellPose> spiritual_withdrawal(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0)
        return pose(m.from + up(0.6f), 1.3f * ease(clamp01(t / 0.4f)) * (1.0f + 0.05f * std::sin(12.0f * t)),
                    0.35f * m.fend);
    const float fi = static_cast<float>(i);
    const float angle = -5.0f * t + 2.0f * pi * fi / 6.0f;
    const float f = fract(1.5f * t + fi / 6.0f);
    // As a sphere rises by 1.4 its ring narrows from 0.6 to 0.3, after which it starts again at
    // the bottom.
    return pose(m.from + ring(angle, 0.6f * (1.0f - 0.5f * f), 1.4f * f), 0.08f, std::min(clamp01(t / 0.1f), m.fend));
}

std::optional<SpellPose> psychic_attack(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 3) {
        if (m.before_impact()) return nullopt;
        return pose(m.to + up(0.6f), 0.3f + 1.6f * ease(m.q), 1.0f - m.q);
    }
    if (!m.before_impact()) return nullopt;
    const float fi = static_cast<float>(i);
    const float s = 0.12f * fi;
    // The rings start 0.12 s apart but all reach progress 1 at the impact, so later ones close
    // faster. Each shrinks from scale 3.5 to 0.3, with opacity 0 until its own start.
    const float u = m.impact > s ? clamp01((t - s) / (m.impact - s)) : 0.0f;
    const float sign = i % 2 == 0 ? 1.0f : -1.0f;
    return pose(m.to + up(0.6f), 0.3f + 3.2f * (1.0f - u * u), clamp01((t - s) / 0.15f),
                glm::angleAxis(4.0f * t * sign, y_axis) * glm::angleAxis(0.4f * fi * sign, x_axis));
}

std::optional<SpellPose> kindling(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 8) {
        // The ground disc opens during the last 0.3 s before the impact: with the impact at 0.8 it
        // starts at 0.5 and is fully open as the impact comes.
        const float w = t < m.impact - 0.3f ? 0.0f : ease(std::min((t - (m.impact - 0.3f)) / 0.3f, 1.0f));
        return pose(m.to + up(0.03f), glm::vec3(4.0f * w, 1.0f, 4.0f * w), t > m.end ? 0.0f : 0.5f * w * (1.0f - m.q));
    }
    const float angle = 2.0f * pi * h(i, 3);
    const float rho = std::sqrt(h(i, 4));
    // Each ember gets its own delay from the hash, then falls for 0.5 s from height 3.3 to 0.1,
    // speeding up as it drops.
    const float s = 0.3f * h(i, 5);
    const float u = clamp01((t - s) / 0.5f);
    // The time left after landing, over which the ember shrinks and fades. If none is left, the
    // fade jumps straight to 1 at the landing instead of dividing by zero or less.
    const float span = m.end - s - 0.5f;
    const float v = span > 0.0f ? clamp01((t - s - 0.5f) / span) : (t >= s + 0.5f ? 1.0f : 0.0f);
    return pose(m.to + ring(angle, 1.8f * rho, 0.1f + 3.2f * (1.0f - u * u)), 0.18f * (1.0f - 0.5f * v),
                (1.0f - v) * clamp01(t / 0.1f));
}

std::optional<SpellPose> apprentice(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) return pose(m.to + up(0.05f), 1.6f * ease(clamp01(t / 0.3f)), m.fend, glm::angleAxis(3.0f * t, y_axis));
    if (i == 1) {
        // Nothing flies here; the flight progress serves as a clock for the column's growth, from
        // 0.2 s until the impact.
        const float a = m.flight(0.2f);
        const float g = 2.0f * ease(a);
        // The centre rises by half the height, so a mesh centred on its origin keeps its base on
        // the ground while it grows. The minimum keeps the vertical scale from being zero before
        // growth starts.
        return pose(m.to + up(g / 2.0f), glm::vec3(1.0f, std::max(g, 0.001f), 1.0f),
                    t > m.end ? 0.0f : 0.5f * (1.0f - m.q));
    }
    const float k = static_cast<float>(i - 2);
    const float f = fract(0.25f * k + 1.6f * t);
    const float angle = 7.0f * t + k * pi / 2.0f;
    return pose(m.to + ring(angle, 0.5f, 1.8f * f), 0.09f, std::min(clamp01((t - 0.1f) / 0.15f), m.fend));
}

std::optional<SpellPose> weakness(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (i == 0) return flying_bolt(m, 0.15f, 0.25f);
    if (m.before_impact()) return nullopt;
    const float angle = 2.0f * t + static_cast<float>(i - 1) * 2.0f * pi / 3.0f;
    const float g = clamp01((t - m.impact) / 0.2f);
    // The half turn about x points local y downward, so the cones hang upside down as they sink
    // from 1.9 to 1.0 above the target.
    return pose(m.to + ring(angle, 0.35f, 1.9f - 0.9f * ease(m.q)), 1.2f,
                0.9f * ease(g) * (1.0f - clamp01((m.q - 0.6f) / 0.4f)), glm::angleAxis(pi, x_axis));
}

std::optional<SpellPose> lighting_bolt(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    const glm::vec3 p0 = m.from + up(0.8f);
    const glm::vec3 p1 = m.to + up(0.5f);
    if (i >= 10) {
        if (m.before_impact()) return nullopt;
        return pose(p1, 0.4f + 1.2f * ease(m.q), 1.0f - m.q);
    }
    if (t < 0.1f || t > 0.5f) return nullopt;
    // The seed changes 25 times a second, so the bolt holds one shape for 0.04 s and then jumps to
    // another; t = 0.3 gives seed 7. A smooth value here would give a new shape at every frame.
    const auto seed = static_cast<std::uint64_t>(std::floor(25.0f * t));
    const glm::vec3 a = lightning_point(p0, p1, seed, i);
    const glm::vec3 b = lightning_point(p0, p1, seed, i + 1);
    const glm::vec3 along = normalised_or_zero(b - a);
    // Segment `i` is centred between points `i` and `i + 1` and stretched along z to their
    // distance, so ten cubes cover the eleven points without gaps.
    return pose((a + b) * 0.5f, glm::vec3(0.07f, 0.07f, glm::length(b - a)), 0.6f + 0.4f * h(i, seed + 7),
                glm::dot(along, along) > 0.0f ? spell_rotation_arc(z_axis, along, y_axis) : no_turn);
}

std::optional<SpellPose> magic_dial(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    const glm::vec3 centre = m.to + up(0.9f);
    const float g = ease(clamp01(4.0f * t));
    const glm::quat tilt = glm::angleAxis(0.5f, x_axis);
    if (i <= 1) return pose(centre, g, i == 0 ? 0.6f * m.fend : m.fend, tilt);
    const bool minute = i == 2;
    // The long hand turns at 14 radians per second and the short one at a twelfth of that, the
    // ratio of the hands of a clock.
    const float angle = minute ? 14.0f * t : 14.0f * t / 12.0f;
    const float length = minute ? 0.4f : 0.28f;
    const glm::quat turn = tilt * glm::angleAxis(angle, y_axis);
    // Moving the hand out by half its length keeps its inner end at the dial's centre. The offset
    // goes through the same turn as the hand, so the 0.03 lift follows the tilted face.
    return pose(centre + turn * glm::vec3(0.0f, 0.03f, length * g / 2.0f), glm::vec3(0.05f, 0.03f, length * g), m.fend,
                turn);
}

std::optional<SpellPose> fire_dust(const Moment& m, std::uint64_t i) {
    const float t = m.t;
    if (m.before_impact()) {
        // The grains leave 0.01 s apart, the first at 0.15 and the twelfth at 0.26, and all arrive
        // at the impact. The least possible impact is 0.3, so each has time to fly.
        const float tf = m.flight(0.15f + 0.01f * static_cast<float>(i));
        // The sideways sway is zero at both ends of the flight, so the grains fan out on the way
        // and meet again at the target.
        const float sway = (h(i, 6) - 0.5f) * std::sin(pi * tf);
        return pose(m.flight_point(tf) + sway * m.p_hat + up(0.5f * std::sin(pi * tf) * h(i, 8)), 0.1f + 0.04f * h(i, 9),
                    clamp01((t - 0.05f) / 0.1f));
    }
    const float q = m.q;
    const float r = 1.8f * std::sqrt(h(i, 11)) * ease(q);
    return pose(m.to + ring(2.0f * pi * h(i, 10), r, 0.3f + 0.5f * q * h(i, 12)), 0.1f + 0.5f * q, 0.9f * (1.0f - q));
}

// Each ability here has a row in `hand_built_rows`. A row without a case would still give times
// and particles, but no particle would get a pose.
Rule rule_of(A ability) {
    switch (ability) {
        case A::BeadyEyes: return beady_eyes;
        case A::Blindly: return blindly;
        case A::RecoilShot: return recoil_shot;
        case A::ScatterShot: return scatter_shot;
        case A::GeneralCessation: return general_cessation;
        case A::IncendiaryFire: return incendiary_fire;
        case A::FlamingArrow: return flaming_arrow;
        case A::ViewAid: return view_aid;
        case A::SuddenDexterity: return sudden_dexterity;
        case A::SlowingArrow: return slowing_arrow;
        case A::MagicalExpert: return magical_expert;
        case A::IceSpike: return ice_spike;
        case A::EvilFog: return evil_fog;
        case A::SpiritualWithdrawal: return spiritual_withdrawal;
        case A::PsychicAttack: return psychic_attack;
        case A::Kindling: return kindling;
        case A::Apprentice: return apprentice;
        case A::Weakness: return weakness;
        case A::LightingBolt: return lighting_bolt;
        case A::MagicDial: return magic_dial;
        case A::FireDust: return fire_dust;
        default: return nullptr;
    }
}

}  // namespace

// Returns nothing for an ability without a row. Otherwise it gives the absolute times for this
// distance and one template per particle.
std::optional<HandBuiltSpell> hand_built_spell(model::AbilityId ability, float distance) {
    for (const HandBuiltRow& row : hand_built_rows()) {
        if (row.ability != ability) continue;
        // Spells that travel fly for at least 0.15 s. `RecoilShot` over 7 cells takes 7 / 28 =
        // 0.25 s, so its impact is at 0.4 and its end at 1.0; over 2 cells the minimum applies. A
        // divisor of 0 skips the division and leaves the row's times as they are.
        const float flight = row.divisor > 0.0f ? std::max(distance / row.divisor, 0.15f) : 0.0f;
        HandBuiltSpell spell{.impact = flight + row.impact, .end = flight + row.end, .particles = {}};
        // Groups are laid out one after another, and a particle's position in this list is the
        // index that the pose functions expect.
        for (const Group& group : row.groups)
            spell.particles.insert(spell.particles.end(), group.count,
                                   SpellParticleTemplate{engine::Color::srgb(group.r, group.g, group.b), group.blend,
                                                         group.mesh});
        return spell;
    }
    return std::nullopt;
}

// An empty result means either that the ability has no function or that this particle is not shown
// at this moment. `index` must be a position in the spell's particle list, because the functions
// do not check it and treat a larger one as part of their last group.
std::optional<SpellPose> hand_built_spell_pose(model::AbilityId ability, std::uint64_t index,
                                               const AbilitySpellComponent& spell) {
    const Rule rule = rule_of(ability);
    if (!rule) return std::nullopt;
    return rule(Moment(spell), index);
}

}  // namespace velmorin::game_state::playing::three_d

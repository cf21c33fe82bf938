/*
 * Runs the spells in play: one system advances a spell's clock and fires its impact and its end,
 * the next turns that clock into a transform, visibility and opacity for the particles. Poses are
 * recomputed from scratch, so no motion carries state from one frame to the next. For a recipe, a
 * particle's number is resolved to a stage, the stage to a time window, and the window to a
 * progress from 0 to 1 that the motion's placing function reads. Spells without a recipe take
 * their poses from the hand-built code instead.
 */
#include "game_state/playing/3d/spell_fx/runtime.hpp"

#include "engine/log/log.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/ability_action.hpp"
#include "game_state/playing/3d/spell_fx/hand_built.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace velmorin::game_state::playing::three_d {

namespace {

constexpr float pi = glm::pi<float>();
constexpr glm::vec3 x_axis{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 y_axis{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 z_axis{0.0f, 0.0f, 1.0f};

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float fract(float x) { return x - std::trunc(x); }

glm::vec3 circle_point(glm::vec3 anchor, float angle, float radius, float height) {
    return anchor + glm::vec3(radius * std::cos(angle), height, radius * std::sin(angle));
}

// Turns local +Z onto the horizontal direction (-sin φ, 0, cos φ).
glm::quat facing(float angle) { return glm::angleAxis(-angle, y_axis); }

std::optional<SpellPose> hidden() { return std::nullopt; }

}  // namespace

// The same pair gives the same number in each frame, so a particle keeps its scatter without
// storing it. The products wrap as unsigned integers before they become floats; for a = 1 and b =
// 1 they are 1108 and 48. The pair (0, 0) gives exactly 0.
float spell_particle_hash(std::uint64_t a, std::uint64_t b) {
    const float x = static_cast<float>(131u * a + 977u * b);
    const float y = static_cast<float>(31u * a + 17u * b);
    const float u = fract(std::fabs(std::sin(x * 12.9898f)));
    const float v = fract(std::fabs(std::sin(y * 78.233f)));
    return 0.999f * u + 0.001f * v;
}

// Fast at first, slow at the end: 0 gives 0, 0.5 gives 0.875 and 1 gives 1.
float spell_ease(float x) {
    const float r = 1.0f - x;
    return 1.0f - r * r * r;
}

glm::quat spell_rotation_arc(glm::vec3 from, glm::vec3 to, glm::vec3 flip_axis) {
    const float c = glm::dot(from, to);
    if (c > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Opposite vectors have a zero cross product, which leaves the formula below without an axis.
    // `flip_axis` must be perpendicular to `from` for the half turn to land on `to`.
    if (c < -0.99999976f) return glm::angleAxis(pi, flip_axis);
    const glm::vec3 axis = glm::cross(from, to);
    // With w = 1 + cos θ and an axis of length sin θ, normalizing yields the half-angle quaternion
    // without a trigonometric call. This relies on unit inputs.
    return glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
}

// A phase set on the stage wins over the motion's own. With the impact at 1 s and the end at 3 s,
// ImpactBurst runs from 1 to 1.9 s. A window can be empty, such as Travel in a recipe that does
// not travel, where start and impact both equal the delay; `spell_stage_pose` then hides the
// stage.
SpellWindow spell_stage_window(const AbilitySpellStage& stage, const AbilitySpellComponent& spell) {
    std::optional<SpellPhase> phase = stage.phase;
    if (!phase) {
        switch (stage.motion.kind) {
            case SpellMotionKind::Projectile: phase = SpellPhase::Travel; break;
            case SpellMotionKind::Beam:
            case SpellMotionKind::Flash:
            case SpellMotionKind::Sweep: phase = SpellPhase::ImpactBurst; break;
            case SpellMotionKind::Drop: phase = SpellPhase::BeforeImpact; break;
            default: phase = stage.at_target ? SpellPhase::AfterImpact : SpellPhase::Whole; break;
        }
    }
    switch (*phase) {
        case SpellPhase::Whole: return {0.0f, spell.end};
        case SpellPhase::BeforeImpact: return {0.0f, spell.impact};
        case SpellPhase::AfterImpact: return {spell.impact, spell.end};
        case SpellPhase::Travel: return {spell.travel_start, spell.impact};
        case SpellPhase::ImpactBurst: return {spell.impact, spell.impact + 0.45f * (spell.end - spell.impact)};
    }
    return {0.0f, 0.0f};
}

namespace {

// A particle of a stage at one moment of the spell: what every motion places it from.
struct StageMoment {
    // References, so a moment must not outlive the stage and spell it was built from.
    // `stage_moment` fills the fields by position, so a change of their order must be made there
    // too.
    const AbilitySpellStage& stage;
    const AbilitySpellComponent& spell;
    std::uint64_t index = 0, count = 0;
    float t = 0;  // the spell's clock
    float p = 0;  // the stage's progress through its window, 0 to 1
    float i = 0, n = 0;
    float k0 = 0, k1 = 0, k2 = 0;
    float size = 0;
    glm::vec3 anchor{0.0f};
    glm::vec3 base_scale{0.0f};
    float theta = 0;  // the particle's share of the circle
    float fade_in = 0, fade_out = 0;

    float hash(std::uint64_t salt) const { return spell_particle_hash(index, salt); }
};

// Needs a window that starts before it ends and a count above 0, because `p` and `theta` divide by
// them. The fade-in is complete at 12 % of the window and the fade-out begins at 70 %, so at p =
// 0.85 `fade_out` is 0.5.
StageMoment stage_moment(const AbilitySpellStage& stage, std::uint64_t index, std::uint64_t count,
                         const AbilitySpellComponent& spell, const SpellWindow& window) {
    const float t = spell.elapsed;
    const float p = clamp01((t - window.start) / (window.end - window.start));
    const float i = static_cast<float>(index);
    const float n = static_cast<float>(count);
    const auto& [k0, k1, k2] = stage.motion.params;
    return {stage,
            spell,
            index,
            count,
            t,
            p,
            i,
            n,
            k0,
            k1,
            k2,
            stage.size,
            (stage.at_target ? spell.to : spell.from) + glm::vec3(0.0f, stage.lift, 0.0f),
            stage.stretch * stage.size,
            2.0f * pi * i / n,
            clamp01(p / 0.12f),
            clamp01((p - 0.7f) / 0.3f)};
}

// Each motion places the particle on `pose` (set up at the anchor, faded in and out); false: not shown.

bool place_projectile(const StageMoment& m, SpellPose& pose) {
    // Particles trail one another by 5 % of the flight: number 3 first shows at p = 0.15 and has
    // reached q = 0.85 when the window closes.
    const float q = m.p - 0.05f * m.i;
    if (q < 0.0f) return false;
    const auto path = [&](float x) {
        return glm::mix(m.spell.from + glm::vec3(0.0f, 0.7f, 0.0f), m.spell.to + glm::vec3(0.0f, 0.4f, 0.0f), x) +
               glm::vec3(0.0f, m.k0 * std::sin(pi * x), 0.0f);
    };
    pose.position = path(q);
    // The heading is the difference between a point just ahead and one just behind, clamped to the
    // ends of the path. If the two nearly coincide there is no direction to normalize, and the
    // particle stays unturned.
    const glm::vec3 d = path(std::min(q + 0.02f, 1.0f)) - path(std::max(q - 0.02f, 0.0f));
    if (glm::dot(d, d) >= 1e-6f) {
        const bool cone = m.stage.mesh == SpellMesh::Cone;
        pose.rotation = spell_rotation_arc(cone ? y_axis : z_axis, glm::normalize(d), cone ? -z_axis : y_axis);
    }
    pose.scale = m.base_scale * (1.0f - 0.5f * m.i / m.n);
    pose.opacity = 0.4f + 0.6f * (1.0f - m.i / m.n);
    return true;
}

bool place_beam(const StageMoment& m, SpellPose& pose) {
    const glm::vec3 b0 = m.spell.from + glm::vec3(0.0f, 0.8f, 0.0f);
    const glm::vec3 b1 = m.spell.to + glm::vec3(0.0f, 0.5f, 0.0f);
    const glm::vec3 d = b1 - b0;
    // The current thirtieth of a second serves as the hash salt, so width and opacity flicker
    // together 30 times per second of spell time, whatever the frame rate.
    const auto frame = static_cast<std::uint64_t>(std::floor(30.0f * m.t));
    const float w = 0.6f + 0.4f * m.hash(frame);
    glm::vec3 side(-d.z, 0.0f, d.x);
    side = glm::dot(side, side) > 0.0f ? glm::normalize(side) : glm::vec3(0.0f);
    // A lone beam has n - 1 = 0 and stays centred; with two or more, a beam keeps a fixed sideways
    // shift of up to 0.1.
    const float offset = (m.hash(7) - 0.5f) * 0.2f * std::min(m.n - 1.0f, 1.0f);
    pose.position = (b0 + b1) * 0.5f + offset * side;
    if (glm::dot(d, d) >= 1e-6f) pose.rotation = spell_rotation_arc(z_axis, glm::normalize(d), y_axis);
    pose.scale = {m.size * w, m.size * w, glm::length(d)};
    pose.opacity = (1.0f - 0.6f * m.p) * w;
    return true;
}

bool place_burst(const StageMoment& m, SpellPose& pose) {
    const float p = m.p;
    const float angle = m.theta + m.hash(1);
    const float r = spell_ease(p) * (0.4f + 0.6f * m.hash(2)) * m.k0;
    pose.position = circle_point(m.anchor, angle, r, m.k1 * std::sin(pi * p) * (0.4f + 0.6f * m.hash(3)) + 0.3f);
    if (m.stage.mesh != SpellMesh::Sphere)
        pose.rotation = glm::angleAxis(8.0f * p + m.i, x_axis) * glm::angleAxis(6.0f * p, y_axis);
    pose.scale = m.base_scale * (1.0f - 0.5f * p);
    pose.opacity = 1.0f - p * p;
    return true;
}

bool place_orbit(const StageMoment& m, SpellPose& pose) {
    // The spin follows the spell's clock, not the window's progress, so its rate does not depend
    // on how long the stage lasts.
    const float angle = m.theta + m.k2 * m.t;
    pose.position = circle_point(m.anchor, angle, m.k0, m.k1 + 0.12f * std::sin(3.0f * m.t + m.i));
    if (m.stage.mesh == SpellMesh::Cube) pose.rotation = facing(angle);
    return true;
}

bool place_spiral(const StageMoment& m, SpellPose& pose) {
    // A particle climbs one and a half times per window, wrapping from top to bottom. Number 2 of
    // 4 at p = 0.5 has u = 0.5 + 0.75 = 1.25, so f = 0.25.
    const float u = m.i / m.n + 1.5f * m.p;
    const float f = u - std::trunc(u);
    const float c = 1.0f - 0.4f * f;
    pose.position = circle_point(m.anchor, 4.0f * m.t + 2.4f * m.i, m.k0 * c, m.k1 * f);
    pose.scale = m.base_scale * c;
    // The sine is 0 at both ends of the climb, which hides the jump when a particle wraps.
    pose.opacity = (1.0f - clamp01((m.p - 0.8f) / 0.2f)) * std::sin(pi * f);
    return true;
}

bool place_sparks(const StageMoment& m, SpellPose& pose) {
    const float p = m.p;
    // After a staggered start, a spark falls for half the window and fades for a quarter. With s =
    // 0.2 it lands at p = 0.7 and is gone at 0.95.
    const float s = 0.4f * m.hash(4);
    if (p < s || p > s + 0.75f) return false;
    const float u = clamp01((p - s) / 0.5f);
    const float v = std::max((p - s - 0.5f) / 0.25f, 0.0f);
    // The square root spreads the sparks evenly over the disc; the plain hash would crowd them at
    // the centre. Squaring `u` makes the fall speed up.
    pose.position =
        circle_point(m.anchor, 2.0f * pi * m.hash(5), m.k0 * std::sqrt(m.hash(6)), m.k1 * (1.0f - u * u) + 0.08f);
    if (m.stage.mesh == SpellMesh::Cone) pose.rotation = glm::angleAxis(pi, x_axis);
    pose.opacity = v > 1.0f ? 0.0f : 1.0f - v;
    return true;
}

bool place_shockwave(const StageMoment& m, SpellPose& pose) {
    // With two rings the second begins at p = 0.2 and ends at 0.8. The latest start stays below
    // 0.4, so the last ring finishes within the window.
    const float s = 0.4f * m.i / m.n;
    if (m.p < s || m.p >= s + 0.6f) return false;
    const float q = clamp01((m.p - s) / 0.6f);
    const float r = m.k0 * spell_ease(q) + 0.2f;
    pose.position = m.anchor + glm::vec3(0.0f, 0.05f, 0.0f);
    pose.scale = {r, 1.0f, r};
    pose.opacity = 0.9f * (1.0f - q);
    return true;
}

bool place_pillar(const StageMoment& m, SpellPose& pose) {
    const float g = std::max(m.k0 * spell_ease(clamp01(m.p / 0.3f)), 0.001f);
    // Raising the centre by half the height keeps the foot of a mesh one unit tall on the anchor
    // while it grows.
    pose.position = m.anchor + glm::vec3(0.0f, g / 2.0f, 0.0f);
    pose.scale = {3.0f * m.size, g, 3.0f * m.size};
    pose.opacity = 0.5f * (1.0f - clamp01(2.0f * (m.p - 0.5f)));
    return true;
}

bool place_pulse(const StageMoment& m, SpellPose& pose) {
    const float g = spell_ease(std::min(m.p / 0.3f, 1.0f));
    const float late = (m.p - 0.6f) / 0.4f;
    pose.position = m.anchor + glm::vec3(0.0f, 0.6f, 0.0f);
    pose.scale = glm::vec3(m.k0 * g * (1.0f + 0.2f * m.i) * (1.0f + 0.05f * std::sin(12.0f * m.t + m.i)));
    pose.opacity = late > 1.0f ? 0.0f : 0.35f * (1.0f - std::max(late, 0.0f));
    return true;
}

bool place_vortex(const StageMoment& m, SpellPose& pose) {
    const float p = m.p;
    pose.position =
        circle_point(m.anchor, 3.0f * p + m.theta, m.k0 * (1.0f - p * p), 0.6f + 0.3f * std::sin(2.0f * m.i));
    pose.scale = m.base_scale * (0.6f + 0.8f * (1.0f - p));
    return true;
}

bool place_carousel(const StageMoment& m, SpellPose& pose) {
    const float angle = m.k1 * m.t + m.theta;
    pose.position = circle_point(m.anchor, angle, m.k0, 0.5f + 0.12f * static_cast<float>(m.index % 3));
    pose.rotation = facing(angle);
    return true;
}

bool place_geyser(const StageMoment& m, SpellPose& pose) {
    const float s = 0.3f * m.i / m.n;
    const float q = clamp01((m.p - s) / 0.3f);
    // Columns vanish by sinking, not by fading: `fade_out` takes the height back to 0. In a group
    // of three, number 2 starts at p = 0.2 and is fully risen at 0.5.
    const float g = m.k1 * (1.0f - m.fade_out) * spell_ease(q);
    if (g < 0.01f) return false;
    pose.position = circle_point(m.anchor, m.theta + 0.3f, m.count == 1 ? 0.0f : m.k0, 0.35f * g);
    pose.scale = {4.0f * m.size, g, 4.0f * m.size};
    pose.opacity = 1.0f;
    return true;
}

bool place_drop(const StageMoment& m, SpellPose& pose) {
    // Later numbers lag behind and form a tail: number 5 ends the window near q = 0.8, with 36 %
    // of the drop height still below it.
    const float q = m.p - 0.04f * m.i;
    if (q < 0.0f) return false;
    pose.position = m.anchor + glm::vec3(0.0f, m.k0 * (1.0f - q * q) + 0.3f, 0.0f);
    if (m.stage.mesh == SpellMesh::Cone) pose.rotation = glm::angleAxis(pi, x_axis);
    pose.scale = m.base_scale * (1.0f - 0.3f * m.i / m.n);
    pose.opacity = 1.0f;
    return true;
}

bool place_cloud(const StageMoment& m, SpellPose& pose) {
    pose.position = circle_point(m.anchor, 2.0f * pi * m.hash(1) + 0.5f * m.t, m.k0 * std::sqrt(m.hash(2)),
                                 0.3f + 0.3f * std::sin(2.0f * m.t + m.i));
    pose.scale = m.base_scale * (spell_ease(m.p) + 0.7f);
    pose.opacity = 0.5f * std::sin(pi * m.p);
    return true;
}

bool place_cross(const StageMoment& m, SpellPose& pose) {
    // Two particles make one cross, the even number as the wide bar and the next odd one as the
    // upright bar. Four particles give two crosses half a turn apart; the lower bound avoids
    // dividing by zero for a single particle.
    const float pairs = std::max(std::floor(m.n / 2.0f), 1.0f);
    const float angle = 2.0f * m.t + 2.0f * pi * static_cast<float>(m.index / 2) / pairs;
    pose.position = circle_point(m.anchor, angle, m.count >= 4 ? 0.5f : 0.0f, m.k0 * spell_ease(m.p) + 0.3f);
    pose.rotation = glm::angleAxis(3.0f * m.t, y_axis);
    pose.scale = m.index % 2 == 1 ? glm::vec3(0.7f * m.size, 3.0f * m.size, 0.7f * m.size)
                                  : glm::vec3(3.0f * m.size, 0.7f * m.size, 0.7f * m.size);
    return true;
}

bool place_bounce(const StageMoment& m, SpellPose& pose) {
    pose.position =
        circle_point(m.anchor, m.theta + m.t, m.k0, m.k1 * std::fabs(std::sin(3.0f * pi * m.p + m.i)) + 0.1f);
    return true;
}

bool place_flash(const StageMoment& m, SpellPose& pose) {
    pose.position = m.anchor + glm::vec3(0.0f, 0.5f, 0.0f);
    pose.scale = glm::vec3(m.size * (1.0f + 6.0f * spell_ease(m.p)));
    pose.opacity = 1.0f - m.p;
    return true;
}

bool place_sweep(const StageMoment& m, SpellPose& pose) {
    // Points from the anchor to the other end, so a sweep at the target faces the caster. The arc
    // runs from 1.2 radians before this direction to 1.2 after it, with later numbers trailing by
    // 0.1.
    const glm::vec3 d = m.stage.at_target ? m.spell.from - m.spell.to : m.spell.to - m.spell.from;
    const float angle = std::atan2(d.z, d.x) - 1.2f + 2.4f * m.p - 0.1f * m.i;
    pose.position = circle_point(m.anchor, angle, m.k0, 0.6f);
    pose.rotation = facing(angle);
    pose.opacity = (1.0f - clamp01((m.p - 0.6f) / 0.4f)) * (1.0f - m.i / m.n);
    return true;
}

bool place_by_motion(const StageMoment& m, SpellPose& pose) {
    switch (m.stage.motion.kind) {
        case SpellMotionKind::Projectile: return place_projectile(m, pose);
        case SpellMotionKind::Beam: return place_beam(m, pose);
        case SpellMotionKind::Burst: return place_burst(m, pose);
        case SpellMotionKind::Orbit: return place_orbit(m, pose);
        case SpellMotionKind::Spiral: return place_spiral(m, pose);
        case SpellMotionKind::Sparks: return place_sparks(m, pose);
        case SpellMotionKind::Shockwave: return place_shockwave(m, pose);
        case SpellMotionKind::Pillar: return place_pillar(m, pose);
        case SpellMotionKind::Pulse: return place_pulse(m, pose);
        case SpellMotionKind::Vortex: return place_vortex(m, pose);
        case SpellMotionKind::Carousel: return place_carousel(m, pose);
        case SpellMotionKind::Geyser: return place_geyser(m, pose);
        case SpellMotionKind::Drop: return place_drop(m, pose);
        case SpellMotionKind::Cloud: return place_cloud(m, pose);
        case SpellMotionKind::Cross: return place_cross(m, pose);
        case SpellMotionKind::Bounce: return place_bounce(m, pose);
        case SpellMotionKind::Flash: return place_flash(m, pose);
        case SpellMotionKind::Sweep: return place_sweep(m, pose);
    }
    return true;
}

}  // namespace

std::optional<SpellPose> spell_stage_pose(const AbilitySpellStage& stage, std::uint64_t index, std::uint64_t count,
                                          const AbilitySpellComponent& spell) {
    const SpellWindow window = spell_stage_window(stage, spell);
    const float t = spell.elapsed;
    // The check also protects the division in `stage_moment`. The end is exclusive, so a stage
    // ending at the impact and one starting there are not shown together.
    if (!(window.start < window.end) || t < window.start || t >= window.end) return hidden();
    const StageMoment m = stage_moment(stage, index, count, spell, window);
    SpellPose pose{m.anchor, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), m.base_scale, std::min(m.fade_in, 1.0f - m.fade_out)};
    if (!place_by_motion(m, pose)) return hidden();
    return pose;
}

std::optional<SpellPose> spell_recipe_pose(const AbilitySpellRecipe& recipe, std::uint64_t index,
                                           const AbilitySpellComponent& spell) {
    std::uint64_t rest = index;
    for (const AbilitySpellStage& stage : recipe.stages) {
        // Subtracting the counts turns the spell-wide number into a place within one stage: with
        // counts 3 and 5, number 4 is particle 1 of the second stage. Spawning must number the
        // particles in the same stage order.
        if (rest < stage.count) return spell_stage_pose(stage, rest, stage.count, spell);
        rest -= stage.count;
    }
    return hidden();
}

void update_ability_spell(engine::Commands commands, engine::Res<engine::Time> time,
                          engine::Query<engine::Entity, const AbilityActionComponent&, engine::Mut<AbilityActionState>,
                                        engine::Mut<AbilitySpellComponent>, const common::RemovedEntity*>
                              spells) {
    const float delta = time->delta_secs();
    for (auto [entity, action, state, spell, removed] : spells) {
        spell->elapsed += delta;
        if (removed) continue;  // on its way out: marked and logged once
        const AbilitySpellComponent& now = spell.read();
        const std::string_view ability = model::name(static_cast<model::AbilityId>(action.ability));
        // The impact is tested before the end, so a long frame that passes both still applies the
        // action before the spell is marked for removal. The Pending check skips an action that
        // has already left that state.
        if (now.elapsed >= now.impact && state.read() == AbilityActionState::Pending) {
            reach_impact(commands, entity, state);
            engine::log::info(log_target, "Spell {} reached its target", ability);
        }
        if (now.elapsed >= now.end) {
            engine::log::info(log_target, "Spell {} ended", ability);
            commands.entity(entity).insert(common::RemovedEntity{});
        }
    }
}

void render_ability_spell_particles(
    engine::Query<const AbilityActionComponent&, const AbilitySpellComponent&> spells,
    engine::Query<const SpellParticle&, engine::Mut<engine::Transform>, engine::Mut<engine::Visibility>,
                  const engine::MeshMaterial3d<engine::StandardMaterial>*>
        particles,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    for (auto [particle, transform, visibility, material] : particles) {
        const auto found = spells.get(particle.spell);
        if (!found) continue;
        const auto& [action, spell] = *found;
        const std::optional<SpellPose> pose =
            spell.recipe ? spell_recipe_pose(*spell.recipe, particle.index, spell)
                       : hand_built_spell_pose(static_cast<model::AbilityId>(action.ability), particle.index, spell);
        // Written as a negation so that an opacity that is not a number hides the particle too.
        if (!pose || !(pose->opacity > 0.01f)) {
            visibility.set_if_neq(engine::Visibility::Hidden);
            continue;
        }
        engine::Transform& out = *transform;
        out.translation = pose->position;
        out.rotation = pose->rotation;
        out.scale = pose->scale;
        visibility.set_if_neq(engine::Visibility::Inherited);
        if (!material) continue;
        if (engine::StandardMaterial* edited = (*materials).get_mut(material->handle)) {
            // Spawning gives the particle a material of its own, so this edit does not touch its
            // neighbours. The pose's opacity replaces the alpha of the stored colour.
            edited->base_color = particle.color;
            edited->base_color.a = std::min(pose->opacity, 1.0f);
        }
    }
}

void register_spell_runtime(engine::App& app) {
    using engine::system;
    // Together these constraints fix the order spawn, advance, pose. With the last two swapped,
    // particles would be drawn from the previous frame's clock.
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Abilities, system<update_ability_spell>().after<spawn_ability_spell>(),
                                  system<render_ability_spell_particles>().after<update_ability_spell>()));
}

}  // namespace velmorin::game_state::playing::three_d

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

float spell_particle_hash(std::uint64_t a, std::uint64_t b) {
    const float x = static_cast<float>(131u * a + 977u * b);
    const float y = static_cast<float>(31u * a + 17u * b);
    const float u = fract(std::fabs(std::sin(x * 12.9898f)));
    const float v = fract(std::fabs(std::sin(y * 78.233f)));
    return 0.999f * u + 0.001f * v;
}

float spell_ease(float x) {
    const float r = 1.0f - x;
    return 1.0f - r * r * r;
}

glm::quat spell_rotation_arc(glm::vec3 from, glm::vec3 to, glm::vec3 flip_axis) {
    const float c = glm::dot(from, to);
    if (c > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (c < -0.99999976f) return glm::angleAxis(pi, flip_axis);
    const glm::vec3 axis = glm::cross(from, to);
    return glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
}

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

std::optional<SpellPose> spell_stage_pose(const AbilitySpellStage& stage, std::uint64_t index, std::uint64_t count,
                                          const AbilitySpellComponent& spell) {
    const SpellWindow window = spell_stage_window(stage, spell);
    const float t = spell.elapsed;
    if (!(window.start < window.end) || t < window.start || t >= window.end) return hidden();
    const float p = clamp01((t - window.start) / (window.end - window.start));

    const float i = static_cast<float>(index);
    const float n = static_cast<float>(count);
    const auto& [k0, k1, k2] = stage.motion.params;
    const float size = stage.size;
    const glm::vec3 anchor = (stage.at_target ? spell.to : spell.from) + glm::vec3(0.0f, stage.lift, 0.0f);
    const glm::vec3 base_scale = stage.stretch * size;
    const float theta = 2.0f * pi * i / n;
    const float fade_in = clamp01(p / 0.12f);
    const float fade_out = clamp01((p - 0.7f) / 0.3f);
    const auto h = [index](std::uint64_t s) { return spell_particle_hash(index, s); };

    SpellPose pose{anchor, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), base_scale, std::min(fade_in, 1.0f - fade_out)};
    switch (stage.motion.kind) {
        case SpellMotionKind::Projectile: {
            const float q = p - 0.05f * i;
            if (q < 0.0f) return hidden();
            const auto path = [&](float x) {
                return glm::mix(spell.from + glm::vec3(0.0f, 0.7f, 0.0f), spell.to + glm::vec3(0.0f, 0.4f, 0.0f), x) +
                       glm::vec3(0.0f, k0 * std::sin(pi * x), 0.0f);
            };
            pose.position = path(q);
            const glm::vec3 d = path(std::min(q + 0.02f, 1.0f)) - path(std::max(q - 0.02f, 0.0f));
            if (glm::dot(d, d) >= 1e-6f) {
                const bool cone = stage.mesh == SpellMesh::Cone;
                pose.rotation = spell_rotation_arc(cone ? y_axis : z_axis, glm::normalize(d), cone ? -z_axis : y_axis);
            }
            pose.scale = base_scale * (1.0f - 0.5f * i / n);
            pose.opacity = 0.4f + 0.6f * (1.0f - i / n);
            break;
        }
        case SpellMotionKind::Beam: {
            const glm::vec3 b0 = spell.from + glm::vec3(0.0f, 0.8f, 0.0f);
            const glm::vec3 b1 = spell.to + glm::vec3(0.0f, 0.5f, 0.0f);
            const glm::vec3 d = b1 - b0;
            const auto frame = static_cast<std::uint64_t>(std::floor(30.0f * t));
            const float w = 0.6f + 0.4f * h(frame);
            glm::vec3 side(-d.z, 0.0f, d.x);
            side = glm::dot(side, side) > 0.0f ? glm::normalize(side) : glm::vec3(0.0f);
            const float offset = (h(7) - 0.5f) * 0.2f * std::min(n - 1.0f, 1.0f);
            pose.position = (b0 + b1) * 0.5f + offset * side;
            if (glm::dot(d, d) >= 1e-6f) pose.rotation = spell_rotation_arc(z_axis, glm::normalize(d), y_axis);
            pose.scale = {size * w, size * w, glm::length(d)};
            pose.opacity = (1.0f - 0.6f * p) * w;
            break;
        }
        case SpellMotionKind::Burst: {
            const float angle = theta + h(1);
            const float r = spell_ease(p) * (0.4f + 0.6f * h(2)) * k0;
            pose.position = circle_point(anchor, angle, r, k1 * std::sin(pi * p) * (0.4f + 0.6f * h(3)) + 0.3f);
            if (stage.mesh != SpellMesh::Sphere)
                pose.rotation = glm::angleAxis(8.0f * p + i, x_axis) * glm::angleAxis(6.0f * p, y_axis);
            pose.scale = base_scale * (1.0f - 0.5f * p);
            pose.opacity = 1.0f - p * p;
            break;
        }
        case SpellMotionKind::Orbit: {
            const float angle = theta + k2 * t;
            pose.position = circle_point(anchor, angle, k0, k1 + 0.12f * std::sin(3.0f * t + i));
            if (stage.mesh == SpellMesh::Cube) pose.rotation = facing(angle);
            break;
        }
        case SpellMotionKind::Spiral: {
            const float u = i / n + 1.5f * p;
            const float f = u - std::trunc(u);
            const float c = 1.0f - 0.4f * f;
            pose.position = circle_point(anchor, 4.0f * t + 2.4f * i, k0 * c, k1 * f);
            pose.scale = base_scale * c;
            pose.opacity = (1.0f - clamp01((p - 0.8f) / 0.2f)) * std::sin(pi * f);
            break;
        }
        case SpellMotionKind::Sparks: {
            const float s = 0.4f * h(4);
            if (p < s || p > s + 0.75f) return hidden();
            const float u = clamp01((p - s) / 0.5f);
            const float v = std::max((p - s - 0.5f) / 0.25f, 0.0f);
            pose.position = circle_point(anchor, 2.0f * pi * h(5), k0 * std::sqrt(h(6)), k1 * (1.0f - u * u) + 0.08f);
            if (stage.mesh == SpellMesh::Cone) pose.rotation = glm::angleAxis(pi, x_axis);
            pose.opacity = v > 1.0f ? 0.0f : 1.0f - v;
            break;
        }
        case SpellMotionKind::Shockwave: {
            const float s = 0.4f * i / n;
            if (p < s || p >= s + 0.6f) return hidden();
            const float q = clamp01((p - s) / 0.6f);
            const float r = k0 * spell_ease(q) + 0.2f;
            pose.position = anchor + glm::vec3(0.0f, 0.05f, 0.0f);
            pose.scale = {r, 1.0f, r};
            pose.opacity = 0.9f * (1.0f - q);
            break;
        }
        case SpellMotionKind::Pillar: {
            const float g = std::max(k0 * spell_ease(clamp01(p / 0.3f)), 0.001f);
            pose.position = anchor + glm::vec3(0.0f, g / 2.0f, 0.0f);
            pose.scale = {3.0f * size, g, 3.0f * size};
            pose.opacity = 0.5f * (1.0f - clamp01(2.0f * (p - 0.5f)));
            break;
        }
        case SpellMotionKind::Pulse: {
            const float g = spell_ease(std::min(p / 0.3f, 1.0f));
            const float late = (p - 0.6f) / 0.4f;
            pose.position = anchor + glm::vec3(0.0f, 0.6f, 0.0f);
            pose.scale = glm::vec3(k0 * g * (1.0f + 0.2f * i) * (1.0f + 0.05f * std::sin(12.0f * t + i)));
            pose.opacity = late > 1.0f ? 0.0f : 0.35f * (1.0f - std::max(late, 0.0f));
            break;
        }
        case SpellMotionKind::Vortex: {
            pose.position = circle_point(anchor, 3.0f * p + theta, k0 * (1.0f - p * p), 0.6f + 0.3f * std::sin(2.0f * i));
            pose.scale = base_scale * (0.6f + 0.8f * (1.0f - p));
            break;
        }
        case SpellMotionKind::Carousel: {
            const float angle = k1 * t + theta;
            pose.position = circle_point(anchor, angle, k0, 0.5f + 0.12f * static_cast<float>(index % 3));
            pose.rotation = facing(angle);
            break;
        }
        case SpellMotionKind::Geyser: {
            const float s = 0.3f * i / n;
            const float q = clamp01((p - s) / 0.3f);
            const float g = k1 * (1.0f - fade_out) * spell_ease(q);
            if (g < 0.01f) return hidden();
            pose.position = circle_point(anchor, theta + 0.3f, count == 1 ? 0.0f : k0, 0.35f * g);
            pose.scale = {4.0f * size, g, 4.0f * size};
            pose.opacity = 1.0f;
            break;
        }
        case SpellMotionKind::Drop: {
            const float q = p - 0.04f * i;
            if (q < 0.0f) return hidden();
            pose.position = anchor + glm::vec3(0.0f, k0 * (1.0f - q * q) + 0.3f, 0.0f);
            if (stage.mesh == SpellMesh::Cone) pose.rotation = glm::angleAxis(pi, x_axis);
            pose.scale = base_scale * (1.0f - 0.3f * i / n);
            pose.opacity = 1.0f;
            break;
        }
        case SpellMotionKind::Cloud: {
            pose.position = circle_point(anchor, 2.0f * pi * h(1) + 0.5f * t, k0 * std::sqrt(h(2)),
                                         0.3f + 0.3f * std::sin(2.0f * t + i));
            pose.scale = base_scale * (spell_ease(p) + 0.7f);
            pose.opacity = 0.5f * std::sin(pi * p);
            break;
        }
        case SpellMotionKind::Cross: {
            const float pairs = std::max(std::floor(n / 2.0f), 1.0f);
            const float angle = 2.0f * t + 2.0f * pi * static_cast<float>(index / 2) / pairs;
            pose.position = circle_point(anchor, angle, count >= 4 ? 0.5f : 0.0f, k0 * spell_ease(p) + 0.3f);
            pose.rotation = glm::angleAxis(3.0f * t, y_axis);
            pose.scale = index % 2 == 1 ? glm::vec3(0.7f * size, 3.0f * size, 0.7f * size)
                                        : glm::vec3(3.0f * size, 0.7f * size, 0.7f * size);
            break;
        }
        case SpellMotionKind::Bounce: {
            pose.position = circle_point(anchor, theta + t, k0, k1 * std::fabs(std::sin(3.0f * pi * p + i)) + 0.1f);
            break;
        }
        case SpellMotionKind::Flash: {
            pose.position = anchor + glm::vec3(0.0f, 0.5f, 0.0f);
            pose.scale = glm::vec3(size * (1.0f + 6.0f * spell_ease(p)));
            pose.opacity = 1.0f - p;
            break;
        }
        case SpellMotionKind::Sweep: {
            const glm::vec3 d = stage.at_target ? spell.from - spell.to : spell.to - spell.from;
            const float angle = std::atan2(d.z, d.x) - 1.2f + 2.4f * p - 0.1f * i;
            pose.position = circle_point(anchor, angle, k0, 0.6f);
            pose.rotation = facing(angle);
            pose.opacity = (1.0f - clamp01((p - 0.6f) / 0.4f)) * (1.0f - i / n);
            break;
        }
    }
    return pose;
}

std::optional<SpellPose> spell_recipe_pose(const AbilitySpellRecipe& recipe, std::uint64_t index,
                                           const AbilitySpellComponent& spell) {
    std::uint64_t rest = index;
    for (const AbilitySpellStage& stage : recipe.stages) {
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
            edited->base_color = particle.color;
            edited->base_color.a = std::min(pose->opacity, 1.0f);
        }
    }
}

void register_spell_runtime(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Abilities, system<update_ability_spell>().after<spawn_ability_spell>(),
                                  system<render_ability_spell_particles>().after<update_ability_spell>()));
}

}  // namespace velmorin::game_state::playing::three_d

/*
 * Builds stone corners with braziers around the board on entering the match and animates their
 * fires during battle. The setup picks the corners from the local player's order, makes one set of
 * fire materials per corner and calls spawn_brazier with an index that runs on across corners.
 * That index seeds the embers and shifts the flames, so braziers differ without stored random
 * state. Each frame the animation steps a shared activation toward the side whose turn it is, then
 * computes flames, lights and embers from elapsed time and the constants on each entity. The side
 * tag on flames and lights decides which activation they follow.
 */
#include "game_state/playing/3d/brazier.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/value_noise.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmorin::game_state::playing::three_d {

namespace {

constexpr float tau = 2.0f * std::numbers::pi_v<float>;
constexpr std::uint32_t round_segments = 32;

// x and z place the flame on the coal bed, in the brazier's unscaled units; phase keeps the cones
// of one brazier out of step.
struct FlameShape {
    float x, z, radius, height, phase;
};
constexpr std::array<FlameShape, 6> flame_shapes{{
    {0.0f, 0.0f, 0.55f, 2.1f, 0.0f},
    {0.35f, 0.1f, 0.38f, 1.4f, 1.3f},
    {-0.3f, 0.2f, 0.4f, 1.5f, 2.6f},
    {0.1f, -0.35f, 0.36f, 1.3f, 3.9f},
    {-0.2f, -0.3f, 0.34f, 1.2f, 5.1f},
    {0.4f, -0.2f, 0.3f, 1.1f, 0.7f},
}};

const BrazierColors neutral_colors{engine::Color::srgb(1.0f, 0.88f, 0.6f), {1.0f, 0.8f, 0.25f}, {1.0f, 1.0f, 0.9f},
                                   brazier_side_neutral};
const BrazierColors own_colors{engine::Color::srgb(0.3f, 1.0f, 0.4f), {0.1f, 0.9f, 0.2f}, {0.6f, 1.0f, 0.6f},
                               brazier_side_local};
const BrazierColors opponent_colors{engine::Color::srgb(1.0f, 0.25f, 0.15f), {1.0f, 0.1f, 0.05f}, {1.0f, 0.5f, 0.3f},
                                    brazier_side_opponent};

engine::Transform at(glm::vec3 translation) { return engine::Transform::from_translation(translation); }

// A mesh part that never casts a shadow.
void spawn_part(engine::ChildSpawner& parent, engine::Assets<engine::Mesh>& meshes, engine::Mesh mesh,
                const engine::Handle<engine::StandardMaterial>& material, glm::vec3 translation) {
    // Adds a new mesh asset on each call; only the material is shared between parts.
    parent.spawn(engine::Mesh3d{meshes.add(std::move(mesh))}, engine::MeshMaterial3d<engine::StandardMaterial>{material},
                 at(translation), engine::Visibility::Inherited, engine::NotShadowCaster{});
}

engine::StandardMaterial stone_material(const engine::Handle<engine::Image>& color, const engine::Handle<engine::Image>& normal,
                                        engine::Color base) {
    engine::StandardMaterial stone;
    stone.base_color = base;
    stone.base_color_texture = color;
    stone.normal_map_texture = normal;
    stone.perceptual_roughness = 0.95f;
    return stone;
}

// The emission factor multiplies the colour and may push it above 1: a red of 1.0 with emission 6
// gives 6.0.
engine::StandardMaterial glow_material(glm::vec3 color, float alpha, float emission, engine::AlphaMode mode) {
    engine::StandardMaterial glow;
    glow.base_color = engine::Color::srgb(color.r, color.g, color.b, alpha);
    glow.emissive = glm::vec4(color * emission, 1.0f);
    glow.alpha_mode = mode;
    glow.unlit = true;
    return glow;
}

// The hash of the ember seeds, in 32-bit floats as the seeds are defined.
float ember_hash(float k, float i) {
    // Keeps the fractional part of a scaled sine. trunc rounds toward zero, so a negative value
    // leaves a negative remainder and fabs brings the result into 0 to 1. Computing in double
    // would yield different seeds.
    const float v = std::sin(78.233f * k + 12.9898f * i) * 43758.5453f;
    return std::fabs(v - std::trunc(v));
}

float side_activation(std::uint8_t side, const BrazierActivation& activation) {
    if (side == brazier_side_local) return activation.local;
    if (side == brazier_side_opponent) return activation.opponent;
    // Neutral fires get 0, so they keep their resting flicker whoever's turn it is.
    return 0.0f;
}

}  // namespace

// The values follow BrazierLayout's field order. Each entry in the last list yields two small
// braziers, one per arm, so this corner has 1 + 4 = 5 and a side corner 1 + 2 = 3, 11 in all.
BrazierLayout large_brazier_layout() { return {1.2f, 3.6f, 1.0f, 0.4f, 250000.0f, 0.32f, true, {1.2f, 2.5f}}; }
BrazierLayout side_brazier_layout() { return {1.0f, 2.2f, 0.9f, 0.34f, 150000.0f, 0.28f, false, {1.4f}}; }

// Any order other than 0 takes the second table, which swaps the two side corners and moves the
// neutral one to the opposite corner. Points lie half a cell beyond the centres of cells 0 and 15.
std::array<BrazierCorner, 3> brazier_corners(std::uint64_t local_order) {
    if (local_order == 0) {
        return {{{{15.5f, 15.5f}, {1.0f, 1.0f}, true, neutral_colors},
                 {{15.5f, -0.5f}, {1.0f, -1.0f}, false, own_colors},
                 {{-0.5f, 15.5f}, {-1.0f, 1.0f}, false, opponent_colors}}};
    }
    return {{{{-0.5f, -0.5f}, {-1.0f, -1.0f}, true, neutral_colors},
             {{-0.5f, 15.5f}, {-1.0f, 1.0f}, false, own_colors},
             {{15.5f, -0.5f}, {1.0f, -1.0f}, false, opponent_colors}}};
}

engine::Mesh brazier_box_mesh(glm::vec3 size) {
    // cuboid_mesh takes half extents, hence the division of the full size.
    engine::Mesh mesh = engine::cuboid_mesh(size.x / 2.0f, size.y / 2.0f, size.z / 2.0f);
    // The texture coordinates must be final before the tangents are generated, because tangents
    // are derived from them.
    engine::set_planar_uvs(mesh, 1.6f);
    // The stone's normal map needs them.
    engine::generate_tangents(mesh);
    return mesh;
}

engine::Handle<engine::Mesh> build_brazier_box_mesh(engine::Assets<engine::Mesh>& meshes, glm::vec3 size) {
    return meshes.add(brazier_box_mesh(size));
}

Ember ember_seed(std::uint32_t brazier_index, std::uint32_t ember) {
    // With ember below 8, each brazier gets its own block of eight values: brazier 2, ember 3
    // gives s = 19 and hashes 20 to 23. Neighbouring embers share some of those numbers, and the
    // second hash argument i tells them apart.
    const float s = static_cast<float>(8 * brazier_index + ember);
    const float i = static_cast<float>(ember);
    // Speeds fall between 0.18 and 0.43 cycles per second, so one rise takes roughly 2.3 to 5.6 s.
    return {ember_hash(s + 1.0f, i), 0.18f + 0.25f * ember_hash(s + 2.0f, i), 0.15f + 0.5f * ember_hash(s + 3.0f, i),
            tau * ember_hash(s + 4.0f, i)};
}

void spawn_brazier(engine::ChildSpawner& corner, engine::Assets<engine::Mesh>& meshes,
                   const BrazierMaterials& materials, glm::vec3 position, float scale, std::uint32_t index,
                   float light_intensity) {
    engine::Transform placement = at(position);
    // The scale applies to all parts below, which are therefore given in unscaled units; a light
    // at height 2.75 sits 1.1 above the foot at scale 0.4.
    placement.scale = glm::vec3(scale);
    corner.spawn(placement, engine::Visibility::Inherited).with_children([&](engine::ChildSpawner& brazier) {
        // The parts stack without gaps: foot 0 to 0.15, stem 0.15 to 0.95, bowl 0.95 to 1.55, with
        // the rim at 1.55 and the coals' top level with it. Changing one height means moving the
        // parts above it.
        spawn_part(brazier, meshes, engine::cylinder_mesh(0.6f, 0.15f, round_segments, 1), materials.brass, {0, 0.075f, 0});
        spawn_part(brazier, meshes, engine::cylinder_mesh(0.14f, 0.8f, round_segments, 1), materials.brass, {0, 0.55f, 0});
        spawn_part(brazier, meshes, engine::conical_frustum_mesh(0.75f, 0.25f, 0.6f, round_segments), materials.brass,
                   {0, 1.25f, 0});
        spawn_part(brazier, meshes, engine::torus_mesh(0.37f, 0.41f, 24, round_segments), materials.brass, {0, 1.55f, 0});
        spawn_part(brazier, meshes, engine::cylinder_mesh(0.7f, 0.04f, round_segments, 1), materials.coal_glow,
                   {0, 1.53f, 0});

        for (const FlameShape& shape : flame_shapes) {
            // Brazier 1 shifts the second flame from 1.3 to 3.2, and the speed derived from that
            // is 5 + 0.2 = 5.2. Speeds stay from 5 to just under 8.
            const float phase = shape.phase + 1.9f * static_cast<float>(index);
            const Flame flame{phase, 5.0f + std::fmod(phase, 3.0f), materials.side};
            // The node sits at the coals and the cones are raised by half their height, so scaling
            // or rolling the node keeps the flame's base in place.
            brazier.spawn(flame, at({shape.x, 1.55f, shape.z}), engine::Visibility::Inherited)
                .with_children([&](engine::ChildSpawner& node) {
                    spawn_part(node, meshes, engine::cone_mesh(shape.radius, shape.height, round_segments),
                               materials.outer_flame, {0, shape.height / 2.0f, 0});
                    // A core of 0.6 the height has its centre at 0.3, so it shares its base with
                    // the outer cone.
                    spawn_part(node, meshes, engine::cone_mesh(0.6f * shape.radius, 0.6f * shape.height, round_segments),
                               materials.flame_core, {0, 0.3f * shape.height, 0});
                });
        }

        // Small braziers are passed 0 and get no light, leaving one light per corner.
        if (light_intensity > 0.0f) {
            brazier.spawn(engine::PointLight{.color = materials.light_color,
                                             .intensity = light_intensity,
                                             .range = 16.0f,
                                             .radius = 0.0f,
                                             .shadows_enabled = false},
                          FireLight{light_intensity, materials.side}, at({0, 2.75f, 0}), engine::Visibility::Inherited);
        }

        // One sphere serves the eight embers. Their position here is only a start, as
        // animate_brazier overwrites translation and scale.
        const engine::Handle<engine::Mesh> sphere = meshes.add(engine::icosphere_mesh(0.05f, 5));
        for (std::uint32_t i = 0; i < 8; ++i) {
            brazier.spawn(ember_seed(index, i), engine::Mesh3d{sphere},
                          engine::MeshMaterial3d<engine::StandardMaterial>{materials.coal_glow}, at({0, 1.55f, 0}),
                          engine::Visibility::Inherited, engine::NotShadowCaster{});
        }
    });
}

void step_brazier_activation(BrazierActivation& activation, std::uint8_t turn, float dt) {
    // The cap stops a long frame from overshooting: from 0.25 s up, the step lands on the target.
    // At 0.016 s, k is 0.064 and a side at 0 moves to 0.128.
    const float k = std::min(4.0f * dt, 1.0f);
    // A neutral turn sets both targets to 0, so both sides settle back to rest.
    const float local_target = turn == brazier_side_local ? 2.0f : 0.0f;
    const float opponent_target = turn == brazier_side_opponent ? 2.0f : 0.0f;
    activation.local += (local_target - activation.local) * k;
    activation.opponent += (opponent_target - activation.opponent) * k;
}

FlamePose flame_pose(const Flame& flame, const BrazierActivation& activation, float t) {
    // The weights add up to 1, which keeps f between -1 and 1. Both sines take their pace from the
    // flame's speed but at different rates, so the flicker does not look like a single beat.
    const float f = 0.6f * std::sin(flame.speed * t + flame.phase) + 0.4f * std::sin(1.7f * flame.phase + 2.3f * flame.speed * t);
    const float a = side_activation(flame.side, activation);
    // The opponent's fire becomes wilder than the local one: at activation 2, e is 0.4 against
    // 0.16.
    const float e = flame.side == brazier_side_local ? 0.08f * a : flame.side == brazier_side_opponent ? 0.2f * a : 0.0f;
    // Width shrinks as height grows. For a local flame at activation 2 and f = 1, width is 2 *
    // 0.92 = 1.84 and height 2.8 * 1.34 = 3.752.
    const float width = (1.0f + 0.5f * a) * (1.0f - 0.08f * f);
    const float height = (1.0f + 0.9f * a) * (1.0f + (0.18f + e) * f);
    return {{width, height, width}, (0.06f + 0.5f * e) * std::sin(3.0f * t + flame.phase)};
}

float fire_light_intensity(const FireLight& light, const BrazierActivation& activation, float t) {
    // Stays between 0.8 and 1.2. There is no per-light phase, so the lights flicker in step. At
    // activation 2 the last factor is 5, taking a base of 150000 to 750000 before flicker.
    const float g = 1.0f + 0.12f * std::sin(11.0f * t) + 0.08f * std::sin(17.3f * t + 1.0f);
    return light.base_intensity * g * (1.0f + 2.0f * side_activation(light.side, activation));
}

// p climbs from 0 to 1 and wraps. The ember rises from 1.85 to 5.05, turns by 2 radians and widens
// from 0.4 to 1.4 times its radius. Its scale shrinks to 0 as p nears 1, which hides the jump back
// to the start.
EmberPose ember_pose(const Ember& ember, float t) {
    const float v = ember.speed * t + ember.phase;
    const float p = v - std::floor(v);
    const float theta = ember.angle + 2.0f * p;
    const float rho = ember.radius * (p + 0.4f);
    return {{rho * std::cos(theta), 1.85f + 3.2f * p, rho * std::sin(theta)}, std::clamp(1.0f - p, 0.0f, 1.0f)};
}

namespace {

void setup_brazier(engine::Commands commands,
                   engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> players,
                   engine::ResMut<engine::Assets<engine::Image>> images,
                   engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                   engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    auto local = players.single();
    // The corners depend on the local player's order, so nothing is built when the query yields no
    // such player.
    if (!local) return;
    const std::uint64_t order = std::get<0>(*local).player.order;

    const auto [noise_color, noise_normal] = value_noise_texture(*images);
    const auto stone = materials->add(stone_material(noise_color, noise_normal, engine::Color::white()));
    const auto grey_stone =
        materials->add(stone_material(noise_color, noise_normal, engine::Color::srgb(0.6f, 0.6f, 0.62f, 1.0f)));
    engine::StandardMaterial brass_value;
    brass_value.base_color = engine::Color::srgb(0.9f, 0.68f, 0.2f, 1.0f);
    brass_value.perceptual_roughness = 0.3f;
    brass_value.metallic = 0.85f;
    const auto brass = materials->add(brass_value);

    // Not reset per corner: a repeated index would give two braziers identical embers and flame
    // phases.
    std::uint32_t index = 0;
    for (const BrazierCorner& corner : brazier_corners(order)) {
        const BrazierColors& c = corner.colors;
        // Initialised in BrazierMaterials' field order. The outer colour serves twice: opaque for
        // coals and embers, additive for the outer flame.
        const BrazierMaterials shared{
            brass,
            materials->add(glow_material(c.outer, 1.0f, 6.0f, engine::AlphaMode::Opaque)),
            materials->add(glow_material(c.outer, 0.55f, 3.0f, engine::AlphaMode::Add)),
            materials->add(glow_material(c.core, 0.7f, 4.0f, engine::AlphaMode::Add)),
            c.light,
            c.side};
        const BrazierLayout layout = corner.large ? large_brazier_layout() : side_brazier_layout();
        const float dx = corner.outward.x;
        const float dz = corner.outward.y;
        const float pad = layout.pad;
        // Moves the narrower arm toward the board until its inner edge lines up with the pad's.
        // For the large corner this is 0.5 * (1.0 - 1.2) = -0.1, so both inner edges lie 0.6 from
        // the root.
        const float arm_offset = 0.5f * (layout.arm_width - pad);
        // The root is the pad's centre, half a pad outward on both axes, so the pad touches the
        // board only at its corner point.
        const glm::vec3 root{corner.point.x + 0.5f * dx * pad, 0.0f, corner.point.y + 0.5f * dz * pad};

        commands.spawn(at(root), engine::Visibility::Inherited).with_children([&](engine::ChildSpawner& parts) {
            const auto box = [&](glm::vec3 size, glm::vec3 translation, const engine::Handle<engine::StandardMaterial>& m) {
                parts.spawn(engine::Mesh3d{build_brazier_box_mesh(*meshes, size)},
                            engine::MeshMaterial3d<engine::StandardMaterial>{m}, at(translation),
                            engine::Visibility::Inherited, engine::NotShadowCaster{});
            };
            // One unit tall and centred at -0.5, so the stone's top lies at height 0, where the
            // braziers stand.
            box({pad, 1.0f, pad}, {0, -0.5f, 0}, stone);
            // The arms run back along the board's two edges, hence the minus sign. With pad 1.2
            // and length 3.6 the centre is 2.4 from the root and the arm covers 0.6 to 4.2,
            // starting at the pad's side.
            box({layout.arm_length, 1.0f, layout.arm_width}, {-0.5f * dx * (pad + layout.arm_length), -0.5f, dz * arm_offset},
                stone);
            box({layout.arm_width, 1.0f, layout.arm_length}, {dx * arm_offset, -0.5f, -0.5f * dz * (pad + layout.arm_length)},
                stone);
            if (layout.plinth) box({pad - 0.1f, 0.25f, pad - 0.1f}, {0, 0.125f, 0}, grey_stone);

            // The lift equals the plinth's height of 0.25 above; the two must change together.
            spawn_brazier(parts, *meshes, shared, {0, layout.plinth ? 0.25f : 0.0f, 0}, layout.main_scale, index++,
                          layout.main_light);
            // Distances count from the pad's side, not its centre: 1.2 on a 1.2 pad puts the
            // brazier 1.8 from the root. The two calls place one on each arm.
            for (float t : layout.small_distances) {
                spawn_brazier(parts, *meshes, shared, {-dx * (t + 0.5f * pad), 0, dz * arm_offset}, layout.small_scale,
                              index++, 0.0f);
                spawn_brazier(parts, *meshes, shared, {dx * arm_offset, 0, -dz * (t + 0.5f * pad)}, layout.small_scale,
                              index++, 0.0f);
            }
        });
    }
}

void animate_brazier(
    engine::Res<engine::Time> time,
    engine::Query<const common::PlayerComponent&, const common::Enemy*, engine::With<CurrentPlayingPlayer>> players,
    engine::Query<const Ember&, engine::Mut<engine::Transform>, engine::Without<Flame>> embers,
    engine::Query<const Flame&, engine::Mut<engine::Transform>, engine::Without<Ember>, engine::Without<FireLight>>
        flames,
    engine::Query<const FireLight&, engine::Mut<engine::PointLight>> lights, engine::Local<BrazierActivation> activation) {
    std::uint8_t turn = brazier_side_neutral;
    // With no current player, turn stays neutral; if several match, the last one read wins.
    for (auto [player, enemy] : players) turn = enemy ? brazier_side_opponent : brazier_side_local;
    // Stepped before the poses so flames and lights use the same activation within a frame.
    step_brazier_activation(*activation, turn, time->delta_secs());
    const float t = time->elapsed_secs();

    for (auto [flame, transform] : flames) {
        const FlamePose pose = flame_pose(flame, *activation, t);
        // Translation is left alone, which keeps each flame on its spot on the coals.
        transform->scale = pose.scale;
        transform->rotation = glm::angleAxis(pose.roll, glm::vec3(0.0f, 0.0f, 1.0f));
    }
    // Computed from the stored base rather than the light's current value, so flicker and
    // activation never accumulate.
    for (auto [light, point] : lights) point->intensity = fire_light_intensity(light, *activation, t);
    for (auto [ember, transform] : embers) {
        const EmberPose pose = ember_pose(ember, t);
        transform->translation = pose.translation;
        transform->scale = glm::vec3(pose.scale);
    }
}

}  // namespace

void register_brazier(engine::App& app) {
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<setup_brazier>());
    // Outside battle this system does not run, so the fires hold their last pose and the
    // activation its last value.
    app.add_systems(engine::Update, engine::system<animate_brazier>().run_if(in_battle_state));
}

}  // namespace velmorin::game_state::playing::three_d

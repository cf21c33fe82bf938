/*
 * Turns closing-border responses from the server into timed effects on the board's tiles. One
 * system spawns the effects as children of each accepted tile, giving each a BorderFx with its own
 * material handle and delay. The other advances their clocks, gets a pose from border_fx_pose and
 * writes it to the transform and the material's alpha. Rings and columns are despawned at their
 * end, while a glyph drops its BorderFx and switches to a shared material. The shared assets are
 * filled on the first border message, before a glyph can need them.
 */
#include "game_state/playing/3d/border_glyph.hpp"

#include "engine/log/log.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmorin::game_state::playing::three_d {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float sweep_seconds = 1.2f;
// Start height of a column's centre; border_fx_pose lowers it by 3 from here, to 1.5.
constexpr float column_top = 4.5f;
constexpr std::string_view border_log_target = "velmorin::game_state::playing::three_d::border_glyph";
// Alpha starts at 0 so an effect stays unseen while it waits for its delay; later only the alpha
// is rewritten, never the colour.
constexpr engine::Color glyph_color = engine::Color::srgb(1.0f, 0.0f, 0.0f, 0.0f);
constexpr engine::Color settled_glyph_color = engine::Color::srgb(1.0f, 0.0f, 0.0f, 0.2f);
constexpr engine::Color fire_color = engine::Color::srgb(1.0f, 0.35f, 0.1f, 0.0f);

engine::StandardMaterial fading_material(engine::Color color) {
    engine::StandardMaterial material;
    material.base_color = color;
    // Without blending, the alpha that animate_border_fx writes each frame would not make the
    // effect fade.
    material.alpha_mode = engine::AlphaMode::Blend;
    material.unlit = true;
    return material;
}

engine::Transform scaled_at(glm::vec3 translation, float scale) {
    engine::Transform placement = engine::Transform::from_translation(translation);
    placement.scale = glm::vec3(scale);
    return placement;
}

}  // namespace

// The inner min keeps the unsigned subtraction from wrapping when an index is above 15, which then
// counts as ring 0. Cell (3, 13) gives min(3, 13, 12, 2) = 2.
std::uint64_t border_ring_of(std::uint64_t i, std::uint64_t j) {
    return std::min({i, j, 15 - std::min<std::uint64_t>(i, 15), 15 - std::min<std::uint64_t>(j, 15)});
}

// The angle runs from -pi to pi, so adding pi and dividing by a full turn gives 0 to 1. Cell (15,
// 15) has angle pi/4, hence 0.625 of the sweep, 0.75 s. The sweep starts and ends on the low-i
// side, between j = 7 and j = 8. Whole indices never hit 7.5, so atan2 never gets two zeros.
float border_delay_of(std::uint64_t i, std::uint64_t j) {
    const float angle = std::atan2(static_cast<float>(j) - 7.5f, static_cast<float>(i) - 7.5f);
    return (angle + pi) / (2.0f * pi) * sweep_seconds;
}

engine::Mesh border_annulus_mesh() {
    engine::Mesh mesh;
    // 33 vertex pairs for 32 segments: the last pair sits on the first but has u = 1, so the final
    // segment does not run its texture coordinate back to 0.
    for (std::uint32_t k = 0; k <= 32; ++k) {
        // The modulo gives pair 32 exactly the position of pair 0, leaving no rounding gap at the
        // seam.
        const float a = static_cast<float>(k % 32) * pi / 16.0f + pi / 2.0f;
        const float u = static_cast<float>(k) / 32.0f;
        mesh.positions.push_back({0.35f * std::cos(a), 0.35f * std::sin(a), 0.0f});
        mesh.uvs.push_back({u, 0.0f});
        mesh.positions.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), 0.0f});
        mesh.uvs.push_back({u, 1.0f});
    }
    mesh.normals.assign(mesh.positions.size(), glm::vec3(0.0f, 0.0f, 1.0f));
    for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint32_t v = 2 * k;
        // Even vertices are inner, odd ones outer. Going inner, outer, next outer winds
        // counter-clockwise seen from +z, in agreement with the normals. The last segment uses
        // vertices 62 to 65 of 66.
        mesh.indices.insert(mesh.indices.end(), {v, v + 1, v + 3, v + 3, v + 2, v});
    }
    return mesh;
}

// Depends only on its arguments, so a pose never builds on the previous frame's. A kind that is
// neither glyph nor ring is treated as a column.
BorderFxPose border_fx_pose(std::uint8_t kind, float tau, float target_alpha) {
    BorderFxPose pose;
    if (kind == border_fx_glyph) {
        // The clamp matters here because a glyph's final pose is still applied: it must end at
        // exactly scale 1 however late the frame comes.
        const float p = std::clamp(tau / 0.7f, 0.0f, 1.0f);
        // Overshoots to 1.15 at 60% of the time, then eases back to 1.
        pose.scale = p < 0.6f ? 1.15f * p / 0.6f : 1.15f - 0.15f * (p - 0.6f) / 0.4f;
        // A flash of 0.7 dies away while the target alpha comes in. With a target of 0.2, p = 0.5
        // gives 0.1 + 0.175 = 0.275, and p = 1 gives 0.2.
        pose.alpha = std::min(p * target_alpha + 0.7f * (1.0f - p) * (1.0f - p), 1.0f);
        pose.done = p >= 1.0f;
    } else if (kind == border_fx_ring) {
        // Left unclamped: past 1 the alpha would turn negative, but the caller despawns a finished
        // ring before using its pose.
        const float p = tau / 0.9f;
        pose.done = p >= 1.0f;
        pose.scale = 0.3f + 1.5f * p;
        pose.alpha = 0.8f * (1.0f - p);
    } else {
        const float p = tau / 0.8f;
        pose.done = p >= 1.0f;
        // The fall takes the first half of the 0.8 s and slows toward its end; the column then
        // hangs at 1.5 while it fades. At 0.2 s, p is 0.25 and e is 0.5, so z = 4.5 - 3 * 0.75 =
        // 2.25 and alpha is 0.3.
        const float e = std::min(2.0f * p, 1.0f);
        pose.z = column_top - 3.0f * (1.0f - (1.0f - e) * (1.0f - e));
        pose.alpha = p < 0.5f ? 1.2f * p : 1.2f * (1.0f - p);
    }
    return pose;
}

namespace {

// Each cell at most once per message: a cell named again, or off the board, is skipped, with
// one warning for the message.
void handle_closing_border(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellComponent>,
                  engine::Without<OccultingCell>>
        tiles,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials, engine::ResMut<BorderFxAssetsResource> shared) {
    std::optional<TilesByCell> tiles_by_cell;
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* border = event.response.get_if<model::NetworkServerResponse::ClosingBorder>();
        if (!border) continue;
        // Built at most once per run, and only when a border message is present, so other frames
        // skip the work.
        if (!tiles_by_cell) tiles_by_cell.emplace(tiles);
        // The square stands for all four handles, which are set together; later messages reuse
        // them.
        if (!shared->square.is_valid()) {
            shared->square = meshes->add(engine::rectangle_mesh(0.5f, 0.5f));
            shared->annulus = meshes->add(border_annulus_mesh());
            shared->column = meshes->add(engine::cylinder_mesh(0.3f, 3.0f, 32, 1));
            shared->settled_glyph = materials->add(fading_material(settled_glyph_color));
        }
        // Made anew for each message, so a later message may name the same cell again.
        CellsSeen seen;
        std::size_t skipped = 0;
        for (const model::CellChange& change : border->cell_changes) {
            const auto* added = change.get_if<model::CellChange::NewAbilityEffectReceived>();
            if (!added) continue;
            const model::BoardPosition& cell = added->position;
            const std::optional<engine::Entity> tile = tiles_by_cell->at(cell);
            if (!tile || !seen.first_time(cell)) {
                ++skipped;
                continue;
            }
            // One delay for the cell's glyph, ring and column, so they start together.
            const float delay = border_delay_of(cell.i, cell.j);
            engine::ChildSpawner children(commands, *tile);
            // Each effect fades on its own delay: a material each while it animates.
            const auto glyph = materials->add(fading_material(glyph_color));
            // Scale 0 hides the glyph until its delay is over. The position, effect and glyph
            // components stay on the entity after BorderFx is removed.
            children.spawn(engine::Mesh3d{shared->square}, engine::MeshMaterial3d<engine::StandardMaterial>{glyph},
                           scaled_at({0.0f, 0.0f, -0.0001f}, 0.0f), engine::Visibility::Inherited,
                           engine::NotShadowCaster{}, BoardPositionComponent{cell.i, cell.j},
                           AbilityEffectReceived{{added->effect}}, GlyphComponent{},
                           BorderFx{glyph, delay, 0.0f, settled_glyph_color.a, border_fx_glyph});
            const auto ring = materials->add(fading_material(fire_color));
            children.spawn(engine::Mesh3d{shared->annulus}, engine::MeshMaterial3d<engine::StandardMaterial>{ring},
                           scaled_at({0.0f, 0.0f, 0.03f}, 0.0f), engine::Visibility::Inherited,
                           engine::NotShadowCaster{}, BorderFx{ring, delay, 0.0f, 0.0f, border_fx_ring});
            // Skips only the column; the glyph and ring are already spawned. With ring 2 closing,
            // cell (2, 9) gets a column and cell (3, 9) does not.
            if (border_ring_of(cell.i, cell.j) != border->ring) continue;
            const auto column = materials->add(fading_material(fire_color));
            // Full scale from the start, since the animation moves a column without scaling it;
            // its zero alpha hides it until then.
            engine::Transform upright = scaled_at({0.0f, 0.0f, column_top}, 1.0f);
            // The cylinder's axis is y; a quarter turn about x lays it along the tile's z, the
            // axis it falls on.
            upright.rotation = glm::angleAxis(pi / 2.0f, glm::vec3(1.0f, 0.0f, 0.0f));
            children.spawn(engine::Mesh3d{shared->column}, engine::MeshMaterial3d<engine::StandardMaterial>{column},
                           upright, engine::Visibility::Inherited, engine::NotShadowCaster{},
                           BorderFx{column, delay, 0.0f, 0.0f, border_fx_column});
        }
        if (skipped > 0)
            engine::log::warn(border_log_target,
                              "Skipping {} of the closing border's cells: off the board or named again", skipped);
    }
}

void animate_border_fx(engine::Commands commands, engine::Res<engine::Time> time,
                       engine::Query<engine::Entity, engine::Mut<BorderFx>, engine::Mut<engine::Transform>> effects,
                       engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                       engine::Res<BorderFxAssetsResource> shared) {
    const float dt = time->delta_secs();
    for (auto [entity, fx, transform] : effects) {
        fx->elapsed += dt;
        const float tau = fx->elapsed - fx->delay;
        // Still waiting: the transform and alpha keep their spawn values.
        if (tau < 0.0f) continue;
        const BorderFxPose pose = border_fx_pose(fx->kind, tau, fx->target_alpha);
        // Must come before the pose is written, as a finished ring's or column's values may be out
        // of range.
        if (fx->kind != border_fx_glyph && pose.done) {
            commands.entity(entity).despawn();
            continue;
        }
        if (fx->kind == border_fx_column) {
            transform->translation.z = pose.z;
        } else {
            transform->scale = glm::vec3(pose.scale);
        }
        if (pose.done) {
            // Settled: the glyph gives its own material back and shares the faint one.
            commands.entity(entity).remove<BorderFx>().insert(
                engine::MeshMaterial3d<engine::StandardMaterial>{shared->settled_glyph});
            // The scale has already been set to its final 1. Without BorderFx the entity no longer
            // matches this query, so the glyph is left alone from the next run on.
            continue;
        }
        if (engine::StandardMaterial* material = materials->get_mut(fx->material)) material->base_color.a = pose.alpha;
    }
}

}  // namespace

void register_border_glyph(engine::App& app) {
    using engine::system;
    app.init_resource<BorderFxAssetsResource>();
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Scenery, system<handle_closing_border>(), system<animate_border_fx>()));
}

}  // namespace velmorin::game_state::playing::three_d

/*
 * Draws fog on the cells where an ability's fog effect lands. Each fog is an entity under its
 * tile, made of several sphere puffs, and carries the effect in its own AbilityEffectReceived, so
 * the turn countdown shortens it like any other list. The mesh and the materials live in
 * FogAssetsResource and are reused by later fogs. `manage_fog_display` then deals with the fogs
 * whose lists have changed.
 */
#include "game_state/playing/3d/ability_effect_fog.hpp"

#include "engine/picking/picking.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/common/warmup_items.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/geometric.hpp>

#include <cmath>

namespace fog_material_src {
using namespace glm;
#include "lib/fog_material.glsl"

}  // namespace fog_material_src

namespace velmorin::game_state::playing::three_d {

// Depends only on puff and cell, so a cell gets the same look each time. Puff 1 on cell (6, 5)
// gives 1.7 + 43.8 + 15.5 = 61, which wraps to 11; the result stays below 50.
float fog_puff_seed(std::uint32_t puff, std::uint64_t i, std::uint64_t j) {
    const float cell = static_cast<float>(i) * 7.3f + static_cast<float>(j) * 3.1f;
    return std::fmod(static_cast<float>(puff) * 1.7f + cell, 50.0f);
}

// Runs the shader source itself, compiled as C++ through glm, so the colour formula is not written
// twice.
glm::vec4 fog_material_color(glm::vec3 position, glm::vec3 normal, glm::vec3 camera, glm::vec4 params, float t) {
    return fog_material_src::fog_material_color(position, normal, camera, params, t);
}

void register_fog_material(engine::App& app) {
    // Lets more than one caller register the material: a repeated call adds neither the plugin nor
    // the warmup item again.
    if (app.is_plugin_added<engine::MaterialPlugin<FogMaterial>>()) return;
    app.add_plugin(engine::MaterialPlugin<FogMaterial>{});
    common::add_warmup_material<common::FogItem>(app, FogMaterial{});
}

void handle_ability_effect_fog(engine::Commands commands, LandedAbilityActions landed, CellTiles tiles,
                               engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                               engine::ResMut<engine::Assets<FogMaterial>> materials,
                               engine::ResMut<FogAssetsResource> shared) {
    for_each_cell_effect<model::AbilityEffect::Fog>(
        landed, tiles, "fog",
        [&](engine::Entity tile, const model::BoardPosition& cell, const model::AbilityEffect& effect,
            const model::AbilityEffect::Fog&) {
            // The sphere is made with the first fog; every puff shares it and gets its size from
            // its transform.
            if (!shared->sphere.is_valid()) shared->sphere = meshes->add(engine::icosphere_mesh(0.5f, 3));
            engine::EntityCommands fog =
                commands.spawn(engine::Transform::from_xyz(0.0f, 0.0f, 0.2f), engine::Visibility::Inherited,
                               BoardPositionComponent{cell.i, cell.j}, AbilityEffectReceived{{effect}}, FogComponent{});
            fog.with_children([&](engine::ChildSpawner& puffs) {
                for (std::uint32_t k = 0; k < fog_puffs.size(); ++k) {
                    const FogPuff& puff = fog_puffs[k];
                    engine::Transform transform = engine::Transform::from_xyz(puff.x, puff.y, 0.0f);
                    // Flattened to 0.7 of its width along z.
                    transform.scale = {puff.size, puff.size, 0.7f * puff.size};
                    // Each cell owns a run of slots, one per puff: with n puffs, cell index 2 uses
                    // slots 2n to 3n - 1. It is a reference, so the handle made below is stored
                    // for the next fog on this cell.
                    engine::Handle<FogMaterial>& material =
                        shared->materials[TilesByCell::index(cell.i, cell.j) * fog_puffs.size() + k];
                    if (!material.is_valid())
                        material = materials->add(
                            FogMaterial{{fog_puff_seed(k, cell.i, cell.j), fog_puff_opacity, 0.0f, 0.0f}});
                    // Puffs ignore picking so that a press goes to the tile beneath them, which is
                    // what an ability request needs.
                    puffs.spawn(engine::Mesh3d{shared->sphere}, engine::MeshMaterial3d<FogMaterial>{material},
                                transform, engine::Visibility::Inherited, engine::NotShadowCaster{},
                                engine::Pickable::ignore());
                }
            });
            // As a child of the tile, the fog takes its place from it; the 0.2 above is an offset
            // from the tile, not a world height.
            commands.entity(tile).add_child(fog.id());
        });
}

namespace {

void manage_fog_display(engine::Commands commands, ChangedEffectLists<FogComponent> fogs) {
    despawn_emptied(commands, fogs);
}

}  // namespace

void register_ability_effect_fog(engine::App& app) {
    using engine::system;
    // The fog system takes this resource as a parameter, so it is set up along with the systems.
    app.init_resource<FogAssetsResource>();
    app.add_systems(
        engine::Update,
        world_systems(Playing3dPhase::Abilities, system<handle_ability_effect_fog>(), system<manage_fog_display>()).after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d

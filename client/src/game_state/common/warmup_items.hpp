#pragma once
// What the warm-up draws once before the first menu, item by item, and how the
// battle's plugins hand it their own materials: the warm-up and the battle
// both use these, and neither includes the other.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <type_traits>
#include <variant>

namespace engine {
// The scene asset kind belongs to the glTF import; a handle needs only its name.
struct Scene;
}  // namespace engine

namespace velmorin::game_state::common {

struct SceneItem {
    engine::Handle<engine::Scene> scene;
};
struct StandardItem {
    engine::AlphaMode alpha_mode = engine::AlphaMode::Opaque;
    bool unlit = false;
    bool textured = false;
    bool double_sided = false;
};
struct LightItem {};
struct NormalMappedItem {};
struct LineItem {};
struct FogItem {};
struct StarsItem {};
struct BackgroundFogItem {};
struct TerrainItem {};
struct PlacementFireItem {};

using WarmupItem = std::variant<SceneItem, StandardItem, LightItem, NormalMappedItem, LineItem, FogItem, StarsItem,
                                BackgroundFogItem, TerrainItem, PlacementFireItem>;

// The battle's own materials are drawn by the plugins that define them: each
// registers how to spawn its item (see `add_warmup_material`). An item nobody
// registered is left out.
struct WarmupMeshes {
    engine::Handle<engine::Mesh> cube;
    engine::Handle<engine::Mesh> line;
};
using WarmupSpawnFn = std::function<void(engine::World&, engine::Entity parent, const WarmupMeshes&)>;
struct WarmupMaterialsResource {
    std::map<std::size_t, WarmupSpawnFn> by_item;  // by the item's index in `WarmupItem`
};

// The battle's own materials, and the standard ones only the battle uses (blended, double-sided,
// normal-mapped), are only ever drawn by the battle's multisampled camera: on this layer, only the warm-up
// camera set up like it draws them, and no pipeline or shader variant is made for one sample.
inline constexpr std::uint32_t warmup_battle_layer = 1u << 1;

// Registers `value` of the custom mesh material `M` for the warm-up item
// `Item`: drawn on the line mesh for a line item, else on the cube, once the
// store `Assets<M>` exists; only the battle-like camera draws it.
template <class Item, class M>
void add_warmup_material(engine::App& app, M value);

namespace detail {
template <class Item, std::size_t I = 0>
constexpr std::size_t warmup_item_index() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, WarmupItem>, Item>) {
        return I;
    } else {
        return warmup_item_index<Item, I + 1>();
    }
}
}  // namespace detail

template <class Item, class M>
void add_warmup_material(engine::App& app, M value) {
    app.init_resource<WarmupMaterialsResource>();
    app.world().resource<WarmupMaterialsResource>().by_item[detail::warmup_item_index<Item>()] =
        [value](engine::World& world, engine::Entity parent, const WarmupMeshes& meshes) {
            auto* store = world.get_resource<engine::Assets<M>>();
            if (!store) return;
            const engine::Handle<engine::Mesh>& mesh = std::is_same_v<Item, LineItem> ? meshes.line : meshes.cube;
            engine::Entity item = world.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<M>{store->add(value)},
                                              engine::Transform{}, engine::Visibility::Inherited,
                                              engine::RenderLayers{warmup_battle_layer});
            world.add_child(parent, item);
        };
}

}  // namespace velmorin::game_state::common

#pragma once
// Between the loaded assets and the home screen: every material variant,
// light, camera set-up and model the menus and the battle show is drawn once
// into two 1 x 1 images, so the renderer has built their pipelines before the
// first menu needs them.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/components.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/warmup_items.hpp"
#include "game_state/loading/loading_screen.hpp"

namespace velmorin::game_state::loading {

using common::BackgroundFogItem;
using common::FogItem;
using common::LightItem;
using common::LineItem;
using common::NormalMappedItem;
using common::PlacementFireItem;
using common::SceneItem;
using common::StandardItem;
using common::StarsItem;
using common::TerrainItem;
using common::WarmupItem;

using common::add_warmup_material;
using common::warmup_battle_layer;
using common::WarmupMaterialsResource;
using common::WarmupMeshes;
using common::WarmupSpawnFn;

namespace detail {
using common::detail::warmup_item_index;
}  // namespace detail

struct WarmupState {
    std::deque<WarmupItem> queue;
    engine::Handle<engine::Mesh> cube_mesh;
    engine::Handle<engine::Mesh> line_mesh;
    engine::Entity root = engine::Entity::placeholder();
    // Active for the first frame only.
    std::vector<engine::Entity> cameras;
    // Frames, from the first, at whose end the queue was empty.
    std::uint32_t frames = 0;
    // The app's shadow map size, given back once the warm-up has drawn its last frame.
    std::optional<std::uint32_t> shadow_map_size;
};

// The warm-up's shadow maps are never seen and their size is no part of any pipeline: small ones spare
// each 1 x 1 camera the clearing and drawing of four full-size cascades every frame.
inline constexpr std::uint32_t warmup_shadow_map_size = 16;

inline constexpr std::uint32_t warmup_frames = 7;

// Materials, light, custom materials, then every model: 41 items plus one per
// summon model.
std::deque<WarmupItem> build_warmup_queue(const AssetsResource& assets);

// What the game's own screens draw beyond that list: the menu stage's unlit
// opaque meshes, and double-sided meshes in every blend mode (floating texts,
// spell particles, thin props).
std::vector<WarmupItem> build_extra_warmup_items();

// The battle-like camera's samples (the battle camera's), and the menu-like one's.
inline constexpr std::uint8_t warmup_battle_samples = 4;
inline constexpr std::uint8_t warmup_menu_samples = 1;

// A standard material of the warm-up's items as the renderer keys it (the normal-mapped one's map is a
// handle to no image: the key only asks whether there is one), with the samples of a camera that draws it.
struct WarmupPipeline {
    engine::StandardMaterial material;
    std::uint8_t samples = warmup_battle_samples;
};
std::vector<WarmupPipeline> warmup_pipelines();

// The standard materials of the warm-up's items (each drawn by the battle-like camera).
std::vector<engine::StandardMaterial> warmup_standard_materials();

// As soon as the renderer is made (in the update check's first frame), the pipelines of the warm-up's
// standard materials, in the sample counts of the cameras that draw them, go to its worker threads: they
// are made while the update check, the loading screen and the asset server's threads go on.
void queue_warmup_pipelines(engine::Renderer& renderer);

void run_warmup(engine::Commands commands, engine::Res<AssetsResource> assets,
                engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                engine::ResMut<engine::Assets<engine::Image>> images,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                std::optional<engine::Res<WarmupMaterialsResource>> custom,
                std::optional<engine::Res<engine::RenderContext>> render, engine::Query<engine::Mut<LoadingStep>> steps,
                engine::Local<std::optional<WarmupState>> state,
                std::optional<engine::ResMut<engine::DirectionalLightShadowMap>> shadow_map);

}  // namespace velmorin::game_state::loading

#pragma once
// Custom materials: value types of the program's own, each drawn by its own fragment shader.
//
//   struct LineMaterial {
//       glm::vec4 color{1.0f};  // the one 16-byte field, copied to the shader as it is
//       static MaterialTypeDesc descriptor() { return {.name = "LineMaterial", .line_polygon_mode = true}; }
//       static constexpr const char* fragment_shader = "shaders/line_material.spv";
//   };
//   app.add_plugin(MaterialPlugin<LineMaterial>{});   // the store, the layouts, the pipelines, the shader load
//   commands.spawn(Mesh3d{mesh}, MeshMaterial3d{materials->add(LineMaterial{color})}, Transform{});
//
// A type is empty (no uniform, an empty set) or exactly 16 trivially copyable bytes (binding 0 of set 1).
// Interface types (`MaterialKind::Interface`) go on nodes as `UiMaterialNode::of(handle)`.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/asset_server/stores.hpp"
#include "engine/core/type_info.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/shader.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"

#include <glm/vec4.hpp>

#include <concepts>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

template <class M>
concept CustomMaterial = requires {
    { M::descriptor() } -> std::convertible_to<MaterialTypeDesc>;
    { M::fragment_shader } -> std::convertible_to<const char*>;
} && std::is_default_constructible_v<M> && (std::is_empty_v<M> || (sizeof(M) == 16 && std::is_trivially_copyable_v<M>));

template <CustomMaterial M>
glm::vec4 material_uniform(const M& value) {
    glm::vec4 uniform{0.0f};
    if constexpr (!std::is_empty_v<M>) std::memcpy(&uniform, &value, sizeof(uniform));
    return uniform;
}

// A registered custom material type.
struct CustomMaterialType {
    MaterialTypeDesc desc;
    std::string shader_path;
    TypeId type = 0;
    Handle<ShaderSource> shader;  // loading through the asset server, or set by hand
    std::int32_t renderer_index = -1;  // once the renderer knows the type
    bool shader_set = false;
    bool shader_failed = false;
    bool pipelines_prepared = false;  // an interface type waits for the window's format
    // Appends the type's visible mesh draws.
    void (*extract)(World& world, RenderFrame& frame, std::int32_t renderer_index) = nullptr;
    // The uniform of a value of the type, when it exists.
    std::optional<glm::vec4> (*uniform_of)(const World& world, std::uint32_t index, std::uint32_t generation) = nullptr;
};

// Every registered custom type, in registration order (a resource).
struct CustomMaterialsResource {
    std::vector<CustomMaterialType> types;
    // Starts loading a shader by path; the asset server installs it.
    std::function<Handle<ShaderSource>(const std::string& path)> load_shader;

    template <class Self>
    static auto* find_in(Self& self, TypeId type) {
        for (auto& t : self.types)
            if (t.type == type) return &t;
        return static_cast<decltype(&self.types.front())>(nullptr);
    }
    CustomMaterialType* find(TypeId type) { return find_in(*this, type); }
    const CustomMaterialType* find(TypeId type) const { return find_in(*this, type); }
};

namespace detail {

template <CustomMaterial M>
void extract_custom_draws(World& world, RenderFrame& frame, std::int32_t renderer_index) {
    const auto* store = world.get_resource<Assets<M>>();
    if (!store) return;
    for (Entity e : world.storage<MeshMaterial3d<M>>().entities()) {
        const Mesh3d* mesh = world.get<Mesh3d>(e);
        const GlobalTransform* transform = world.get<GlobalTransform>(e);
        if (!mesh || !transform) continue;
        if (const InheritedVisibility* v = world.get<InheritedVisibility>(e); v && !v->visible) continue;
        const M* value = store->get(world.get<MeshMaterial3d<M>>(e)->handle);
        if (!value) continue;
        DrawItem draw;
        draw.world = transform->matrix;
        draw.mesh = mesh->handle.weak();
        draw.custom_type = renderer_index;
        draw.custom_uniform = material_uniform(*value);
        draw.casts_shadows = !world.has<NotShadowCaster>(e);
        draw.receives_shadows = !world.has<NotShadowReceiver>(e);
        if (const RenderLayers* layers = world.get<RenderLayers>(e)) draw.layers = layers->mask;
        frame.draws.push_back(draw);
    }
}

template <CustomMaterial M>
std::optional<glm::vec4> custom_uniform_of(const World& world, std::uint32_t index, std::uint32_t generation) {
    const auto* store = world.get_resource<Assets<M>>();
    const M* value = store ? store->get(Handle<M>{index, generation}) : nullptr;
    if (!value) return std::nullopt;
    return material_uniform(*value);
}

}  // namespace detail

// Registers `M`: its store, its entry for the renderer (layouts and pipelines are made with the renderer,
// and ahead of use by `prepare_custom_material`), and the load of its fragment shader.
template <CustomMaterial M>
struct MaterialPlugin {
    void build(App& app) const {
        World& world = app.world();
        init_asset_store<M>(app);
        auto& registry = world.init_resource<CustomMaterialsResource>();
        CustomMaterialType type;
        type.desc = M::descriptor();
        type.desc.has_uniform = !std::is_empty_v<M>;
        type.shader_path = M::fragment_shader;
        type.type = type_id<M>();
        type.extract = &detail::extract_custom_draws<M>;
        type.uniform_of = &detail::custom_uniform_of<M>;
        if (registry.load_shader) type.shader = registry.load_shader(type.shader_path);
        registry.types.push_back(std::move(type));
    }
};

// Gives a registered type its shader without the asset server (tests, tools).
template <CustomMaterial M>
void set_material_shader(World& world, Handle<ShaderSource> shader) {
    if (CustomMaterialType* type = world.resource<CustomMaterialsResource>().find(type_id<M>())) {
        type->shader = shader;
        type->shader_set = false;
        type->shader_failed = false;
    }
}

// The renderer's index of a registered type, once the renderer has seen it (-1 before).
template <CustomMaterial M>
std::int32_t material_renderer_index(const World& world) {
    const auto* registry = world.get_resource<CustomMaterialsResource>();
    const CustomMaterialType* type = registry ? registry->find(type_id<M>()) : nullptr;
    return type ? type->renderer_index : -1;
}

// Makes the renderer know every registered type and hands it the shaders that have loaded.
void sync_custom_materials(World& world, Renderer& renderer);

}  // namespace engine

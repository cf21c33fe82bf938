/*
 * Converts a parsed glTF model into engine assets and builds its scenes as entities. Vertices and
 * pixels first become plain engine values, either copied or moved out of the model, and those then
 * go into the stores in exchange for handles. Spawning uses only the handles and the model's node,
 * skin and material data, so one set of assets serves many instances. Handles are kept at the
 * model's own indices throughout, which is what lets the spawn look them up directly.
 */
#include "engine/gltf/animation_import.hpp"
#include "engine/gltf/spawn.hpp"

#include <cstring>

#include <fmt/format.h>

#include "engine/animation/player.hpp"
#include "engine/animation/clip.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"

namespace engine {
namespace {

AddressMode address_of(gltf::GltfWrap wrap) {
    switch (wrap) {
        case gltf::GltfWrap::ClampToEdge: return AddressMode::ClampToEdge;
        case gltf::GltfWrap::MirroredRepeat: return AddressMode::MirrorRepeat;
        case gltf::GltfWrap::Repeat: return AddressMode::Repeat;
    }
    // A value the switch does not name falls back to repeating.
    return AddressMode::Repeat;
}

FilterMode filter_of(gltf::GltfFilter filter) {
    return filter == gltf::GltfFilter::Nearest ? FilterMode::Nearest : FilterMode::Linear;
}

// `P` is a primitive to copy from, or one to move out of.
template <class P>
Mesh mesh_from_primitive(P&& p) {
    // Forwarding a member moves it when the caller passed an rvalue and copies it when the caller
    // passed a const reference. Each member is forwarded once, and positions are needed for the
    // bounds and the skin check, so they go after both.
    Mesh mesh;
    mesh.topology = PrimitiveTopology::TriangleList;
    mesh.bounds = compute_mesh_bounds(p.positions);
    // Skinned on the GPU when every vertex has its joints and weights.
    if (!p.joints.empty() && p.joints.size() == p.positions.size() && p.weights.size() == p.positions.size()) {
        mesh.joint_indices.reserve(p.joints.size());
        // Joint indices are widened from 16 to 32 bits, so they are converted one by one even when
        // the rest is moved.
        for (const glm::u16vec4& j : p.joints) mesh.joint_indices.push_back(glm::uvec4(j));
        mesh.joint_weights = std::forward<P>(p).weights;
    }
    mesh.positions = std::forward<P>(p).positions;
    mesh.normals = std::forward<P>(p).normals;
    mesh.uvs = std::forward<P>(p).uvs;
    mesh.tangents = std::forward<P>(p).tangents;
    mesh.indices = std::forward<P>(p).indices;
    return mesh;
}

Image image_from_texture(const gltf::GltfTexture& t, const gltf::GltfImage& source) {
    Image image;
    image.width = source.width;
    image.height = source.height;
    // The colour space belongs to the texture, not to the source image, so one image can be used
    // both as sRGB and as linear data.
    image.format = t.srgb ? ImageFormat::Rgba8Srgb : ImageFormat::Rgba8Unorm;
    // Pixels are copied even on the moving path, because several textures may refer to the same
    // source image.
    image.data.resize(source.rgba.size());
    std::memcpy(image.data.data(), source.rgba.data(), source.rgba.size());
    image.sampler.address_u = address_of(t.sampler.wrap_s);
    image.sampler.address_v = address_of(t.sampler.wrap_t);
    image.sampler.mag_filter = filter_of(t.sampler.mag_filter);
    image.sampler.min_filter = filter_of(t.sampler.min_filter);
    image.sampler.mipmap_filter = filter_of(t.sampler.mipmap_filter);
    return image;
}

Handle<Image> texture_handle(const std::optional<gltf::GltfTextureRef>& ref, const GltfRenderAssets& assets) {
    // A missing reference and an index beyond the texture list both give an empty handle.
    if (!ref || ref->texture >= assets.textures.size()) return {};
    return assets.textures[ref->texture];
}

}  // namespace

StandardMaterial standard_material_from_gltf(const gltf::GltfMaterial& m, const GltfRenderAssets& assets) {
    StandardMaterial out;
    const glm::vec4 c = m.base_color_factor;
    out.base_color = Color::linear(c.r, c.g, c.b, c.a);
    out.base_color_texture = texture_handle(m.base_color_texture, assets);
    out.normal_map_texture = texture_handle(m.normal_texture, assets);
    out.metallic = m.metallic_factor;
    out.perceptual_roughness = m.roughness_factor;
    // The standard material has no emissive texture: the factor alone would
    // light the whole surface, where the texture meant only some texels.
    out.emissive = m.emissive_texture ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(m.emissive_factor, 1.0f);
    out.alpha_mode = m.alpha_mode == gltf::GltfAlphaMode::Opaque ? AlphaMode::Opaque : AlphaMode::Blend;
    out.double_sided = m.double_sided;
    out.cull_back_faces = !m.double_sided;
    return out;
}

GltfCpuParts gltf_cpu_parts(const gltf::GltfModel& model) {
    GltfCpuParts out;
    // One engine image per texture, not per source: two textures over image 0 give two images,
    // each with its own sampler. An image index out of range makes at() throw.
    for (const gltf::GltfTexture& t : model.textures) out.images.push_back(image_from_texture(t, model.images.at(t.image)));
    for (const gltf::GltfMesh& mesh : model.meshes) {
        auto& primitives = out.meshes.emplace_back();
        for (const gltf::GltfPrimitive& p : mesh.primitives) primitives.push_back(mesh_from_primitive(p));
    }
    return out;
}

GltfCpuParts take_gltf_cpu_parts(gltf::GltfModel& model) {
    GltfCpuParts out;
    for (const gltf::GltfTexture& t : model.textures) out.images.push_back(image_from_texture(t, model.images.at(t.image)));
    // Swapping with an empty temporary releases the memory, which clear() would keep. It waits
    // until every texture has taken its copy.
    for (gltf::GltfImage& image : model.images) std::vector<std::uint8_t>().swap(image.rgba);
    for (gltf::GltfMesh& mesh : model.meshes) {
        auto& primitives = out.meshes.emplace_back();
        for (gltf::GltfPrimitive& p : mesh.primitives) {
            primitives.push_back(mesh_from_primitive(std::move(p)));
            // The primitive is replaced, not removed: spawning counts the model's primitives to
            // index the mesh handles, so the list must keep its length.
            gltf::GltfPrimitive emptied;
            emptied.material = p.material;  // spawning still reads it
            p = std::move(emptied);
        }
    }
    return out;
}

GltfRenderAssets add_gltf_parts(const gltf::GltfModel& model, GltfCpuParts parts, Assets<Mesh>& meshes,
                                Assets<StandardMaterial>& materials, Assets<Image>& images) {
    GltfRenderAssets out;
    for (Image& image : parts.images) out.textures.push_back(images.add(std::move(image)));
    // Textures must already be in the result, since each material looks its handles up there.
    for (const gltf::GltfMaterial& m : model.materials) out.materials.push_back(materials.add(standard_material_from_gltf(m, out)));
    out.default_material = materials.add(StandardMaterial{});
    for (std::vector<Mesh>& primitives : parts.meshes) {
        // A mesh without primitives still gets its empty entry, so later meshes keep their index.
        std::vector<Handle<Mesh>>& handles = out.meshes.emplace_back();
        for (Mesh& mesh : primitives) handles.push_back(meshes.add(std::move(mesh)));
    }
    return out;
}

// The copying route: the model keeps its data, and each call adds a new set of assets to the
// stores.
GltfRenderAssets add_gltf_render_assets(const gltf::GltfModel& model, Assets<Mesh>& meshes,
                                        Assets<StandardMaterial>& materials, Assets<Image>& images) {
    return add_gltf_parts(model, gltf_cpu_parts(model), meshes, materials, images);
}

Result<std::vector<Entity>> spawn_gltf_scene(World& world, Entity parent, const gltf::GltfModel& model,
                                             const GltfRenderAssets& assets, std::uint32_t scene) {
    // All checks come before the first spawn, so a refused call leaves the world unchanged.
    if (scene >= model.scenes.size())
        return unexpected(fmt::format("scene {} does not exist (the model has {})", scene, model.scenes.size()));
    if (!world.is_alive(parent)) return unexpected(std::string("the parent entity is gone"));
    // The lookups by mesh and material index further down rely on these counts being equal.
    if (assets.meshes.size() != model.meshes.size() || assets.materials.size() != model.materials.size())
        return unexpected(std::string("the render assets were made from another model"));

    GltfSceneInstance instance;
    instance.scene = scene;
    // Starts with a placeholder for every node; those the walk does not reach keep it.
    instance.nodes.assign(model.nodes.size(), Entity::placeholder());

    // Roots of animated hierarchies carry the player.
    std::vector<bool> animated_root(model.nodes.size(), false);
    // Several animations with the same root set the same flag, so that node gets one player.
    for (std::uint32_t a = 0; a < model.animations.size(); ++a)
        if (std::optional<std::uint32_t> root = gltf_animation_root(model, a)) animated_root[*root] = true;

    std::vector<Entity> roots;
    // Parents before children: a node's entity exists when its children are made.
    struct Pending {
        std::uint32_t node;
        Entity parent;
    };
    std::vector<Pending> stack;
    // Pushed in reverse because the stack pops the last entry first. With roots A and B, and C and
    // D below A, the spawn order is A, C, D, B.
    for (auto it = model.scenes[scene].roots.rbegin(); it != model.scenes[scene].roots.rend(); ++it) stack.push_back({*it, parent});
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        const gltf::GltfNode& node = model.nodes[next.node];
        Transform local;
        local.translation = node.translation;
        local.rotation = node.rotation;
        local.scale = node.scale;
        const Entity e = world.spawn(Name(gltf::node_name(model, next.node)), local, Parent{next.parent});
        instance.nodes[next.node] = e;
        // Only scene roots hang directly under the caller's entity; deeper nodes have a node
        // entity as parent.
        if (next.parent == parent) roots.push_back(e);
        if (animated_root[next.node]) world.insert(e, AnimationPlayer{});
        for (auto c = node.children.rbegin(); c != node.children.rend(); ++c) stack.push_back({*c, e});
    }
    // Meshes after the whole hierarchy, so that skins can name every joint.
    for (std::uint32_t n = 0; n < model.nodes.size(); ++n) {
        const gltf::GltfNode& node = model.nodes[n];
        const Entity e = instance.nodes[n];
        // Skips nodes without a mesh and nodes that belong to other scenes.
        if (!node.mesh || e == Entity::placeholder()) continue;
        std::optional<SkinJoints> skin;
        if (node.skin) {
            const gltf::GltfSkin& s = model.skins[*node.skin];
            skin.emplace();
            // A joint outside this scene adds a placeholder instead of being dropped, so joints
            // stay lined up with the inverse bind matrices.
            for (std::uint32_t joint : s.joints) skin->joints.push_back(instance.nodes[joint]);
            skin->inverse_bind_matrices = s.inverse_bind_matrices;
        }
        const gltf::GltfMesh& mesh = model.meshes[*node.mesh];
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const std::optional<std::uint32_t> material = mesh.primitives[p].material;
            const Handle<StandardMaterial> mat = material ? assets.materials[*material] : assets.default_material;
            // The identity transform places the primitive exactly at its node. A node named Hull
            // with two primitives gets children Hull.0 and Hull.1.
            const Entity primitive = world.spawn(Name(fmt::format("{}.{}", gltf::node_name(model, n), p)), Transform{},
                                                 Mesh3d{assets.meshes[*node.mesh][p]}, MeshMaterial3d{mat}, Parent{e});
            if (skin) world.insert(primitive, *skin, MeshSkin{skin->joints, skin->inverse_bind_matrices});
        }
    }
    // Inserted last, once the node list is complete; spawn_scene_roots takes its presence to mean
    // the root is done.
    world.insert(parent, std::move(instance));
    return roots;
}

}  // namespace engine

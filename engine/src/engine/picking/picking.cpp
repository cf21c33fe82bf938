/*
 * Works out what lies under the mouse pointer and tells the entities concerned. In PreUpdate,
 * update_mouse_pointer stores the cursor position, then update_picking merges the UI's hits with
 * ray casts against meshes, saves the result as the pointer's hover state, and triggers Out, Over
 * and Press events from the difference to the previous state. Hovered entities also carry a
 * PointerHovered marker, and the despawn hook registered on it sends a last Out to an entity that
 * is about to go.
 */
#include "engine/picking/picking.hpp"

#include <algorithm>

#include "engine/app/app.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/gltf/spawn.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/cpu_copies.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"

namespace engine {

// Camera order outranks distance: a hit at depth 9 from a camera of order 1 comes before one at
// depth 2 from order 0. Within one order the nearest is first, and equal depths keep the order in
// which they were collected.
void sort_hits(std::vector<PickHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const PickHit& a, const PickHit& b) {
        if (a.camera_order != b.camera_order) return a.camera_order > b.camera_order;
        return a.hit.depth < b.hit.depth;
    });
}

// Compares by entity only and touches no world state. With before {1, 2}, now {2, 3} and one
// button just pressed, 1 gets Out, 3 gets Over, and both 2 and 3 get Press. An entity that stays
// hovered gets no new Over even if its hit point moved.
PointerEvents diff_hover(const std::vector<Entity>& before, const std::vector<PickHit>& now,
                         const std::vector<MouseButton>& just_pressed) {
    PointerEvents events;
    auto in_now = [&](Entity e) {
        return std::any_of(now.begin(), now.end(), [&](const PickHit& h) { return h.entity == e; });
    };
    for (Entity e : before)
        if (!in_now(e)) events.out.push_back(e);
    for (const PickHit& h : now)
        if (std::find(before.begin(), before.end(), h.entity) == before.end()) events.over.push_back(h);
    for (MouseButton button : just_pressed)
        for (const PickHit& h : now) events.press.emplace_back(button, h);
    return events;
}

namespace {

std::optional<Entity> primary_window(World& world) {
    for (Entity e : world.storage<PrimaryWindow>().entities())
        if (world.has<Window>(e)) return e;
    return std::nullopt;
}

std::optional<Entity> mouse_pointer(World& world) {
    for (Entity e : world.storage<PointerId>().entities())
        if (*world.get<PointerId>(e) == PointerId::Mouse) return e;
    return std::nullopt;
}

// An entity without InheritedVisibility counts as visible.
bool visible(World& world, Entity e) {
    const InheritedVisibility* v = world.get<InheritedVisibility>(e);
    return !v || v->visible;
}

// Where the ray meets a mesh entity, posed as it was drawn: a skinned mesh
// by its joints while it keeps its vertices; a mesh whose vertices went after
// upload by its box.
std::optional<RayHit> hit_mesh(World& world, const Assets<Mesh>& meshes, Entity e, const Ray3d& ray) {
    const GlobalTransform* transform = world.get<GlobalTransform>(e);
    // Dereferences Mesh3d unchecked, so callers pass only entities that have it.
    const Mesh* mesh = meshes.get(world.get<Mesh3d>(e)->handle);
    if (!transform || !mesh || mesh->topology != PrimitiveTopology::TriangleList || !visible(world, e)) return std::nullopt;
    // The bounds were worked out once with the mesh.
    const Aabb bounds = mesh->bounds ? Aabb{mesh->bounds->min, mesh->bounds->max} : aabb_of(mesh->positions);
    // Without vertices the box is the only shape left to test; with no stored bounds either, the
    // entity cannot be hit.
    if (mesh->positions.empty()) return mesh->bounds ? ray_box(ray, transform->matrix, bounds) : std::nullopt;
    const MeshSkin* skin = world.get<MeshSkin>(e);
    // If any part of the skinning data is missing, the mesh is tested as a rigid one under its own
    // transform.
    if (!skin || skin->joints.empty() || mesh->joint_indices.empty())
        return ray_mesh(ray, mesh->positions, mesh->indices, transform->matrix, bounds);
    // Kept between calls so its storage is reused for each skinned mesh; the clear() below drops
    // the previous mesh's matrices.
    thread_local std::vector<glm::mat4> joints;
    joints.clear();
    for (std::size_t i = 0; i < skin->joints.size(); ++i) {
        // A joint that is dead or has no GlobalTransform still gets an entry, the mesh's own
        // transform, because the vertices refer to joints by index and skipping one would shift
        // all later ones. A missing inverse bind matrix is taken as identity.
        const GlobalTransform* joint = world.is_alive(skin->joints[i]) ? world.get<GlobalTransform>(skin->joints[i]) : nullptr;
        const glm::mat4 inverse_bind = i < skin->inverse_bind_matrices.size() ? skin->inverse_bind_matrices[i] : glm::mat4(1.0f);
        joints.push_back(joint ? joint->matrix * inverse_bind : transform->matrix);
    }
    return ray_skinned_mesh(ray, {mesh->positions, mesh->indices, mesh->joint_indices, mesh->joint_weights, bounds},
                            joints);
}

// The mesh entities of the scene spawned under `root`: its nodes' primitives.
void scene_meshes(World& world, Entity root, std::vector<Entity>& out) {
    // Looks exactly one level below each node, and appends to `out` without clearing it. A root
    // that is not a scene instance adds nothing.
    const GltfSceneInstance* instance = world.get<GltfSceneInstance>(root);
    if (!instance) return;
    for (Entity node : instance->nodes) {
        const Children* children = world.is_alive(node) ? world.get<Children>(node) : nullptr;
        if (!children) continue;
        for (Entity child : *children)
            if (world.has<Mesh3d>(child)) out.push_back(child);
    }
}

}  // namespace

// Casts one ray per eligible camera. The cursor is measured against the logical size, while the
// projection uses the physical size. The result is sorted topmost first and names each entity at
// most once.
std::vector<PickHit> mesh_hits(World& world, glm::vec2 cursor, glm::vec2 logical_size, glm::vec2 physical_size) {
    const bool require_markers = world.get_resource<MeshPickingSettings>() &&
                                 world.resource<MeshPickingSettings>().require_markers;
    const auto* meshes = world.get_resource<Assets<Mesh>>();
    std::vector<PickHit> hits;
    if (!meshes) return hits;
    // Figures drawn by scenes, with their meshes, which are then theirs alone.
    struct Figure {
        Entity entity;
        std::vector<Entity> meshes;
    };
    std::vector<Figure> figures;
    std::vector<Entity> taken;
    for (Entity e : world.storage<PickSceneMeshes>().entities()) {
        Figure figure{e, {}};
        scene_meshes(world, world.get<PickSceneMeshes>(e)->root, figure.meshes);
        // Done before the marker and visibility checks on purpose: the meshes of a hidden or
        // unmarked figure must not become hits in their own right in the loop over Mesh3d
        // entities.
        taken.insert(taken.end(), figure.meshes.begin(), figure.meshes.end());
        if (require_markers && !world.has<Pickable>(e)) continue;
        if (!visible(world, e)) continue;
        figures.push_back(std::move(figure));
    }
    // binary_search below needs this order.
    std::sort(taken.begin(), taken.end());
    for (Entity cam : world.storage<Camera>().entities()) {
        const Camera& camera = *world.get<Camera>(cam);
        const GlobalTransform* placement = world.get<GlobalTransform>(cam);
        if (!camera.is_active || !placement || camera.target.kind != RenderTarget::Kind::Window) continue;
        if (require_markers && !world.has<MeshPickingCamera>(cam)) continue;
        // The view matrix is the inverse of the camera's world placement.
        const glm::mat4 view = glm::inverse(placement->matrix);
        const std::optional<Ray3d> ray = ray_from_camera(view, projection_matrix(camera.projection, physical_size),
                                                         logical_size, cursor);
        if (!ray) continue;
        for (Entity e : world.storage<Mesh3d>().entities()) {
            if (require_markers && !world.has<Pickable>(e)) continue;
            if (std::binary_search(taken.begin(), taken.end(), e)) continue;
            if (const std::optional<RayHit> hit = hit_mesh(world, *meshes, e, *ray))
                hits.push_back(PickHit{e, HitData{hit->distance, hit->position, hit->normal}, camera.order});
        }
        for (const Figure& figure : figures) {
            // A figure is reported once per camera, under its own entity, with the closest hit
            // among its meshes. For meshes hit at 4.0 and 2.5, the figure's depth is 2.5.
            std::optional<RayHit> nearest;
            for (Entity e : figure.meshes)
                if (const std::optional<RayHit> hit = hit_mesh(world, *meshes, e, *ray);
                    hit && (!nearest || hit->distance < nearest->distance))
                    nearest = hit;
            if (nearest)
                hits.push_back(PickHit{figure.entity, HitData{nearest->distance, nearest->position, nearest->normal},
                                       camera.order});
        }
    }
    // Has to come before the duplicates are dropped, since the loop below keeps the first entry it
    // meets for an entity seen by several cameras.
    sort_hits(hits);
    // One entry per entity: the first, from the topmost camera.
    std::vector<PickHit> unique;
    for (const PickHit& h : hits)
        if (std::none_of(unique.begin(), unique.end(), [&](const PickHit& u) { return u.entity == h.entity; }))
            unique.push_back(h);
    return unique;
}

namespace {

// A hovered entity about to go: its Out now, while it and its observers are whole.
void leave_despawned(World& world, Entity e) {
    // Pointers are collected first and events sent afterwards, because observers can change the
    // world while the storage is being walked.
    std::vector<Entity> pointers;
    for (Entity pointer : world.storage<PointerHoverState>().entities()) {
        Mut<PointerHoverState> state = world.get_mut<PointerHoverState>(pointer);
        // Bypassing change detection lets every pointer be searched without marking it changed;
        // set_changed() follows only where an entry was removed. The removal also keeps the entity
        // out of the next `before` list, so it gets no second Out.
        std::vector<Entity>& hovered = state.bypass_change_detection().hovered;
        const auto at = std::find(hovered.begin(), hovered.end(), e);
        if (at == hovered.end()) continue;
        hovered.erase(at);
        state.set_changed();
        pointers.push_back(pointer);
    }
    for (Entity pointer : pointers)
        if (world.is_alive(e)) world.trigger_targets(PointerOut{pointer}, e);
}

}  // namespace

void update_mouse_pointer(World& world) {
    const std::optional<Entity> pointer = mouse_pointer(world);
    if (!pointer) return;
    // Stays empty when there is no primary window or it reports no cursor, which update_picking
    // treats as a pointer that is nowhere.
    std::optional<glm::vec2> position;
    if (const std::optional<Entity> window = primary_window(world)) position = world.get<Window>(*window)->cursor_position();
    // set_if_neq leaves the component unmarked while the cursor rests, so change detection sees
    // real moves only.
    if (Mut<PointerLocation> location = world.get_mut<PointerLocation>(*pointer)) location.set_if_neq(PointerLocation{position});
    else world.insert(*pointer, PointerLocation{position});
}

// The order matters: gather hits, store the new state and markers, then send events. Observers
// thus already see the new hover state when they run.
void update_picking(World& world) {
    const std::optional<Entity> pointer = mouse_pointer(world);
    if (!pointer) return;
    const PointerLocation* location = world.get<PointerLocation>(*pointer);
    const std::optional<Entity> window = primary_window(world);

    std::vector<Entity> ui_hovered;
    bool ui_blocks = false;
    if (const UiPointerHits* ui = world.get_resource<UiPointerHits>()) {
        // Drops entities that have died since the UI recorded its hits.
        for (Entity e : ui->hovered)
            if (world.is_alive(e)) ui_hovered.push_back(e);
        ui_blocks = ui->blocks_lower;
    }
    std::vector<PickHit> meshes;
    // No rays are cast when the UI blocks what lies below it, or when there is no position or
    // window.
    if (location && location->position && window && !ui_blocks) {
        const WindowResolution& resolution = world.get<Window>(*window)->resolution;
        meshes = mesh_hits(world, *location->position, {resolution.width(), resolution.height()},
                           {float(resolution.physical_width), float(resolution.physical_height)});
    }
    if (!location || !location->position) ui_hovered.clear();  // nothing is under a pointer that is not there

    // hover_list receives the UI entities, the blocking flag and the sorted mesh hits; the
    // callback hands it an entity's Pickable, or nullopt if it has none.
    const std::vector<PickHit> now = hover_list(ui_hovered, ui_blocks, meshes, [&](Entity e) -> std::optional<Pickable> {
        const Pickable* p = world.get<Pickable>(e);
        return p ? std::optional<Pickable>(*p) : std::nullopt;
    });

    std::vector<MouseButton> pressed;
    if (const auto* buttons = world.get_resource<ButtonInput<MouseButton>>()) pressed = buttons->get_just_pressed();

    if (!world.has<PointerHoverState>(*pointer)) world.insert(*pointer, PointerHoverState{});
    // A copy, because the component is overwritten a few lines down and the diff still needs the
    // old list.
    const std::vector<Entity> before = world.get<PointerHoverState>(*pointer)->hovered;
    PointerHoverState state;
    for (const PickHit& h : now) state.hovered.push_back(h.entity);
    world.get_mut<PointerHoverState>(*pointer).set_if_neq(state);
    // Markers follow the state exactly: those no longer hovered lose theirs, new ones gain one.
    // The despawn hook hangs on this component, so a missing marker would cost an entity its final
    // Out.
    for (Entity e : before)
        if (std::none_of(now.begin(), now.end(), [&](const PickHit& h) { return h.entity == e; }))
            world.remove<PointerHovered>(e);
    for (const PickHit& h : now)
        if (!world.has<PointerHovered>(h.entity)) world.insert(h.entity, PointerHovered{});

    // Observers may despawn what they are told about; each target is checked
    // just before its event.
    const PointerEvents events = diff_hover(before, now, pressed);
    // Out events go first, then Over, then Press, so an entity entered and clicked in the same
    // frame hears Over before Press.
    for (Entity e : events.out)
        if (world.is_alive(e)) world.trigger_targets(PointerOut{*pointer}, e);
    for (const PickHit& h : events.over)
        if (world.is_alive(h.entity)) world.trigger_targets(PointerOver{*pointer, h.hit}, h.entity);
    for (const auto& [button, h] : events.press)
        if (world.is_alive(h.entity)) world.trigger_targets(PointerPress{*pointer, button, h.hit}, h.entity);
}

void PickingPlugin::build(App& app) const {
    app.init_resource<MeshPickingSettings>();
    app.world().set_despawn_hook<PointerHovered>(&leave_despawned);
    // Bounds once per mesh change, also in apps that draw nothing (a second run finds nothing new).
    app.init_resource<MeshBoundsResource>();
    app.add_systems(PostUpdate, system<update_mesh_bounds>());
    // The entity that mouse_pointer() finds by its PointerId. It starts with an empty location and
    // nothing hovered.
    app.world().spawn(PointerId::Mouse, PointerLocation{}, PointerHoverState{}, EngineOwned{});
    // Input before Picking, and Input after the window's input has been read, so that picking uses
    // this frame's cursor position.
    app.configure_sets(PreUpdate, chain(PickingSet::Input, PickingSet::Picking));
    app.configure_sets(PreUpdate, SetConfigs(PickingSet::Input).after(InputSet::Read));
    app.add_systems(PreUpdate, system<update_mouse_pointer>().in_set(PickingSet::Input));
    // With the UI present, picking must wait for ui_focus so that the UI's hits are current. The
    // check is made once, while this plugin is being built.
    if (app.is_plugin_added<UiPlugin>())
        app.add_systems(PreUpdate, system<update_picking>().in_set(PickingSet::Picking).after<ui_focus>());
    else
        app.add_systems(PreUpdate, system<update_picking>().in_set(PickingSet::Picking));
}

}  // namespace engine

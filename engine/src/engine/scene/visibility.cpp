/*
 * Works out for each entity reached whether it shows, from its own Visibility and its parent's
 * result. Roots are gathered first, then each is walked depth first, storing InheritedVisibility
 * on the way down.
 */
#include "engine/scene/visibility.hpp"

#include "engine/app/app.hpp"
#include "engine/scene/transform.hpp"

namespace engine {

bool resolve_visibility(Visibility own, bool parent_visible) {
    switch (own) {
        case Visibility::Hidden: return false;
        case Visibility::Visible: return true;
        case Visibility::Inherited: return parent_visible;
    }
    // Reached only by a value outside the enumerators, which then acts as Inherited.
    return parent_visible;
}

namespace {

void propagate(World& world, Entity entity, bool parent_visible, int depth) {
    const Visibility* own = world.get<Visibility>(entity);
    // The resolved value, not the raw setting, goes to the children: under a Hidden parent an
    // Inherited child gets false, while a Visible one gets true and passes true on.
    const bool visible = resolve_visibility(own ? *own : Visibility::Inherited, parent_visible);
    if (!world.has<InheritedVisibility>(entity)) world.insert(entity, InheritedVisibility{visible});
    else world.get_mut<InheritedVisibility>(entity).set_if_neq(InheritedVisibility{visible});
    if (depth > 4096) return;
    if (const Children* children = world.get<Children>(entity)) {
        const std::vector<Entity> list = children->entities;
        for (Entity child : list)
            if (world.is_alive(child)) propagate(world, child, visible, depth + 1);
    }
}

}  // namespace

void propagate_visibility(World& world) {
    std::vector<Entity> roots;
    for (Entity e : world.storage<Visibility>().entities())
        if (!world.has<Parent>(e)) roots.push_back(e);
    // Roots with a Transform but no Visibility still need a walk for their descendants; those that
    // have both are already listed and would be walked twice.
    for (Entity e : world.storage<Transform>().entities())
        if (!world.has<Parent>(e) && !world.has<Visibility>(e)) roots.push_back(e);
    // True here makes an Inherited root visible.
    for (Entity root : roots) propagate(world, root, true, 0);
}

void VisibilityPlugin::build(App& app) const {
    app.add_systems(PostUpdate, system<propagate_visibility>().in_set(VisibilitySet::Propagate));
}

}  // namespace engine

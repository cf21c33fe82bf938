/*
 * Mirrors entities with a `Node` into a layout tree, lays that tree out, and turns the result into
 * paint items, computed sizes and pointer states. `UiLayoutState` links the passes: layout fills
 * its tree and frame in post-update, and the pointer pass of the next pre-update hit-tests that
 * stored frame, so clicks are judged by the geometry last laid out. Entity bits lead to a tree
 * node through `node_of`, and the node's `user` field leads back. The extractor then turns the
 * stored paint list into the renderer's draw list, together with the glyph atlas.
 */
#include "engine/ui/ui_plugin.hpp"

#include <algorithm>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/text/font_source.hpp"
#include "engine/ui/text_bridge.hpp"
#include "engine/ui/ui_draw_list.hpp"

namespace engine {
namespace {

// A one-item `Mut` query hands back either a nullable `Mut` or an optional one.
template <class T>
Mut<T>* mut_of(Mut<T>& m) { return m ? &m : nullptr; }
// The pointer leads into `m` itself, so callers keep the query result in a named variable for as
// long as they use it.
template <class T>
Mut<T>* mut_of(std::optional<Mut<T>>& m) { return m ? &*m : nullptr; }

}  // namespace

// A node that has died gives the placeholder entity, so callers must be ready for an id that names
// nothing in the world.
Entity ui_entity_of(const UiLayoutState& state, UiNodeId id) {
    if (!ui_is_alive(state.tree, id)) return Entity::placeholder();
    return Entity::from_bits(state.tree.nodes[id].data.user);
}

// The `Without` filter makes this a one-time step for a button and keeps a state it already holds
// from being reset to `None`.
void ui_add_button_interaction(Commands commands, Query<Entity, With<Button>, Without<Interaction>> buttons) {
    for (auto [entity] : buttons) commands.entity(entity).insert(Interaction::None);
}

// Hit-tests the pointer against the tree and frame left by the last `ui_layout`, then copies the
// outcome to the hit resource and the `Interaction` components. `s.memory` stays in the resource,
// so what the test remembers survives from one run to the next.
void ui_focus(Res<UiPointerInput> pointer, ResMut<UiLayoutState> state, ResMut<UiPointerHits> hits,
              Query<Mut<Interaction>> interactions) {
    UiLayoutState& s = *state;
    const UiPointer p{pointer->cursor_physical, pointer->primary_pressed, pointer->primary_just_pressed};
    const UiPointerResult result = update_interactions(s.tree, s.frame, p, s.memory);
    // The result is gathered in a local and assigned only if it differs; `read()` compares without
    // marking the resource, so systems that watch for changes are not woken by a still pointer.
    UiPointerHits out;
    out.blocks_lower = result.blocks_lower;
    for (UiNodeId id : result.hits) out.hits.push_back(ui_entity_of(s, id));
    for (UiNodeId id : result.hovered) out.hovered.push_back(ui_entity_of(s, id));
    if (hits.read().blocks_lower != out.blocks_lower || hits.read().hits != out.hits || hits.read().hovered != out.hovered)
        *hits = std::move(out);
    // Node ids are indices into `nodes`, so this walks the slots directly and has to skip the dead
    // ones.
    for (UiNodeId id = 0; id < s.tree.nodes.size(); ++id) {
        const UiTreeNode& node = s.tree.nodes[id];
        // A node holds an interaction only if its entity had the component at the last layout. One
        // that gained it since then gets its first pointer state after the next layout.
        if (!node.alive || !node.data.interaction) continue;
        auto found = interactions.get(Entity::from_bits(node.data.user));
        if (Mut<Interaction>* interaction = mut_of(found)) interaction->set_if_neq(*node.data.interaction);  // written only when it changes
    }
}

namespace {

// Finds the entity's tree node or makes one, and stamps it as seen in this run. The mapping in
// `node_of` is written in place through the iterator, so a replaced node needs no second lookup.
UiNodeId node_for(UiLayoutState& s, Entity entity, const Node& style) {
    const uint64_t bits = entity.to_bits();
    auto [it, inserted] = s.node_of.try_emplace(bits, kNoUiNode);
    // Besides a new entity, this catches a mapping whose slot is dead or now carries another
    // entity's bits; trusting the bare index would hand one entity's style to another's node.
    if (inserted || !ui_is_alive(s.tree, it->second) || s.tree.nodes[it->second].data.user != bits) {
        it->second = ui_add_node(s.tree, style);
        s.tree.nodes[it->second].data.user = bits;
        // `seen` and `created` run parallel to the tree's slots and must grow with them before
        // they are indexed by the new id.
        if (s.seen.size() < s.tree.nodes.size()) {
            s.seen.resize(s.tree.nodes.size(), 0);
            s.created.resize(s.tree.nodes.size(), 0);
        }
        // A slot used again takes a fresh number, so the new owner does not inherit the former
        // one's place among the roots.
        s.created[it->second] = s.next_created++;
    }
    s.seen[it->second] = s.run;
    return it->second;
}

// The font's text-engine id once its bytes are there; true when it was handed over just now.
bool resolve_font(Handle<FontSource> handle, const Assets<FontSource>* sources, TextEngine& engine, UiFontIds& ids) {
    // A handle already in the table is done with, whether its bytes loaded or failed, so the
    // engine is asked once per font.
    if (!handle.is_valid() || !sources || ids.ids.contains(handle)) return false;
    const FontSource* source = sources->get(handle);
    if (!source || source->bytes.empty()) return false;  // not loaded yet
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(source->bytes.data()), source->bytes.size());
    auto loaded = engine.load_font(bytes);
    if (!loaded) log::warn("engine::ui", "A font asset is not a font ({}); its texts use the default font", loaded.error());
    // A failed font is stored too, mapped to the default one; without the entry the load and its
    // warning would repeat in each layout run.
    ids.ids.emplace(handle, loaded ? *loaded : kDefaultFont);
    return true;
}

// Drawn once loaded: a placeholder has no pixels.
std::optional<glm::vec2> loaded_size(const Assets<Image>* images, Handle<Image> handle) {
    const Image* image = images ? images->get(handle) : nullptr;
    if (!image || !image->is_loaded()) return std::nullopt;
    return glm::vec2(float(image->width), float(image->height));
}

}  // namespace

// Runs in a fixed order: sync nodes and their content, drop nodes not seen, link the hierarchy,
// copy looks, placing and input, then compute and write back. Links come in a second pass because
// a query may yield a child before its parent, and children are looked up in `node_of`, which must
// be complete by then.
void ui_layout(ResMut<UiLayoutState> state, Res<UiWindow> window, std::optional<Res<UiScale>> scale,
               ResMut<TextEngineResource> fonts, ResMut<UiPaintList> paint, ResMut<UiFonts> font_ids,
               std::optional<Res<Assets<FontSource>>> font_sources, std::optional<Res<Assets<Image>>> images,
               Query<Entity, const Node&, const Parent*, const Children*, const Text*, const UiImage*, const UiMaterialNode*> nodes,
               Query<Entity, const BackgroundColor*, const BorderColor*, const BorderRadius*, const Gradient*, const BoxShadow*,
                     const Outline*, With<Node>> looks,
               Query<Entity, const UiTransform*, const ZIndex*, const GlobalZIndex*, const ScrollPosition*, const NodeVisibility*,
                     With<Node>> placing,
               Query<Entity, const Interaction*, const FocusPolicy*, const Pickable*, With<Node>> input,
               Query<Mut<ComputedNode>> computed, Commands commands) {
    UiLayoutState& s = *state;
    UiTree& tree = s.tree;
    // Raised before the nodes are visited, so the first run is 1 and the zeros that fill new
    // `seen` slots cannot pass for a current stamp.
    ++s.run;

    const Assets<FontSource>* sources = font_sources ? &**font_sources : nullptr;
    const Assets<Image>* image_store = images ? &**images : nullptr;
    // Adding fonts to the table is bookkeeping, so it does not mark `UiFonts` as changed on each
    // run.
    UiFontIds& ids = font_ids.bypass_change_detection().fonts;
    for (auto [entity, style, parent, children, text, image, material] : nodes) {
        const UiNodeId id = node_for(s, entity, style);
        ui_set_style(tree, id, style);
        const auto& held_text = tree.nodes[id].data.text;
        if (text ? !(held_text && *held_text == *text) : held_text.has_value())  // copy only what changed
            ui_set_text(tree, id, text ? std::optional<Text>(*text) : std::nullopt);
        if (text && resolve_font(text->font, sources, *fonts->engine, ids)) ui_mark_dirty(tree, id);
        std::optional<UiImage> held_image = image ? std::optional<UiImage>(*image) : std::nullopt;
        // A size given by the component wins. Otherwise it is looked up again in each run on this
        // copy, so the first layout after the image has loaded picks it up while the component
        // stays untouched.
        if (held_image && !held_image->image_size) held_image->image_size = loaded_size(image_store, held_image->image);
        ui_set_image(tree, id, held_image);
        tree.nodes[id].data.material = material ? std::optional<UiMaterialNode>(*material) : std::nullopt;
    }
    // Nodes whose entity is gone (or lost its `Node`): their children become roots until re-attached.
    for (auto it = s.node_of.begin(); it != s.node_of.end();) {
        const UiNodeId id = it->second;
        // A node lives on only if the loop above stamped it with this run's number.
        if (ui_is_alive(tree, id) && s.seen[id] == s.run) {
            ++it;
            continue;
        }
        if (ui_is_alive(tree, id)) {
            // Walks a copy of the child list, since re-parenting can change the list that is being
            // iterated.
            for (UiNodeId child : std::vector<UiNodeId>(tree.nodes[id].children)) ui_set_parent(tree, child, kNoUiNode);
            ui_remove_node(tree, id);
        }
        it = s.node_of.erase(it);
    }

    std::vector<UiNodeId> roots;
    std::vector<UiNodeId> kids;
    for (auto [entity, style, parent, children, text, image, material] : nodes) {
        // `at` cannot fail here: the first loop mapped each of these entities, and the sweep kept
        // what carries the current stamp.
        const UiNodeId id = s.node_of.at(entity.to_bits());
        // A parent that has no `Node` is not in the map, so its interface children count as roots.
        if (!parent || !s.node_of.contains(parent->entity.to_bits())) roots.push_back(id);
        kids.clear();
        if (children)
            for (Entity child : *children)
                if (auto found = s.node_of.find(child.to_bits()); found != s.node_of.end()) kids.push_back(found->second);
        ui_set_children(tree, id, kids);
    }
    // Query order can shift as components come and go; the creation number keeps roots steady.
    // Roots numbered 7 and 3 are placed as 3, 7.
    std::sort(roots.begin(), roots.end(), [&](UiNodeId a, UiNodeId b) { return s.created[a] < s.created[b]; });
    ui_set_roots(tree, roots);

    // An absent component is written as its default, so removing one from an entity also removes
    // its effect from the tree.
    for (auto [entity, background, border, radius, gradient, shadow, outline] : looks) {
        UiNodeData& d = tree.nodes[s.node_of.at(entity.to_bits())].data;
        d.background = background ? *background : BackgroundColor{Color::transparent()};
        d.border_color = border ? *border : BorderColor{};
        d.border_radius = radius ? *radius : BorderRadius{};
        d.gradient = gradient ? *gradient : Gradient{};
        d.box_shadow = shadow ? *shadow : BoxShadow{};
        d.outline = outline ? std::optional<Outline>(*outline) : std::nullopt;
    }
    for (auto [entity, transform, z, global_z, scroll, visibility] : placing) {
        UiNodeData& d = tree.nodes[s.node_of.at(entity.to_bits())].data;
        d.transform = transform ? *transform : UiTransform{};
        d.z_index = z ? *z : ZIndex{};
        d.global_z_index = global_z ? std::optional<GlobalZIndex>(*global_z) : std::nullopt;
        d.scroll = scroll ? *scroll : ScrollPosition{};
        d.visibility = visibility ? *visibility : NodeVisibility::Inherited;
    }
    for (auto [entity, interaction, focus, pickable] : input) {
        UiNodeData& d = tree.nodes[s.node_of.at(entity.to_bits())].data;
        // Left empty for entities without the component, which is what makes `ui_focus` pass them
        // over.
        d.interaction = interaction ? std::optional<Interaction>(*interaction) : std::nullopt;
        d.focus_policy = focus ? std::optional<FocusPolicy>(*focus) : std::nullopt;
        d.pickable = pickable ? std::optional<Pickable>(*pickable) : std::nullopt;
    }

    // Physical pixels per logical one: a window factor of 1.5 and an interface scale of 2 give
    // 3.0, and without the scale resource the factor stays 1.5.
    const float factor = window->scale_factor * (scale ? (*scale)->value : 1.0f);
    UiTextBridge bridge(*fonts->engine, &ids);
    compute_layout(tree, window->physical_size, factor, bridge);
    // Built from the finished layout and kept in the state, because both the paint list below and
    // the next `ui_focus` read it.
    s.frame = prepare_frame(tree);
    paint->list = build_paint_list(tree, s.frame, &bridge);

    // An entity that has a `ComputedNode` is written only on a difference, so change detection
    // stays meaningful; a new one gets the component through commands.
    for (const auto& [bits, id] : s.node_of) {
        const Entity entity = Entity::from_bits(bits);
        auto found = computed.get(entity);
        if (Mut<ComputedNode>* out = mut_of(found)) out->set_if_neq(tree.nodes[id].computed);
        else commands.entity(entity).insert(tree.nodes[id].computed);
    }
}

void ui_extract_for_render(World& world, RenderFrame& frame) {
    const UiPaintList* paint = world.get_resource<UiPaintList>();
    TextEngineResource* text = world.get_resource<TextEngineResource>();
    if (!paint) {
        // Clearing keeps an earlier frame's interface from being drawn again.
        frame.ui.clear();
        return;
    }
    GlyphAtlas* atlas = text && text->engine ? &text->engine->atlas() : nullptr;
    const CustomMaterialsResource* registry = world.get_resource<CustomMaterialsResource>();
    // The resolver captures locals by reference and is passed by pointer, so it may be used only
    // during the build call below.
    const UiMaterialResolver materials = [&](const UiMaterialNode& node) -> std::optional<ResolvedUiMaterial> {
        const CustomMaterialType* type = registry ? registry->find(node.type) : nullptr;
        // Gives up on a type that is unknown, has no renderer index yet, has no shader set or is
        // not meant for the interface; such a node is left undrawn.
        if (!type || type->renderer_index < 0 || !type->shader_set || type->desc.kind != MaterialKind::Interface)
            return std::nullopt;
        const auto uniform = type->uniform_of(world, node.index, node.generation);
        if (!uniform) return std::nullopt;
        return ResolvedUiMaterial{type->renderer_index, *uniform};
    };
    build_ui_draw_list(paint->list, atlas, frame.ui, &materials);
    // Must follow the build, which still reads the dirty rectangle.
    if (atlas) atlas->clear_dirty();  // the renderer keeps what it has not uploaded yet
}

void UiPlugin::build(App& app) const {
    app.init_resource<UiWindow>();
    app.init_resource<UiScale>();
    app.init_resource<UiPointerInput>();
    app.init_resource<UiPointerHits>();
    app.init_resource<UiLayoutState>();
    app.init_resource<UiPaintList>();
    app.init_resource<TextEngineResource>();
    app.init_resource<UiFonts>();
    // `init_resource` also returns the context, so the extractor can be registered whether or not
    // the render plugin has run.
    app.world().init_resource<RenderContext>().extractors.push_back(ui_extract_for_render);
    // Buttons are completed first, then the pointer is applied.
    app.add_systems(PreUpdate, system<ui_add_button_interaction>(), system<ui_focus>().after<ui_add_button_interaction>());
    app.add_systems(PostUpdate, system<ui_layout>());
}

}  // namespace engine

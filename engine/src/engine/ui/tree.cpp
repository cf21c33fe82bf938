/*
 * Keeps the interface tree's links, id reuse and layout invalidation in step. Nodes and their
 * layout caches share one index, the id, and removed ids go to a free list that new nodes draw
 * from first. Changes that affect layout reach ui_mark_dirty, which drops the cached layouts up to
 * the root and queues the nodes for the next pass. The setters abort on a dead id, whereas removal
 * ignores one.
 */
#include "engine/ui/tree.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/log/log.hpp"

namespace engine {
namespace {

constexpr std::string_view kLogTarget = "engine::ui";

void check_node(const UiTree& tree, UiNodeId id, const char* what) {
    if (id >= tree.nodes.size() || !tree.nodes[id].alive) {
        log::error(kLogTarget, "{} on a dead interface node {}", what, id);
        std::abort();
    }
}

// The old parent is marked before the link to it is cleared. Afterwards the node sits in no list,
// so the caller has to list it again or free it.
void detach(UiTree& tree, UiNodeId id) {
    UiTreeNode& node = tree.nodes[id];
    std::vector<UiNodeId>& list = node.parent == kNoUiNode ? tree.roots : tree.nodes[node.parent].children;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    if (node.parent != kNoUiNode) ui_mark_dirty(tree, node.parent);
    node.parent = kNoUiNode;
}

}  // namespace

UiNodeId ui_add_node(UiTree& tree, const Node& style) {
    UiNodeId id;
    if (!tree.free_ids.empty()) {
        id = tree.free_ids.back();
        tree.free_ids.pop_back();
        tree.nodes[id] = UiTreeNode{};
    } else {
        id = static_cast<UiNodeId>(tree.nodes.size());
        tree.nodes.emplace_back();
        tree.caches.emplace_back();
    }
    // A reused id would otherwise start with the cached layouts of its previous holder.
    tree.caches[id] = UiLayoutCache{};
    tree.dirty_nodes.push_back(id);  // born dirty
    tree.layout_dirty = true;
    tree.nodes[id].alive = true;
    tree.nodes[id].data.style = style;
    tree.roots.push_back(id);
    return id;
}

bool ui_is_alive(const UiTree& tree, UiNodeId id) { return id < tree.nodes.size() && tree.nodes[id].alive; }

void ui_remove_node(UiTree& tree, UiNodeId id) {
    if (!ui_is_alive(tree, id)) return;
    detach(tree, id);
    tree.layout_dirty = true;
    std::vector<UiNodeId> stack{id};
    while (!stack.empty()) {
        UiNodeId current = stack.back();
        stack.pop_back();
        // Children are queued before the reset below wipes the list. The reset also clears each
        // parent link, so only the top node needed detaching.
        for (UiNodeId child : tree.nodes[current].children) stack.push_back(child);
        tree.nodes[current] = UiTreeNode{};
        tree.free_ids.push_back(current);
    }
}

void ui_set_parent(UiTree& tree, UiNodeId child, UiNodeId parent) {
    check_node(tree, child, "set_parent");
    if (parent != kNoUiNode) check_node(tree, parent, "set_parent");
    // Runs before anything is changed; its first step already catches a node being made its own
    // parent.
    for (UiNodeId up = parent; up != kNoUiNode; up = tree.nodes[up].parent) {
        if (up == child) {
            log::error(kLogTarget, "Interface node {} cannot become its own descendant", child);
            std::abort();
        }
    }
    detach(tree, child);
    tree.nodes[child].parent = parent;
    if (parent == kNoUiNode) {
        tree.roots.push_back(child);
    } else {
        tree.nodes[parent].children.push_back(child);
        ui_mark_dirty(tree, parent);
    }
}

void ui_set_children(UiTree& tree, UiNodeId parent, const std::vector<UiNodeId>& children) {
    check_node(tree, parent, "set_children");
    if (tree.nodes[parent].children == children) return;
    // Iterates over a copy because ui_set_parent erases from the live list. Dropped children
    // become roots and stay alive.
    for (UiNodeId child : std::vector<UiNodeId>(tree.nodes[parent].children)) {
        if (std::find(children.begin(), children.end(), child) == children.end()) ui_set_parent(tree, child, kNoUiNode);
    }
    for (UiNodeId child : children) {
        if (tree.nodes[child].parent != parent) ui_set_parent(tree, child, parent);
    }
    // Attaching only appends, so the requested order is written here: going from [a, b] to [c, a],
    // b becomes a root, c is appended to give [a, c], and this line makes it [c, a].
    tree.nodes[parent].children = children;
    ui_mark_dirty(tree, parent);
}

void ui_set_roots(UiTree& tree, const std::vector<UiNodeId>& roots) {
    for (UiNodeId root : roots) {
        check_node(tree, root, "set_roots");
        if (tree.nodes[root].parent != kNoUiNode) ui_set_parent(tree, root, kNoUiNode);
    }
    if (tree.roots == roots) return;
    tree.roots = roots;
    tree.layout_dirty = true;  // a root left out before may never have been laid out
}

void ui_mark_dirty(UiTree& tree, UiNodeId id) {
    tree.layout_dirty = true;
    for (UiNodeId up = id; up != kNoUiNode; up = tree.nodes[up].parent) {
        UiTreeNode& node = tree.nodes[up];
        // A start node that is already dirty does not end the walk, so its parent is still
        // examined.
        if (node.dirty && up != id) break;  // its ancestors are dirty already
        if (!node.dirty) tree.dirty_nodes.push_back(up);  // a dirty node is listed already
        node.dirty = true;
        tree.caches[up] = UiLayoutCache{};
    }
}

void ui_set_style(UiTree& tree, UiNodeId id, const Node& style) {
    check_node(tree, id, "set_style");
    if (tree.nodes[id].data.style == style) return;
    tree.nodes[id].data.style = style;
    ui_mark_dirty(tree, id);
}

void ui_set_text(UiTree& tree, UiNodeId id, const std::optional<Text>& text) {
    check_node(tree, id, "set_text");
    if (tree.nodes[id].data.text == text) return;
    tree.nodes[id].data.text = text;
    ui_mark_dirty(tree, id);
}

void ui_set_image(UiTree& tree, UiNodeId id, const std::optional<UiImage>& image) {
    check_node(tree, id, "set_image");
    auto& current = tree.nodes[id].data.image;
    // Only a change in presence or in image_size counts as a layout change; another picture of
    // equal size is stored without marking the node.
    bool size_changed = current.has_value() != image.has_value() ||
                        (current && image && current->image_size != image->image_size);
    current = image;
    if (size_changed) ui_mark_dirty(tree, id);
}

}  // namespace engine

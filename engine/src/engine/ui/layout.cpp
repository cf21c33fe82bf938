#include "engine/ui/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/common.hpp>

#include "engine/ui/layout_internal.hpp"

namespace engine {
namespace layout_detail {

Box resolve_box(const Ctx& c, const Node& s, const OptF parent[2]) {
    Box b;
    const OptF pw = parent[0];  // paddings and borders in percent follow the parent's width on both axes
    b.pad = {resolve0(c, s.padding.left, pw), resolve0(c, s.padding.right, pw), resolve0(c, s.padding.top, pw),
             resolve0(c, s.padding.bottom, pw)};
    b.bor = {resolve0(c, s.border.left, pw), resolve0(c, s.border.right, pw), resolve0(c, s.border.top, pw),
             resolve0(c, s.border.bottom, pw)};
    b.pb[0] = b.pad.left + b.pad.right + b.bor.left + b.bor.right;
    b.pb[1] = b.pad.top + b.pad.bottom + b.bor.top + b.bor.bottom;
    const Val margins[2][2] = {{s.margin.left, s.margin.right}, {s.margin.top, s.margin.bottom}};
    for (int a = 0; a < 2; ++a)
        for (int side = 0; side < 2; ++side) {
            b.margin_auto[a][side] = margins[a][side].is_auto();
            b.margin[a][side] = resolve0(c, margins[a][side], pw);
        }
    const Val sizes[2] = {s.width, s.height};
    const Val mins[2] = {s.min_width, s.min_height};
    const Val maxs[2] = {s.max_width, s.max_height};
    const float extra = s.box_sizing == BoxSizing::ContentBox ? 1.0f : 0.0f;
    for (int a = 0; a < 2; ++a) {
        b.size[a] = resolve(c, sizes[a], parent[a]);
        if (b.size[a]) *b.size[a] += extra * b.pb[a];
        if (OptF mn = resolve(c, mins[a], parent[a])) {
            b.min[a] = *mn + extra * b.pb[a];
            b.min_auto[a] = false;
        }
        if (OptF mx = resolve(c, maxs[a], parent[a])) b.max[a] = *mx + extra * b.pb[a];
        b.min[a] = std::max(b.min[a], b.pb[a]);
        b.max[a] = std::max(b.max[a], b.min[a]);
    }
    if (s.aspect_ratio && *s.aspect_ratio > 0.0f) {
        // The given axis wins; the other follows the ratio and then its own limits.
        if (b.size[1] && !b.size[0]) b.size[0] = *b.size[1] * *s.aspect_ratio;
        else if (b.size[0] && !b.size[1]) b.size[1] = *b.size[0] / *s.aspect_ratio;
    }
    for (int a = 0; a < 2; ++a)
        if (b.size[a]) b.size[a] = clampf(*b.size[a], b.min[a], b.max[a]);
    return b;
}

// A node's box is asked for by its parent and by itself, many times per run: resolve it once per parent size.
const Box& box_of(Ctx& c, UiNodeId id, const OptF parent[2]) {
    BoxCacheEntry& entry = c.boxes[id];
    const bool parent_matters = c.flags[id] & kParentSized;
    if (entry.run != c.run || (parent_matters && (entry.parent[0] != parent[0] || entry.parent[1] != parent[1]))) {
        entry.box = resolve_box(c, c.tree.nodes[id].data.style, parent);
        entry.parent[0] = parent[0];
        entry.parent[1] = parent[1];
        entry.run = c.run;
    }
    return entry.box;
}

namespace {

float space_key(AvailableSpace s) {
    switch (s.kind) {
        case SpaceKind::Definite: return s.value;
        case SpaceKind::MinContent: return -2.0f;
        case SpaceKind::MaxContent: return -3.0f;
    }
    return -3.0f;
}

bool relative(Val v) { return v.unit == ValUnit::Percent; }
bool relative(const UiRect& r) { return relative(r.left) || relative(r.right) || relative(r.top) || relative(r.bottom); }

// Whether the node's own box depends on its parent's size; if not, the parent's size stays out of the key.
bool uses_parent_size(const Node& s) {
    return relative(s.width) || relative(s.height) || relative(s.min_width) || relative(s.min_height) ||
           relative(s.max_width) || relative(s.max_height) || relative(s.padding) || relative(s.border) ||
           relative(s.margin);
}

// Inputs that cannot change the result are left out, so more queries share an entry: the space available on
// an axis whose size is known, and the available height of a text or image.
std::array<float, 8> make_key(const Query& q, bool parent_matters, bool leaf) {
    const float avail_w = q.known[0] ? -5.0f : space_key(q.avail[0]);
    const float avail_h = (q.known[1] || leaf) ? -5.0f : space_key(q.avail[1]);
    return {q.known[0].value_or(-1.0f), q.known[1].value_or(-1.0f), avail_w, avail_h,
            parent_matters ? q.parent[0].value_or(-1.0f) : -4.0f, parent_matters ? q.parent[1].value_or(-1.0f) : -4.0f,
            static_cast<float>(q.content_axis), 0.0f};
}

}  // namespace

glm::vec2 compute_size(Ctx& c, UiNodeId id, const Query& q) {
    UiLayoutCache& cache = c.tree.caches[id];
    const uint32_t epoch = c.tree.epoch;
    const uint8_t flags = c.flags[id];
    const auto key = make_key(q, flags & kParentSized, flags & kLeaf);
    for (const auto& entry : cache.measured)
        if (entry.epoch == epoch && entry.key == key) return entry.size;
    // Given exactly the size it chose for itself on one axis, a node lays out as it did then.
    for (int a = 0; a < 2; ++a) {
        if (!q.known[a] || q.known[1 - a]) continue;
        for (const auto& entry : cache.measured) {
            if (entry.epoch != epoch || entry.key[0] != -1.0f || entry.key[1] != -1.0f || entry.size[a] != *q.known[a]) continue;
            if (entry.key[2 + (1 - a)] != key[2 + (1 - a)] || entry.key[4] != key[4] || entry.key[5] != key[5] ||
                entry.key[6] != key[6])
                continue;
            return entry.size;
        }
    }
    glm::vec2 size = layout_node(c, id, q, false);
    UiLayoutCache& again = c.tree.caches[id];
    again.measured[again.next] = {key, size, epoch};
    again.next = static_cast<uint8_t>((again.next + 1) % again.measured.size());
    return size;
}

void hide_subtree(Ctx& c, UiNodeId id) {
    UiTreeNode& node = c.tree.nodes[id];
    node.layout_location = glm::vec2(0.0f);
    node.layout_size = glm::vec2(0.0f);
    node.layout_content = glm::vec2(0.0f);
    node.computed.border = {};  // no box, no edges: as if it had never been laid out
    node.computed.padding = {};
    node.laid_out_pass = c.pass;
    c.tree.caches[id].final_layout.epoch = 0;
    for (UiNodeId child : node.children) hide_subtree(c, child);
}

void perform_layout(Ctx& c, UiNodeId id, glm::vec2 size, const OptF parent[2]) {
    Query q;
    q.known[0] = size.x;
    q.known[1] = size.y;
    q.avail[0] = AvailableSpace::definite(size.x);
    q.avail[1] = AvailableSpace::definite(size.y);
    q.parent[0] = parent[0];
    q.parent[1] = parent[1];
    UiTreeNode& node = c.tree.nodes[id];
    UiLayoutCache& cache = c.tree.caches[id];
    // Children's percentages follow this node's size, which is known here: the parent's only matters to
    // the node's own box.
    const auto key = make_key(q, c.flags[id] & kParentSized, false);
    node.layout_size = size;
    if (cache.final_layout.epoch == c.tree.epoch && cache.final_layout.key == key) return;  // its subtree stands
    node.laid_out_pass = c.pass;
    if (c.flags[id] & kLeaf) {
        // A leaf has nothing to place: its size is decided and only its edges are recorded.
        const Box& b = box_of(c, id, parent);
        node.computed.border = b.bor;
        node.computed.padding = b.pad;
        node.layout_content = size;
        for (UiNodeId child : node.children) hide_subtree(c, child);
        c.tree.caches[id].final_layout = {key, size, c.tree.epoch};
        return;
    }
    layout_node(c, id, q, true);
    c.tree.caches[id].final_layout = {key, size, c.tree.epoch};
}


glm::vec2 place_absolute_children(Ctx& c, const Box& b, glm::vec2 size, const StaticPlacement& p,
                                  const std::vector<UiNodeId>& absolutes) {
    glm::vec2 extent(0.0f);
    const glm::vec2 cb(std::max(0.0f, size.x - b.bor.left - b.bor.right), std::max(0.0f, size.y - b.bor.top - b.bor.bottom));
    const OptF cb_opt[2] = {cb.x, cb.y};
    for (UiNodeId child : absolutes) {
        const Node& cs = c.tree.nodes[child].data.style;
        Box cbx = resolve_box(c, cs, cb_opt);
        const OptF insets[2][2] = {{resolve(c, cs.left, cb.x), resolve(c, cs.right, cb.x)},
                                   {resolve(c, cs.top, cb.y), resolve(c, cs.bottom, cb.y)}};
        const Val mv[2][2] = {{cs.margin.left, cs.margin.right}, {cs.margin.top, cs.margin.bottom}};
        float margin[2][2];
        for (int a = 0; a < 2; ++a)
            for (int side = 0; side < 2; ++side) margin[a][side] = resolve0(c, mv[a][side], cb.x);
        Query cq;
        for (int a = 0; a < 2; ++a) {
            cq.known[a] = cbx.size[a];
            if (!cq.known[a] && insets[a][0] && insets[a][1])
                cq.known[a] = clampf(cb[a] - *insets[a][0] - *insets[a][1] - margin[a][0] - margin[a][1], cbx.min[a], cbx.max[a]);
            float room = cb[a] - insets[a][0].value_or(0.0f) - insets[a][1].value_or(0.0f) - margin[a][0] - margin[a][1];
            cq.avail[a] = AvailableSpace::definite(std::max(0.0f, room));
            // An auto height is its content's, however little room the insets leave (a menu above a short bar).
            if (a == 1 && !cq.known[a]) cq.avail[a] = AvailableSpace::max_content();
            cq.parent[a] = cb[a];
        }
        glm::vec2 child_size = compute_size(c, child, cq);
        glm::vec2 location;
        for (int a = 0; a < 2; ++a) {
            const float border_start = a == 0 ? b.bor.left : b.bor.top;
            const float border_end = a == 0 ? b.bor.right : b.bor.bottom;
            if (insets[a][0]) {
                location[a] = border_start + *insets[a][0] + margin[a][0];
            } else if (insets[a][1]) {
                location[a] = size[a] - border_end - *insets[a][1] - margin[a][1] - child_size[a];
            } else {
                // Static position: where the container's alignment would put a lone item.
                const float inner = p.inner[a];
                const float free = inner - child_size[a] - margin[a][0] - margin[a][1];
                float offset = 0;
                if (a == p.main) {
                    const JustifyContent j = p.justify;
                    if (j == JustifyContent::FlexEnd || j == JustifyContent::End) offset = p.reverse ? 0.0f : free;
                    else if (j == JustifyContent::Center || j == JustifyContent::SpaceAround || j == JustifyContent::SpaceEvenly)
                        offset = free / 2.0f;
                    else offset = p.reverse ? free : 0.0f;
                } else {
                    const AlignSelf al = resolve_align(p.align_items, cs.align_self);
                    offset = align_offset(al, p.wrap_reverse, free);
                    if (al == AlignSelf::Stretch || al == AlignSelf::FlexStart || al == AlignSelf::Baseline)
                        offset = p.wrap_reverse ? free : 0.0f;
                }
                location[a] = p.start[a] + offset + margin[a][0];
            }
        }
        UiTreeNode& node = c.tree.nodes[child];
        node.layout_location = location;
        perform_layout(c, child, child_size, cb_opt);
        extent = glm::max(extent, location + child_size + glm::vec2(margin[0][1], margin[1][1]));
    }

    return extent;
}

}  // namespace layout_detail

namespace {

using namespace layout_detail;

// floor(x + 0.5) without a libm call; halves round towards +inf so shared edges agree.
inline float round_px(float x) {
    const float y = x + 0.5f;
    const float t = static_cast<float>(static_cast<long long>(y));
    return t > y ? t - 1.0f : t;
}

// Rounds the node, and its subtree only where something moved or was laid out this pass: the rounded boxes
// below a node depend on nothing but its unrounded position and what its own layout placed.
void round_tree(UiTree& tree, UiNodeId id, glm::vec2 parent_abs, glm::vec2 parent_rounded, float inverse_scale) {
    UiTreeNode& node = tree.nodes[id];
    const glm::vec2 abs = parent_abs + node.layout_location;
    const glm::vec2 left_top(round_px(abs.x), round_px(abs.y));
    const glm::vec2 right_bottom(round_px(abs.x + node.layout_size.x), round_px(abs.y + node.layout_size.y));
    ComputedNode& out = node.computed;
    out.position = left_top;
    out.location = left_top - parent_rounded;
    out.size = right_bottom - left_top;
    out.unrounded_size = node.layout_size;
    out.content_size = glm::vec2(round_px(node.layout_content.x), round_px(node.layout_content.y));
    out.content_size = glm::max(out.content_size, out.size);
    out.inverse_scale_factor = inverse_scale;
    const bool descend = node.laid_out_pass == tree.pass || node.layout_abs != abs;
    node.layout_abs = abs;
    if (!descend) return;
    for (UiNodeId child : node.children) round_tree(tree, child, abs, left_top, inverse_scale);
}

}  // namespace

void compute_layout(UiTree& tree, glm::vec2 viewport, float scale_factor, TextMeasure& text_measure) {
    if (scale_factor <= 0.0f || !std::isfinite(scale_factor)) scale_factor = 1.0f;
    viewport = glm::max(viewport, glm::vec2(0.0f));
    const bool full = tree.laid_out_viewport != viewport || tree.laid_out_scale != scale_factor;
    if (!full && !tree.layout_dirty) return;  // every result still stands
    if (full) {
        // Viewport units and root sizes depend on these: every cached size is stale.
        ++tree.epoch;
        tree.laid_out_viewport = viewport;
        tree.laid_out_scale = scale_factor;
    }
    if (++tree.pass == 0) ++tree.pass;  // 0 is what a new node holds
    thread_local std::vector<BoxCacheEntry> boxes;
    thread_local uint64_t run = 0;
    if (boxes.size() < tree.nodes.size()) boxes.resize(tree.nodes.size());
    ++run;
    std::vector<uint8_t>& flags = tree.layout_flags;
    flags.resize(tree.nodes.size(), 0);
    const auto flags_of = [&](const UiTreeNode& node) {
        uint8_t f = 0;
        if (node.data.style.display != Display::None) f |= kDisplayed;
        if (uses_parent_size(node.data.style)) f |= kParentSized;
        if (node.data.text || node.data.image) {
            bool displayed_child = false;
            for (UiNodeId child : node.children) displayed_child |= tree.nodes[child].data.style.display != Display::None;
            if (!displayed_child) f |= kLeaf;
        }
        return f;
    };
    // A node's flags follow its own inputs and its children's display, and any of these marks it dirty.
    if (full) {
        for (UiNodeId id = 0; id < tree.nodes.size(); ++id)
            if (tree.nodes[id].alive) flags[id] = flags_of(tree.nodes[id]);
    } else {
        for (UiNodeId id : tree.dirty_nodes)
            if (ui_is_alive(tree, id)) flags[id] = flags_of(tree.nodes[id]);
    }
    Ctx c{tree, text_measure, viewport, scale_factor, boxes, flags, run, tree.pass};
    const float inverse = 1.0f / scale_factor;
    for (UiNodeId root : std::vector<UiNodeId>(tree.roots)) {
        if (!ui_is_alive(tree, root)) continue;
        const Node& s = tree.nodes[root].data.style;
        if (s.display == Display::None) {
            hide_subtree(c, root);
            round_tree(tree, root, glm::vec2(0.0f), glm::vec2(0.0f), inverse);
            continue;
        }
        // Every root is laid out against the window as its containing block.
        const OptF view[2] = {viewport.x, viewport.y};
        Box box = resolve_box(c, s, view);
        const OptF insets[2][2] = {{resolve(c, s.left, viewport.x), resolve(c, s.right, viewport.x)},
                                   {resolve(c, s.top, viewport.y), resolve(c, s.bottom, viewport.y)}};
        const Val mv[2][2] = {{s.margin.left, s.margin.right}, {s.margin.top, s.margin.bottom}};
        const bool absolute = s.position_type == PositionType::Absolute;
        Query q;
        float margin[2][2];
        for (int a = 0; a < 2; ++a) {
            for (int side = 0; side < 2; ++side) margin[a][side] = resolve0(c, mv[a][side], viewport.x);
            q.known[a] = box.size[a];
            if (absolute && !q.known[a] && insets[a][0] && insets[a][1])
                q.known[a] = clampf(viewport[a] - *insets[a][0] - *insets[a][1] - margin[a][0] - margin[a][1], box.min[a], box.max[a]);
            float room = viewport[a] - margin[a][0] - margin[a][1];
            if (absolute) room -= insets[a][0].value_or(0.0f) + insets[a][1].value_or(0.0f);
            q.avail[a] = AvailableSpace::definite(std::max(0.0f, room));
            q.parent[a] = viewport[a];
        }
        glm::vec2 size = compute_size(c, root, q);
        glm::vec2 location;
        for (int a = 0; a < 2; ++a) {
            if (absolute && insets[a][0]) location[a] = *insets[a][0] + margin[a][0];
            else if (absolute && insets[a][1]) location[a] = viewport[a] - *insets[a][1] - margin[a][1] - size[a];
            else if (!absolute) location[a] = margin[a][0] + insets[a][0].value_or(-insets[a][1].value_or(0.0f));
            else location[a] = margin[a][0];
        }
        tree.nodes[root].layout_location = location;
        perform_layout(c, root, size, view);
        round_tree(tree, root, glm::vec2(0.0f), glm::vec2(0.0f), inverse);
    }
    for (UiNodeId id : tree.dirty_nodes) tree.nodes[id].dirty = false;
    tree.dirty_nodes.clear();
    tree.layout_dirty = false;
}

}  // namespace engine

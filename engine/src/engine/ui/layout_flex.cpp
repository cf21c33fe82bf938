#include <algorithm>
#include <cmath>
#include <deque>

#include <glm/common.hpp>

#include "engine/ui/layout_internal.hpp"

namespace engine::layout_detail {
namespace {

struct Item {
    UiNodeId id = kNoUiNode;
    const Node* s = nullptr;
    Box box;
    float margin[2][2] = {{0, 0}, {0, 0}};  // [axis 0=main,1=cross][0=flex start, 1=flex end]
    bool margin_auto[2][2] = {{false, false}, {false, false}};
    AlignSelf align = AlignSelf::Stretch;
    bool content_basis = false;
    float base = 0, hyp = 0, target = 0;
    float min_main = 0, max_main = kInf;
    bool min_main_known = false;
    bool frozen = false;
    float violation = 0;
    float cross = 0;
    float main_pos = 0, cross_pos = 0;
    float outer_main() const { return target + margin[0][0] + margin[0][1]; }
    float outer_cross() const { return cross + margin[1][0] + margin[1][1]; }
};

struct Line {
    size_t begin = 0, end = 0;
    float cross = 0;
    float cross_pos = 0;
};

glm::vec2 measure_leaf(Ctx& c, const UiTreeNode& node, const Box& b, const OptF known[2], const OptF inner_known[2],
                       const AvailableSpace inner_avail[2]) {
    glm::vec2 content(0.0f);
    const UiNodeData& d = node.data;
    if (d.text) {
        AvailableSpace width = inner_known[0] ? AvailableSpace::definite(*inner_known[0]) : inner_avail[0];
        if (!d.text->wrap && width.is_definite()) width = AvailableSpace::max_content();
        content = c.text.measure(*d.text, d.text->font_size * c.scale, width);
    } else if (d.image && d.image->image_size && d.image->image_size->x > 0 && d.image->image_size->y > 0) {
        const glm::vec2 natural = *d.image->image_size * c.scale;
        const float ratio = natural.x / natural.y;
        if (inner_known[0] && !inner_known[1]) {
            content = {*inner_known[0], *inner_known[0] / ratio};
        } else if (inner_known[1] && !inner_known[0]) {
            float w = clampf(*inner_known[1] * ratio + b.pb[0], b.min[0], b.max[0]) - b.pb[0];
            content = {w, *inner_known[1]};
        } else {
            float w = clampf(natural.x + b.pb[0], b.min[0], b.max[0]) - b.pb[0];
            content = {w, w / ratio};
        }
    }
    glm::vec2 size;
    size.x = known[0] ? *known[0] : clampf(content.x + b.pb[0], b.min[0], b.max[0]);
    size.y = known[1] ? *known[1] : clampf(content.y + b.pb[1], b.min[1], b.max[1]);
    return size;
}

}  // namespace

AlignSelf resolve_align(AlignItems parent, AlignSelf self) {
    if (self != AlignSelf::Auto) return self;
    switch (parent) {
        case AlignItems::Default:
        case AlignItems::Stretch: return AlignSelf::Stretch;
        case AlignItems::Start: return AlignSelf::Start;
        case AlignItems::End: return AlignSelf::End;
        case AlignItems::FlexStart: return AlignSelf::FlexStart;
        case AlignItems::FlexEnd: return AlignSelf::FlexEnd;
        case AlignItems::Center: return AlignSelf::Center;
        case AlignItems::Baseline: return AlignSelf::Baseline;
    }
    return AlignSelf::Stretch;
}

// Offset of a box of `size` in `space` (0 = start, 1 = end, 0.5 = centre) for self alignment.
float align_offset(AlignSelf a, bool flipped_axis, float free) {
    switch (a) {
        case AlignSelf::Start: return flipped_axis ? free : 0.0f;
        case AlignSelf::End: return flipped_axis ? 0.0f : free;
        case AlignSelf::FlexEnd: return free;
        case AlignSelf::Center: return free / 2.0f;
        default: return 0.0f;
    }
}

glm::vec2 layout_node(Ctx& c, UiNodeId id, const Query& q, bool perform) {
    const Node& s = c.tree.nodes[id].data.style;
    Box b = box_of(c, id, q.parent);
    if (q.content_axis >= 0) {
        b.size[q.content_axis].reset();
        b.min[q.content_axis] = b.pb[q.content_axis];
        b.max[q.content_axis] = kInf;
    }

    OptF known[2];
    for (int a = 0; a < 2; ++a) known[a] = q.known[a] ? q.known[a] : b.size[a];
    if (s.aspect_ratio && *s.aspect_ratio > 0.0f && q.content_axis < 0) {
        if (known[0] && !known[1]) known[1] = clampf(*known[0] / *s.aspect_ratio, b.min[1], b.max[1]);
        else if (known[1] && !known[0]) known[0] = clampf(*known[1] * *s.aspect_ratio, b.min[0], b.max[0]);
    }
    if (!perform && known[0] && known[1]) return {*known[0], *known[1]};

    OptF inner_known[2];
    AvailableSpace inner_avail[2];
    for (int a = 0; a < 2; ++a) {
        if (known[a]) inner_known[a] = std::max(0.0f, *known[a] - b.pb[a]);
        if (inner_known[a]) inner_avail[a] = AvailableSpace::definite(*inner_known[a]);
        else if (q.avail[a].is_definite())
            inner_avail[a] = AvailableSpace::definite(std::max(0.0f, std::min(q.avail[a].value, b.max[a]) - b.pb[a]));
        else inner_avail[a] = q.avail[a];
    }

    UiTreeNode& self = c.tree.nodes[id];
    if (perform) {
        self.computed.border = b.bor;
        self.computed.padding = b.pad;
    }

    if (c.flags[id] & kLeaf) {
        // Placing a leaf whose size is decided needs no measuring.
        glm::vec2 size = known[0] && known[1] ? glm::vec2(*known[0], *known[1])
                                              : measure_leaf(c, self, b, known, inner_known, inner_avail);
        if (perform) {
            self.layout_content = size;
            for (UiNodeId child : self.children) hide_subtree(c, child);
        }
        return size;
    }

    const int main = is_row(s.flex_direction) ? 0 : 1;
    const int cross = 1 - main;
    const bool reverse = is_reverse(s.flex_direction);
    const bool wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse;
    const float main_gap = resolve0(c, main == 0 ? s.column_gap : s.row_gap, inner_known[main]);
    const float cross_gap = resolve0(c, main == 0 ? s.row_gap : s.column_gap, inner_known[cross]);

    // Items in flow.
    // Scratch reused across calls; nested calls take their own slice by depth.
    thread_local std::deque<std::vector<Item>> item_pool;  // deque: growing keeps references
    thread_local std::deque<std::vector<Line>> line_pool;
    thread_local std::deque<std::vector<UiNodeId>> absolute_pool;
    thread_local size_t depth = 0;
    struct DepthGuard {
        size_t& d;
        ~DepthGuard() { --d; }
    } guard{++depth};
    if (item_pool.size() < depth) {
        item_pool.resize(depth);
        line_pool.resize(depth);
        absolute_pool.resize(depth);
    }
    std::vector<Item>& items = item_pool[depth - 1];
    std::vector<Line>& lines = line_pool[depth - 1];
    std::vector<UiNodeId>& absolutes = absolute_pool[depth - 1];
    items.clear();
    lines.clear();
    absolutes.clear();
    const std::vector<UiNodeId>& child_ids = c.tree.nodes[id].children;  // not resized during layout
    for (UiNodeId child : child_ids) {
        const Node& cs = c.tree.nodes[child].data.style;
        if (!(c.flags[child] & kDisplayed)) {
            if (perform) hide_subtree(c, child);
            continue;
        }
        if (cs.position_type == PositionType::Absolute) {
            absolutes.push_back(child);
            continue;
        }
        Item it;
        it.id = child;
        it.s = &cs;
        it.box = box_of(c, child, inner_known);
        for (int axis = 0; axis < 2; ++axis) {
            const int phys = axis == 0 ? main : cross;
            const bool flip = axis == 0 ? reverse : wrap_reverse;
            for (int side = 0; side < 2; ++side) {
                it.margin_auto[axis][side] = it.box.margin_auto[phys][flip ? 1 - side : side];
                it.margin[axis][side] = it.box.margin[phys][flip ? 1 - side : side];
            }
        }
        it.align = resolve_align(s.align_items, cs.align_self);
        if (it.align == AlignSelf::Baseline) it.align = AlignSelf::FlexStart;
        items.push_back(it);
    }

    auto child_cross_known = [&](const Item& it) -> OptF {
        if (it.box.size[cross]) return it.box.size[cross];
        if (it.align == AlignSelf::Stretch && !it.margin_auto[1][0] && !it.margin_auto[1][1] && inner_known[cross] &&
            s.flex_wrap == FlexWrap::NoWrap)
            return clampf(*inner_known[cross] - it.margin[1][0] - it.margin[1][1], it.box.min[cross], it.box.max[cross]);
        return std::nullopt;
    };
    auto child_avail_cross = [&](const Item& it) {
        AvailableSpace a = inner_avail[cross];
        if (a.is_definite()) a.value = std::max(0.0f, a.value - it.margin[1][0] - it.margin[1][1]);
        return a;
    };
    auto measure_main = [&](const Item& it, AvailableSpace main_space, OptF cross_known) {
        Query cq;
        if (main_space.kind == SpaceKind::MinContent) cq.content_axis = main;
        cq.known[cross] = cross_known;
        cq.avail[main] = main_space;
        cq.avail[cross] = child_avail_cross(it);
        cq.parent[0] = inner_known[0];
        cq.parent[1] = inner_known[1];
        return compute_size(c, it.id, cq)[main];
    };

    // Flex base and hypothetical main sizes.
    for (Item& it : items) {
        const Node& cs = *it.s;
        OptF basis = resolve(c, cs.flex_basis, inner_known[main]);
        if (basis && cs.box_sizing == BoxSizing::ContentBox) *basis += it.box.pb[main];
        if (!basis) basis = it.box.size[main];
        if (!basis && cs.aspect_ratio && *cs.aspect_ratio > 0.0f) {
            if (OptF ck = child_cross_known(it)) basis = main == 0 ? *ck * *cs.aspect_ratio : *ck / *cs.aspect_ratio;
        }
        if (!basis) {
            it.content_basis = true;
            basis = measure_main(it, AvailableSpace::max_content(), child_cross_known(it));
        }
        it.base = std::max(*basis, it.box.pb[main]);
        it.max_main = it.box.max[main];
        if (!it.box.min_auto[main] || clips(main == 0 ? cs.overflow.x : cs.overflow.y)) {
            it.min_main = it.box.min[main];
            it.min_main_known = true;
        } else if (it.content_basis) {
            // A content-sized basis is never below the content's minimum; compute it only if shrinking.
            it.min_main = it.box.pb[main];
        } else {
            float content_min = measure_main(it, AvailableSpace::min_content(), child_cross_known(it));
            if (it.box.size[main]) content_min = std::min(content_min, *it.box.size[main]);
            it.min_main = std::max(std::min(content_min, it.max_main), it.box.pb[main]);
            it.min_main_known = true;
        }
        it.hyp = clampf(it.base, it.min_main, it.max_main);
        it.target = it.hyp;
    }

    // Lines.
    if (items.empty()) {
        lines.push_back({0, 0});
    } else if (s.flex_wrap == FlexWrap::NoWrap || inner_avail[main].kind == SpaceKind::MaxContent) {
        lines.push_back({0, items.size()});
    } else {
        const float limit = inner_avail[main].kind == SpaceKind::MinContent ? 0.0f : inner_avail[main].value;
        size_t begin = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hyp + items[i].margin[0][0] + items[i].margin[0][1];
            if (i > begin && used + main_gap + outer > limit + 0.001f) {
                lines.push_back({begin, i});
                begin = i;
                used = outer;
            } else {
                used += (i > begin ? main_gap : 0.0f) + outer;
            }
        }
        lines.push_back({begin, items.size()});
    }

    // The container's inner main size.
    float inner_main;
    if (inner_known[main]) {
        inner_main = *inner_known[main];
    } else {
        float content = 0, rigid = 0;
        for (const Line& line : lines) {
            float sum = 0, fixed = 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                float outer = items[i].hyp + items[i].margin[0][0] + items[i].margin[0][1];
                sum += outer;
                if (items[i].s->flex_shrink == 0.0f) fixed += outer;
            }
            float gaps = line.end > line.begin ? main_gap * static_cast<float>(line.end - line.begin - 1) : 0.0f;
            content = std::max(content, sum + gaps);
            rigid = std::max(rigid, fixed + gaps);
        }
        if (inner_avail[main].is_definite()) content = std::max(std::min(content, inner_avail[main].value), rigid);
        inner_main = clampf(content + b.pb[main], b.min[main], b.max[main]) - b.pb[main];
    }

    // Resolve the flexible lengths of each line.
    auto lazy_min = [&](Item& it) {
        if (!it.min_main_known) {
            float content_min = measure_main(it, AvailableSpace::min_content(), child_cross_known(it));
            if (it.box.size[main]) content_min = std::min(content_min, *it.box.size[main]);
            it.min_main = std::max(std::min(content_min, it.max_main), it.box.pb[main]);
            it.min_main_known = true;
        }
        return it.min_main;
    };
    for (const Line& line : lines) {
        const size_t n = line.end - line.begin;
        if (n == 0) continue;
        const float gaps = main_gap * static_cast<float>(n - 1);
        float used = gaps;
        for (size_t i = line.begin; i < line.end; ++i) used += items[i].hyp + items[i].margin[0][0] + items[i].margin[0][1];
        const bool growing = used < inner_main;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            const float factor = growing ? it.s->flex_grow : it.s->flex_shrink;
            it.frozen = factor == 0.0f || (growing && it.base > it.hyp) || (!growing && it.base < it.hyp);
            it.target = it.hyp;
        }
        auto free_space = [&](bool use_base) {
            float space = inner_main - gaps;
            for (size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items[i];
                space -= it.margin[0][0] + it.margin[0][1] + ((it.frozen || !use_base) ? it.target : it.base);
            }
            return space;
        };
        const float initial_free = free_space(true);
        for (int round = 0; round < 64; ++round) {
            bool all_frozen = true;
            float factor_sum = 0, scaled_sum = 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items[i];
                if (it.frozen) continue;
                all_frozen = false;
                factor_sum += growing ? it.s->flex_grow : it.s->flex_shrink;
                scaled_sum += it.s->flex_shrink * it.base;
            }
            if (all_frozen) break;
            float remaining = free_space(true);
            if (factor_sum < 1.0f) {
                const float scaled = initial_free * factor_sum;
                if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
            }
            float total_violation = 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                float wanted = it.base;
                if (growing && factor_sum > 0.0f) wanted += remaining * it.s->flex_grow / factor_sum;
                else if (!growing && scaled_sum > 0.0f) wanted += remaining * it.s->flex_shrink * it.base / scaled_sum;
                const float lo = wanted < it.hyp ? lazy_min(it) : it.min_main;
                const float clamped = clampf(wanted, lo, it.max_main);
                it.violation = clamped - wanted;
                total_violation += it.violation;
                it.target = clamped;
            }
            for (size_t i = line.begin; i < line.end; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                if (total_violation == 0.0f || (total_violation > 0.0f && it.violation > 0.0f) ||
                    (total_violation < 0.0f && it.violation < 0.0f))
                    it.frozen = true;
            }
        }
    }

    // Hypothetical cross sizes.
    const bool single_definite_line = s.flex_wrap == FlexWrap::NoWrap && inner_known[cross].has_value();
    for (Item& it : items) {
        const bool stretched = it.align == AlignSelf::Stretch && !it.margin_auto[1][0] && !it.margin_auto[1][1] &&
                               !(it.s->aspect_ratio && *it.s->aspect_ratio > 0.0f);
        if (it.box.size[cross]) {
            it.cross = *it.box.size[cross];
        } else if (stretched && single_definite_line) {
            // It fills the line whatever its content says.
            it.cross = clampf(*inner_known[cross] - it.margin[1][0] - it.margin[1][1], it.box.min[cross], it.box.max[cross]);
        } else if (it.s->aspect_ratio && *it.s->aspect_ratio > 0.0f) {
            const float ar = *it.s->aspect_ratio;
            it.cross = clampf(cross == 1 ? it.target / ar : it.target * ar, it.box.min[cross], it.box.max[cross]);
        } else {
            Query cq;
            cq.known[main] = it.target;
            cq.avail[main] = AvailableSpace::definite(it.target);
            cq.avail[cross] = child_avail_cross(it);
            cq.parent[0] = inner_known[0];
            cq.parent[1] = inner_known[1];
            it.cross = compute_size(c, it.id, cq)[cross];
        }
    }

    // Line cross sizes and the container's inner cross size.
    for (Line& line : lines) {
        line.cross = 0;
        for (size_t i = line.begin; i < line.end; ++i) line.cross = std::max(line.cross, items[i].outer_cross());
    }
    float inner_cross;
    const float line_gaps = cross_gap * static_cast<float>(lines.size() - 1);
    if (inner_known[cross]) {
        inner_cross = *inner_known[cross];
    } else {
        float sum = line_gaps;
        for (const Line& line : lines) sum += line.cross;
        inner_cross = clampf(sum + b.pb[cross], b.min[cross], b.max[cross]) - b.pb[cross];
    }
    if (s.flex_wrap == FlexWrap::NoWrap) lines[0].cross = inner_cross;

    // Align the lines (align-content); a single-line container fills its cross size.
    {
        float used = line_gaps;
        for (const Line& line : lines) used += line.cross;
        float free = s.flex_wrap == FlexWrap::NoWrap ? 0.0f : inner_cross - used;
        AlignContent ac = s.align_content == AlignContent::Default ? AlignContent::Stretch : s.align_content;
        if (wrap_reverse) {
            if (ac == AlignContent::Start) ac = AlignContent::FlexEnd;
            else if (ac == AlignContent::End) ac = AlignContent::FlexStart;
        }
        const float count = static_cast<float>(lines.size());
        float offset = 0, between = cross_gap;
        if (free > 0.0f && ac == AlignContent::Stretch) {
            for (Line& line : lines) line.cross += free / count;
        } else {
            switch (ac) {
                case AlignContent::FlexEnd:
                case AlignContent::End: offset = free; break;
                case AlignContent::Center: offset = free / 2.0f; break;
                case AlignContent::SpaceBetween:
                    if (free > 0.0f && lines.size() > 1) between += free / (count - 1.0f);
                    break;
                case AlignContent::SpaceAround:
                    if (free > 0.0f) { offset = free / count / 2.0f; between += free / count; }
                    else offset = free / 2.0f;
                    break;
                case AlignContent::SpaceEvenly:
                    if (free > 0.0f) { offset = free / (count + 1.0f); between += free / (count + 1.0f); }
                    else offset = free / 2.0f;
                    break;
                default: break;
            }
        }
        float pos = offset;
        for (Line& line : lines) {
            line.cross_pos = pos;
            pos += line.cross + between;
        }
    }

    // Stretch, then place each item in its line.
    JustifyContent jc = s.justify_content == JustifyContent::Default ? JustifyContent::FlexStart : s.justify_content;
    if (reverse) {
        if (jc == JustifyContent::Start) jc = JustifyContent::FlexEnd;
        else if (jc == JustifyContent::End) jc = JustifyContent::FlexStart;
    }
    for (const Line& line : lines) {
        const size_t n = line.end - line.begin;
        if (n == 0) continue;
        float used = main_gap * static_cast<float>(n - 1);
        int auto_margins = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            used += items[i].outer_main();
            auto_margins += items[i].margin_auto[0][0] + items[i].margin_auto[0][1];
        }
        float free = inner_main - used;
        float offset = 0, between = main_gap, per_auto = 0;
        if (auto_margins > 0) {
            per_auto = std::max(0.0f, free) / static_cast<float>(auto_margins);
        } else {
            const float count = static_cast<float>(n);
            switch (jc) {
                case JustifyContent::FlexEnd:
                case JustifyContent::End: offset = free; break;
                case JustifyContent::Center: offset = free / 2.0f; break;
                case JustifyContent::SpaceBetween:
                    if (free > 0.0f && n > 1) between += free / (count - 1.0f);
                    break;
                case JustifyContent::SpaceAround:
                    if (free > 0.0f) { offset = free / count / 2.0f; between += free / count; }
                    else offset = free / 2.0f;
                    break;
                case JustifyContent::SpaceEvenly:
                    if (free > 0.0f) { offset = free / (count + 1.0f); between += free / (count + 1.0f); }
                    else offset = free / 2.0f;
                    break;
                default: break;
            }
        }
        float pos = offset;
        for (size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            if (it.margin_auto[0][0]) it.margin[0][0] = per_auto;
            if (it.margin_auto[0][1]) it.margin[0][1] = per_auto;
            it.main_pos = pos + it.margin[0][0];
            pos += it.outer_main() + between;

            const bool auto_cross = it.margin_auto[1][0] || it.margin_auto[1][1];
            if (it.align == AlignSelf::Stretch && !it.box.size[cross] && !auto_cross &&
                !(it.s->aspect_ratio && *it.s->aspect_ratio > 0.0f))
                it.cross = clampf(line.cross - it.margin[1][0] - it.margin[1][1], it.box.min[cross], it.box.max[cross]);
            float cross_free = line.cross - it.outer_cross();
            float cross_offset;
            if (auto_cross) {
                const int count = it.margin_auto[1][0] + it.margin_auto[1][1];
                const float share = std::max(0.0f, cross_free) / static_cast<float>(count);
                if (it.margin_auto[1][0]) it.margin[1][0] = share;
                if (it.margin_auto[1][1]) it.margin[1][1] = share;
                cross_offset = 0;
            } else {
                cross_offset = align_offset(it.align, wrap_reverse, cross_free);
            }
            it.cross_pos = line.cross_pos + cross_offset + it.margin[1][0];
        }
    }

    // The container's own size.
    glm::vec2 size;
    size[main] = known[main] ? *known[main] : inner_main + b.pb[main];
    size[cross] = known[cross] ? *known[cross] : inner_cross + b.pb[cross];
    if (!perform) return size;

    // Place the items and lay them out for good.
    const float start[2] = {b.pad.left + b.bor.left, b.pad.top + b.bor.top};
    const OptF final_inner[2] = {std::max(0.0f, size.x - b.pb[0]), std::max(0.0f, size.y - b.pb[1])};
    glm::vec2 extent(0.0f);
    for (Item& it : items) {
        glm::vec2 item_size;
        item_size[main] = it.target;
        item_size[cross] = it.cross;
        float mpos = reverse ? inner_main - it.main_pos - it.target : it.main_pos;
        float cpos = wrap_reverse ? inner_cross - it.cross_pos - it.cross : it.cross_pos;
        glm::vec2 location;
        location[main] = start[main] + mpos;
        location[cross] = start[cross] + cpos;
        // Relative insets shift the drawn box without moving its siblings.
        if (OptF l = resolve(c, it.s->left, final_inner[0])) location.x += *l;
        else if (OptF r = resolve(c, it.s->right, final_inner[0])) location.x -= *r;
        if (OptF t = resolve(c, it.s->top, final_inner[1])) location.y += *t;
        else if (OptF bt = resolve(c, it.s->bottom, final_inner[1])) location.y -= *bt;
        UiTreeNode& child = c.tree.nodes[it.id];
        child.layout_location = location;
        perform_layout(c, it.id, item_size, final_inner);
        const float end_main = reverse ? it.margin[0][0] : it.margin[0][1];
        const float end_cross = wrap_reverse ? it.margin[1][0] : it.margin[1][1];
        glm::vec2 far;
        far[main] = location[main] + item_size[main] + end_main;
        far[cross] = location[cross] + item_size[cross] + end_cross;
        extent = glm::max(extent, far);
    }

    // Absolutely positioned children: the containing block is the padding box.
    const StaticPlacement placement{main, {main == 0 ? inner_main : inner_cross, main == 0 ? inner_cross : inner_main},
                                    reverse, wrap_reverse, jc, s.align_items, {start[0], start[1]}};
    extent = glm::max(extent, place_absolute_children(c, b, size, placement, absolutes));

    UiTreeNode& done = c.tree.nodes[id];
    done.layout_content = glm::max(size, extent + glm::vec2(b.pad.right + b.bor.right, b.pad.bottom + b.bor.bottom));
    return size;
}

}  // namespace engine::layout_detail

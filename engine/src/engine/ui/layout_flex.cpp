/*
 * Sizes one node of the interface tree, as a text or image leaf or as a flex container, and on
 * request places its children. `layout_node` settles the node's box and known sizes, then runs the
 * flex steps in a fixed order, because later steps read fields of `Item` and `Line` that earlier
 * ones fill. Children are measured through `compute_size` and placed through `perform_layout`, and
 * both can lead back into `layout_node`. The working vectors therefore come from a thread-local
 * pool indexed by nesting depth. Node sizes are border-box unless called inner or content.
 */
#include <algorithm>
#include <cmath>
#include <deque>

#include <glm/common.hpp>

#include "engine/ui/layout_internal.hpp"

namespace engine::layout_detail {
namespace {

// One child in flow while its container is laid out. `margin` and `margin_auto` are indexed by
// flex axis, but `box` keeps physical axes (0 is x), so `box` must be read with `f.main` or
// `f.cross`.
struct Item {
    UiNodeId id = kNoUiNode;
    const Node* s = nullptr;
    Box box;
    float margin[2][2] = {{0, 0}, {0, 0}};  // [axis 0=main,1=cross][0=flex start, 1=flex end]
    bool margin_auto[2][2] = {{false, false}, {false, false}};
    AlignSelf align = AlignSelf::Stretch;
    // Set when the base came from measuring the content, which lets the min-content measure wait
    // until shrinking asks for it.
    bool content_basis = false;
    // `base` is the size before flexing, `hyp` is that size within the item's limits, and `target`
    // is the result of flexing. None of them includes margins.
    float base = 0, hyp = 0, target = 0;
    float min_main = 0, max_main = kInf;
    // While this is false, `min_main` holds just padding and border; read it through `lazy_min`
    // before shrinking below `hyp`.
    bool min_main_known = false;
    bool frozen = false;
    // Clamped size minus wanted size in the current round: positive when a minimum raised the
    // item, negative when a maximum cut it.
    float violation = 0;
    float cross = 0;
    // Both are measured from the flex start of the content box; `lay_out_items` mirrors them for
    // reversed axes.
    float main_pos = 0, cross_pos = 0;
    float outer_main() const { return target + margin[0][0] + margin[0][1]; }
    float outer_cross() const { return cross + margin[1][0] + margin[1][1]; }
};

// A half-open range [begin, end) of indices into the items, with the line's cross size and its
// distance from the cross start.
struct Line {
    size_t begin = 0, end = 0;
    float cross = 0;
    float cross_pos = 0;
};

// Returns a border-box size, while `inner_known` and `inner_avail` describe the content box. Text
// wins when a node has both text and image, and an image without a positive natural size counts as
// empty content.
glm::vec2 measure_leaf(Ctx& c, const UiTreeNode& node, const Box& b, const OptF known[2], const OptF inner_known[2],
                       const AvailableSpace inner_avail[2]) {
    glm::vec2 content(0.0f);
    const UiNodeData& d = node.data;
    if (d.text) {
        AvailableSpace width = inner_known[0] ? AvailableSpace::definite(*inner_known[0]) : inner_avail[0];
        // Text that does not wrap ignores a definite width and is measured on its full lines; a
        // min-content request passes through as it is.
        if (!d.text->wrap && width.is_definite()) width = AvailableSpace::max_content();
        content = c.text.measure(*d.text, d.text->font_size * c.scale, width);
    } else if (d.image && d.image->image_size && d.image->image_size->x > 0 && d.image->image_size->y > 0) {
        const glm::vec2 natural = *d.image->image_size * c.scale;
        const float ratio = natural.x / natural.y;
        // The ratio applies to the content box: a 200 by 100 image with a known inner width of 50
        // becomes 25 high.
        if (inner_known[0] && !inner_known[1]) {
            content = {*inner_known[0], *inner_known[0] / ratio};
        } else if (inner_known[1] && !inner_known[0]) {
            // The limits are border-box, so padding and border are added for the clamp and taken
            // off again.
            float w = clampf(*inner_known[1] * ratio + b.pb[0], b.min[0], b.max[0]) - b.pb[0];
            content = {w, *inner_known[1]};
        } else {
            // The natural width is limited first and the height follows it, which keeps the
            // picture's shape: 200 by 100 under a maximum width of 120, without padding, gives 120
            // by 60.
            float w = clampf(natural.x + b.pb[0], b.min[0], b.max[0]) - b.pb[0];
            content = {w, w / ratio};
        }
    }
    glm::vec2 size;
    size.x = known[0] ? *known[0] : clampf(content.x + b.pb[0], b.min[0], b.max[0]);
    size.y = known[1] ? *known[1] : clampf(content.y + b.pb[1], b.min[1], b.max[1]);
    return size;
}

// The steps of `layout_node` are inlined into it, as the one function they were: called, they reload the
// container's fields and the layout costs some 1.5% more instructions.

// The node's box, less its own size on the axis whose content contribution is asked.
[[gnu::always_inline]] inline
Box query_box(Ctx& c, UiNodeId id, const Query& q) {
    // A copy, because the cached box serves other queries and must not see the changes below.
    Box b = box_of(c, id, q.parent);
    if (q.content_axis >= 0) {
        // Without its own size and limits the node answers with what its content needs.
        // `content_min_main` then applies the item's size and maximum to that answer.
        b.size[q.content_axis].reset();
        b.min[q.content_axis] = b.pb[q.content_axis];
        b.max[q.content_axis] = kInf;
    }
    return b;
}

// The border-box sizes already decided: by the parent, the style, or the aspect ratio from the other axis.
[[gnu::always_inline]] inline
void known_sizes(const Node& s, const Box& b, const Query& q, OptF known[2]) {
    // A size passed down by the parent beats the style, since flexing or stretching may have
    // changed it.
    for (int a = 0; a < 2; ++a) known[a] = q.known[a] ? q.known[a] : b.size[a];
    // Skipped for a content query, where the ratio would replace the content's answer with a size
    // derived from the other axis. Otherwise a width of 100 at ratio 2 gives a height of 50, then
    // clamped.
    if (s.aspect_ratio && *s.aspect_ratio > 0.0f && q.content_axis < 0) {
        if (known[0] && !known[1]) known[1] = clampf(*known[0] / *s.aspect_ratio, b.min[1], b.max[1]);
        else if (known[1] && !known[0]) known[0] = clampf(*known[1] * *s.aspect_ratio, b.min[0], b.max[0]);
    }
}

// The content box: its known sizes and the space its children may take.
struct InnerSpace {
    OptF known[2];
    AvailableSpace avail[2];
};

[[gnu::always_inline]] inline
InnerSpace inner_space(const Box& b, const Query& q, const OptF known[2]) {
    InnerSpace inner;
    for (int a = 0; a < 2; ++a) {
        // Padding and border larger than the box leave an empty content box rather than a negative
        // one.
        if (known[a]) inner.known[a] = std::max(0.0f, *known[a] - b.pb[a]);
        // A known axis offers exactly its content size. A definite space is first cut to the
        // node's maximum: 500 available, a maximum of 300 and 20 of padding and border offer 280.
        // Min-content and max-content pass on unchanged.
        if (inner.known[a]) inner.avail[a] = AvailableSpace::definite(*inner.known[a]);
        else if (q.avail[a].is_definite())
            inner.avail[a] = AvailableSpace::definite(std::max(0.0f, std::min(q.avail[a].value, b.max[a]) - b.pb[a]));
        else inner.avail[a] = q.avail[a];
    }
    return inner;
}

[[gnu::always_inline]] inline
glm::vec2 layout_leaf(Ctx& c, UiTreeNode& self, const Box& b, const OptF known[2], const InnerSpace& inner,
                      bool perform) {
    // Placing a leaf whose size is decided needs no measuring.
    glm::vec2 size = known[0] && known[1] ? glm::vec2(*known[0], *known[1])
                                          : measure_leaf(c, self, b, known, inner.known, inner.avail);
    if (perform) {
        self.layout_content = size;
        // A node is flagged as a leaf only when none of its children is displayed, so hiding them
        // all removes nothing visible.
        for (UiNodeId child : self.children) hide_subtree(c, child);
    }
    return size;
}

// Scratch reused across calls; nested calls take their own slice by depth.
struct ScratchPools {
    std::deque<std::vector<Item>> items;  // deque: growing keeps references
    std::deque<std::vector<Line>> lines;
    std::deque<std::vector<UiNodeId>> absolutes;
    // How many `FlexScratch` objects are alive on these pools, which is also the number of the
    // innermost slice.
    size_t depth = 0;
};

// One call's slice of the pools, cleared, for as long as the call lasts.
class FlexScratch {
  public:
    explicit FlexScratch(ScratchPools& pools) : pools_(pools), depth_(++pools.depth) {
        // The three pools grow together, so checking one is enough. They never shrink, and cleared
        // vectors keep their capacity for the next call at this depth.
        if (pools.items.size() < depth_) {
            pools.items.resize(depth_);
            pools.lines.resize(depth_);
            pools.absolutes.resize(depth_);
        }
        items().clear();
        lines().clear();
        absolutes().clear();
    }
    // Gives the slice back on any way out of the scope. Slices must be released in reverse order
    // of taking, which scoped objects guarantee.
    ~FlexScratch() { --pools_.depth; }
    // A copy would lower the depth a second time and hand a slice still in use to the next call.
    FlexScratch(const FlexScratch&) = delete;
    FlexScratch& operator=(const FlexScratch&) = delete;

    // Depths count from 1, hence the subtraction. The reference stays valid while nested calls
    // append deeper slices.
    std::vector<Item>& items() const { return pools_.items[depth_ - 1]; }
    std::vector<Line>& lines() const { return pools_.lines[depth_ - 1]; }
    std::vector<UiNodeId>& absolutes() const { return pools_.absolutes[depth_ - 1]; }

  private:
    ScratchPools& pools_;
    size_t depth_;
};

// What every step of a container's flex layout reads: its style and box, its axes, and its items and lines.
struct FlexContainer {
    Ctx& c;
    const Node& s;
    const Box& b;
    // Held by reference like the style and the box, so the caller's locals must outlive this
    // struct.
    const InnerSpace& inner;
    int main = 0, cross = 1;
    bool reverse = false, wrap_reverse = false;
    float main_gap = 0, cross_gap = 0;
    // Being references, the items and lines can be changed by steps that take the container as
    // const.
    std::vector<Item>& items;
    std::vector<Line>& lines;
};

[[gnu::always_inline]] inline
FlexContainer flex_container(Ctx& c, const Node& s, const Box& b, const InnerSpace& inner, const FlexScratch& scratch) {
    // A row has x as its main axis and a column has y; from here on the steps use `main` and
    // `cross` instead of width and height.
    const int main = is_row(s.flex_direction) ? 0 : 1;
    const int cross = 1 - main;
    // In a row the column gap lies between items and the row gap between lines; in a column they
    // swap. Each gap resolves against the inner size along its own axis.
    return {c,
            s,
            b,
            inner,
            main,
            cross,
            is_reverse(s.flex_direction),
            s.flex_wrap == FlexWrap::WrapReverse,
            resolve0(c, main == 0 ? s.column_gap : s.row_gap, inner.known[main]),
            resolve0(c, main == 0 ? s.row_gap : s.column_gap, inner.known[cross]),
            scratch.items(),
            scratch.lines()};
}

// The displayed children in flow become items, their margins turned to the flex axes; absolutely
// positioned ones are set aside, hidden ones hidden.
[[gnu::always_inline]] inline
void collect_items(FlexContainer& f, const std::vector<UiNodeId>& child_ids, bool perform,
                   std::vector<UiNodeId>& absolutes) {
    Ctx& c = f.c;
    for (UiNodeId child : child_ids) {
        const Node& cs = c.tree.nodes[child].data.style;
        // Hidden children are reset only when placing, because a measuring call must leave stored
        // layout results alone.
        if (!(c.flags[child] & kDisplayed)) {
            if (perform) hide_subtree(c, child);
            continue;
        }
        // These take no room and have no part in the container's size; `layout_node` places them
        // once that size is final.
        if (cs.position_type == PositionType::Absolute) {
            absolutes.push_back(child);
            continue;
        }
        Item it;
        it.id = child;
        it.s = &cs;
        // The child's percentages resolve against this container's content box, as far as its size
        // is known at this point.
        it.box = box_of(c, child, f.inner.known);
        for (int axis = 0; axis < 2; ++axis) {
            const int phys = axis == 0 ? f.main : f.cross;
            // On a reversed axis the flex start is the physical far side, so in a row-reverse
            // container `margin[0][0]` holds the right margin. Positions can then be counted
            // forwards and mirrored once at the end.
            const bool flip = axis == 0 ? f.reverse : f.wrap_reverse;
            for (int side = 0; side < 2; ++side) {
                it.margin_auto[axis][side] = it.box.margin_auto[phys][flip ? 1 - side : side];
                it.margin[axis][side] = it.box.margin[phys][flip ? 1 - side : side];
            }
        }
        it.align = resolve_align(f.s.align_items, cs.align_self);
        // No baselines are computed here, so baseline items line up at the flex start.
        if (it.align == AlignSelf::Baseline) it.align = AlignSelf::FlexStart;
        f.items.push_back(it);
    }
}

// The cross size a child will have whatever its main size turns out to be: its own, or the
// stretched one when a single line has a known size. An inner height of 200 with margins of 10 and
// 10 gives 180, within the limits. With wrapping the line's size is still open, so the result is
// empty.
[[gnu::always_inline]] inline
OptF child_cross_known(const FlexContainer& f, const Item& it) {
    if (it.box.size[f.cross]) return it.box.size[f.cross];
    if (it.align == AlignSelf::Stretch && !it.margin_auto[1][0] && !it.margin_auto[1][1] && f.inner.known[f.cross] &&
        f.s.flex_wrap == FlexWrap::NoWrap)
        return clampf(*f.inner.known[f.cross] - it.margin[1][0] - it.margin[1][1], it.box.min[f.cross],
                      it.box.max[f.cross]);
    return std::nullopt;
}

// A definite space loses the child's margins, down to zero; min-content and max-content have no
// value to reduce.
[[gnu::always_inline]] inline
AvailableSpace child_avail_cross(const FlexContainer& f, const Item& it) {
    AvailableSpace a = f.inner.avail[f.cross];
    if (a.is_definite()) a.value = std::max(0.0f, a.value - it.margin[1][0] - it.margin[1][1]);
    return a;
}

// The item's border-box main size for the given kind of space. A min-content query also sets
// `content_axis`, which makes `query_box` drop the child's own size and limits on that axis; other
// queries keep them.
[[gnu::always_inline]] inline
float measure_main(const FlexContainer& f, const Item& it, AvailableSpace main_space, OptF cross_known) {
    Query cq;
    if (main_space.kind == SpaceKind::MinContent) cq.content_axis = f.main;
    cq.known[f.cross] = cross_known;
    cq.avail[f.main] = main_space;
    cq.avail[f.cross] = child_avail_cross(f, it);
    cq.parent[0] = f.inner.known[0];
    cq.parent[1] = f.inner.known[1];
    return compute_size(f.c, it.id, cq)[f.main];
}

// The item's main size from its min-content, kept under its maximum and above its padding and border.
[[gnu::always_inline]] inline
float content_min_main(const FlexContainer& f, const Item& it) {
    float content_min = measure_main(f, it, AvailableSpace::min_content(), child_cross_known(f, it));
    // A definite size below the content's minimum wins: content needing 120 in an item 80 wide
    // gives 80, so the item is not forced wider than its style says.
    if (it.box.size[f.main]) content_min = std::min(content_min, *it.box.size[f.main]);
    // Reads `max_main`, so that field must be set before this is called.
    return std::max(std::min(content_min, it.max_main), it.box.pb[f.main]);
}

// The minimum main size, measured the first time shrinking needs it.
[[gnu::always_inline]] inline
float lazy_min(const FlexContainer& f, Item& it) {
    // Measuring can lay out a whole subtree, so the answer is stored and later rounds reuse it.
    if (!it.min_main_known) {
        it.min_main = content_min_main(f, it);
        it.min_main_known = true;
    }
    return it.min_main;
}

// Flex base and hypothetical main sizes.
[[gnu::always_inline]] inline
void resolve_base_sizes(const FlexContainer& f) {
    const int main = f.main;
    for (Item& it : f.items) {
        const Node& cs = *it.s;
        // The base is the first of these that exists: the flex basis, the item's own size, the
        // ratio applied to a known cross size, and last the max-content size.
        OptF basis = resolve(f.c, cs.flex_basis, f.inner.known[main]);
        // The sizes in `box` already include padding and border, but a content-box basis does not:
        // 100 with 10 of padding on both sides becomes 120.
        if (basis && cs.box_sizing == BoxSizing::ContentBox) *basis += it.box.pb[main];
        if (!basis) basis = it.box.size[main];
        if (!basis && cs.aspect_ratio && *cs.aspect_ratio > 0.0f) {
            if (OptF ck = child_cross_known(f, it)) basis = main == 0 ? *ck * *cs.aspect_ratio : *ck / *cs.aspect_ratio;
        }
        if (!basis) {
            it.content_basis = true;
            basis = measure_main(f, it, AvailableSpace::max_content(), child_cross_known(f, it));
        }
        it.base = std::max(*basis, it.box.pb[main]);
        it.max_main = it.box.max[main];
        // An explicit minimum, or overflow that clips, replaces the content's minimum. A clipping
        // item with an automatic minimum can thus shrink down to its padding and border.
        if (!it.box.min_auto[main] || clips(main == 0 ? cs.overflow.x : cs.overflow.y)) {
            it.min_main = it.box.min[main];
            it.min_main_known = true;
        } else if (it.content_basis) {
            // A content-sized basis is never below the content's minimum; compute it only if shrinking.
            it.min_main = it.box.pb[main];
        } else {
            // A base taken from the style can lie below what the content needs, and `hyp` depends
            // on that minimum now: a basis of 0 with a min-content of 40 starts at 40.
            it.min_main = content_min_main(f, it);
            it.min_main_known = true;
        }
        it.hyp = clampf(it.base, it.min_main, it.max_main);
        it.target = it.hyp;
    }
}

// The items into lines: one unless the container wraps within a definite or min-content width.
[[gnu::always_inline]] inline
void break_lines(const FlexContainer& f) {
    const std::vector<Item>& items = f.items;
    const AvailableSpace& avail = f.inner.avail[f.main];
    if (items.empty()) {
        // An empty container still gets one line, because later steps read `lines[0]` and compute
        // `lines.size() - 1`, which would wrap around at zero.
        f.lines.push_back({0, 0});
    } else if (f.s.flex_wrap == FlexWrap::NoWrap || avail.kind == SpaceKind::MaxContent) {
        f.lines.push_back({0, items.size()});
    } else {
        const float limit = avail.kind == SpaceKind::MinContent ? 0.0f : avail.value;
        size_t begin = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hyp + items[i].margin[0][0] + items[i].margin[0][1];
            // The first item of a line is accepted however wide it is, so no line is left empty.
            // The small tolerance keeps rounding errors from breaking a line that just fits. With
            // a limit of 100, a gap of 10 and three items of 40, the sums are 40, 90 and 140, so
            // the third starts a new line.
            if (i > begin && used + f.main_gap + outer > limit + 0.001f) {
                f.lines.push_back({begin, i});
                begin = i;
                used = outer;
            } else {
                used += (i > begin ? f.main_gap : 0.0f) + outer;
            }
        }
        f.lines.push_back({begin, items.size()});
    }
}

// The container's inner main size: known, or its longest line, within what is available but never below
// what its rigid items take.
[[gnu::always_inline]] inline
float inner_main_size(const FlexContainer& f) {
    const int main = f.main;
    if (f.inner.known[main]) return *f.inner.known[main];
    float content = 0, rigid = 0;
    for (const Line& line : f.lines) {
        float sum = 0, fixed = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Item& it = f.items[i];
            float outer = it.hyp + it.margin[0][0] + it.margin[0][1];
            sum += outer;
            if (it.s->flex_shrink == 0.0f) fixed += outer;
        }
        // The check matters for the empty line, where the unsigned subtraction would wrap around.
        float gaps = line.end > line.begin ? f.main_gap * static_cast<float>(line.end - line.begin - 1) : 0.0f;
        content = std::max(content, sum + gaps);
        rigid = std::max(rigid, fixed + gaps);
    }
    const AvailableSpace& avail = f.inner.avail[main];
    // Three items of 50 with gaps of 10 need 170. With 120 available and one rigid item the rigid
    // part is 70, so the result is 120; if all three are rigid it stays 170 and they overflow.
    if (avail.is_definite()) content = std::max(std::min(content, avail.value), rigid);
    // The limits are border-box, so the inner size is widened for the clamp and narrowed again.
    return clampf(content + f.b.pb[main], f.b.min[main], f.b.max[main]) - f.b.pb[main];
}

// A line's flexing: its direction, and the free space its items' sizes leave.
struct LineFlex {
    // `gaps` is the sum of the line's gaps, and `growing` is fixed for the whole line before its
    // first round.
    const Line& line;
    float inner_main = 0;
    float gaps = 0;
    bool growing = false;
};

// Counts frozen items at their target and, with `use_base`, the others at their base size. The
// result is negative when the line overflows, and that is the amount to shrink by.
[[gnu::always_inline]] inline
float line_free_space(const FlexContainer& f, const LineFlex& l, bool use_base) {
    float space = l.inner_main - l.gaps;
    for (size_t i = l.line.begin; i < l.line.end; ++i) {
        const Item& it = f.items[i];
        space -= it.margin[0][0] + it.margin[0][1] + ((it.frozen || !use_base) ? it.target : it.base);
    }
    return space;
}

// Items that cannot flex the line's way keep their hypothetical size.
[[gnu::always_inline]] inline
void freeze_inflexible_items(const FlexContainer& f, const LineFlex& l) {
    for (size_t i = l.line.begin; i < l.line.end; ++i) {
        Item& it = f.items[i];
        const float factor = l.growing ? it.s->flex_grow : it.s->flex_shrink;
        // Besides a zero factor, an item freezes when its limit already worked against the line's
        // direction: in a growing line a maximum cut its base, in a shrinking line a minimum
        // raised it.
        it.frozen = factor == 0.0f || (l.growing && it.base > it.hyp) || (!l.growing && it.base < it.hyp);
        it.target = it.hyp;
    }
}

// One round of sharing the free space among the unfrozen items, then freezing those their limits clamped;
// false once every item is frozen.
[[gnu::always_inline]] inline
bool share_free_space(const FlexContainer& f, const LineFlex& l, float initial_free) {
    bool all_frozen = true;
    float factor_sum = 0, scaled_sum = 0;
    for (size_t i = l.line.begin; i < l.line.end; ++i) {
        const Item& it = f.items[i];
        if (it.frozen) continue;
        all_frozen = false;
        factor_sum += l.growing ? it.s->flex_grow : it.s->flex_shrink;
        // Shrinking is weighted by base size, so large items give up more: bases of 300 and 100
        // with equal factors and 80 too much lose 60 and 20.
        scaled_sum += it.s->flex_shrink * it.base;
    }
    if (all_frozen) return false;
    float remaining = line_free_space(f, l, true);
    // Factors that add up to less than 1 use just that part of the initial free space: a lone item
    // with a grow factor of 0.5 and 100 free grows by 50. Comparing absolute values makes this
    // work for shrinking too.
    if (factor_sum < 1.0f) {
        const float scaled = initial_free * factor_sum;
        if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
    }
    float total_violation = 0;
    for (size_t i = l.line.begin; i < l.line.end; ++i) {
        Item& it = f.items[i];
        if (it.frozen) continue;
        float wanted = it.base;
        if (l.growing && factor_sum > 0.0f) wanted += remaining * it.s->flex_grow / factor_sum;
        else if (!l.growing && scaled_sum > 0.0f) wanted += remaining * it.s->flex_shrink * it.base / scaled_sum;
        // The content's minimum is measured only if the item would fall below its hypothetical
        // size. That may run nested layouts, and `it` stays valid because they use other slices of
        // the pool.
        const float lo = wanted < it.hyp ? lazy_min(f, it) : it.min_main;
        const float clamped = clampf(wanted, lo, it.max_main);
        it.violation = clamped - wanted;
        total_violation += it.violation;
        it.target = clamped;
    }
    for (size_t i = l.line.begin; i < l.line.end; ++i) {
        Item& it = f.items[i];
        if (it.frozen) continue;
        // Only items clamped in the dominant direction freeze; the rest share again. Two bases of
        // 100 in 120 both want 60. If the first has a minimum of 90, it freezes there, and the
        // next round brings the second to 30. A total of zero freezes all that remain.
        if (total_violation == 0.0f || (total_violation > 0.0f && it.violation > 0.0f) ||
            (total_violation < 0.0f && it.violation < 0.0f))
            it.frozen = true;
    }
    return true;
}

// Bounds the rounds for one line. If the total violation became NaN, no comparison would hold and
// no item would freeze, so this limit would end the loop.
constexpr int max_flex_rounds = 64;

// Resolve the flexible lengths of each line.
[[gnu::always_inline]] inline
void resolve_flexible_lengths(const FlexContainer& f, float inner_main) {
    for (const Line& line : f.lines) {
        const size_t n = line.end - line.begin;
        if (n == 0) continue;
        const float gaps = f.main_gap * static_cast<float>(n - 1);
        float used = gaps;
        for (size_t i = line.begin; i < line.end; ++i)
            used += f.items[i].hyp + f.items[i].margin[0][0] + f.items[i].margin[0][1];
        // The direction follows from the hypothetical sizes: a line that falls short of the inner
        // size grows, any other shrinks.
        const LineFlex l{line, inner_main, gaps, used < inner_main};
        freeze_inflexible_items(f, l);
        // Taken once, after the inflexible items froze and before the first round, because
        // fractional factors refer to this starting amount in every round.
        const float initial_free = line_free_space(f, l, true);
        for (int round = 0; round < max_flex_rounds; ++round)
            if (!share_free_space(f, l, initial_free)) break;
    }
}

// A ratio of zero or less counts as none, which also keeps it out of the divisions.
[[gnu::always_inline]] inline
bool has_aspect_ratio(const Node& s) { return s.aspect_ratio && *s.aspect_ratio > 0.0f; }

// Hypothetical cross sizes.
[[gnu::always_inline]] inline
void resolve_cross_sizes(const FlexContainer& f) {
    const int main = f.main, cross = f.cross;
    const bool single_definite_line = f.s.flex_wrap == FlexWrap::NoWrap && f.inner.known[cross].has_value();
    for (Item& it : f.items) {
        const bool stretched =
            it.align == AlignSelf::Stretch && !it.margin_auto[1][0] && !it.margin_auto[1][1] && !has_aspect_ratio(*it.s);
        if (it.box.size[cross]) {
            it.cross = *it.box.size[cross];
        } else if (stretched && single_definite_line) {
            // It fills the line whatever its content says.
            it.cross = clampf(*f.inner.known[cross] - it.margin[1][0] - it.margin[1][1], it.box.min[cross],
                              it.box.max[cross]);
        } else if (has_aspect_ratio(*it.s)) {
            // The ratio is width over height. In a row a target width of 200 at ratio 2 gives a
            // height of 100; in a column the target is a height and is multiplied.
            const float ar = *it.s->aspect_ratio;
            it.cross = clampf(cross == 1 ? it.target / ar : it.target * ar, it.box.min[cross], it.box.max[cross]);
        } else {
            Query cq;
            // The main size is passed as settled, since the height of wrapped text depends on its
            // width. This step must therefore come after flexing.
            cq.known[main] = it.target;
            cq.avail[main] = AvailableSpace::definite(it.target);
            cq.avail[cross] = child_avail_cross(f, it);
            cq.parent[0] = f.inner.known[0];
            cq.parent[1] = f.inner.known[1];
            it.cross = compute_size(f.c, it.id, cq)[cross];
        }
    }
}

// Line cross sizes, then the container's inner cross size, which a single line fills.
[[gnu::always_inline]] inline
float line_cross_sizes(const FlexContainer& f) {
    const int cross = f.cross;
    for (Line& line : f.lines) {
        line.cross = 0;
        for (size_t i = line.begin; i < line.end; ++i) line.cross = std::max(line.cross, f.items[i].outer_cross());
    }
    float inner_cross;
    const float line_gaps = f.cross_gap * static_cast<float>(f.lines.size() - 1);
    if (f.inner.known[cross]) {
        inner_cross = *f.inner.known[cross];
    } else {
        float sum = line_gaps;
        for (const Line& line : f.lines) sum += line.cross;
        inner_cross = clampf(sum + f.b.pb[cross], f.b.min[cross], f.b.max[cross]) - f.b.pb[cross];
    }
    // The single line takes the container's size even when its items are larger, so alignment
    // works against the container and not against the tallest item.
    if (f.s.flex_wrap == FlexWrap::NoWrap) f.lines[0].cross = inner_cross;
    return inner_cross;
}

// Where the free space of a line (or of the lines) goes: before the first box and between boxes.
struct Spread {
    // `between` includes the ordinary gap, so callers add nothing further between boxes.
    float offset = 0, between = 0;
};

// A template because it serves both justify-content and align-content, whose enums share these
// names. Values not listed leave the boxes at the start.
template <typename Distribution>
[[gnu::always_inline]] inline
Spread spread_free_space(Distribution mode, float free, float count, float gap) {
    Spread spread{0.0f, gap};
    switch (mode) {
        // `free` may be negative here and in the centred case, and the boxes then stick out before
        // the start.
        case Distribution::FlexEnd:
        case Distribution::End: spread.offset = free; break;
        case Distribution::Center: spread.offset = free / 2.0f; break;
        case Distribution::SpaceBetween:
            // A single box has no space between, and the count check avoids dividing by zero.
            if (free > 0.0f && count > 1.0f) spread.between += free / (count - 1.0f);
            break;
        case Distribution::SpaceAround:
            // With 60 free and three boxes, space-around puts 10 before the first and adds 20
            // between, while space-evenly uses 15 for both. Without free space both fall back to
            // centring.
            if (free > 0.0f) {
                spread.offset = free / count / 2.0f;
                spread.between += free / count;
            } else spread.offset = free / 2.0f;
            break;
        case Distribution::SpaceEvenly:
            if (free > 0.0f) {
                spread.offset = free / (count + 1.0f);
                spread.between += free / (count + 1.0f);
            } else spread.offset = free / 2.0f;
            break;
        default: break;
    }
    return spread;
}

// Align the lines (align-content); a single-line container fills its cross size.
[[gnu::always_inline]] inline
void align_lines(const FlexContainer& f, float inner_cross) {
    std::vector<Line>& lines = f.lines;
    float used = f.cross_gap * static_cast<float>(lines.size() - 1);
    for (const Line& line : lines) used += line.cross;
    // A container that does not wrap has already given its only line the full cross size, so
    // nothing is left to share out.
    float free = f.s.flex_wrap == FlexWrap::NoWrap ? 0.0f : inner_cross - used;
    AlignContent ac = f.s.align_content == AlignContent::Default ? AlignContent::Stretch : f.s.align_content;
    // Positions are mirrored later for wrap-reverse, so the fixed start side is the flex end here,
    // and the other way round.
    if (f.wrap_reverse) {
        if (ac == AlignContent::Start) ac = AlignContent::FlexEnd;
        else if (ac == AlignContent::End) ac = AlignContent::FlexStart;
    }
    const float count = static_cast<float>(lines.size());
    Spread spread{0.0f, f.cross_gap};
    // Stretched lines grow by equal parts, so 60 free over three lines adds 20 to each.
    // `align_in_line` then sizes stretched items against the larger line.
    if (free > 0.0f && ac == AlignContent::Stretch) {
        for (Line& line : lines) line.cross += free / count;
    } else {
        spread = spread_free_space(ac, free, count, f.cross_gap);
    }
    float pos = spread.offset;
    for (Line& line : lines) {
        line.cross_pos = pos;
        pos += line.cross + spread.between;
    }
}

[[gnu::always_inline]] inline
JustifyContent justify_content(const FlexContainer& f) {
    JustifyContent jc = f.s.justify_content == JustifyContent::Default ? JustifyContent::FlexStart : f.s.justify_content;
    // The same exchange as for the lines: reversed main positions are mirrored in `lay_out_items`,
    // so start and end trade places beforehand.
    if (f.reverse) {
        if (jc == JustifyContent::Start) jc = JustifyContent::FlexEnd;
        else if (jc == JustifyContent::End) jc = JustifyContent::FlexStart;
    }
    return jc;
}

// The item's cross size and position in its line: stretched, or aligned, or centred by its auto margins.
[[gnu::always_inline]] inline
void align_in_line(const FlexContainer& f, const Line& line, Item& it) {
    const int cross = f.cross;
    const bool auto_cross = it.margin_auto[1][0] || it.margin_auto[1][1];
    // Repeats the stretch against the line's final cross size, which `align_lines` may have
    // increased and which was not known earlier in a wrapping container.
    if (it.align == AlignSelf::Stretch && !it.box.size[cross] && !auto_cross && !has_aspect_ratio(*it.s))
        it.cross = clampf(line.cross - it.margin[1][0] - it.margin[1][1], it.box.min[cross], it.box.max[cross]);
    float cross_free = line.cross - it.outer_cross();
    float cross_offset;
    if (auto_cross) {
        const int count = it.margin_auto[1][0] + it.margin_auto[1][1];
        // Auto margins take the free space before alignment has a say: 100 free gives 50 each to
        // two of them, or all 100 to one. An overflowing item gets zero.
        const float share = std::max(0.0f, cross_free) / static_cast<float>(count);
        if (it.margin_auto[1][0]) it.margin[1][0] = share;
        if (it.margin_auto[1][1]) it.margin[1][1] = share;
        cross_offset = 0;
    } else {
        cross_offset = align_offset(it.align, f.wrap_reverse, cross_free);
    }
    it.cross_pos = line.cross_pos + cross_offset + it.margin[1][0];
}

// Stretch, then place each item of the line: along the main axis by its auto margins or the
// justification, across by its alignment.
[[gnu::always_inline]] inline
void place_line_items(const FlexContainer& f, const Line& line, float inner_main, JustifyContent jc) {
    const size_t n = line.end - line.begin;
    if (n == 0) return;
    float used = f.main_gap * static_cast<float>(n - 1);
    int auto_margins = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
        used += f.items[i].outer_main();
        auto_margins += f.items[i].margin_auto[0][0] + f.items[i].margin_auto[0][1];
    }
    float free = inner_main - used;
    Spread spread{0.0f, f.main_gap};
    float per_auto = 0;
    // Auto margins along the main axis absorb the free space, so justification has no effect on
    // this line: 90 free among three of them gives 30 each.
    if (auto_margins > 0) per_auto = std::max(0.0f, free) / static_cast<float>(auto_margins);
    else spread = spread_free_space(jc, free, static_cast<float>(n), f.main_gap);
    float pos = spread.offset;
    for (size_t i = line.begin; i < line.end; ++i) {
        Item& it = f.items[i];
        // The shares must be written before `outer_main` is read below, or the following items
        // would start too early.
        if (it.margin_auto[0][0]) it.margin[0][0] = per_auto;
        if (it.margin_auto[0][1]) it.margin[0][1] = per_auto;
        it.main_pos = pos + it.margin[0][0];
        pos += it.outer_main() + spread.between;
        align_in_line(f, line, it);
    }
}

// Places the items at their positions and lays them out for good; returns the far corner of their margin
// boxes.
[[gnu::always_inline]] inline
glm::vec2 lay_out_items(const FlexContainer& f, glm::vec2 size, float inner_main, float inner_cross,
                        const float start[2]) {
    Ctx& c = f.c;
    const int main = f.main, cross = f.cross;
    // Percentages of the children now resolve against the final content box, which may have been
    // unknown while they were measured.
    const OptF final_inner[2] = {std::max(0.0f, size.x - f.b.pb[0]), std::max(0.0f, size.y - f.b.pb[1])};
    glm::vec2 extent(0.0f);
    for (Item& it : f.items) {
        glm::vec2 item_size;
        item_size[main] = it.target;
        item_size[cross] = it.cross;
        // Mirrors the position inside the content box: with an inner size of 300, an item of 100
        // at position 0 lands at 200.
        float mpos = f.reverse ? inner_main - it.main_pos - it.target : it.main_pos;
        float cpos = f.wrap_reverse ? inner_cross - it.cross_pos - it.cross : it.cross_pos;
        glm::vec2 location;
        location[main] = start[main] + mpos;
        location[cross] = start[cross] + cpos;
        // Relative insets shift the drawn box without moving its siblings.
        if (OptF l = resolve(c, it.s->left, final_inner[0])) location.x += *l;
        else if (OptF r = resolve(c, it.s->right, final_inner[0])) location.x -= *r;
        // Top wins over bottom when both are set, as left wins over right above.
        if (OptF t = resolve(c, it.s->top, final_inner[1])) location.y += *t;
        else if (OptF bt = resolve(c, it.s->bottom, final_inner[1])) location.y -= *bt;
        UiTreeNode& child = c.tree.nodes[it.id];
        // `perform_layout` records the size and the subtree but not the position, which is left to
        // the parent.
        child.layout_location = location;
        perform_layout(c, it.id, item_size, final_inner);
        // On a reversed axis the margin at the flex start is the one on the physical far side,
        // which the extent has to include.
        const float end_main = f.reverse ? it.margin[0][0] : it.margin[0][1];
        const float end_cross = f.wrap_reverse ? it.margin[1][0] : it.margin[1][1];
        glm::vec2 far;
        far[main] = location[main] + item_size[main] + end_main;
        far[cross] = location[cross] + item_size[cross] + end_cross;
        // The extent starts at zero, so boxes shifted before the origin do not enlarge the
        // content.
        extent = glm::max(extent, far);
    }
    return extent;
}

}  // namespace

// The child's own alignment wins and Auto takes the container's, where Default means stretch.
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
        // Start and End name fixed sides while FlexStart and FlexEnd follow the flipped axis.
        // `align_in_line` has its result mirrored later, so on a flipped axis Start needs the
        // whole free space to end up at its side.
        case AlignSelf::Start: return flipped_axis ? free : 0.0f;
        case AlignSelf::End: return flipped_axis ? 0.0f : free;
        case AlignSelf::FlexEnd: return free;
        case AlignSelf::Center: return free / 2.0f;
        default: return 0.0f;
    }
}

// Returns the node's border-box size. With `perform` false it writes nothing into the node; with
// `perform` true it also stores the edges, the content extent and the layout of the children.
glm::vec2 layout_node(Ctx& c, UiNodeId id, const Query& q, bool perform) {
    const Node& s = c.tree.nodes[id].data.style;
    const Box b = query_box(c, id, q);
    OptF known[2];
    known_sizes(s, b, q, known);
    // The children cannot change a size that is fixed on both axes, so a measuring call stops
    // before looking at them.
    if (!perform && known[0] && known[1]) return {*known[0], *known[1]};
    const InnerSpace inner = inner_space(b, q, known);

    UiTreeNode& self = c.tree.nodes[id];
    if (perform) {
        self.computed.border = b.bor;
        self.computed.padding = b.pad;
    }
    if (c.flags[id] & kLeaf) return layout_leaf(c, self, b, known, inner, perform);

    // Shared by the nested calls on this thread; `scratch` must live as long as `f`, which refers
    // to its vectors.
    thread_local ScratchPools pools;
    const FlexScratch scratch(pools);
    FlexContainer f = flex_container(c, s, b, inner, scratch);
    collect_items(f, c.tree.nodes[id].children, perform, scratch.absolutes());  // not resized during layout
    resolve_base_sizes(f);
    break_lines(f);
    const float inner_main = inner_main_size(f);
    resolve_flexible_lengths(f, inner_main);
    resolve_cross_sizes(f);
    const float inner_cross = line_cross_sizes(f);
    align_lines(f, inner_cross);
    const JustifyContent jc = justify_content(f);
    for (const Line& line : f.lines) place_line_items(f, line, inner_main, jc);

    // The container's own size.
    const int main = f.main, cross = f.cross;
    glm::vec2 size;
    size[main] = known[main] ? *known[main] : inner_main + b.pb[main];
    size[cross] = known[cross] ? *known[cross] : inner_cross + b.pb[cross];
    if (!perform) return size;

    // The content box starts after border and padding, counted from the node's own corner, and
    // item positions are relative to that corner.
    const float start[2] = {b.pad.left + b.bor.left, b.pad.top + b.bor.top};
    glm::vec2 extent = lay_out_items(f, size, inner_main, inner_cross, start);
    // Absolutely positioned children: the containing block is the padding box.
    const StaticPlacement placement{main, {main == 0 ? inner_main : inner_cross, main == 0 ? inner_cross : inner_main},
                                    f.reverse, f.wrap_reverse, jc, s.align_items, {start[0], start[1]}};
    // Comes after the items because insets and static positions need the container's final size;
    // overflow of these children counts towards the content as well.
    extent = glm::max(extent, place_absolute_children(c, b, size, placement, scratch.absolutes()));

    UiTreeNode& done = c.tree.nodes[id];
    // The padding and border on the far sides are added behind the farthest child: children
    // reaching 400 with 10 there give 410 in a box of 300. The content is at least as large as the
    // box.
    done.layout_content = glm::max(size, extent + glm::vec2(b.pad.right + b.bor.right, b.pad.bottom + b.bor.bottom));
    return size;
}

}  // namespace engine::layout_detail

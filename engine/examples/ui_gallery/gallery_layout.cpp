// Tiles of the flex layout: directions, wrapping, alignment, flexing, positions, units and sizes.
#include <array>
#include <string>

#include "tiles.hpp"

namespace gallery {
namespace {

Entity strip_of(World& world, Entity parent, const Node& style) { return block(world, parent, style, kStripColor); }

// Adds two tiles. Both loops number the boxes in tree order, so the reversed variants show 1 at
// the far end: at the right of the second row and at the bottom of the second column.
void directions(World& world, Entity grid) {
    Entity t = tile(world, grid, "row / row-reverse");
    for (FlexDirection direction : {FlexDirection::Row, FlexDirection::RowReverse}) {
        Node s = strip(40);
        s.flex_direction = direction;
        s.align_items = AlignItems::Center;
        s.padding = UiRect::axes(px(4), px(0));
        const Entity r = strip_of(world, t, s);
        for (int i = 1; i <= 4; ++i) numbered(world, r, i, sized(px(26), px(26)));
    }

    t = tile(world, grid, "column / col-reverse");
    // The two columns stand side by side in this row. Both grow by 1, so they share its width
    // equally whatever their contents are.
    Node pair = row(8.0f);
    pair.flex_grow = 1.0f;
    const Entity both = child(world, t, pair);
    for (FlexDirection direction : {FlexDirection::Column, FlexDirection::ColumnReverse}) {
        Node c = column(3.0f);
        c.flex_direction = direction;
        c.flex_grow = 1.0f;
        c.align_items = AlignItems::Center;
        c.padding = UiRect::axes(px(0), px(4));
        const Entity col = strip_of(world, both, c);
        for (int i = 1; i <= 4; ++i) numbered(world, col, i, sized(px(40), px(22)));
    }
}

// Seven boxes of 36 px need 252 px before any gap, which forces a second line in a narrower strip.
// Start packs the lines together instead of spreading them over the height; wrap-reverse swaps the
// cross axis, so there the first line lies at the bottom and the next one above it.
void wrapping(World& world, Entity grid) {
    const Entity t = tile(world, grid, "wrap / wrap-reverse");
    for (FlexWrap wrap : {FlexWrap::Wrap, FlexWrap::WrapReverse}) {
        Node s = strip(62);
        s.flex_wrap = wrap;
        s.align_content = AlignContent::Start;
        s.padding = UiRect::all(px(2));
        const Entity r = strip_of(world, t, s);
        for (int i = 1; i <= 7; ++i) numbered(world, r, i, sized(px(36), px(18)));
    }
}

// Draws one line for each case, with a caption before the strip. The caption's fixed 44 px width
// makes the strips start at the same x, so the distributions can be compared from line to line.
void justify(World& world, Entity grid) {
    const Entity t = tile(world, grid, "justify-content");
    const std::array<std::pair<JustifyContent, const char*>, 6> cases{{{JustifyContent::Start, "start"},
                                                                       {JustifyContent::Center, "center"},
                                                                       {JustifyContent::End, "end"},
                                                                       {JustifyContent::SpaceBetween, "between"},
                                                                       {JustifyContent::SpaceAround, "around"},
                                                                       {JustifyContent::SpaceEvenly, "evenly"}}};
    for (const auto& [justify, name] : cases) {
        Node line = row(4.0f);
        line.align_items = AlignItems::Center;
        const Entity l = child(world, t, line);
        Node caption;
        caption.width = px(44);
        child(world, l, caption, text(name, 9.0f, Color::srgb(0.7f, 0.7f, 0.75f)));
        Node s = strip(16);
        // Growing from an automatic width lets the strip take what the caption leaves of the line,
        // rather than a width of its own.
        s.flex_grow = 1.0f;
        s.width = auto_val();
        // Without a gap, the spacing seen comes from justify-content alone. Three blocks of 14 px
        // in an inner width of 142 leave 100 px free: "between" puts 50 in each of the two gaps,
        // "around" about 33 between blocks and 17 at the ends, "evenly" 25 in all four places.
        s.column_gap = px(0);
        s.justify_content = justify;
        s.align_items = AlignItems::Center;
        const Entity r = strip_of(world, l, s);
        for (int i = 0; i < 3; ++i) block(world, r, sized(px(14), px(12)), swatch(i + 3));
    }
}

void alignment(World& world, Entity grid) {
    Entity t = tile(world, grid, "align-items");
    Node cols = row(3.0f);
    cols.flex_grow = 1.0f;
    const Entity all = child(world, t, cols);
    const std::array<std::pair<AlignItems, const char*>, 4> cases{
        {{AlignItems::Start, "start"}, {AlignItems::Center, "mid"}, {AlignItems::End, "end"}, {AlignItems::Stretch, "str."}}};
    // Each case gets a column of its own, holding the strip with its caption below. The
    // align_items set on the column centres those two; the case under test is set on the strip
    // inside.
    for (const auto& [align, name] : cases) {
        Node c = column(2.0f);
        c.flex_grow = 1.0f;
        c.align_items = AlignItems::Center;
        const Entity col = child(world, all, c);
        Node s = strip(100);
        s.align_items = align;
        s.justify_content = JustifyContent::Center;
        const Entity r = strip_of(world, col, s);
        // Heights of 24 and 48 px make the alignment edge visible. The third block has neither a
        // height nor content, so outside the stretch case it collapses to nothing and two bars
        // remain.
        block(world, r, sized(px(10), px(24)), swatch(0));
        block(world, r, sized(px(10), px(48)), swatch(2));
        block(world, r, sized(px(10), auto_val()), swatch(4));  // stretches only under stretch
        label(world, col, name, 9.0f);
    }

    t = tile(world, grid, "align-self / content");
    Node s = strip(56);
    // Start on the strip is the fallback that align_self overrides for each block. Were it
    // Stretch, a block that lost its own setting would be harder to notice.
    s.align_items = AlignItems::Start;
    s.justify_content = JustifyContent::SpaceEvenly;
    const Entity selfs = strip_of(world, t, s);
    for (AlignSelf self : {AlignSelf::Start, AlignSelf::Center, AlignSelf::End, AlignSelf::Stretch}) {
        // A fixed height would win over stretching, so the stretched block must leave its height
        // automatic. The others need 18 px because they have no content to give them a height.
        Node b = sized(px(24), self == AlignSelf::Stretch ? auto_val() : px(18));
        b.align_self = self;
        block(world, selfs, b, swatch(int(self)));
    }
    Node wrap = strip(62);
    wrap.flex_wrap = FlexWrap::Wrap;
    // align-content acts on whole lines and so needs wrapping turned on. Here it gathers the lines
    // in the middle of the strip, while justify_content centres the boxes within each line.
    wrap.align_content = AlignContent::Center;
    wrap.justify_content = JustifyContent::Center;
    const Entity content = strip_of(world, t, wrap);
    for (int i = 1; i <= 6; ++i) numbered(world, content, i, sized(px(40), px(16)));
}

// Shows three ways to share a row's main axis, each in a strip of its own: handing out free space,
// taking back an overflow, and ignoring the content when sizes are chosen.
void flexing(World& world, Entity grid) {
    const Entity t = tile(world, grid, "grow / shrink / basis");
    label(world, t, "grow 1 : 2 : fixed 30");
    Entity r = strip_of(world, t, strip(18));
    // An automatic width on an empty block starts from zero, so growth alone decides the result.
    // With 210 px inside and no gaps, the fixed block keeps 30 and the other 180 split 1 to 2,
    // into 60 and 120.
    Node g1 = sized(auto_val(), percent(100));
    g1.flex_grow = 1.0f;
    block(world, r, g1, swatch(0));
    g1.flex_grow = 2.0f;
    block(world, r, g1, swatch(1));
    block(world, r, sized(px(30), percent(100)), swatch(2));

    label(world, t, "80 wide: shrink 1, 0, 2");
    r = strip_of(world, t, strip(18));
    // The blocks ask for 240 px together. As their bases are equal, the overflow is divided by the
    // shrink factors alone: in 180 px without gaps, 60 px too many, the first gives up 20, the
    // second nothing and the third 40, which leaves 60, 80 and 40.
    for (float shrink : {1.0f, 0.0f, 2.0f}) {
        Node b = sized(px(80), percent(100));
        b.flex_shrink = shrink;
        b.min_width = px(0);
        block(world, r, b, swatch(3 + int(shrink)));
    }

    label(world, t, "basis 0, grow 1: equal");
    r = strip_of(world, t, strip(18));
    for (const char* word : {"a", "longer", "longest one"}) {
        Node b = sized(auto_val(), percent(100));
        // A zero basis makes the cells start equal, so equal growth gives equal widths for short
        // and long words alike. Zero min_width is needed too, since the automatic minimum would
        // keep a cell as wide as its longest word. Clipping then cuts off text that doesn't fit.
        b.flex_basis = px(0);
        b.flex_grow = 1.0f;
        b.min_width = px(0);
        b.overflow = Overflow::clip();
        const Entity cell = block(world, r, b, swatch(6));
        label(world, cell, word, 10.0f, Color::srgb(0.05f, 0.05f, 0.08f));
    }
}

void positions(World& world, Entity grid) {
    const Entity t = tile(world, grid, "absolute");
    Node area = sized(percent(100), px(128));
    area.justify_content = JustifyContent::Center;
    area.align_items = AlignItems::Center;
    const Entity a = block(world, t, area, kStripColor);
    // The arguments run left, right, top, bottom, width, height. An automatic inset leaves that
    // side unconstrained, so a box needs one side per axis to be pinned to an edge. Absolute boxes
    // take no room in the flow, so the five don't push one another.
    auto absolute = [](Val left, Val right, Val top, Val bottom, Val width, Val height) {
        Node n = sized(width, height);
        n.position_type = PositionType::Absolute;
        n.left = left;
        n.right = right;
        n.top = top;
        n.bottom = bottom;
        return n;
    };
    numbered(world, a, 1, absolute(px(4), auto_val(), px(4), auto_val(), px(26), px(20)));
    numbered(world, a, 2, absolute(auto_val(), px(4), auto_val(), px(4), px(26), px(20)));
    // Left and right together stretch it.
    numbered(world, a, 3, absolute(percent(20), percent(20), px(32), auto_val(), auto_val(), px(16)));
    // Negative insets stick out of the area.
    numbered(world, a, 4, absolute(px(-6), auto_val(), auto_val(), px(-6), px(26), px(20)));
    // No insets: the static position from the parent's centring.
    numbered(world, a, 5, absolute(auto_val(), auto_val(), auto_val(), auto_val(), px(26), px(20)));
}

// Percentages refer to the parent, vw and vh to the whole viewport. On a 1280 by 720 screen, 10vw
// is 128 px, 5vh is 36 px, and 6vw by 3vh is 76.8 by 21.6 px, so those bars change with the screen
// and not with the tile.
void units(World& world, Entity grid) {
    const Entity t = tile(world, grid, "percent / vw / vh");
    auto bar = [&](Node style, const char* name, int color) {
        style.align_items = AlignItems::Center;
        style.padding = UiRect::axes(px(3), px(0));
        const Entity b = block(world, t, style, swatch(color));
        label(world, b, name, 10.0f, Color::srgb(0.05f, 0.05f, 0.08f));
    };
    bar(sized(percent(100), px(16)), "100%", 0);
    bar(sized(percent(50), px(16)), "50%", 1);
    bar(sized(percent(25), px(16)), "25%", 2);
    bar(sized(vw(10), px(16)), "10vw", 3);
    bar(sized(px(50), vh(5)), "5vh", 4);
    bar(sized(vw(6), vh(3)), "6vw x 3vh", 5);
}

void margins(World& world, Entity grid) {
    const Entity t = tile(world, grid, "auto margins");
    // The margin's values run left, right, top, bottom, unlike the CSS shorthand. An automatic
    // margin absorbs the free space on its side: a 66 px block in 200 px leaves 134, so "left
    // auto" moves it fully to the right and "both auto" puts 67 on each side.
    auto strip_with = [&](UiRect margin, const char* name, int color) {
        Entity r = strip_of(world, t, strip(22));
        Node b = sized(px(66), px(18));
        b.margin = margin;
        b.justify_content = JustifyContent::Center;
        b.align_items = AlignItems::Center;
        const Entity c = block(world, r, b, swatch(color));
        label(world, c, name, 9.0f, Color::srgb(0.05f, 0.05f, 0.08f));
    };
    const Val zero = px(0);
    strip_with({auto_val(), zero, zero, zero}, "left auto", 0);
    strip_with({auto_val(), auto_val(), zero, zero}, "both auto", 1);
    strip_with({zero, auto_val(), zero, zero}, "right auto", 2);
    // In a column, margin-top auto pushes the block down.
    Node c = strip(46);
    c.flex_direction = FlexDirection::Column;
    const Entity col = strip_of(world, t, c);
    Node pushed = sized(px(70), px(16));
    // The third value is the top margin. In an inner height of 46 px without a gap, the blocks of
    // 12 and 16 px leave 18, all of which goes above this block and sets it on the bottom edge.
    pushed.margin = {px(4), zero, auto_val(), zero};
    pushed.align_items = AlignItems::Center;
    pushed.padding = UiRect::axes(px(3), px(0));
    block(world, col, sized(px(70), px(12)), swatch(4));
    const Entity b = block(world, col, pushed, swatch(5));
    label(world, b, "top auto", 9.0f, Color::srgb(0.05f, 0.05f, 0.08f));
}

void limits(World& world, Entity grid) {
    const Entity t = tile(world, grid, "min / max");
    auto bar = [&](Node style, const char* name, int color) {
        // The case with an automatic height has a minimum of 36 px, which wouldn't fit a strip of
        // 20, so it gets one of 40.
        Entity r = strip_of(world, t, strip(style.height == auto_val() ? 40 : 20));
        style.align_items = AlignItems::Center;
        style.padding = UiRect::axes(px(3), px(0));
        const Entity b = block(world, r, style, swatch(color));
        label(world, b, name, 9.0f, Color::srgb(0.05f, 0.05f, 0.08f));
    };
    // The limits override the requested size. In a parent 200 px wide, 10% asks for 20 and is
    // raised to 100, 100% is cut to 90, and 120 is cut to 100 by the 50% maximum. Each case starts
    // from a new Node, so a limit from the one before doesn't carry over.
    Node n = sized(percent(10), px(18));
    n.min_width = px(100);
    bar(n, "w 10%, min 100", 0);
    n = sized(percent(100), px(18));
    n.max_width = px(90);
    bar(n, "w 100%, max 90", 1);
    n = sized(px(120), px(18));
    n.max_width = percent(50);
    bar(n, "120, max 50%", 2);
    n = sized(px(120), auto_val());
    n.min_height = px(36);
    n.max_height = px(60);
    bar(n, "min h 36", 3);
}

void aspect(World& world, Entity grid) {
    const Entity t = tile(world, grid, "aspect ratio");
    Node r = row(6.0f);
    // Start keeps the row from stretching boxes whose height is automatic. A stretched height
    // would count as given, and the ratio could no longer derive it from the width.
    r.align_items = AlignItems::Start;
    const Entity line = child(world, t, r);
    auto box = [&](Node style, float ratio, const char* name, int color) {
        // The ratio is width over height and fills in whichever side is automatic: a height of 30
        // at 2 gives a width of 60, a width of 40 at 1 a height of 40, and a height of 60 at 0.5 a
        // width of 30.
        style.aspect_ratio = ratio;
        style.justify_content = JustifyContent::Center;
        style.align_items = AlignItems::Center;
        const Entity b = block(world, line, style, swatch(color));
        label(world, b, name, 9.0f, Color::srgb(0.05f, 0.05f, 0.08f));
    };
    box(sized(auto_val(), px(30)), 2.0f, "2:1", 0);
    box(sized(px(40), auto_val()), 1.0f, "1:1", 3);
    box(sized(auto_val(), px(60)), 0.5f, "1:2", 5);
    label(world, t, "height 40, 3:1, max w 80:");
    Node capped = sized(auto_val(), px(40));
    // The ratio asks for 3 times 40, or 120 px; the maximum cuts that to 80. The height is fixed
    // and stays at 40, so the box drawn is 2:1 and the ratio gives way to the limit.
    capped.max_width = px(80);
    Node holder = row();
    const Entity h = child(world, t, holder);
    capped.aspect_ratio = 3.0f;
    block(world, h, capped, swatch(6));
}

void display(World& world, Entity grid) {
    const Entity t = tile(world, grid, "display none / hidden");
    for (int kind = 0; kind < 2; ++kind) {
        label(world, t, kind == 0 ? "2 is display none:" : "2 is hidden:");
        Node s = strip(30);
        s.align_items = AlignItems::Center;
        s.padding = UiRect::axes(px(4), px(0));
        const Entity r = strip_of(world, t, s);
        for (int i = 1; i <= 4; ++i) {
            Node b = sized(px(28), px(22));
            // A node with display none leaves the layout, so 3 and 4 move up beside 1. A hidden
            // node keeps its place, and the second strip shows a hole where 2 would be.
            if (i == 2 && kind == 0) b.display = Display::None;
            const Entity e = numbered(world, r, i, b);
            if (i == 2 && kind == 1) world.insert(e, NodeVisibility::Hidden);
        }
    }
    // A hidden parent hides its children, unless a child asks to be visible.
    label(world, t, "hidden parent; 2 visible:");
    Node s = strip(26);
    s.align_items = AlignItems::Center;
    s.padding = UiRect::axes(px(4), px(0));
    const Entity parent = block(world, t, s, swatch(0));
    world.insert(parent, NodeVisibility::Hidden);
    numbered(world, parent, 1, sized(px(28), px(20)));
    // Box 1 has no visibility of its own and follows the hidden parent. It still takes its space,
    // so 2 appears in second position rather than at the start.
    world.insert(numbered(world, parent, 2, sized(px(28), px(20))), NodeVisibility::Visible);
}

}  // namespace

// The call order is the order in which tiles are added under the grid, so moving a line moves its
// tiles on the screen. Directions and alignment add two tiles, the others one.
void layout_tiles(World& world, Entity grid) {
    directions(world, grid);
    wrapping(world, grid);
    justify(world, grid);
    alignment(world, grid);
    flexing(world, grid);
    positions(world, grid);
    units(world, grid);
    margins(world, grid);
    limits(world, grid);
    aspect(world, grid);
    display(world, grid);
}

}  // namespace gallery

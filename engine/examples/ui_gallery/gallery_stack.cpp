// Tiles of stacking and drawing order, clipping, scrolling, transforms and buttons.
#include <numbers>
#include <string>

#include "gallery.hpp"
#include "tiles.hpp"

namespace gallery {
namespace {

const Color kInk = Color::srgb(0.05f, 0.05f, 0.08f);

// Fourteen rows of 18 px make 252 px, while the 104 px box has 102 inside its border. The starting
// offset of 30 hides the first row and 12 px of the second, which shows both the scrolling and the
// clipping.
void scrolling(World& world, Entity grid) {
    const Entity t = tile(world, grid, "clipped scroll list");
    label(world, t, "scrolled by 30 px");
    Node list = column(0.0f);
    list.width = percent(100);
    list.height = px(104);
    list.overflow = Overflow::scroll_y();
    list.border = UiRect::all(px(1));
    const Entity l = child(world, t, list, BackgroundColor{kStripColor}, BorderColor::all(swatch(4)),
                           ScrollPosition{0.0f, 30.0f}, GalleryScrollList{});
    for (int i = 1; i <= 14; ++i) {
        Node item = sized(percent(100), px(18));
        // Rows must not shrink. Otherwise the column could squeeze them to fit the box, and little
        // or nothing would be left to scroll.
        item.flex_shrink = 0.0f;
        item.align_items = AlignItems::Center;
        item.padding = UiRect::axes(px(6), px(0));
        const Entity e = block(world, l, item, i % 2 ? Color::srgb(0.22f, 0.24f, 0.32f) : Color::srgb(0.16f, 0.17f, 0.23f));
        label(world, e, "Item " + std::to_string(i), 11.0f);
    }
}

Node absolute_at(float left, float top, float width, float height) {
    Node n = sized(px(width), px(height));
    n.position_type = PositionType::Absolute;
    n.left = px(left);
    n.top = px(top);
    n.justify_content = JustifyContent::Center;
    n.align_items = AlignItems::Center;
    return n;
}

void stacking(World& world, Entity grid) {
    const Entity t = tile(world, grid, "z order");
    label(world, t, "z 2, 1, 0 in tree order:");
    Node area = sized(percent(100), px(62));
    const Entity local = child(world, t, area);
    for (int i = 0; i < 3; ++i) {
        // Each 40 px square is moved 24 px right and 8 px down, so neighbours overlap. Tree order
        // would put the last on top; the falling z values reverse that, and the first covers the
        // second.
        const Entity e = block(world, local, absolute_at(8.0f + 24.0f * float(i), 4.0f + 8.0f * float(i), 40, 40), swatch(i * 2));
        world.insert(e, ZIndex{2 - i});
        label(world, e, "z" + std::to_string(2 - i), 10.0f, kInk);
    }
    // Both stick out into the next tile: a local z only orders siblings, so the next tile still covers it;
    // a global z draws above everything.
    label(world, t, "into the next tile:");
    const Entity out = child(world, t, sized(percent(100), px(56)));
    const Entity a = block(world, out, absolute_at(120, 2, 70, 24), swatch(1));
    world.insert(a, ZIndex{100});
    label(world, a, "z 100", 10.0f, kInk);
    const Entity b = block(world, out, absolute_at(120, 30, 70, 24), swatch(3));
    world.insert(b, GlobalZIndex{1});
    label(world, b, "global 1", 10.0f, kInk);
}

void transforms(World& world, Entity grid) {
    const Entity t = tile(world, grid, "transforms");
    label(world, t, "outline: the layout box");
    Node r = row(14.0f);
    r.flex_wrap = FlexWrap::Wrap;
    r.padding = UiRect::all(px(6));
    r.row_gap = px(16);
    const Entity line = child(world, t, r);
    // The outlined ghost keeps the place in the layout, and its child of the same size takes the
    // transform. A transform changes the drawing and not the layout, so the outline shows where
    // the node would be without it. Returns the inner node so that children can be added.
    auto transformed = [&](UiTransform transform, const char* name, Overflow overflow = {}) {
        const Entity ghost = child(world, line, sized(px(36), px(36)), Outline{px(1), px(0), Color::srgb(1, 1, 1, 0.5f)});
        Node inner = sized(percent(100), percent(100));
        inner.overflow = overflow;
        inner.justify_content = JustifyContent::Center;
        inner.align_items = AlignItems::Center;
        // The character code of the name's first letter picks the colour, so renaming a sample can
        // recolour it.
        const Entity e = block(world, ghost, inner, swatch(int(name[0])));
        world.insert(e, transform);
        label(world, e, name, 9.0f, kInk);
        return e;
    };
    UiTransform moved;
    // The node is 36 px wide, so 50% moves it 18 px to the right.
    moved.translation_x = percent(50);
    moved.translation_y = px(-6);
    transformed(moved, "x+50%");
    UiTransform turned;
    turned.rotation_radians = std::numbers::pi_v<float> / 8.0f;
    transformed(turned, "rot");
    UiTransform scaled;
    scaled.scale = {1.4f, 0.6f};
    transformed(scaled, "scale");
    // A rotated clipping node still clips its child, along its own edges.
    UiTransform badge;
    badge.rotation_radians = -std::numbers::pi_v<float> / 6.0f;
    badge.scale = {0.9f, 0.9f};
    const Entity clip = transformed(badge, "clip", Overflow::clip());
    Node wide = sized(px(60), px(10));
    wide.position_type = PositionType::Absolute;
    // From -12 with a width of 60, the bar ends at 48 and sticks out 12 px on either side of the
    // 36 px box. Both ends must be cut along the rotated edges.
    wide.left = px(-12);
    wide.top = px(26);
    block(world, clip, wide, Color::white());
}

void buttons(World& world, Entity grid) {
    const Entity t = tile(world, grid, "buttons");
    label(world, t, "hover and press them");
    Node c = column(8.0f);
    c.align_items = AlignItems::Center;
    c.padding = UiRect::axes(px(0), px(6));
    const Entity col = child(world, t, c);
    const char* names[] = {"Play", "Settings", "Quit"};
    for (int i = 0; i < 3; ++i) {
        Node n = sized(px(130), px(28));
        n.justify_content = JustifyContent::Center;
        n.align_items = AlignItems::Center;
        n.border = UiRect::all(px(2));
        // The colours for each state travel with the button as a component. The background starts
        // with the idle one, so the button looks right before any interaction has been handled.
        const GalleryButton looks{Color::srgb(0.25f, 0.30f, 0.45f), Color::srgb(0.35f, 0.45f, 0.70f),
                                  Color::srgb(0.85f, 0.55f, 0.20f)};
        const Entity b = child(world, col, n, Button{}, looks, BackgroundColor{looks.none}, BorderColor::all(swatch(i * 3)),
                               BorderRadius::all(px(8)));
        label(world, b, names[i], 14.0f);
    }
}

}  // namespace

// Stacking needs a tile after it, because its last two boxes reach into the next one to show which
// of them gets covered. Moved to the end, it would have nothing to overlap.
void stack_tiles(World& world, Entity grid) {
    scrolling(world, grid);
    stacking(world, grid);
    transforms(world, grid);
    buttons(world, grid);
}

}  // namespace gallery

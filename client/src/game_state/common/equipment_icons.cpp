/*
 * Draws equipment icons from formulas: each characteristic kind has a test that tells whether a
 * point lies inside its glyph, and a colour. A palette of those two functions goes to the shared
 * disc drawing together with one or two kinds. At start-up an image is drawn for each possible key
 * and stored under it, and an item's modifiers are reduced to a key of the same form. In glyph
 * coordinates y grows downwards, so a negative y is the upper half.
 */
#include "game_state/common/equipment_icons.hpp"

#include <cmath>

#include "engine/ecs/ecs.hpp"
#include "rules/characteristics.hpp"

namespace velmorin::game_state::common {

namespace {

using Kind = model::CharacteristicKind;

bool in(float value, float low, float high) { return value >= low && value < high; }

struct Point {
    float x, y;
};

// Even-odd fill: an edge counts when the point is left of it within the
// edge's own Y range [from.y, to.y).
bool crosses(float x, float y, Point from, Point to) {
    // An edge must be given with its smaller y first, or this range is empty and it never counts.
    // A level edge is empty too, so the division below never divides by zero.
    if (!in(y, from.y, to.y)) return false;
    const float edge_x = from.x + (y - from.y) / (to.y - from.y) * (to.x - from.x);
    return x < edge_x;
}

bool lightning(float x, float y) {
    // Four edges of a six-cornered outline; the two level ones, at y -0.12 and 0.02, could never
    // count and are left out. The centre (0, 0) is left of the second edge, at about x 0.10, and
    // right of the fourth, at about -0.06: one crossing, so inside.
    const int count = int(crosses(x, y, {-0.08f, -0.65f}, {0.32f, -0.12f})) +
                      int(crosses(x, y, {0.08f, -0.12f}, {0.18f, 0.65f})) +
                      int(crosses(x, y, {-0.3f, 0.02f}, {0.18f, 0.65f})) +
                      int(crosses(x, y, {-0.08f, -0.65f}, {-0.06f, 0.02f}));
    return count % 2 == 1;
}

bool arrow_right(float x, float y) {
    const bool shaft = std::abs(y) < 0.1f && x > -0.55f && x < 0.16f;
    // The head is 0.57 high on either side at x 0.02 and narrows to its tip at 0.62; it overlaps
    // the shaft so that no gap shows.
    const bool head = in(x, 0.02f, 0.62f) && std::abs(y) < 0.95f * (0.62f - x);
    return shaft || head;
}

bool heart(float x, float y) {
    const float a = 1.65f * x;
    // The heart curve below stands upright when its second axis points up, hence the change of
    // sign.
    const float b = -1.65f * y;
    const float s = a * a + b * b - 1.0f;
    return s * s * s - a * a * b * b * b <= 0.0f;
}

bool sword(float x, float y) {
    // Axes turned by 45 degrees: `u` runs along the sword towards the upper right, `v` is the
    // distance from its middle line. The wide guard is tested first, then the blade above it and
    // the thin grip below.
    const float u = (x - y) * 0.70710677f;
    const float v = std::abs(x + y) * 0.70710677f;
    if (in(u, -0.26f, -0.12f)) return v < 0.31f;
    return (in(u, -0.12f, 0.68f) && v < 0.09f) || (in(u, -0.53f, -0.26f) && v < 0.055f);
}

bool shield(float x, float y) {
    // The lower part starts 0.43 wide on either side, just within the 0.47 of the upper part, and
    // closes to a point at y 0.58.
    return (in(y, -0.55f, 0.08f) && std::abs(x) < 0.47f) || (in(y, 0.08f, 0.58f) && std::abs(x) < 0.86f * (0.58f - y));
}

// Into [0, m), also for negative values.
float wrap(float value, float m) { return value - m * std::floor(value / m); }

bool brick_wall(float x, float y) {
    if (!in(y, -0.55f, 0.55f)) return false;
    // The range test above keeps y + 0.55 from being negative, so `row % 2` is 0 or 1. For y 0,
    // 0.55 / 0.36 gives row 1, which is shifted by half a brick; the joints are what is left of
    // each 0.5 by 0.36 cell beyond 0.41 and 0.29.
    const int row = int(std::floor((y + 0.55f) / 0.36f));
    const float shift = row % 2 == 1 ? 0.25f : 0.0f;
    return wrap(x + shift, 0.5f) < 0.41f && wrap(y + 0.55f, 0.36f) < 0.29f;
}

bool curved_arrow(float x, float y) {
    const float ring = std::sqrt((0.85f * x) * (0.85f * x) + y * y);
    // A ring slightly wider than high, open on the right from x 0.28; the three edges below add
    // the triangular head at its upper end.
    if (x < 0.28f && in(ring, 0.31f, 0.46f)) return true;
    const int count = int(crosses(x, y, {0.18f, -0.55f}, {0.23f, -0.18f})) +
                      int(crosses(x, y, {0.18f, -0.55f}, {0.62f, -0.34f})) +
                      int(crosses(x, y, {0.62f, -0.34f}, {0.23f, -0.18f}));
    return count % 2 == 1;
}

bool five_lobed_star(float x, float y) {
    const float e = std::sqrt(x * x + y * y);
    const float t = std::atan2(y, x);
    // The cosine is positive in five sectors of 36 degrees, the first centred on the positive x
    // axis. They reach out to 0.57, the gaps between them only to 0.25.
    return std::cos(5.0f * t) > 0.0f ? e < 0.57f : e < 0.25f;
}

bool equipment_inside(std::uint8_t part, float x, float y) { return equipment_glyph_inside(Kind(part), x, y); }
IconRgb equipment_colour(std::uint8_t part) { return equipment_icon_colour(Kind(part)); }

constexpr IconPalette equipment_palette{equipment_inside, equipment_colour, 0.82f};

}  // namespace

bool equipment_glyph_inside(model::CharacteristicKind kind, float x, float y) {
    switch (kind) {
        case Kind::PA: return lightning(x, y);
        case Kind::PM: return arrow_right(x, y);
        case Kind::PO: return in(std::sqrt(x * x + y * y), 0.27f, 0.61f);
        case Kind::Health: return heart(x, y);
        case Kind::Power: return sword(x, y);
        case Kind::Healing: return ability_glyph_inside(AbilityIconCategory::HealIcon, x, y);
        case Kind::Resistance: return shield(x, y);
        case Kind::Blocking: return brick_wall(x, y);
        case Kind::Dodge: return curved_arrow(x, y);
        case Kind::Invocation: return five_lobed_star(x, y);
    }
    // Reached only by a value outside the enum, which the casts from a byte allow; such a part has
    // no glyph.
    return false;
}

IconRgb equipment_icon_colour(model::CharacteristicKind kind) {
    switch (kind) {
        case Kind::PA: return {0.86f, 0.68f, 0.24f};
        case Kind::PM: return {0.26f, 0.72f, 0.54f};
        case Kind::PO: return {0.33f, 0.63f, 0.88f};
        case Kind::Health: return {0.82f, 0.28f, 0.34f};
        case Kind::Power: return {0.88f, 0.43f, 0.22f};
        case Kind::Healing: return {0.33f, 0.78f, 0.58f};
        case Kind::Resistance: return {0.40f, 0.61f, 0.79f};
        case Kind::Blocking: return {0.66f, 0.68f, 0.73f};
        case Kind::Dodge: return {0.67f, 0.48f, 0.84f};
        case Kind::Invocation: return {0.82f, 0.50f, 0.79f};
    }
    return {0.66f, 0.68f, 0.73f};
}

engine::Image draw_equipment_icon_image(model::CharacteristicKind first, std::uint8_t second) {
    return draw_disc_icon(equipment_palette, std::uint8_t(first), second);
}

EquipmentIconKey equipment_icon_key(std::span<const model::Characteristic> modifiers) {
    std::vector<Kind> kinds;
    for (const model::Characteristic& modifier : modifiers)
        if (kinds.empty() || kinds.back() != modifier.kind) kinds.push_back(modifier.kind);
    if (kinds.empty()) return EquipmentIconKey::single(Kind::Power);
    if (kinds.size() == 1) return EquipmentIconKey::single(kinds[0]);
    // Neighbours in `kinds` always differ, so the first two meet the pair's need for two different
    // kinds. Later ones are ignored: PM, PM, PO, PA gives the pair of PM and PO.
    return EquipmentIconKey::pair(kinds[0], kinds[1]);
}

EquipmentIconKey equipment_icon_key(model::EquipmentId equipment) {
    return equipment_icon_key(rules::equipment_modifiers(equipment));
}

std::vector<EquipmentIconKey> equipment_icon_keys() {
    std::vector<EquipmentIconKey> keys;
    for (std::size_t kind = 0; kind < model::characteristic_kind_count; ++kind)
        keys.push_back(EquipmentIconKey::single(Kind(kind)));
    // Starting `b` above `a` skips equal kinds and mirrored pairs: 9 + 8 + ... + 1 makes 45.
    for (std::size_t a = 0; a < model::characteristic_kind_count; ++a)
        for (std::size_t b = a + 1; b < model::characteristic_kind_count; ++b)
            keys.push_back(EquipmentIconKey::pair(Kind(a), Kind(b)));
    return keys;
}

void init_equipment_icons(engine::World& world) {
    // A second call keeps the icons already made instead of drawing and adding them all again.
    if (world.has_resource<EquipmentIcons>()) return;
    auto& images = world.resource<engine::Assets<engine::Image>>();
    EquipmentIcons icons;
    for (const EquipmentIconKey key : equipment_icon_keys())
        icons.icons.emplace(key, images.add(draw_equipment_icon_image(Kind(key.first), key.second)));
    world.insert_resource(std::move(icons));
}

}  // namespace velmorin::game_state::common

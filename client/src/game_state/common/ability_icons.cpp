/*
 * Draws round icons in code and picks one for an ability from its effects. At set-up,
 * init_ability_icons walks the keys from ability_icon_keys, draws an image for each and stores the
 * handles in the AbilityIcons resource, which ability_icon needs before its first call. That
 * lookup turns effects into categories, categories into a key and the key into a handle. Glyphs
 * are point tests reached through the function pointers of an IconPalette, so draw_disc_icon need
 * not know what a part number means.
 */
#include "game_state/common/ability_icons.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ecs/ecs.hpp"
#include "rules/abilities.hpp"

namespace velmorin::game_state::common {

namespace {

// Half-open, so two bands that meet at a value never both claim it: in prohibition, a distance of
// exactly 0.38 belongs to the ring alone.
bool in(float value, float low, float high) { return value >= low && value < high; }

// Each half of a split icon shows a whole glyph at half width.
float squeeze_half(float nx) { return nx < 0.0f ? 2.0f * (nx + 0.5f) : 2.0f * (nx - 0.5f); }

// The axes are turned by 45 degrees: u runs along the sword towards the upper right, since y grows
// downward, and v runs across it.
bool sword(float x, float y) {
    const float u = (x - y) * 0.70710677f;
    const float v = (x + y) * 0.70710677f;
    // The blade keeps a half width of 0.1 up to u = 0.5, then tapers to nothing at 0.72; at u =
    // 0.61 it is 0.05.
    const float half_width = u < 0.5f ? 0.1f : (0.72f - u) / 0.22f * 0.1f;
    const bool blade = std::abs(v) < half_width && in(u, -0.12f, 0.72f);
    const bool guard = in(u, -0.2f, -0.1f) && std::abs(v) < 0.32f;
    const bool grip = in(u, -0.5f, -0.2f) && std::abs(v) < 0.06f;
    // A circle of radius 0.1 about u = -0.58 reaches up to u = -0.48, so it overlaps the end of
    // the grip at -0.5 and leaves no gap.
    const bool pommel = std::sqrt((u + 0.58f) * (u + 0.58f) + v * v) < 0.1f;
    return blade || guard || grip || pommel;
}

// Both radii must be non-zero because they are divisors; a point exactly on the outline counts as
// outside.
bool inside_ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float a = (x - cx) / rx;
    const float b = (y - cy) / ry;
    return a * a + b * b < 1.0f;
}

bool skull(float x, float y) {
    const bool head = inside_ellipse(x, y, 0.0f, -0.16f, 0.47f, 0.49f);
    // The jaw narrows downward, from a half width of about 0.42 at y = 0.02 to about 0.27 at 0.55.
    // It starts well above the bottom of the head ellipse at y = 0.33, so the two join without a
    // seam.
    const bool jaw = in(y, 0.02f, 0.55f) && std::abs(x) < 0.43f - 0.28f * (y + 0.02f);
    if (!head && !jaw) return false;
    const bool eye = inside_ellipse(x, y, -0.18f, -0.12f, 0.115f, 0.15f) ||
                     inside_ellipse(x, y, 0.18f, -0.12f, 0.115f, 0.15f);
    const bool nose = in(y, 0.08f, 0.27f) && std::abs(x) < 0.58f * (y - 0.07f);
    const bool mouth = in(y, 0.37f, 0.41f) && std::abs(x) < 0.28f;
    const bool tooth_gap = in(y, 0.4f, 0.53f) && (std::abs(x + 0.13f) < 0.025f || std::abs(x - 0.13f) < 0.025f);
    // The features are holes: inside them the test fails and the disc's background colour shows
    // through. The tooth gaps start at y = 0.4, just above the mouth's lower edge at 0.41, so they
    // open into it.
    return !(eye || nose || mouth || tooth_gap);
}

bool arrow_right(float x, float y) {
    const bool shaft = std::abs(y) < 0.11f && in(x, -0.55f, 0.1f);
    // The head is widest at x = 0.05, with a half height of about 0.47, and closes to a point at
    // 0.6. The shaft runs on to 0.1 so that the parts overlap.
    const bool head = in(x, 0.05f, 0.6f) && std::abs(y) < 0.85f * (0.6f - x);
    return shaft || head;
}

// Up when v is y, down when v is -y.
bool arrow_vertical(float x, float v) {
    const bool shaft = std::abs(x) < 0.11f && in(v, -0.1f, 0.55f);
    // The tip is at v = -0.6 and the half width grows to 0.51 at v = 0. Negative v is the pointing
    // end, which is why passing y itself points up.
    const bool head = in(v, -0.6f, 0.0f) && std::abs(x) < 0.85f * (v + 0.6f);
    return shaft || head;
}

bool shield(float x, float y) {
    // The straight sides end at y = 0.1 with a half width of 0.48, and the lower part starts there
    // at 0.92 * 0.52, about 0.478, so the outline has no visible step. Changing one constant means
    // adjusting the others.
    return (in(y, -0.55f, 0.1f) && std::abs(x) < 0.48f) || (in(y, 0.1f, 0.62f) && std::abs(x) < 0.92f * (0.62f - y));
}

bool prohibition(float x, float y) {
    const float e = std::sqrt(x * x + y * y);
    // The bar follows x + y = 0, from lower left to upper right, and is cut off at the ring's
    // inner radius.
    return in(e, 0.38f, 0.55f) || (e < 0.38f && std::abs(x + y) < 0.11f);
}

bool triangle_up(float x, float y) { return in(y, -0.55f, 0.5f) && std::abs(x) < 0.62f * (y + 0.55f); }

bool four_pointed_star(float x, float y) {
    // The exponent is close to 2/3, which gives a star with inward-curving sides. The limit is
    // 0.62 raised to that exponent, so the points reach 0.62 on the axes, while on the diagonals
    // the star ends near x = y = 0.22.
    return std::pow(std::abs(x), 0.6666f) + std::pow(std::abs(y), 0.6666f) < 0.7271237f;
}

bool dot_in_arcs(float x, float y) {
    const float e = std::sqrt(x * x + y * y);
    // The ring survives only within 0.12 of an axis, which leaves four short arcs above, below,
    // left and right of the dot.
    return e < 0.2f || (in(e, 0.36f, 0.48f) && (std::abs(x) < 0.12f || std::abs(y) < 0.12f));
}

// IconPalette takes plain functions over a byte, so this and ability_colour convert the byte back
// to the category before calling the public functions.
bool ability_inside(std::uint8_t part, float x, float y) {
    return ability_glyph_inside(AbilityIconCategory(part), x, y);
}
IconRgb ability_colour(std::uint8_t part) { return ability_icon_colour(AbilityIconCategory(part)); }

constexpr IconPalette ability_palette{ability_inside, ability_colour, 0.85f};

// The clamp keeps the conversion in range, and the cast truncates rather than rounds: 0.5 gives
// 127.
std::uint8_t to_byte(float value) { return std::uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

}  // namespace

engine::Image draw_disc_icon(const IconPalette& palette, std::uint8_t first, std::uint8_t second) {
    const bool split = second != no_icon_part;
    engine::Image image;
    image.width = icon_side;
    image.height = icon_side;
    image.format = engine::ImageFormat::Rgba8Srgb;
    image.data.resize(icon_bytes);
    for (std::uint32_t row = 0; row < icon_side; ++row) {
        for (std::uint32_t column = 0; column < icon_side; ++column) {
            int counted = 0;
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    // Sample centres are mapped to -1..1 across the image. In column 0 the first
                    // sample lies at (0.5 / 3) / 48 * 2 - 1, about -0.993. The literal 48 has to
                    // match icon_side.
                    float nx = ((float(j) + 0.5f) / 3.0f + float(column)) / 48.0f * 2.0f - 1.0f;
                    const float ny = ((float(i) + 0.5f) / 3.0f + float(row)) / 48.0f * 2.0f - 1.0f;
                    // The distance is taken before squeeze_half changes nx, so a split icon keeps
                    // one round disc and rim and only its glyphs are squeezed.
                    const float d = std::sqrt(nx * nx + ny * ny);
                    if (!(d < 0.97f)) continue;
                    ++counted;
                    std::uint8_t part = first;
                    if (split) {
                        part = nx < 0.0f ? first : second;
                        nx = squeeze_half(nx);
                    }
                    const IconRgb c = palette.colour(part);
                    IconRgb sample;
                    if (d > 0.82f) {
                        // The rim is the part's colour mixed with 55 percent white: a red of 0.78
                        // becomes 0.901.
                        sample = {0.45f * c.r + 0.55f, 0.45f * c.g + 0.55f, 0.45f * c.b + 0.55f};
                    } else if (palette.inside(part, 1.15f * nx, 1.15f * ny)) {
                        sample = {1.0f, 1.0f, 1.0f};
                    } else {
                        sample = {palette.background * c.r, palette.background * c.g, palette.background * c.b};
                    }
                    sum[0] += sample.r;
                    sum[1] += sample.g;
                    sum[2] += sample.b;
                }
            }
            std::byte* pixel = &image.data[(std::size_t(row) * icon_side + column) * 4];
            // Skipping here also avoids dividing by zero below.
            if (counted == 0) continue;  // stays (0, 0, 0, 0)
            // Colour is averaged over the samples that hit the disc, not over all nine, so edge
            // pixels do not darken. Coverage goes into alpha alone: four hits out of nine give
            // 113.
            for (int k = 0; k < 3; ++k) pixel[k] = std::byte(to_byte(sum[k] / float(counted)));
            pixel[3] = std::byte(std::uint8_t(float(counted) / 9.0f * 255.0f));
        }
    }
    return image;
}

bool ability_glyph_inside(AbilityIconCategory category, float x, float y) {
    switch (category) {
        case AbilityIconCategory::DamageIcon: return sword(x, y);
        case AbilityIconCategory::DotIcon: return skull(x, y);
        case AbilityIconCategory::HealIcon:
            return (std::abs(x) < 0.15f && std::abs(y) < 0.55f) || (std::abs(y) < 0.15f && std::abs(x) < 0.55f);
        case AbilityIconCategory::MoveIcon: return arrow_right(x, y);
        case AbilityIconCategory::BuffIcon: return arrow_vertical(x, y);
        // Negating y flips the buff arrow, so both share one shape.
        case AbilityIconCategory::DebuffIcon: return arrow_vertical(x, -y);
        case AbilityIconCategory::ProtectIcon: return shield(x, y);
        case AbilityIconCategory::ControlIcon: return prohibition(x, y);
        case AbilityIconCategory::TrapIcon: return triangle_up(x, y);
        case AbilityIconCategory::SummonIcon: return four_pointed_star(x, y);
        case AbilityIconCategory::OtherIcon: return dot_in_arcs(x, y);
    }
    // Reached only by a byte that names no category; such a part draws as a plain disc.
    return false;
}

// Buff and Control have the same colour, so only the glyph tells them apart. A value outside the
// enum gets the colour of OtherIcon.
IconRgb ability_icon_colour(AbilityIconCategory category) {
    switch (category) {
        case AbilityIconCategory::DamageIcon: return {0.78f, 0.16f, 0.16f};
        case AbilityIconCategory::DotIcon: return {0.36f, 0.68f, 0.18f};
        case AbilityIconCategory::HealIcon: return {0.20f, 0.62f, 0.28f};
        case AbilityIconCategory::MoveIcon: return {0.18f, 0.45f, 0.80f};
        case AbilityIconCategory::BuffIcon: return {0.55f, 0.30f, 0.75f};
        case AbilityIconCategory::DebuffIcon: return {0.85f, 0.62f, 0.15f};
        case AbilityIconCategory::ProtectIcon: return {0.15f, 0.62f, 0.68f};
        case AbilityIconCategory::ControlIcon: return {0.55f, 0.30f, 0.75f};
        case AbilityIconCategory::TrapIcon: return {0.70f, 0.40f, 0.12f};
        case AbilityIconCategory::SummonIcon: return {0.75f, 0.25f, 0.60f};
        case AbilityIconCategory::OtherIcon: return {0.30f, 0.32f, 0.65f};
    }
    return {0.30f, 0.32f, 0.65f};
}

engine::Image draw_icon_image(AbilityIconCategory first, std::uint8_t second) {
    return draw_disc_icon(ability_palette, std::uint8_t(first), second);
}

std::vector<AbilityIconCategory> ability_icon_categories(std::span<const model::AbilityEffect> effects) {
    using Effect = model::AbilityEffect;
    using Cat = AbilityIconCategory;
    // The category an effect selects by its kind alone; amounts decide Buff and Debuff.
    auto row = [](const Effect& effect) -> std::optional<Cat> {
        // The generic last lambda takes the kinds not listed, so a new effect kind compiles
        // without an entry here and selects nothing. ChangeCharacteristic also ends there, because
        // its category depends on the sign of its amount.
        return std::visit(
            model::overloaded{
                [](const Effect::Damage&) -> std::optional<Cat> { return Cat::DamageIcon; },
                [](const Effect::SpecialDamage&) -> std::optional<Cat> { return Cat::DamageIcon; },
                [](const Effect::Death&) -> std::optional<Cat> { return Cat::DamageIcon; },
                [](const Effect::AdditionnalDamage&) -> std::optional<Cat> { return Cat::DamageIcon; },
                [](const Effect::Dot&) -> std::optional<Cat> { return Cat::DotIcon; },
                [](const Effect::Heal&) -> std::optional<Cat> { return Cat::HealIcon; },
                [](const Effect::SpecialHeal&) -> std::optional<Cat> { return Cat::HealIcon; },
                [](const Effect::Resurrection&) -> std::optional<Cat> { return Cat::HealIcon; },
                [](const Effect::MoveToPosition&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::SwapPosition&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::SwapPositionWhenDamaged&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::Lift&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::Throw&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::Move&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::MoveBySymmetry&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::MoveToRecordPosition&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::MoveNextToAlly&) -> std::optional<Cat> { return Cat::MoveIcon; },
                [](const Effect::Invisibility&) -> std::optional<Cat> { return Cat::ProtectIcon; },
                [](const Effect::Stabilization&) -> std::optional<Cat> { return Cat::ProtectIcon; },
                [](const Effect::Shield&) -> std::optional<Cat> { return Cat::ProtectIcon; },
                [](const Effect::Etheration&) -> std::optional<Cat> { return Cat::ProtectIcon; },
                [](const Effect::Silence&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::Immobilization&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::DisableRange&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::Fog&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::CannotTargetCaster&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::LoseBonus&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::OnlyAttackCaster&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::DisableSummonHero&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::Possession&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::ControlTarget&) -> std::optional<Cat> { return Cat::ControlIcon; },
                [](const Effect::Trap&) -> std::optional<Cat> { return Cat::TrapIcon; },
                [](const Effect::Invocation&) -> std::optional<Cat> { return Cat::SummonIcon; },
                [](const auto&) -> std::optional<Cat> { return std::nullopt; },
            },
            effect.value);
    };
    // Returns 0 for other kinds of effect, and 0 selects neither Buff nor Debuff.
    auto change_amount = [](const Effect& effect) -> std::int32_t {
        if (const auto* change = effect.get_if<Effect::ChangeCharacteristic>()) return change->characteristic.amount;
        if (const auto* change = effect.get_if<Effect::ChangeCharacteristicSelf>())
            return change->characteristic.amount;
        return 0;
    };

    std::vector<AbilityIconCategory> collected;
    // The outer loop runs over the priorities, not the effects, so the result is ordered and free
    // of duplicates whatever the order of the effects: a heal followed by two damages gives
    // DamageIcon, HealIcon.
    for (AbilityIconCategory category : ability_icon_priority) {
        const bool selected = std::any_of(effects.begin(), effects.end(), [&](const Effect& effect) {
            if (category == Cat::BuffIcon) return change_amount(effect) > 0;
            if (category == Cat::DebuffIcon) return change_amount(effect) < 0;
            // An empty optional never equals a category, so unmatched effects select nothing.
            return row(effect) == category;
        });
        if (selected) collected.push_back(category);
    }
    // Guarantees at least one entry, which ability_icon_key relies on when it reads the first
    // without a check.
    if (collected.empty()) collected.push_back(Cat::OtherIcon);
    return collected;
}

AbilityIconKey ability_icon_key(std::span<const model::AbilityEffect> effects) {
    const std::vector<AbilityIconCategory> categories = ability_icon_categories(effects);
    if (categories.size() == 1) return AbilityIconKey::single(categories[0]);
    // Categories past the second are dropped: trap, damage and heal together give the pair of trap
    // and damage.
    return AbilityIconKey::pair(categories[0], categories[1]);
}

engine::Handle<engine::Image> ability_icon(const AbilityIcons& icons, model::AbilityId ability) {
    const std::vector<model::AbilityEffect> effects = rules::ability_effects(ability);
    // Present by construction: the keys are made in the order categories are collected.
    return icons.icons.at(ability_icon_key(effects));
}

std::vector<AbilityIconKey> ability_icon_keys() {
    std::vector<AbilityIconKey> keys;
    for (AbilityIconCategory category : ability_icon_priority) keys.push_back(AbilityIconKey::single(category));
    // Starting b after a yields each pair once, with the higher priority first. The reversed pair
    // is a different key and is not made.
    for (std::size_t a = 0; a < ability_icon_priority.size(); ++a)
        for (std::size_t b = a + 1; b < ability_icon_priority.size(); ++b)
            keys.push_back(AbilityIconKey::pair(ability_icon_priority[a], ability_icon_priority[b]));
    return keys;
}

void init_ability_icons(engine::World& world) {
    // A second call returns here, before it could add another set of images.
    if (world.has_resource<AbilityIcons>()) return;
    auto& images = world.resource<engine::Assets<engine::Image>>();
    AbilityIcons icons;
    for (const AbilityIconKey key : ability_icon_keys()) {
        // A single key holds its category in second, while draw_icon_image wants it first, so the
        // fields are swapped: (255, 2) is drawn as (2, 255). Pairs pass through unchanged.
        const AbilityIconCategory first = AbilityIconCategory(key.is_pair() ? key.first : key.second);
        const std::uint8_t second = key.is_pair() ? key.second : no_icon_part;
        icons.icons.emplace(key, images.add(draw_icon_image(first, second)));
    }
    world.insert_resource(std::move(icons));
}

}  // namespace velmorin::game_state::common

#pragma once

// Abilities have no icon files: each icon is drawn once at start-up from what
// the ability does. An icon with two meanings is split down the middle.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs_fwd.hpp"
#include "engine/render/image.hpp"
#include "model/ability_effect.hpp"
#include "model/identifiers.hpp"

namespace velmorin::game_state::common {

enum class AbilityIconCategory : std::uint8_t {
    DamageIcon,
    DotIcon,
    HealIcon,
    MoveIcon,
    BuffIcon,
    DebuffIcon,
    ProtectIcon,
    ControlIcon,
    TrapIcon,
    SummonIcon,
    OtherIcon,
};

inline constexpr std::size_t ability_icon_category_count = 11;
// "No second category" in the one-byte forms.
inline constexpr std::uint8_t no_icon_part = 255;

// Builds both the key list and an ability's choice, so every key an ability
// can form exists.
inline constexpr std::array<AbilityIconCategory, ability_icon_category_count> ability_icon_priority = {
    AbilityIconCategory::SummonIcon, AbilityIconCategory::TrapIcon,    AbilityIconCategory::DamageIcon,
    AbilityIconCategory::DotIcon,    AbilityIconCategory::HealIcon,    AbilityIconCategory::MoveIcon,
    AbilityIconCategory::ProtectIcon, AbilityIconCategory::ControlIcon, AbilityIconCategory::BuffIcon,
    AbilityIconCategory::DebuffIcon, AbilityIconCategory::OtherIcon,
};

// Single: first 255, second the category. Pair: the two categories in order.
struct AbilityIconKey {
    std::uint8_t first = no_icon_part;
    std::uint8_t second = 0;

    static AbilityIconKey single(AbilityIconCategory category) { return {no_icon_part, std::uint8_t(category)}; }
    static AbilityIconKey pair(AbilityIconCategory a, AbilityIconCategory b) {
        return {std::uint8_t(a), std::uint8_t(b)};
    }
    bool is_pair() const { return first != no_icon_part; }
    bool operator==(const AbilityIconKey&) const = default;
};

struct AbilityIconKeyHash {
    std::size_t operator()(const AbilityIconKey& key) const {
        return std::hash<std::uint16_t>{}(std::uint16_t(key.first << 8 | key.second));
    }
};

// The 11 single keys and the 55 pairs ordered by priority; never changed once made.
struct AbilityIcons {
    std::unordered_map<AbilityIconKey, engine::Handle<engine::Image>, AbilityIconKeyHash> icons;
};

// ---- The drawing both icon sets share ----

struct IconRgb {
    float r, g, b;
};

// One set of glyphs: what is inside glyph `part` at (x, y) (y grows downward),
// its colour, and how dark the disc behind the glyph is.
struct IconPalette {
    bool (*inside)(std::uint8_t part, float x, float y);
    IconRgb (*colour)(std::uint8_t part);
    float background;
};

inline constexpr std::uint32_t icon_side = 48;
inline constexpr std::size_t icon_bytes = std::size_t(icon_side) * icon_side * 4;

// A 48 x 48 sRGB disc icon, 3 x 3 samples per pixel; with a second part, the
// first fills the left half and the second the right, each squeezed whole.
// Only the GPU reads an icon after its upload, so its CPU pixels go then.
engine::Image draw_disc_icon(const IconPalette& palette, std::uint8_t first, std::uint8_t second);

// ---- Ability icons ----

bool ability_glyph_inside(AbilityIconCategory category, float x, float y);
IconRgb ability_icon_colour(AbilityIconCategory category);

// `second` is a category or 255.
engine::Image draw_icon_image(AbilityIconCategory first, std::uint8_t second);

// In priority order, each at most once; `OtherIcon` alone when nothing matched.
// Only the top-level effects count.
std::vector<AbilityIconCategory> ability_icon_categories(std::span<const model::AbilityEffect> effects);

// The single key of one category, the pair of the first two of several.
AbilityIconKey ability_icon_key(std::span<const model::AbilityEffect> effects);

// A new strong handle to the ability's icon.
engine::Handle<engine::Image> ability_icon(const AbilityIcons& icons, model::AbilityId ability);

// The 66 keys in drawing order: singles by priority, then each category's pairs.
std::vector<AbilityIconKey> ability_icon_keys();

// Draws every icon into the image store and inserts `AbilityIcons`, unless it
// is already there. A world without the image store is a set-up fault: the
// framework's missing-resource error names it.
void init_ability_icons(engine::World& world);

}  // namespace velmorin::game_state::common

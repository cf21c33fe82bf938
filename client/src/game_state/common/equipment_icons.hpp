#pragma once

// Equipment has no icon files: its icon says which characteristics it
// changes, drawn once at start-up like the ability icons.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs_fwd.hpp"
#include "engine/render/image.hpp"
#include "game_state/common/ability_icons.hpp"
#include "model/identifiers.hpp"

namespace velmorin::game_state::common {

// Single: the kind, then 255. Pair: two different kinds, the smaller first.
struct EquipmentIconKey {
    std::uint8_t first = 0;
    std::uint8_t second = no_icon_part;

    static EquipmentIconKey single(model::CharacteristicKind kind) { return {std::uint8_t(kind), no_icon_part}; }
    // Either order; the key keeps the smaller first.
    static EquipmentIconKey pair(model::CharacteristicKind a, model::CharacteristicKind b) {
        const auto x = std::uint8_t(a), y = std::uint8_t(b);
        return x < y ? EquipmentIconKey{x, y} : EquipmentIconKey{y, x};
    }
    bool is_pair() const { return second != no_icon_part; }
    bool operator==(const EquipmentIconKey&) const = default;
};

struct EquipmentIconKeyHash {
    std::size_t operator()(const EquipmentIconKey& key) const {
        return std::hash<std::uint16_t>{}(std::uint16_t(key.first << 8 | key.second));
    }
};

// The 10 single kinds and the 45 pairs; never changed once made.
struct EquipmentIcons {
    std::unordered_map<EquipmentIconKey, engine::Handle<engine::Image>, EquipmentIconKeyHash> icons;
};

bool equipment_glyph_inside(model::CharacteristicKind kind, float x, float y);
IconRgb equipment_icon_colour(model::CharacteristicKind kind);

// `second` is a kind or 255.
engine::Image draw_equipment_icon_image(model::CharacteristicKind first, std::uint8_t second);

// From the kinds of the bonuses in their order, consecutive repeats dropped:
// none gives Power, one its single key, more the pair of the first two.
EquipmentIconKey equipment_icon_key(std::span<const model::Characteristic> modifiers);
EquipmentIconKey equipment_icon_key(model::EquipmentId equipment);

// The 55 keys in drawing order: singles by kind, then the pairs (a, b), a < b.
std::vector<EquipmentIconKey> equipment_icon_keys();

// As `init_ability_icons`, for `EquipmentIcons`.
void init_equipment_icons(engine::World& world);

}  // namespace velmorin::game_state::common

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/ability_effect.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"

namespace rules {

// The stat block of a character, one value per characteristic kind, in kind order.
struct Characteristics {
    std::int32_t pa = 0;
    std::int32_t pm = 0;
    std::int32_t po = 0;
    std::int32_t health = 0;
    std::int32_t power = 0;
    std::int32_t healing = 0;
    std::int32_t resistance = 0;
    std::int32_t blocking = 0;
    std::int32_t dodge = 0;
    std::int32_t invocation = 0;
    bool operator==(const Characteristics&) const = default;
};

std::int32_t characteristic_value(const Characteristics& values, model::CharacteristicKind kind);
std::int32_t& characteristic_value(Characteristics& values, model::CharacteristicKind kind);

// The bonuses of a piece of equipment, in table order (one to four entries).
std::vector<model::Characteristic> equipment_modifiers(model::EquipmentId equipment);

// Values before damage, heals and temporary changes; Health is the maximum health.
Characteristics base_characteristics(const model::Hero& hero, std::span<const model::AbilityEffect> effects);

// Values during a match; Health is the current health. `spent` holds the PA and
// PM used this turn.
Characteristics current_characteristics(const model::Hero& hero, std::span<const model::Characteristic> spent,
                                        std::span<const model::AbilityEffect> effects);

// A character's health during a match: what is left, below 0 once the damage exceeds the
// maximum, and the maximum. Each display clamps it its own way.
struct Health {
    std::int32_t current = 0;
    std::int32_t maximum = 0;
    bool operator==(const Health&) const = default;
};
Health current_health(const model::Hero& hero, std::span<const model::AbilityEffect> effects);

}  // namespace rules

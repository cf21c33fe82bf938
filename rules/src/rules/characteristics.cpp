/*
 * Computes a character's stat block in two stages. The base stage takes the class or summon values
 * and adds equipment and Health changes; the current stage starts from that result and applies
 * damage net of heals, the other changes and the points spent this turn. current_health pairs the
 * Health of both stages. Everything is recomputed from the arguments and tables on each call.
 */
#include "rules/characteristics.hpp"

#include "rules/detail/base_tables.hpp"
#include "rules/detail/equipment_table.hpp"
#include "rules/detail/saturate.hpp"

namespace rules {

namespace {

using model::AbilityEffect;
using model::CharacteristicKind;

void add_to(Characteristics& values, CharacteristicKind kind, std::int64_t amount) {
    std::int32_t& value = characteristic_value(values, kind);
    value = detail::saturating_add(value, amount);
}

bool has_lose_bonus(std::span<const AbilityEffect> effects) {
    for (const AbilityEffect& effect : effects) {
        if (effect.is<AbilityEffect::LoseBonus>()) {
            return true;
        }
    }
    return false;
}

Characteristics start_values(const model::Hero& hero) {
    // A set invocation takes precedence, and the hero's class is then ignored.
    return hero.invocation ? detail::summon_base(*hero.invocation) : detail::class_base(hero.class_);
}

}  // namespace

std::int32_t characteristic_value(const Characteristics& values, CharacteristicKind kind) {
    // The cast selects the non-const overload; without it this function would call itself
    // endlessly. The reference is only read and its value copied out.
    return characteristic_value(const_cast<Characteristics&>(values), kind);
}

std::int32_t& characteristic_value(Characteristics& values, CharacteristicKind kind) {
    switch (kind) {
        case CharacteristicKind::PA: return values.pa;
        case CharacteristicKind::PM: return values.pm;
        case CharacteristicKind::PO: return values.po;
        case CharacteristicKind::Health: return values.health;
        case CharacteristicKind::Power: return values.power;
        case CharacteristicKind::Healing: return values.healing;
        case CharacteristicKind::Resistance: return values.resistance;
        case CharacteristicKind::Blocking: return values.blocking;
        case CharacteristicKind::Dodge: return values.dodge;
        case CharacteristicKind::Invocation: break;
    }
    return values.invocation;
}

std::vector<model::Characteristic> equipment_modifiers(model::EquipmentId equipment) {
    std::vector<model::Characteristic> modifiers;
    for (const detail::StatDef& modifier : detail::equipment_row(equipment).modifiers) {
        modifiers.push_back({modifier.kind, modifier.amount});
    }
    return modifiers;
}

Characteristics base_characteristics(const model::Hero& hero, std::span<const AbilityEffect> effects) {
    Characteristics values = start_values(hero);
    // Drops equipment bonuses and Health changes together. Changes to other kinds are still
    // applied later by current_characteristics.
    if (has_lose_bonus(effects)) {
        return values;
    }
    // Equipment listed twice counts twice.
    for (model::EquipmentId equipment : hero.equipments) {
        for (const detail::StatDef& modifier : detail::equipment_row(equipment).modifiers) {
            add_to(values, modifier.kind, modifier.amount);
        }
    }
    for (const AbilityEffect& effect : effects) {
        // Health changes belong here because they move the maximum: +20 raises both maximum and
        // current health.
        if (const auto* change = effect.get_if<AbilityEffect::ChangeCharacteristic>();
            change && change->characteristic.kind == CharacteristicKind::Health) {
            add_to(values, CharacteristicKind::Health, change->characteristic.amount);
        }
    }
    return values;
}

Characteristics current_characteristics(const model::Hero& hero, std::span<const model::Characteristic> spent,
                                        std::span<const AbilityEffect> effects) {
    Characteristics values = base_characteristics(hero, effects);

    // Heals only undo damage: they never lift Health above its base value.
    std::uint64_t damage = 0;
    std::uint64_t heal = 0;
    for (const AbilityEffect& effect : effects) {
        if (const auto* hit = effect.get_if<AbilityEffect::Damage>()) {
            damage = detail::saturating_add<std::uint64_t>(damage, hit->amount);
        } else if (const auto* cure = effect.get_if<AbilityEffect::Heal>()) {
            heal = detail::saturating_add<std::uint64_t>(heal, cure->amount);
        }
    }
    // Totals are compared after the loop, so the order of hits and heals is irrelevant. From 100,
    // damage 50 and heal 15 leave 65, while heal 60 leaves 100. The test also keeps the unsigned
    // subtraction from wrapping.
    if (damage > heal) {
        values.health = detail::clamp_to<std::int32_t>(static_cast<detail::Wide>(values.health) -
                                                        static_cast<detail::Wide>(damage - heal));
    }

    for (const AbilityEffect& effect : effects) {
        const auto* change = effect.get_if<AbilityEffect::ChangeCharacteristic>();
        if (!change) {
            continue;
        }
        const CharacteristicKind kind = change->characteristic.kind;
        // Health was counted in the base; a change of Invocation counts nowhere.
        if (kind != CharacteristicKind::Health && kind != CharacteristicKind::Invocation) {
            add_to(values, kind, change->characteristic.amount);
        }
    }

    // Entries of kinds other than PA and PM are ignored. The amount is widened before its sign is
    // flipped.
    for (const model::Characteristic& used : spent) {
        if (used.kind == CharacteristicKind::PA || used.kind == CharacteristicKind::PM) {
            add_to(values, used.kind, -static_cast<std::int64_t>(used.amount));
        }
    }
    // The floor must come last. With 3 PA and changes of -5 and +4 the result is 2; flooring after
    // the first change would give 4. Health gets no floor.
    values.pa = std::max(values.pa, 0);
    values.pm = std::max(values.pm, 0);
    return values;
}

Health current_health(const model::Hero& hero, std::span<const AbilityEffect> effects) {
    // The spent list can be empty because spending touches only PA and PM.
    return {current_characteristics(hero, {}, effects).health, base_characteristics(hero, effects).health};
}

}  // namespace rules

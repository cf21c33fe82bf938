/*
 * Builds heroes, summons, durations, characteristic changes and spent points, each in one
 * expression, for the tests to pass to the rules. summon() goes through hero() and then sets the
 * invocation kind, and both change makers fall back on turns(2) when no duration is given. The
 * using declarations let code in rules::test write the model names without a prefix.
 */
#pragma once

// Short makers for the records the tests build.

#include <initializer_list>
#include <string>
#include <vector>

#include "model/ability_effect.hpp"
#include "model/hero.hpp"

namespace rules::test {

using E = model::AbilityEffect;
using model::AbilityId;
using model::CharacteristicKind;
using model::EquipmentId;
using model::HeroClass;
using model::InvocationKind;

inline model::EffectDuration forever() { return model::EffectDuration::Forever{}; }
inline model::EffectDuration turns(std::uint64_t n) { return model::EffectDuration::ForTurnTimes{n}; }

inline model::Hero hero(HeroClass hero_class, std::vector<EquipmentId> equipments = {},
                        std::vector<AbilityId> abilities = {}, std::string name = {}) {
    // Fields not assigned below keep the defaults of model::Hero; the invocation is one of them,
    // and summon() sets it afterwards.
    model::Hero h;
    h.class_ = hero_class;
    h.equipments = std::move(equipments);
    h.abilities = std::move(abilities);
    h.name = std::move(name);
    return h;
}

inline model::Hero summon(InvocationKind kind, HeroClass hero_class = HeroClass::Warrior, std::string name = {}) {
    model::Hero h = hero(hero_class, {}, {}, std::move(name));
    h.invocation = kind;
    return h;
}

inline E change(CharacteristicKind kind, std::int32_t amount, model::EffectDuration d = turns(2)) {
    return E::ChangeCharacteristic{{kind, amount}, d};
}

inline E change_self(CharacteristicKind kind, std::int32_t amount, model::EffectDuration d = turns(2)) {
    return E::ChangeCharacteristicSelf{{kind, amount}, d};
}

inline model::Characteristic spent_pa(std::int32_t amount) { return {CharacteristicKind::PA, amount}; }
inline model::Characteristic spent_pm(std::int32_t amount) { return {CharacteristicKind::PM, amount}; }

}  // namespace rules::test

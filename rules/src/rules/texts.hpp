#pragma once

// English names and description texts of game elements. The French interface
// translates them by their exact English wording, so every character matters.

#include <string>
#include <string_view>

#include "model/ability_effect.hpp"
#include "model/effect_parameters.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"

namespace rules {

std::string_view class_name(model::HeroClass hero_class);

// The fixed name shown for a summon of that kind ("Magic Dial", "Dragon Robot", ...).
std::string_view invocation_name(model::InvocationKind kind);

// The name shown for a character or a squad member.
std::string hero_display_name(const model::Hero& hero);

// These append to `text`, without separator.
void ability_name(model::AbilityId ability, std::string& text);
void equipment_name(model::EquipmentId equipment, std::string& text);
void effect_description(const model::AbilityEffect& effect, std::string& text);

std::string effect_description(const model::AbilityEffect& effect);
std::string trigger_description(const model::EffectTrigger& trigger);
std::string characteristic_label(const model::Characteristic& entry);
std::string duration_text(const model::EffectDuration& duration);

// The text form of a squad: its name.
std::string_view squad_text(const model::Squad& squad);

}  // namespace rules

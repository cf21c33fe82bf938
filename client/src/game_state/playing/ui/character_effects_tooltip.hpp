#pragma once
// The tooltip under a hero list card: the character's characteristics and the
// effects it carries, rebuilt only when what it shows changes.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/ui/character_list.hpp"
#include "rules/characteristics.hpp"

#include <span>
#include <string>
#include <vector>

namespace velmorin::game_state::playing::ui::character_effects_tooltip {

struct UiCharacterEffectsTooltip {};

// What the tooltip's children show; empty on a new card.
struct TooltipContent {
    std::string key;
};

// "PA 6  PM 3  PO 0\nPow 0  Res 0  Blk 20  Dod 0  Inv 0".
std::string stats_line(const rules::Characteristics& values);

// The carried effects, without the records of damage taken and heals received.
std::vector<model::AbilityEffect> listed_effects(std::span<const model::AbilityEffect> effects);

std::string content_key(const std::string& stats, std::span<const model::AbilityEffect> listed);

// The active-effects tooltip: in the match, outside the interface's set.
void register_character_effects_tooltip(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_effects_tooltip

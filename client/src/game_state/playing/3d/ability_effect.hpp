#pragma once
// The server's effect changes reaching the characters' effect lists: an
// ability's at its impact, a move's and a turn's or spawn's when they are read.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "model/changes.hpp"
#include "network/network.hpp"

#include <span>
#include <string>
#include <vector>

namespace velmorin::game_state::playing::three_d {

using CharacterEffectLists = engine::Query<engine::Mut<AbilityEffectReceived>, const CharacterComponent&>;

// The ids, one per change, that name no character (changes the effect systems skip).
std::vector<std::string> unknown_character_ids(std::span<const model::CharacterChange> changes,
                                               CharacterEffectLists& characters);

// Adds and removes effects as the changes say, in order; the other kinds of change are not for lists.
void apply_character_changes(std::span<const model::CharacterChange> changes, CharacterEffectLists& characters);

// A spawn's changes without the new character's own effects, which it is spawned with.
std::vector<model::CharacterChange> changes_besides_spawned(const std::vector<model::CharacterChange>& changes,
                                                            const std::string& spawned_id);

// An answer's effects reach the lists when its state lands.
void handle_ability_effect(LandedAbilityActions landed, CharacterEffectLists characters);

// Effects on characters, seen in the frame they land.
void register_ability_effect(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

#pragma once
// The current character: chosen by card, board press or key, dropped at each
// turn end and taken back when the local turn begins; and the discs that mark
// it and the hero whose card the pointer rests on.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/common/user_data/keyboard_bindings.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "network/network.hpp"

#include <optional>
#include <span>
#include <string>

namespace velmorin::game_state::playing::three_d {

// A hero chosen by its card or by key; also the component of every hero card,
// holding that card's character.
struct UiCharacterListEvent {
    std::string character_id;
    bool operator==(const UiCharacterListEvent&) const = default;
};

// The own character last current, taken back at the start of the local turn.
// Kept for the whole run, across matches.
struct RememberedCharacterResource {
    std::optional<std::string> character_id;
};

struct CurrentCharacterMarker {};
struct HoveredCharacterMarker {};

struct HoveredCardResource {
    std::optional<std::string> character_id;
};

enum class CycleDirection : std::uint8_t { Next, Previous };

// One own character as the keys see it.
struct CycleEntry {
    std::uint32_t side_number = 0;
    const std::string* id = nullptr;
};

// The character the character keys choose: the number after (or before) the
// current one exactly, else the lowest (or highest) number; none without characters.
std::optional<std::size_t> cycle_character(std::span<const CycleEntry> own, std::optional<std::uint32_t> current,
                                           CycleDirection direction);

// The ability the ability keys arm (255: none), or nothing when they do nothing.
std::optional<std::uint8_t> cycle_ability(std::span<const model::AbilityId> abilities, std::uint8_t state,
                                          CycleDirection direction);

bool has_control_target(const AbilityEffectReceived& received);

using SelectionCandidates =
    engine::Query<engine::Entity, const BoardPositionComponent&, const common::Enemy*, const AbilityEffectReceived&,
                  const CharacterState&, engine::With<CharacterComponent>, engine::Without<CurrentCharacter>>;

// Whom a press on the cell would select: the first own character met there, or an enemy under
// the player's control; never one that is dying.
std::optional<engine::Entity> selection_candidate(SelectionCandidates& candidates, const BoardPositionComponent& cell);

void change_current_character_by_click(
    engine::Commands commands, engine::MessageReader<BoardEvent> events,
    engine::Query<const BoardPositionComponent&, engine::With<CellComponent>> tiles,
    engine::Query<engine::Entity, const CharacterState&, engine::With<CurrentCharacter>> current,
    SelectionCandidates candidates);

// The character and ability keys; they run before the moves, the selection after.
void register_character_keys(engine::App& app);

// The current character and the discs that mark it and the hovered card's hero.
void register_current_character(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

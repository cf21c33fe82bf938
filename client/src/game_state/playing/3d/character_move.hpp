#pragma once
// Moves: a press asks the server; the server's path is walked cell by cell;
// ability results throw, lift, set down and place characters.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/picking/picking.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_current.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "network/network.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velmorin::game_state::playing::three_d {

inline constexpr float walking_speed = 3.0f;     // cells per second
inline constexpr float displacement_speed = 20.0f;
inline constexpr float lift_seconds = 0.1f;

// How a `Position` change of the ability moves the character.
BoardMovement ability_displacement(std::uint8_t ability, model::BoardPosition from, model::BoardPosition to);

using PressableTiles = engine::Query<const BoardPositionComponent&, engine::With<CellComponent>,
                                     engine::With<engine::Pickable>, engine::Without<CharacterComponent>>;

// A press on a cell where it selects another character asks for no move: it only selects.
void ask_move_character(
    engine::MessageReader<BoardEvent> events,
    engine::Query<const CharacterComponent&, const CharacterState&, engine::With<CurrentCharacter>> current,
    PressableTiles tiles,
    engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>, engine::Without<common::Enemy>> local_turn,
    SelectionCandidates candidates, engine::Res<network::Network> network);

void move_character(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>,
                  std::optional<engine::Mut<CharacterMove>>, const BoardMovement*>
        characters,
    engine::Query<const BoardPositionComponent&, engine::With<CellColorState>, engine::Without<CharacterComponent>>
        tiles);

// Displacements and lifts when an answer's state lands; a displacement ends the walk under way.
void move_character_by_ability(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>,
                  std::optional<engine::Mut<CharacterMove>>>
        characters);

// Move requests, the server's paths, and the displacements and lifts of abilities.
void register_character_move(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

#pragma once
// Moves: a press asks the server; the server's path is walked cell by cell;
// ability results throw, lift, set down and place characters.
#include "engine/ecs/ecs.hpp"
#include "engine/picking/picking.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "network/network.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmorin::game_state::playing::three_d {

inline constexpr float walking_speed = 3.0f;     // cells per second
inline constexpr float displacement_speed = 20.0f;
inline constexpr float lift_seconds = 0.1f;

// How a `Position` change of the ability moves the character.
BoardMovement ability_displacement(std::uint8_t ability, model::BoardPosition from, model::BoardPosition to);

// The board an ability's displacements are judged against.
struct DisplacementBoard {
    struct Standing {
        std::string id;
        model::BoardPosition cell;
        bool lifted = false;
    };
    std::vector<model::BoardPosition> tiles;
    std::vector<model::BoardPosition> forbidden;
    std::vector<Standing> characters;
};

// For each change of an ability's answer, why it cannot move its character
// (empty when it can, or when it moves nobody): a cell off the board, an
// obstacle, or a cell another character still holds once the whole answer has
// played (a swap is fine). A carried character may share its carrier's cell.
std::vector<std::optional<std::string>> displacement_faults(std::span<const model::CharacterChange> changes,
                                                            std::span<const model::CellChange> cells,
                                                            const DisplacementBoard& board);

using PressableTiles = engine::Query<const BoardPositionComponent&, engine::With<CellComponent>,
                                     engine::With<engine::Pickable>, engine::Without<CharacterComponent>>;

void ask_move_character(
    engine::MessageReader<BoardEvent> events,
    engine::Query<const CharacterComponent&, const CharacterState&, engine::With<CurrentCharacter>> current,
    PressableTiles tiles,
    engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>, engine::Without<common::Enemy>> local_turn,
    engine::Res<network::Network> network);

void move_character(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>,
                  std::optional<engine::Mut<CharacterMove>>, const BoardMovement*>
        characters,
    engine::Query<const BoardPositionComponent&, engine::With<CellColorState>, engine::Without<CharacterComponent>>
        tiles);

void move_character_by_ability(
    engine::Commands commands,
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>>
        actions,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>, const CharacterLifted*>
        characters,
    engine::Query<const BoardPositionComponent&, const ForbiddenCell*, engine::With<CellColorState>,
                  engine::Without<CharacterComponent>>
        tiles);

void move_character_y(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::Transform&, const CharacterLifted*,
                  engine::Or<engine::Added<CharacterLifted>, engine::Added<common::RemoveComponent<CharacterLifted>>>,
                  engine::With<CharacterComponent>>
        changed);

}  // namespace velmorin::game_state::playing::three_d

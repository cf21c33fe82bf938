#include "game_state/playing/3d/character_move.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/3d/mod.hpp"

#include <algorithm>
#include <optional>

namespace velmorin::game_state::playing::three_d {

namespace {

using common::RemoveComponent;
using model::CharacterChange;
using model::NetworkServerResponse;

void set_down(engine::Commands& commands, engine::Entity entity) {
    commands.entity(entity).remove<CharacterLifted>().insert(RemoveComponent<CharacterLifted>{});
}

model::BoardPosition cell_of(const BoardPositionComponent& position) { return {position.i, position.j}; }

}  // namespace

BoardMovement ability_displacement(std::uint8_t ability, model::BoardPosition from, model::BoardPosition to) {
    switch (ability) {
    case 4: case 5: case 21: case 39: case 40: case 52: case 53: case 59: case 89: case 143:
        return {from, to, MovementMode::ConstantSpeed, displacement_speed};
    case 48: case 49: case 50:
        return {from, to, MovementMode::Timed, lift_seconds};
    default:
        return {from, to, MovementMode::Instant, 0.0f};
    }
}

void ask_move_character(
    engine::MessageReader<BoardEvent> events,
    engine::Query<const CharacterComponent&, const CharacterState&, engine::With<CurrentCharacter>> current,
    PressableTiles tiles,
    engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>, engine::Without<common::Enemy>> local_turn,
    engine::Res<network::Network> network) {
    std::optional<engine::Entity> pressed;
    for (const BoardEvent& event : events.read()) {
        if (event.kind == BoardEventKind::Pressed) pressed = event.tile;
    }
    if (!pressed || local_turn.is_empty()) return;
    const CharacterComponent* mover = nullptr;
    std::uint8_t state = 0;
    for (auto [character, character_state] : current) {
        mover = &character;
        state = character_state.value;
    }
    if (!mover || state != CharacterState::Ready) return;
    const BoardPositionComponent* cell = tiles.get(*pressed);
    if (!cell) return;
    network->send_request(model::NetworkClientRequest{model::NetworkClientRequest::MoveCharacter{mover->id, cell_of(*cell)}});
}

void move_character(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>,
                  std::optional<engine::Mut<CharacterMove>>, const BoardMovement*>
        characters,
    engine::Query<const BoardPositionComponent&, engine::With<CellColorState>, engine::Without<CharacterComponent>>
        tiles) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* move = event.response.get_if<NetworkServerResponse::MoveCharacter>();
        if (!move) continue;
        std::optional<engine::Entity> mover;
        for (auto [entity, character, position, path, movement] : characters) {
            if (character.id != move->id) continue;
            mover = entity;
            break;
        }
        if (!mover) {
            engine::log::warn(log_target, "Skipping the move of character {}: no such character", move->id);
            continue;
        }
        const auto off_board = std::find_if(move->path.begin(), move->path.end(), [&](const model::BoardPosition& cell) {
            for (auto [tile] : tiles)
                if (tile.is(cell)) return false;
            return true;
        });
        engine::EntityCommands walker = commands.entity(*mover);
        if (off_board != move->path.end()) {
            // The walk is dropped but still ends, so the character's state comes back to ready.
            engine::log::warn(log_target, "Skipping the path of character {}: no tile at ({}, {})", move->id,
                              off_board->i, off_board->j);
            walker.insert(CharacterMove{});
        } else {
            walker.insert(CharacterMove{std::vector<model::BoardPosition>(move->path.rbegin(), move->path.rend())});
        }
        for (const CharacterChange& change : move->changes) {
            if (change.character_id() != move->id) continue;
            if (change.is<CharacterChange::Death>()) {
                walker.insert(DeathAfterMove{});
            } else if (const auto* effect = change.get_if<CharacterChange::NewAbilityEffectReceived>()) {
                if (effect->effect.is<model::AbilityEffect::Damage>()) walker.insert(HitAfterMove{});
            } else if (change.is<CharacterChange::Unlifted>()) {
                set_down(commands, *mover);
            }
        }
    }

    for (auto [entity, character, position, path, movement] : characters) {
        if (movement || !path) continue;
        CharacterMove& steps = **path;  // marks it changed
        if (steps.path.empty()) {
            engine::log::info(log_target, "Character {} ends its walk on ({}, {})", character.id, position.read().i,
                              position.read().j);
            commands.entity(entity).remove<CharacterMove>().insert(RemoveComponent<CharacterMove>{});
            continue;
        }
        const model::BoardPosition next = steps.path.back();
        steps.path.pop_back();
        commands.entity(entity).insert(BoardMovement{cell_of(position.read()), next, MovementMode::ConstantSpeed, walking_speed});
        *position = BoardPositionComponent{next.i, next.j};
    }
}

std::vector<std::optional<std::string>> displacement_faults(std::span<const CharacterChange> changes,
                                                            std::span<const model::CellChange> cells,
                                                            const DisplacementBoard& board) {
    using Standing = DisplacementBoard::Standing;
    auto holds = [](const std::vector<model::BoardPosition>& list, model::BoardPosition cell) {
        return std::find(list.begin(), list.end(), cell) != list.end();
    };
    // The action's own obstacles count: a push into a wall it breaks is fine.
    std::vector<model::BoardPosition> forbidden = board.forbidden;
    for (const model::CellChange& change : cells) {
        const auto* modify = change.get_if<model::CellChange::Modify>();
        if (!modify) continue;
        std::erase(forbidden, modify->position);
        if (modify->state.is<model::CellState::Forbidden>()) forbidden.push_back(modify->position);
    }
    auto named = [](std::vector<Standing>& standing, const std::string& id) -> Standing* {
        Standing* found = nullptr;
        for (Standing& one : standing)
            if (one.id == id) found = &one;
        return found;
    };

    std::vector<Standing> after = board.characters;
    std::vector<std::string> dying;
    for (const CharacterChange& change : changes) {
        if (change.is<CharacterChange::Death>()) dying.push_back(change.character_id());
        Standing* one = named(after, change.character_id());
        if (!one) continue;
        if (const auto* thrown = change.get_if<CharacterChange::Thrown>()) {
            *one = {one->id, thrown->position, false};
        } else if (const auto* lifted = change.get_if<CharacterChange::Lifted>()) {
            *one = {one->id, lifted->position, true};
        } else if (const auto* placed = change.get_if<CharacterChange::Position>()) {
            one->cell = placed->position;
        } else if (change.is<CharacterChange::Unlifted>()) {
            one->lifted = false;
        }
    }

    std::vector<std::optional<std::string>> faults(changes.size());
    std::vector<Standing> now = board.characters;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const CharacterChange& change = changes[k];
        const auto* thrown = change.get_if<CharacterChange::Thrown>();
        const auto* lifted = change.get_if<CharacterChange::Lifted>();
        const auto* placed = change.get_if<CharacterChange::Position>();
        const bool unlifted = change.is<CharacterChange::Unlifted>();
        if (!thrown && !lifted && !placed && !unlifted) continue;
        Standing* one = named(now, change.character_id());
        if (!one) {
            faults[k] = "no such character";
            continue;
        }
        if (unlifted) {
            one->lifted = false;
            continue;
        }
        const model::BoardPosition to = thrown ? thrown->position : lifted ? lifted->position : placed->position;
        const bool carried = lifted || (placed && one->lifted);
        if (!holds(board.tiles, to)) {
            faults[k] = fmt::format("no tile at ({}, {})", to.i, to.j);
        } else if (holds(forbidden, to)) {
            faults[k] = fmt::format("({}, {}) holds an obstacle", to.i, to.j);
        } else if (!carried) {
            for (const Standing& other : after) {
                if (other.id == one->id || other.lifted || !(other.cell == to)) continue;
                if (std::find(dying.begin(), dying.end(), other.id) != dying.end()) continue;
                faults[k] = fmt::format("({}, {}) is taken by {}", to.i, to.j, other.id);
                break;
            }
        }
        if (faults[k]) continue;
        one->cell = to;
        if (thrown || lifted) one->lifted = lifted != nullptr;
    }
    return faults;
}

void move_character_by_ability(
    engine::Commands commands,
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>>
        actions,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>, const CharacterLifted*>
        characters,
    engine::Query<const BoardPositionComponent&, const ForbiddenCell*, engine::With<CellColorState>,
                  engine::Without<CharacterComponent>>
        tiles) {
    std::optional<DisplacementBoard> board;
    for (auto [action, state] : actions) {
        if (state != AbilityActionState::Applied || action.character_changes.empty()) continue;
        if (!board) {
            board.emplace();
            for (auto [cell, forbidden] : tiles) {
                board->tiles.push_back(cell_of(cell));
                if (forbidden) board->forbidden.push_back(cell_of(cell));
            }
        }
        board->characters.clear();
        for (auto [entity, character, position, lift] : characters)
            board->characters.push_back({character.id, cell_of(position.read()), lift != nullptr});
        const std::vector<std::optional<std::string>> faults =
            displacement_faults(action.character_changes, action.cell_changes, *board);

        for (std::size_t k = 0; k < action.character_changes.size(); ++k) {
            const CharacterChange& change = action.character_changes[k];
            const auto* thrown = change.get_if<CharacterChange::Thrown>();
            const auto* lifted = change.get_if<CharacterChange::Lifted>();
            const auto* placed = change.get_if<CharacterChange::Position>();
            const bool unlifted = change.is<CharacterChange::Unlifted>();
            if (!thrown && !lifted && !placed && !unlifted) continue;
            if (faults[k]) {
                engine::log::warn(log_target, "Skipping the displacement of character {}: {}", change.character_id(),
                                  *faults[k]);
                continue;
            }
            std::optional<std::pair<engine::Entity, engine::Mut<BoardPositionComponent>>> named;
            for (auto [entity, character, position, lift] : characters) {
                if (character.id == change.character_id()) named.emplace(entity, position);
            }
            if (!named) continue;
            auto& [entity, position] = *named;
            if (unlifted) {
                set_down(commands, entity);
                continue;
            }
            const model::BoardPosition from = cell_of(position.read());
            model::BoardPosition to;
            BoardMovement movement;
            if (thrown) {
                set_down(commands, entity);
                to = thrown->position;
                movement = {from, to, MovementMode::Timed, lift_seconds};
            } else if (lifted) {
                commands.entity(entity).insert(CharacterLifted{});
                to = lifted->position;
                movement = {from, to, MovementMode::Timed, lift_seconds};
            } else {
                to = placed->position;
                movement = ability_displacement(action.ability, from, to);
            }
            commands.entity(entity).insert(movement);
            *position = BoardPositionComponent{to.i, to.j};
        }
    }
}

void move_character_y(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::Transform&, const CharacterLifted*,
                  engine::Or<engine::Added<CharacterLifted>, engine::Added<common::RemoveComponent<CharacterLifted>>>,
                  engine::With<CharacterComponent>>
        changed) {
    for (auto [entity, transform, lifted] : changed) {
        commands.entity(entity).insert(
            MovementY{MovementMode::Timed, lift_seconds, transform.translation.y, lifted ? 1.0f : 0.0f});
    }
}

}  // namespace velmorin::game_state::playing::three_d

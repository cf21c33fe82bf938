/*
 * Turns a press into a request to walk, and the server's answers into steps on the board. A walk
 * answer is kept as a list of cells on the character and used up one cell at a time, each step
 * waiting until the BoardMovement of the one before is gone. Landed ability actions put characters
 * elsewhere directly and cut short a walk in progress. The logical position jumps to the target at
 * once, while the BoardMovement beside it describes the way there, so the old cell must be read
 * before the position is written.
 */
#include "game_state/playing/3d/character_move.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <algorithm>
#include <optional>

namespace velmorin::game_state::playing::three_d {

namespace {

using common::RemoveComponent;
using model::CharacterChange;
using model::NetworkServerResponse;

// Taking the flag off is not enough, since move_character_y reacts to added components: the
// RemoveComponent marker is what it sees.
void set_down(engine::Commands& commands, engine::Entity entity) {
    commands.entity(entity).remove<CharacterLifted>().insert(RemoveComponent<CharacterLifted>{});
}

model::BoardPosition cell_of(const BoardPositionComponent& position) { return {position.i, position.j}; }

}  // namespace

// The ability number decides how the character gets there. A number without a case of its own
// falls to the default, a jump with no speed or duration.
BoardMovement ability_displacement(std::uint8_t ability, model::BoardPosition from, model::BoardPosition to) {
    using model::AbilityId;
    switch (static_cast<AbilityId>(ability)) {
        // A slide at a constant speed.
        case AbilityId::RecoilShot:
        case AbilityId::ScatterShot:
        case AbilityId::Charge:
        case AbilityId::Fear:
        case AbilityId::DeepFear:
        case AbilityId::Headbutt:
        case AbilityId::CatchUp:
        case AbilityId::Ahead:
        case AbilityId::StrangeHit:
        case AbilityId::Attraction:
            return {from, to, MovementMode::ConstantSpeed, displacement_speed};
        // A lift or a throw: a timed flight.
        case AbilityId::Lift:
        case AbilityId::Throw:
        case AbilityId::BadThrow:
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
    SelectionCandidates candidates, engine::Res<network::Network> network) {
    std::optional<engine::Entity> pressed;
    // Reads all waiting events and keeps the last press. They are used up even when the checks
    // below end the call, so a press in the other player's turn does not come back later.
    for (const BoardEvent& event : events.read()) {
        if (event.kind == BoardEventKind::Pressed) pressed = event.tile;
    }
    if (!pressed || local_turn.is_empty()) return;
    const CharacterComponent* mover = nullptr;
    CharacterState state;
    for (auto [character, character_state] : current) {
        mover = &character;
        state = character_state;
    }
    if (!mover || !state.is(CharacterStateKind::Ready)) return;
    const BoardPositionComponent* cell = tiles.get(*pressed);
    // A press that would select a character is left to the selection, so the same press does not
    // also ask for a walk.
    if (!cell || selection_candidate(candidates, *cell)) return;
    // Nothing moves yet: the position changes only after move_character has read the answer.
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
        // One cell without a tile is enough to drop the whole path, not just the part behind it.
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
            // Stored backwards so that each step is a pop_back: an answer A, B, C is kept as C, B,
            // A and A is taken first.
            walker.insert(CharacterMove{std::vector<model::BoardPosition>(move->path.rbegin(), move->path.rend())});
        }
        for (const CharacterChange& change : move->changes) {
            // The changes can name other characters too; only the walker's own count here. Death
            // and damage just leave a marker, while being set down is carried out right here.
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
        // Without this check the next cell would replace a step still under way.
        if (movement || !path) continue;
        CharacterMove& steps = **path;  // marks it changed
        // Reached only once the last step's BoardMovement is gone, so the walk ends on arrival.
        // The empty path stored for a dropped walk ends here as well.
        if (steps.path.empty()) {
            engine::log::info(log_target, "Character {} ends its walk on ({}, {})", character.id, position.read().i,
                              position.read().j);
            commands.entity(entity).remove<CharacterMove>().insert(RemoveComponent<CharacterMove>{});
            continue;
        }
        const model::BoardPosition next = steps.path.back();
        steps.path.pop_back();
        // At (1, 1) with (1, 3), (1, 2) stored, (1, 2) is taken, the movement runs from (1, 1) to
        // (1, 2), and (1, 3) is left for later.
        commands.entity(entity).insert(BoardMovement{cell_of(position.read()), next, MovementMode::ConstantSpeed, walking_speed});
        *position = BoardPositionComponent{next.i, next.j};
    }
}

void move_character_by_ability(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Mut<BoardPositionComponent>,
                  std::optional<engine::Mut<CharacterMove>>>
        characters) {
    // The server decides where characters stand: a cell with an obstacle or another character is
    // taken as it says. Cells off the board left the answer when its action was made.
    for (auto [action] : landed) {
        // The position is written directly but the movement goes through commands, so a second
        // change for the same character starts at the cell the first one gave it, and its movement
        // replaces the first.
        for (const CharacterChange& change : action.character_changes) {
            const auto* thrown = change.get_if<CharacterChange::Thrown>();
            const auto* lifted = change.get_if<CharacterChange::Lifted>();
            const auto* placed = change.get_if<CharacterChange::Position>();
            const bool unlifted = change.is<CharacterChange::Unlifted>();
            if (!thrown && !lifted && !placed && !unlifted) continue;
            struct Named {
                engine::Entity entity;
                engine::Mut<BoardPositionComponent> position;
                std::optional<engine::Mut<CharacterMove>> walk;
            };
            std::optional<Named> named;
            for (auto [entity, character, position, walk] : characters) {
                if (character.id == change.character_id()) named.emplace(Named{entity, position, walk});
            }
            if (!named) continue;
            auto& [entity, position, walk] = *named;
            // Only the lifted state changes here; the cell and any walk stay as they are.
            if (unlifted) {
                set_down(commands, entity);
                continue;
            }
            // The server answered the whole walk before this: what is left of it is not walked. It
            // ends through its usual end once the slide arrives.
            if (walk && !walk->read().path.empty()) (*walk)->path.clear();
            const model::BoardPosition from = cell_of(position.read());
            model::BoardPosition to;
            BoardMovement movement;
            // A throw and a lift take the timed flight whatever the ability; only a plain position
            // change asks ability_displacement.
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

namespace {

void move_character_y(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::Transform&, const CharacterLifted*,
                  engine::Or<engine::Added<CharacterLifted>, engine::Added<common::RemoveComponent<CharacterLifted>>>,
                  engine::With<CharacterComponent>>
        changed) {
    for (auto [entity, transform, lifted] : changed) {
        // The filter tells that the state changed, the pointer which way: up to 1 with the flag,
        // down to 0 without. Starting from the present y avoids a jump when an earlier rise or
        // fall is still under way.
        commands.entity(entity).insert(
            MovementY{MovementMode::Timed, lift_seconds, transform.translation.y, lifted ? 1.0f : 0.0f});
    }
}

}  // namespace

void register_character_move(engine::App& app) {
    using engine::system;
    // A walk the server answered after a displacement starts from where it put the character.
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Moves, system<ask_move_character>(),
                                  system<move_character>().after<move_character_by_ability>(),
                                  system<move_character_by_ability>(),
                                  system<move_character_y>().after<move_character_by_ability>()));
}

}  // namespace velmorin::game_state::playing::three_d

#pragma once
// Abilities cast from the board: a press on a target asks the server, and each
// of the server's answers becomes an action entity that waits for its impact,
// turns `Applied` (the moment every effect system applies its lists) and goes.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/picking/picking.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "model/identifiers.hpp"
#include "network/network.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <cstdint>
#include <optional>

namespace velmorin::game_state::playing::three_d {

// A generic action shows nothing and reaches its impact once it has waited longer than this.
inline constexpr std::uint32_t generic_action_wait_ms = 250;

// Whether the server's answer to `ability` by this caster is timed here (no spell to show)
// rather than by a spell effect.
bool is_generic_ability_action(model::AbilityId ability, bool caster_is_enemy);

// The timer after one frame: whole milliseconds of the delta added, saturating.
std::uint32_t advance_action_timer(std::uint32_t timer_ms, std::chrono::nanoseconds delta);

// The request a press on `cell` makes for the armed caster, or none when the cell is no target.
std::optional<model::NetworkClientRequest> ability_request(const CharacterComponent& caster, model::AbilityId ability,
                                                           const model::BoardPosition& cell,
                                                           const AbilityTargets& targets);

// Where the server's answers may put a character or an effect.
using BoardTiles = engine::Query<const BoardPositionComponent&, engine::With<CellComponent>>;

// What of an answer's lists is off the board (a character placed, thrown or lifted
// there, a cell change there), in words for the log; those entries are taken out.
std::vector<std::string> drop_changes_off_the_board(std::vector<model::CharacterChange>& characters,
                                                    std::vector<model::CellChange>& cells,
                                                    const std::function<bool(const model::BoardPosition&)>& on_board);

// The same for a new action, each entry taken out logged once; the rest of the answer lands.
void drop_action_changes_off_the_board(AbilityActionComponent& action, BoardTiles& tiles);

// The impact: the looks of an answer play now, and its state lands unless it already has.
void reach_impact(engine::Commands& commands, engine::Entity action, engine::Mut<AbilityActionState>& state);

// The head of the world's frame: before a message of the server is applied, every earlier answer
// whose impact is still to come lands its state (there is one at most: each message lands those before).
void land_overtaken_ability_actions(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const AbilityActionComponent&, engine::Without<AbilityActionLanded>> pending);

// Spell actions keep their own clock.
using AbilityActions = engine::Query<engine::Entity, engine::Mut<AbilityActionState>, engine::Mut<AbilityActionComponent>,
                                     engine::Without<AbilitySpellComponent>>;

void handle_generic_ability_actions(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Res<engine::Time> time,
    engine::Query<engine::Entity, const BoardPositionComponent&, const CharacterComponent&, const common::Enemy*>
        characters,
    AbilityActions actions, BoardTiles tiles);

// Ability requests, after the frame's moves, selection and reach have seen the press.
void register_ability_action(engine::App& app);

// The landing of overtaken answers, first of the world's frame.
void register_ability_landing(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

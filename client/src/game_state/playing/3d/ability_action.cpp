/*
 * Carries an ability from the press on a tile to the impact of the server's answer. A press on a
 * target sends a request; each Ability answer that no spell shows is spawned as a Pending action,
 * timed here until `reach_impact` turns it Applied, and marked for removal on the following run.
 * State and looks can part ways: when another server message arrives first,
 * `land_overtaken_ability_actions` inserts AbilityActionLanded while the action stays Pending and
 * keeps its timer. That landing has to run before new answers become actions.
 */
#include "game_state/playing/3d/ability_action.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace velmorin::game_state::playing::three_d {

// The exact negation of the spell test, so the choice between the two paths has one source and
// cannot drift apart.
bool is_generic_ability_action(model::AbilityId ability, bool caster_is_enemy) {
    return !ability_action_shows_spell(ability, caster_is_enemy);
}

// Works on whole milliseconds and carries no remainder: a frame of 16.9 ms adds 16, and a frame
// shorter than 1 ms adds nothing.
std::uint32_t advance_action_timer(std::uint32_t timer_ms, std::chrono::nanoseconds delta) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(delta).count();
    // Must come before the cast to unsigned, where a negative count would turn into a huge one and
    // push the timer straight to its maximum.
    if (millis <= 0) return timer_ms;
    constexpr std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
    // The sum is made in 64 bits so that it cannot wrap: 4294967290 plus 16 is cut to 4294967295,
    // where a 32-bit sum would restart near zero and make the action wait again.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(top, timer_ms + static_cast<std::uint64_t>(millis)));
}

// The target list alone decides: an empty one refuses every cell. Whether the ability is armed is
// for the calling system to check.
std::optional<model::NetworkClientRequest> ability_request(const CharacterComponent& caster, model::AbilityId ability,
                                                           const model::BoardPosition& cell,
                                                           const AbilityTargets& targets) {
    if (std::find(targets.cells.begin(), targets.cells.end(), cell) == targets.cells.end()) return std::nullopt;
    return model::NetworkClientRequest{model::NetworkClientRequest::Ability{caster.id, ability, cell}};
}

// Edits both lists in place and keeps the order of what stays. The returned texts list the
// character changes first, then the cell changes.
std::vector<std::string> drop_changes_off_the_board(std::vector<model::CharacterChange>& characters,
                                                    std::vector<model::CellChange>& cells,
                                                    const std::function<bool(const model::BoardPosition&)>& on_board) {
    using model::CharacterChange;
    std::vector<std::string> dropped;
    auto where = [](const model::BoardPosition& cell) { return fmt::format("({}, {})", cell.i, cell.j); };
    // The predicate also writes the log text, which works because `erase_if` tests each entry
    // once, before that entry is gone.
    std::erase_if(characters, [&](const CharacterChange& change) {
        // Stays null for a change that carries no position, such as an added effect; such a change
        // is kept whatever the board looks like.
        const model::BoardPosition* cell = nullptr;
        if (const auto* thrown = change.get_if<CharacterChange::Thrown>()) cell = &thrown->position;
        if (const auto* lifted = change.get_if<CharacterChange::Lifted>()) cell = &lifted->position;
        if (const auto* placed = change.get_if<CharacterChange::Position>()) cell = &placed->position;
        // The null test has to come first, since the board test dereferences the pointer.
        if (!cell || on_board(*cell)) return false;
        dropped.push_back(fmt::format("character {} moved to {}", change.character_id(), where(*cell)));
        return true;
    });
    std::erase_if(cells, [&](const model::CellChange& change) {
        if (on_board(change.position())) return false;
        dropped.push_back("cell change at " + where(change.position()));
        return true;
    });
    return dropped;
}

// A cell is on the board when some tile entity has it, found by scanning the tiles for each
// position asked about. With no tile spawned, every change that has a position would be dropped.
void drop_action_changes_off_the_board(AbilityActionComponent& action, BoardTiles& tiles) {
    auto on_board = [&](const model::BoardPosition& cell) {
        for (auto [tile] : tiles)
            if (tile.is(cell)) return true;
        return false;
    };
    for (const std::string& dropped : drop_changes_off_the_board(action.character_changes, action.cell_changes, on_board))
        engine::log::warn(log_target, "Skipping the server's ability change off the board: {}", dropped);
}

namespace {

// Ends in one of three ways: a request for a target cell, a disarmed caster for a tile that is no
// target, or nothing at all when the caster, the press, the armed ability or the pickable tile is
// lacking.
void ask_ability_action(
    engine::MessageReader<BoardEvent> events, engine::Res<network::Network> network,
    engine::Res<AbilityTargets> targets,
    engine::Query<engine::Entity, engine::Mut<CharacterState>, const CharacterComponent&, engine::With<CurrentCharacter>>
        current,
    engine::Query<const BoardPositionComponent&, engine::With<CellComponent>, engine::With<engine::Pickable>> tiles) {
    // With several presses in one frame the last one counts, so one run sends at most one request.
    std::optional<engine::Entity> pressed;
    for (const BoardEvent& event : events.read())
        if (event.kind == BoardEventKind::Pressed) pressed = event.tile;

    std::optional<engine::Entity> caster;
    for (auto [entity, state, character] : current) caster = entity;
    if (!caster || !pressed) return;
    // Dereferenced without a test because the entity has just come out of this same query.
    auto found = current.get(*caster);
    auto& [entity, state, character] = *found;
    const std::optional<model::AbilityId> armed = state.read().armed_ability();
    if (!armed) return;
    // Finds only cells that are Pickable. A press on anything else leaves the ability armed.
    const BoardPositionComponent* tile = tiles.get(*pressed);
    if (!tile) return;

    const model::BoardPosition cell{tile->i, tile->j};
    if (std::optional<model::NetworkClientRequest> request =
            ability_request(character, *armed, cell, *targets)) {
        // Returns before the state is touched, so sending a request does not itself disarm the
        // caster.
        network->send_request(*request);
        return;
    }
    // Reached only when the pressed tile is no target: the press cancels the armed ability instead
    // of casting it.
    state->set(CharacterStateKind::Ready);
}

}  // namespace

// Shared end of the wait, for an action whose state has already landed as well as for one whose
// state has not. Both steps belong together: the state alone would leave the action among those
// `land_overtaken_ability_actions` still looks for.
void reach_impact(engine::Commands& commands, engine::Entity action, engine::Mut<AbilityActionState>& state) {
    *state = AbilityActionState::Applied;
    commands.entity(action).insert(AbilityActionLanded{});  // lands nothing a second time
}

// Lands the state only. The action stays Pending, so its timer runs on and its looks still come at
// the impact.
void land_overtaken_ability_actions(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const AbilityActionComponent&, engine::Without<AbilityActionLanded>> pending) {
    // Any message the server sent later, whatever it changes (a cell the border closes, a cooldown, gold).
    if (responses.is_empty()) return;
    // Only the arrival matters here, not the content. Left unread, the same messages would count
    // again on the next run and land the very actions they had brought.
    responses.clear();
    for (auto [entity, action] : pending) {
        engine::log::info(log_target, "Ability {} lands before the server's next message",
                          model::name(static_cast<model::AbilityId>(action.ability)));
        // The marker also takes the action out of this query, so it is landed and logged here
        // once.
        commands.entity(entity).insert(AbilityActionLanded{});
    }
}

// Works in three passes: new answers become actions, actions already Applied are marked for
// removal, and Pending ones are timed or brought to their impact.
void handle_generic_ability_actions(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Res<engine::Time> time,
    engine::Query<engine::Entity, const BoardPositionComponent&, const CharacterComponent&, const common::Enemy*>
        characters,
    AbilityActions actions, BoardTiles tiles) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* answer = event.response.get_if<model::NetworkServerResponse::Ability>();
        if (!answer) continue;
        // Copies what the action needs out of the query's row, so it can be used once the search
        // loop has ended.
        struct Caster {
            engine::Entity entity;
            model::BoardPosition cell;
            bool enemy = false;
        };
        std::optional<Caster> caster;
        for (auto [entity, position, character, enemy] : characters) {
            // Ids are compared until the first match, and the cell is the one the caster stands on
            // as the answer is read.
            if (character.id != answer->caster_id) continue;
            caster = Caster{entity, {position.i, position.j}, enemy != nullptr};
            break;
        }
        // A spell action is the spell side's.
        if (caster && !is_generic_ability_action(answer->ability, caster->enemy)) continue;
        if (!caster) {
            // Its damage, deaths and cell changes still land, as a generic action with no caster:
            // no clip, no spell, no trap drawn. The spell side skips it silently: this is the one warning.
            engine::log::warn(log_target, "The server's ability {} from unknown character {} lands without its caster",
                              model::name(answer->ability), answer->caster_id);
        }
        // Without a caster, the placeholder entity stands in for it and the target cell doubles as
        // the caster's cell, so both positions are always filled.
        AbilityActionComponent action{.character_changes = answer->character_changes,
                                      .cell_changes = answer->cell_changes,
                                      .caster = caster ? caster->entity : engine::Entity::placeholder(),
                                      .caster_position = caster ? caster->cell : answer->target,
                                      .target_position = answer->target,
                                      .timer_ms = 0,
                                      .ability = static_cast<std::uint8_t>(answer->ability)};
        // Done before the spawn, so no system ever meets an entry that is off the board.
        drop_action_changes_off_the_board(action, tiles);
        commands.spawn(std::move(action), AbilityActionState::Pending);
    }

    // Marked on the run after the impact, so every reader sees `Applied` while the lists exist.
    for (auto [entity, state, action] : actions) {
        if (state.read() == AbilityActionState::Applied) commands.entity(entity).insert(common::RemovedEntity{});
    }
    for (auto [entity, state, action] : actions) {
        // The query does not exclude AbilityActionLanded, so an overtaken action is still timed
        // here.
        if (state.read() != AbilityActionState::Pending) continue;
        // The test sees the timer as the previous run left it. With frames of 100 ms it goes 0,
        // 100, 200, 300, and the fourth run finds 300 and makes the impact; a timer of exactly 250
        // waits one more run.
        if (action.read().timer_ms <= generic_action_wait_ms)
            action->timer_ms = advance_action_timer(action.read().timer_ms, time->delta);
        else
            reach_impact(commands, entity, state);
    }
}

// Only the request and the timing are registered here; the landing has its own function because it
// belongs to another phase.
void register_ability_action(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Abilities, system<ask_ability_action>(),
                                                  system<handle_generic_ability_actions>()));
}

void register_ability_landing(engine::App& app) {
    using engine::system;
    // Its phase comes first: before every system that lands a part of an answer's state, and before
    // this frame's answers become actions, which are not overtaken by the message that brings them.
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Land, system<land_overtaken_ability_actions>()));
}

}  // namespace velmorin::game_state::playing::three_d

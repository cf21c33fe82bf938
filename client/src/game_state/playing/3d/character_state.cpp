/*
 * Moves each character between ready, armed, moving, attacking, hit and dying. Three sources drive
 * the changes: interface events for the selected character, server answers matched by character
 * id, and the removal markers that appear when a walk or a clip ends. Dying is final for every
 * system here, and the interface can't interrupt a walk. Systems write the state directly, so a
 * later one sees what an earlier one set in the same frame. Hits and deaths of an ability come
 * from its action entity, those of other answers straight from the message.
 */
#include "game_state/playing/3d/character_state.hpp"

#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/character_move.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <optional>

namespace velmorin::game_state::playing::three_d {

namespace {

using model::CharacterChange;
using model::NetworkServerResponse;

using Kind = CharacterStateKind;

// A dying character plays its death whatever the server says next.
void set_named_unless_dying(CharacterStates& characters, const std::string& id, Kind kind) {
    for (auto [character, state] : characters) {
        if (character.id == id && !state.read().is(Kind::Dying)) state->set(kind);
    }
}

}  // namespace

void character_state_from_changes(const std::vector<CharacterChange>& changes, CharacterStates& characters,
                                  StateChanges which) {
    for (const CharacterChange& change : changes) {
        // The filter drops one kind: Deaths leaves effect null, Hits forces death to false, and
        // Both lets each through. With Both, damage followed by death for one id sets Hit and then
        // Dying, while death followed by damage stays at Dying. Effects other than damage change
        // no state.
        const bool death = which != StateChanges::Hits && change.is<CharacterChange::Death>();
        const auto* effect = which != StateChanges::Deaths ? change.get_if<CharacterChange::NewAbilityEffectReceived>()
                                                           : nullptr;
        const bool damage = effect && effect->effect.is<model::AbilityEffect::Damage>();
        if (!death && !damage) continue;
        // Of several characters with the id, the last one met.
        std::optional<engine::Mut<CharacterState>> named;
        for (auto [character, state] : characters) {
            if (character.id == change.character_id()) named = state;
        }
        // Dying is final: a later hit or a second death asks for no other clip.
        if (!named || named->read().is(Kind::Dying)) continue;
        (*named)->set(death ? Kind::Dying : Kind::Hit);
    }
}

void change_character_state_reacting_to_ui(engine::MessageReader<UiCharacterAbilityEvent> abilities,
                                           engine::MessageReader<UiPlayerEvent> add_hero,
                                           engine::Query<engine::Mut<CharacterState>, engine::With<CurrentCharacter>> current) {
    std::optional<engine::Mut<CharacterState>> selected;
    for (auto [state] : current) selected = state;

    std::optional<std::uint8_t> newest;
    // Only the last choice of the frame counts: ability 3 followed by 255 ends in Ready, with
    // nothing armed. The events are read even when no character is selected, so a choice made then
    // isn't applied to a later selection.
    for (const UiCharacterAbilityEvent& event : abilities.read()) newest = event.ability;
    if (newest && selected && !selected->read().is_any_of({Kind::Moving, Kind::Dying})) {
        if (*newest == no_ability) (*selected)->set(Kind::Ready);
        else (*selected)->arm(static_cast<model::AbilityId>(*newest));
    }

    bool pressed = false;
    for (const UiPlayerEvent& event : add_hero.read()) {
        (void)event;
        pressed = true;
    }
    // Comes after the ability choice, so a press of the add-hero button in the same frame also
    // cancels an ability armed just above.
    if (pressed && selected && !selected->read().is_any_of({Kind::Ready, Kind::Moving, Kind::Dying})) {
        (*selected)->set(Kind::Ready);
    }
}

void change_character_state_when_character_change(
    engine::Query<engine::Mut<CharacterState>, engine::Added<CurrentCharacter>> selected) {
    std::optional<engine::Mut<CharacterState>> last;
    for (auto [state] : selected) last = state;
    // A newly selected character starts with nothing armed. A walk or a death under way is left
    // alone, since each ends through its own course.
    if (last && !last->read().is_any_of({Kind::Moving, Kind::Dying})) (*last)->set(Kind::Ready);
}

namespace {

void change_character_state_reacting_to_server(engine::MessageReader<network::NetworkServerResponseEvent> responses,
                                               CharacterStates characters) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const NetworkServerResponse& response = event.response;
        if (const auto* move = response.get_if<NetworkServerResponse::MoveCharacter>()) {
            set_named_unless_dying(characters, move->id, Kind::Moving);
        } else if (const auto* ability = response.get_if<NetworkServerResponse::Ability>()) {
            set_named_unless_dying(characters, ability->caster_id, Kind::Attacking);
        } else if (response.is<NetworkServerResponse::EndTurn>()) {
            for (auto [character, state] : characters) {
                // The turn end clears armed abilities and unfinished attacks or hits on both
                // sides. A walking character is left out because the end of its walk settles its
                // state, including a hit or death waiting for it.
                if (!state.read().is_any_of({Kind::Ready, Kind::Moving, Kind::Dying})) state->set(Kind::Ready);
            }
        }
    }
}

void change_character_state_when_finish_move(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::Mut<CharacterState>, const DeathAfterMove*, const HitAfterMove*,
                  engine::Added<common::RemoveComponent<CharacterMove>>>
        arrived) {
    // The marker for the removed CharacterMove is what tells that the walk is over. Both waiting
    // tags are taken off before the dying check, so that neither can act again at the end of
    // another walk.
    for (auto [entity, state, death, hit] : arrived) {
        if (death) commands.entity(entity).remove<DeathAfterMove>();
        if (hit) commands.entity(entity).remove<HitAfterMove>();
        // Killed on the way: its death clip plays on and ends it.
        if (state.read().is(Kind::Dying)) continue;
        // Death outranks a hit: a character carrying both tags ends in Dying, one with only the
        // hit tag in Hit, and one with neither in Ready.
        state->set(death ? Kind::Dying : hit ? Kind::Hit : Kind::Ready);
    }
}

void change_character_state_when_finish_attack(
    engine::Query<engine::Mut<CharacterState>, engine::Added<common::RemoveComponent<CharacterAnimation>>> ended) {
    for (auto [state] : ended) {
        // Only the two states that last as long as their clip return to Ready. A character that
        // has meanwhile started to walk or die keeps its state when an older clip's removal is
        // seen.
        if (state.read().is_any_of({Kind::Attacking, Kind::Hit})) state->set(Kind::Ready);
    }
}

}  // namespace

void change_character_state_with_ability_effect(
    LandedAbilityActions landed,
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>> actions,
    engine::MessageReader<network::NetworkServerResponseEvent> responses, CharacterStates characters) {
    // A death is state and lands with its answer; a hit is the clip of the impact.
    for (auto [action] : landed)
        character_state_from_changes(action.character_changes, characters, StateChanges::Deaths);
    // The query yields actions whose state changed, so the hits are applied when an action turns
    // Applied, not again in each frame it stays so.
    for (auto [action, state] : actions) {
        if (state == AbilityActionState::Applied)
            character_state_from_changes(action.character_changes, characters, StateChanges::Hits);
    }
    // Ability answers have no branch here, because their changes arrive through the action
    // entities above; handling them here too would show the hit before the impact.
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const NetworkServerResponse& response = event.response;
        if (const auto* spawn = response.get_if<NetworkServerResponse::SpawnCharacter>()) {
            character_state_from_changes(spawn->changes, characters);
        } else if (const auto* end_turn = response.get_if<NetworkServerResponse::EndTurn>()) {
            character_state_from_changes(end_turn->changes, characters);
        } else if (const auto* move = response.get_if<NetworkServerResponse::MoveCharacter>()) {
            // The mover's own hit or death waits for the end of its path.
            std::vector<CharacterChange> others;
            for (const CharacterChange& change : move->changes) {
                // If a move by "a" lists damage to "a" and "b", only the change for "b" is passed
                // on now.
                if (change.character_id() != move->id) others.push_back(change);
            }
            character_state_from_changes(others, characters);
        }
    }
}

void register_character_state(engine::App& app) {
    using engine::system;
    app.add_message<UiCharacterAbilityEvent>();
    app.add_message<UiPlayerEvent>();
    app.add_systems(
        engine::Update,
        world_systems(Playing3dPhase::Characters, system<change_character_state_reacting_to_server>(),
                      system<change_character_state_reacting_to_ui>(),
                      system<change_character_state_when_character_change>(),
                      system<change_character_state_with_ability_effect>(),
                      system<change_character_state_when_finish_attack>().after<play_character_animation>()));
    // A walk's end changes the state in the frame the walk ends.
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Moves, system<change_character_state_when_finish_move>()
                                                                             .after<move_character>()));
}

}  // namespace velmorin::game_state::playing::three_d

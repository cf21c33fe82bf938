/*
 * Brings the server's effect changes into the effect lists of the characters. Three systems feed
 * `apply_character_changes`: one takes the actions whose state has landed, the others read move,
 * end-turn and spawn messages directly. Their order matters because additions and removals act on
 * whatever the list holds at that moment. A change for an unknown character is passed over, with a
 * warning only on the ability path.
 */
#include "game_state/playing/3d/ability_effect.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/3d/ability_effect_duration.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

namespace {

using model::CharacterChange;
using model::NetworkServerResponse;

}  // namespace

// Looks the character up anew for each change, so one batch may touch several lists, and an effect
// added by one entry can be removed by a later one.
void apply_character_changes(std::span<const CharacterChange> changes, CharacterEffectLists& characters) {
    for (const CharacterChange& change : changes) {
        const auto* added = change.get_if<CharacterChange::NewAbilityEffectReceived>();
        const auto* removed = change.get_if<CharacterChange::RemoveAbilityEffectReceived>();
        // Other kinds of change, such as a new position, are left before the search for a list.
        if (!added && !removed) continue;
        // The last one met, should the server ever give two characters one id.
        std::optional<engine::Mut<AbilityEffectReceived>> list;
        for (auto [effects, character] : characters) {
            if (character.id == change.character_id()) list.emplace(effects);
        }
        // An unknown id skips this change only; the rest of the batch still applies.
        if (!list) continue;
        if (added) add_effect(*list, added->effect);
        else remove_effect(*list, removed->effect);
    }
}

// Only added effects of the spawned character are left out. For a spawn of "b", the changes add to
// "b", add to "a", remove from "b" come back as add to "a", remove from "b".
std::vector<CharacterChange> changes_besides_spawned(const std::vector<CharacterChange>& changes,
                                                     const std::string& spawned_id) {
    std::vector<CharacterChange> kept;
    for (const CharacterChange& change : changes) {
        if (change.is<CharacterChange::NewAbilityEffectReceived>() && change.character_id() == spawned_id) continue;
        kept.push_back(change);
    }
    return kept;
}

// Checks changes of every kind, not just effects, and keeps repeats: two changes for one missing
// character give its id twice, hence two warnings.
std::vector<std::string> unknown_character_ids(std::span<const CharacterChange> changes, CharacterEffectLists& characters) {
    std::vector<std::string> unknown;
    for (const CharacterChange& change : changes) {
        bool known = false;
        for (auto [effects, character] : characters) known = known || character.id == change.character_id();
        if (!known) unknown.push_back(change.character_id());
    }
    return unknown;
}

// Warns before applying, because `apply_character_changes` skips unknown ids without a word.
void handle_ability_effect(LandedAbilityActions landed, CharacterEffectLists characters) {
    for (auto [action] : landed) {
        // Every effect system skips these; the warning is given here, once.
        for (const std::string& id : unknown_character_ids(action.character_changes, characters))
            engine::log::warn(log_target, "Skipping the server's ability change for unknown character {}", id);
        apply_character_changes(action.character_changes, characters);
    }
}

namespace {

// A move has no impact to wait for, so its changes apply in the run that reads the message.
void handle_blocking(engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     CharacterEffectLists characters) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        if (const auto* move = event.response.get_if<NetworkServerResponse::MoveCharacter>())
            apply_character_changes(move->changes, characters);
    }
}

// Both messages can change effects around a turn: an end of turn applies all its changes, a spawn
// only those left by `changes_besides_spawned`.
void handle_ability_effect_triggered_on_changing_turn(
    engine::MessageReader<network::NetworkServerResponseEvent> responses, CharacterEffectLists characters) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        if (const auto* turn = event.response.get_if<NetworkServerResponse::EndTurn>()) {
            apply_character_changes(turn->changes, characters);
        } else if (const auto* spawn = event.response.get_if<NetworkServerResponse::SpawnCharacter>()) {
            // Applying the new character's own additions here as well would put them in its list
            // twice.
            const std::vector<CharacterChange> others = changes_besides_spawned(spawn->changes, spawn->id);
            if (!others.empty()) apply_character_changes(others, characters);
        }
    }
}

}  // namespace

void register_ability_effect(engine::App& app) {
    using engine::system;
    // The whole group follows `update_ability_spell`, and the inner order keeps ability effects
    // ahead of those from later messages.
    app.add_systems(
        engine::Update,
        world_systems(Playing3dPhase::Abilities, 
            system<handle_ability_effect>(),
            // A later message's changes meet the lists as earlier answers left them.
            system<handle_blocking>().after<handle_ability_effect>(),
            // What a turn's answer brings arrives fresh, after the countdown of the turn start.
            system<handle_ability_effect_triggered_on_changing_turn>()
                .after<manage_ability_effect_duration>()
                .after<handle_ability_effect>())
            .after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d

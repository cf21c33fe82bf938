#include "game_state/playing/3d/character_action_done.hpp"

#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/abilities.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace velmorin::game_state::playing::three_d {

void start_turn(CharacterActionDone& done, bool side_plays) {
    std::vector<model::Characteristic>().swap(done.spent);
    if (!side_plays) return;
    for (auto entry = done.cooldowns.begin(); entry != done.cooldowns.end();) {
        if (entry->second > 0) --entry->second;
        entry = entry->second == 0 ? done.cooldowns.erase(entry) : std::next(entry);
    }
}

namespace {

using ActionRecords = engine::Query<const CharacterComponent&, const common::Enemy*, engine::Mut<CharacterActionDone>>;

void start_turn_of_side(ActionRecords& characters, bool enemy_turn) {
    for (auto [character, enemy, done] : characters) start_turn(*done, (enemy != nullptr) == enemy_turn);
}

// A turn starts at its `EndTurn`'s place among the messages: what was spent before it is
// forgotten, what comes after it belongs to the new turn. The marker's addition that follows
// counts only for the first turn, which no `EndTurn` brings.
void handle_character_action(
    engine::MessageReader<network::NetworkServerResponseEvent> responses,
    PlayerEntities players, engine::Query<engine::Entity, engine::With<common::PlayerComponent>, engine::With<common::Enemy>> enemies,
    engine::Query<engine::Entity, const common::Enemy*, engine::Added<CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        turn_starts,
    ActionRecords characters) {
    using model::NetworkServerResponse;
    std::vector<engine::Entity> started;
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        if (const auto* move = event.response.get_if<NetworkServerResponse::MoveCharacter>()) {
            if (move->skip_record) continue;
            // A cost too large for a point count stays the largest one: never a negative cost.
            const auto amount = static_cast<std::int32_t>(
                std::min<std::uint64_t>(move->movement, std::numeric_limits<std::int32_t>::max()));
            for (auto [character, enemy, done] : characters) {
                if (character.id == move->id) done->spent.push_back({model::CharacteristicKind::PM, amount});
            }
        } else if (const auto* ability = event.response.get_if<NetworkServerResponse::Ability>()) {
            const auto cost = rules::ability_activation_cost(ability->ability);
            const auto cooldown = rules::ability_cooldown(ability->ability);
            for (auto [character, enemy, done] : characters) {
                if (character.id != ability->caster_id) continue;
                done->spent.insert(done->spent.end(), cost.begin(), cost.end());
                if (cooldown) done->cooldowns.try_emplace(static_cast<std::uint8_t>(ability->ability), *cooldown);
            }
        } else if (const auto* end_turn = event.response.get_if<NetworkServerResponse::EndTurn>()) {
            // A turn given to nobody starts nowhere; the first turn given again later counts then.
            const std::optional<engine::Entity> player = player_taking_turn(players, end_turn->player_id);
            if (!player) continue;
            start_turn_of_side(characters, enemies.contains(*player));
            started.push_back(*player);
        }
    }
    for (auto [player, enemy] : turn_starts) {
        if (std::find(started.begin(), started.end(), player) == started.end()) start_turn_of_side(characters, enemy != nullptr);
    }
}

}  // namespace

void register_character_action_done(engine::App& app) {
    // After the turn changes, so a turn an `EndTurn` starts is seen in that frame, at its place.
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Turn, engine::system<handle_character_action>().after<change_player_turn>()));
}

}  // namespace velmorin::game_state::playing::three_d

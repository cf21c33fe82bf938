#include "game_state/playing/3d/character_action_done.hpp"

#include "game_state/playing/3d/plugin.hpp"
#include "rules/abilities.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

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

void handle_character_action(
    engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<const common::Enemy*, engine::Added<CurrentPlayingPlayer>, engine::With<common::PlayerComponent>>
        turn_starts,
    engine::Query<const CharacterComponent&, const common::Enemy*, engine::Mut<CharacterActionDone>> characters) {
    using model::NetworkServerResponse;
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
        }
    }
    for (auto [player_enemy] : turn_starts) {
        const bool enemy_turn = player_enemy != nullptr;
        for (auto [character, enemy, done] : characters) start_turn(*done, (enemy != nullptr) == enemy_turn);
    }
}

}  // namespace

void register_character_action_done(engine::App& app) {
    app.add_systems(engine::Update, world_systems(engine::system<handle_character_action>()));
}

}  // namespace velmorin::game_state::playing::three_d

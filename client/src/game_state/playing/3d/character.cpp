#include "game_state/playing/3d/character.hpp"

#include "engine/gltf/scene_asset.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/mod.hpp"

#include <numbers>

namespace velmorin::game_state::playing::three_d {

namespace {

using model::NetworkServerResponse;

struct Spawn {
    const model::Hero& hero;
    const std::string& id;
    model::BoardPosition cell;
    std::vector<model::AbilityEffect> effects;
    std::uint8_t state = CharacterState::Spawning;
    bool invocation = false;
};

std::optional<Spawn> spawn_of(const NetworkServerResponse& response) {
    if (const auto* hero = response.get_if<NetworkServerResponse::SpawnCharacter>()) {
        Spawn spawn{hero->hero, hero->id, hero->position, {}, CharacterState::Spawning, false};
        for (const model::CharacterChange& change : hero->changes) {
            if (change.character_id() != hero->id) continue;
            if (const auto* effect = change.get_if<model::CharacterChange::NewAbilityEffectReceived>())
                spawn.effects.push_back(effect->effect);
            if (change.is<model::CharacterChange::Death>()) spawn.state = CharacterState::Dying;
        }
        return spawn;
    }
    if (const auto* creature = response.get_if<NetworkServerResponse::SpawnInvocation>())
        return Spawn{creature->hero, creature->id, creature->position, creature->effects, CharacterState::Spawning, true};
    return std::nullopt;
}

}  // namespace

glm::quat spawn_rotation(std::uint64_t spawning_order, bool opponent_side) {
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    float angle = 0.0f;
    if (spawning_order == 0) angle = opponent_side ? 2.0f * quarter : quarter;
    else angle = opponent_side ? 0.0f : -quarter;
    return glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f));
}

const engine::Handle<engine::Scene>& character_scene(const common::AssetsResource& assets, const model::Hero& hero) {
    return common::character_assets(assets, common::invocation_byte(hero.invocation), hero.class_).scene;
}

void spawn_character(engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     engine::Res<common::AssetsResource> assets, PlayingPlayers playing,
                     engine::Query<const CharacterComponent&, const common::Enemy*> characters,
                     engine::Query<engine::Entity, engine::With<CurrentCharacter>> current,
                     engine::Query<const BoardPositionComponent&, engine::With<CellColorState>> tiles) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        std::optional<Spawn> spawn = spawn_of(event.response);
        if (!spawn) continue;
        bool on_board = false;
        for (auto [tile] : tiles) on_board = on_board || tile.is(spawn->cell);
        if (!on_board) {
            engine::log::warn(log_target, "Skipping the spawn of character {}: no tile at ({}, {})", spawn->id,
                              spawn->cell.i, spawn->cell.j);
            continue;
        }
        auto player = playing.single();
        // Whose character it is cannot be told without exactly one current player.
        if (!player) {
            engine::log::warn(log_target, "Skipping the spawn of character {}: no single player has the turn",
                              spawn->id);
            continue;
        }
        auto [owner, owner_enemy] = *player;
        const bool opponent = owner_enemy != nullptr;
        if (!spawn->invocation) {
            for (auto [entity] : current) commands.entity(entity).remove<CurrentCharacter>();
        }
        std::uint32_t side_number = 0;
        for (auto [character, enemy] : characters) {
            if ((enemy != nullptr) == opponent) ++side_number;
        }
        engine::Transform placement = engine::Transform::from_xyz(static_cast<float>(spawn->cell.i), 0.0f,
                                                                  static_cast<float>(spawn->cell.j));
        placement.rotation = spawn_rotation(owner.player.order, opponent);
        placement.scale = glm::vec3(character_scale);
        engine::EntityCommands entity =
            commands.spawn(placement, engine::Visibility::Hidden, engine::SceneRoot{character_scene(*assets, spawn->hero)});
        entity.insert(CharacterComponent{spawn->hero, spawn->id, owner.player.id, side_number, spawn->invocation},
                      AbilityEffectReceived{std::move(spawn->effects)}, CharacterActionDone{},
                      BoardPositionComponent{spawn->cell.i, spawn->cell.j}, CharacterState{spawn->state},
                      AbilityConstraintReceived{});
        if (opponent) entity.insert(common::Enemy{});
        else if (!spawn->invocation) entity.insert(CurrentCharacter{});
    }
}

void despawn_character(
    engine::Commands commands,
    engine::Query<engine::Entity, const CharacterState&, engine::Added<common::RemoveComponent<CharacterAnimation>>>
        ended) {
    for (auto [entity, state] : ended) {
        if (state.value != CharacterState::Dying) continue;
        commands.entity(entity).remove<CurrentCharacter>().insert(common::RemovedEntity{});
    }
}

}  // namespace velmorin::game_state::playing::three_d

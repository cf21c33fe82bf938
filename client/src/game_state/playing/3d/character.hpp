#pragma once
// Characters: spawned from the server's spawn answers, removed when their
// death clip has played.
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "model/hero.hpp"
#include "network/network.hpp"

#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>

namespace velmorin::game_state::playing::three_d {

struct CharacterComponent {
    model::Hero hero;
    std::string id;
    std::string player_id;
    std::uint32_t side_number = 0;
    bool spawned_by_invocation = false;
};

inline constexpr float character_scale = 1.4f;

// Each side faces the other across the board.
glm::quat spawn_rotation(std::uint64_t spawning_order, bool opponent_side);

const engine::Handle<engine::Scene>& character_scene(const common::AssetsResource& assets, const model::Hero& hero);

using PlayingPlayers = engine::Query<const common::PlayerComponent&, const common::Enemy*, engine::With<CurrentPlayingPlayer>>;

void spawn_character(engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     engine::Res<common::AssetsResource> assets, PlayingPlayers playing,
                     engine::Query<const CharacterComponent&, const common::Enemy*> characters,
                     engine::Query<engine::Entity, engine::With<CurrentCharacter>> current,
                     engine::Query<const BoardPositionComponent&, engine::With<CellColorState>> tiles);

void despawn_character(
    engine::Commands commands,
    engine::Query<engine::Entity, const CharacterState&, engine::Added<common::RemoveComponent<CharacterAnimation>>>
        ended);

}  // namespace velmorin::game_state::playing::three_d

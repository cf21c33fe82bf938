#pragma once
// Characters: spawned from the server's spawn answers, removed when their
// death clip has played.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "model/hero.hpp"
#include "network/network.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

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

// The pickable body of a character: picked where its model is drawn, as it stands, walks or lies,
// and nowhere else, so the ground beside and behind it stays its own cell's. A pointer over it
// counts as over the character's cell; hidden with its character, it is never picked.
struct CharacterFigure {
    engine::Entity hovered_tile = engine::Entity::placeholder();  // the tile its hover was told to
};

using FigureCharacters = engine::Query<const BoardPositionComponent&, engine::With<CharacterComponent>>;
using FigureTiles = engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellColorState>>;

void handle_figure_pointer_over(engine::Trigger<engine::PointerOver> over, engine::MessageWriter<BoardEvent> events,
                                engine::Query<engine::Mut<CharacterFigure>, const engine::Parent&> figures,
                                FigureCharacters characters, FigureTiles tiles);
void handle_figure_pointer_out(engine::Trigger<engine::PointerOut> out, engine::MessageWriter<BoardEvent> events,
                               engine::Query<engine::Mut<CharacterFigure>> figures);
void handle_figure_pointer_down(engine::Trigger<engine::PointerPress> press, engine::MessageWriter<BoardEvent> events,
                                engine::Query<const engine::Parent&, engine::With<CharacterFigure>> figures,
                                FigureCharacters characters, FigureTiles tiles,
                                engine::Query<engine::Entity, engine::With<AddHeroContainer>> add_hero);

// Each side faces the other across the board.
glm::quat spawn_rotation(std::uint64_t spawning_order, bool opponent_side);

const engine::Handle<engine::Scene>& character_scene(const common::AssetsResource& assets, const model::Hero& hero);

using PlayingPlayers = engine::Query<const common::PlayerComponent&, const common::Enemy*, engine::With<CurrentPlayingPlayer>>;

void spawn_character(engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     engine::Res<common::AssetsResource> assets, PlayingPlayers playing,
                     engine::Query<const CharacterComponent&, const common::Enemy*> characters,
                     engine::Query<engine::Entity, engine::With<CurrentCharacter>> current,
                     engine::Query<const BoardPositionComponent&, engine::With<CellColorState>> tiles);

// Characters come with the server's spawns and go when their death clip has played.
void register_character(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

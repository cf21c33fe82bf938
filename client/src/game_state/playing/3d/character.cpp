/*
 * Turns the server's spawn answers into character entities on the board and takes them off again
 * after death. Two kinds of answer are first brought into one `Spawn`, which `spawn_character`
 * checks against the tiles and the player whose turn it is before it builds the character and its
 * pickable child figure. The figure's three observers translate pointer events into `BoardEvent`s
 * for a tile, so a figure behaves like the ground its character stands on. The way out starts in
 * the animation code: the marker left at the end of a clip tells `despawn_character` that a dying
 * character may go.
 */
#include "game_state/playing/3d/character.hpp"

#include "engine/gltf/scene_asset.hpp"
#include "engine/log/log.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <numbers>

namespace velmorin::game_state::playing::three_d {

namespace {

using model::NetworkServerResponse;

// `hero` and `id` refer into the server's answer, so a `Spawn` must not outlive the event it was
// read from. The effects are its own copy and can be moved into the entity.
struct Spawn {
    const model::Hero& hero;
    const std::string& id;
    model::BoardPosition cell;
    std::vector<model::AbilityEffect> effects;
    CharacterState state = CharacterState::of(CharacterStateKind::Spawning);
    bool invocation = false;
};

// Gives nothing for answers that spawn no one, which the caller skips.
std::optional<Spawn> spawn_of(const NetworkServerResponse& response) {
    if (const auto* hero = response.get_if<NetworkServerResponse::SpawnCharacter>()) {
        Spawn spawn{hero->hero, hero->id, hero->position, {}, CharacterState::of(CharacterStateKind::Spawning), false};
        for (const model::CharacterChange& change : hero->changes) {
            // The change list can name other characters too; only what concerns the spawned hero
            // is folded into its spawn.
            if (change.character_id() != hero->id) continue;
            if (const auto* effect = change.get_if<model::CharacterChange::NewAbilityEffectReceived>())
                spawn.effects.push_back(effect->effect);
            // A hero that dies in its own spawn answer starts as Dying, so the death clip is
            // requested for it in place of the spawn clip.
            if (change.is<model::CharacterChange::Death>()) spawn.state.set(CharacterStateKind::Dying);
        }
        return spawn;
    }
    // Here the effects come ready in the answer, with no change list to filter. The closing `true`
    // marks an invocation, which later keeps it from touching the selection.
    if (const auto* creature = response.get_if<NetworkServerResponse::SpawnInvocation>())
        return Spawn{creature->hero, creature->id, creature->position, creature->effects,
                     CharacterState::of(CharacterStateKind::Spawning), true};
    return std::nullopt;
}

// The tile of the cell the figure's character stands on.
std::optional<engine::Entity> figure_tile(engine::Entity character, FigureCharacters& characters, FigureTiles& tiles) {
    const BoardPositionComponent* cell = characters.get(character);
    if (!cell) return std::nullopt;
    for (auto [tile, position] : tiles)
        if (position == *cell) return tile;
    return std::nullopt;
}

}  // namespace

// The angle turns about the vertical axis. Order 0 gives 180 degrees to the opponent and 90 to the
// local side; any other order gives 0 and -90.
glm::quat spawn_rotation(std::uint64_t spawning_order, bool opponent_side) {
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    float angle = 0.0f;
    if (spawning_order == 0) angle = opponent_side ? 2.0f * quarter : quarter;
    else angle = opponent_side ? 0.0f : -quarter;
    return glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Looks up by invocation byte and class, the same pair `character_clip` uses, so a model and its
// clips come from the same record.
const engine::Handle<engine::Scene>& character_scene(const common::AssetsResource& assets, const model::Hero& hero) {
    return common::character_assets(assets, common::invocation_byte(hero.invocation), hero.class_).scene;
}

// The event's target is the figure, so the character is reached through the figure's parent. If
// that character stands on no known tile, no hover is told and `hovered_tile` keeps its value.
void handle_figure_pointer_over(engine::Trigger<engine::PointerOver> over, engine::MessageWriter<BoardEvent> events,
                                engine::Query<engine::Mut<CharacterFigure>, const engine::Parent&> figures,
                                FigureCharacters characters, FigureTiles tiles) {
    auto figure = figures.get(over.target());
    if (!figure) return;
    auto& [body, parent] = *figure;
    const std::optional<engine::Entity> tile = figure_tile(parent.get(), characters, tiles);
    if (!tile) return;
    // The hover ends on this tile even if the character walks on meanwhile.
    body->hovered_tile = *tile;
    events.write(BoardEvent{BoardEventKind::PointerEntered, *tile});
}

// The leave goes to the tile stored by the pointer-over handler, not to the cell under the
// character now, so the tile that was told of the hover is also told of its end. A placeholder
// means no hover is open; resetting to it keeps a second leave from being sent.
void handle_figure_pointer_out(engine::Trigger<engine::PointerOut> out, engine::MessageWriter<BoardEvent> events,
                               engine::Query<engine::Mut<CharacterFigure>> figures) {
    auto figure = figures.get(out.target());
    if (!figure || figure->read().hovered_tile.is_placeholder()) return;
    events.write(BoardEvent{BoardEventKind::PointerLeft, figure->read().hovered_tile});
    (*figure)->hovered_tile = engine::Entity::placeholder();
}

void handle_figure_pointer_down(engine::Trigger<engine::PointerPress> press, engine::MessageWriter<BoardEvent> events,
                                engine::Query<const engine::Parent&, engine::With<CharacterFigure>> figures,
                                FigureCharacters characters, FigureTiles tiles,
                                engine::Query<engine::Entity, engine::With<AddHeroContainer>> add_hero) {
    // While an `AddHeroContainer` exists, presses on figures are ignored.
    if (!add_hero.is_empty()) return;
    const engine::Parent* parent = figures.get(press.target());
    if (!parent) return;
    // Unlike the leave, a press counts for the cell the character stands on at this moment.
    if (const std::optional<engine::Entity> tile = figure_tile(parent->get(), characters, tiles))
        events.write(BoardEvent{BoardEventKind::Pressed, *tile});
}

void spawn_character(engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     engine::Res<common::AssetsResource> assets, PlayingPlayers playing,
                     engine::Query<const CharacterComponent&, const common::Enemy*> characters,
                     engine::Query<engine::Entity, engine::With<CurrentCharacter>> current,
                     engine::Query<const BoardPositionComponent&, engine::With<CellColorState>> tiles) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        std::optional<Spawn> spawn = spawn_of(event.response);
        if (!spawn) continue;
        // Without a tile at its cell, the character's figure could not pass any hover or press on
        // to the board.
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
        // The side comes from the player who has the turn; the spawn answer itself is not asked.
        const bool opponent = owner_enemy != nullptr;
        // A hero's spawn deselects as any deselection does, so the disc, the panels and the card follow.
        if (!spawn->invocation) {
            for (auto [entity] : current)
                commands.entity(entity).remove<CurrentCharacter>().insert(common::RemoveComponent<CurrentCharacter>{});
        }
        // The new number is the count of characters already on that side: with two of them there,
        // the next one gets 2.
        std::uint32_t side_number = 0;
        for (auto [character, enemy] : characters) {
            if ((enemy != nullptr) == opponent) ++side_number;
        }
        // One cell is one world unit, with i along x and j along z: cell (3, 5) stands at (3, 0,
        // 5).
        engine::Transform placement = engine::Transform::from_xyz(static_cast<float>(spawn->cell.i), 0.0f,
                                                                  static_cast<float>(spawn->cell.j));
        placement.rotation = spawn_rotation(owner.player.order, opponent);
        placement.scale = glm::vec3(character_scale);
        // Starts hidden. `play_character_animation` shows it once its first short clip is under
        // way, and both possible starting states, Spawning and Dying, ask for a short clip.
        engine::EntityCommands entity =
            commands.spawn(placement, engine::Visibility::Hidden, engine::SceneRoot{character_scene(*assets, spawn->hero)});
        entity.insert(CharacterComponent{spawn->hero, spawn->id, owner.player.id, side_number, spawn->invocation},
                      AbilityEffectReceived{std::move(spawn->effects)}, CharacterActionDone{},
                      BoardPositionComponent{spawn->cell.i, spawn->cell.j}, spawn->state,
                      AbilityConstraintReceived{});
        // Only a local hero takes the selection. An opponent's hero has still cleared it above,
        // while an invocation leaves it as it was.
        if (opponent) entity.insert(common::Enemy{});
        else if (!spawn->invocation) entity.insert(CurrentCharacter{});
        const engine::Entity character = entity.id();
        // The handlers find the character through `Parent`, so the figure has to stay a direct
        // child of the character.
        entity.with_children([&](engine::ChildSpawner& children) {
            children
                .spawn(engine::PickSceneMeshes{character}, engine::Transform{}, engine::Visibility::Inherited,
                       engine::Pickable{}, CharacterFigure{})
                .observe(handle_figure_pointer_down)
                .observe(handle_figure_pointer_over)
                .observe(handle_figure_pointer_out);
        });
    }
}

namespace {

// Reacts to the marker that ends a clip, whatever the clip was, so the state decides whether the
// character goes. The marker is not set while another request waits, so a clip that ends with the
// death request already waiting removes no one.
void despawn_character(
    engine::Commands commands,
    engine::Query<engine::Entity, const CharacterComponent&, const CharacterState&, const CurrentCharacter*,
                  engine::Added<common::RemoveComponent<CharacterAnimation>>>
        ended) {
    for (auto [entity, character, state, current] : ended) {
        if (!state.is(CharacterStateKind::Dying)) continue;
        engine::log::info(log_target, "Character {} leaves the board", character.id);
        engine::EntityCommands dead = commands.entity(entity);
        // The current hero is deselected as any deselection is, in the batch that removes it.
        if (current) dead.remove<CurrentCharacter>().insert(common::RemoveComponent<CurrentCharacter>{});
        // The entity is marked and not despawned here, so that others can react to it, as the
        // selection disc does.
        dead.insert(common::RemovedEntity{});
    }
}

}  // namespace

void register_character(engine::App& app) {
    using engine::system;
    // `despawn_character` reads the markers `play_character_animation` inserts, hence the order.
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Characters, system<spawn_character>(),
                                                  system<despawn_character>().after<play_character_animation>()));
}

}  // namespace velmorin::game_state::playing::three_d

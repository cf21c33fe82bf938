/*
 * Builds a battle world that tests drive one frame at a time and then inspect. BattleApp registers
 * the stores, resources and messages before it adds the 3D plugin; a test then queues a response
 * with send, runs frame and looks up entities with the query helpers. The free functions prepare
 * inputs for it: assets with recognizable handles, boards with forbidden cells, and warrior clips
 * with a player to run them. Time moves by a fixed 16 ms step, so results do not depend on the
 * speed of the machine.
 */
#pragma once
// A headless battle world: the 3D plugin on stores without a renderer, numbered
// scene handles, a fixed random seed, and the server's messages written by hand.
#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/log/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/plugin.hpp"
#include "network/network.hpp"

#include <chrono>
#include <functional>
#include <vector>

namespace velmorin::battle_testing {

using namespace velmorin::game_state;
using namespace velmorin::game_state::playing::three_d;

// Only the number matters: no scene is stored behind the handle here, and a test can tell from the
// index which asset was chosen.
inline engine::Handle<engine::Scene> numbered_scene(std::uint32_t index) { return engine::Handle<engine::Scene>(index, 0); }

// Blocks 1..8 are scenes 201..208, the cactus 210, the christmas tree 211.
inline common::AssetsResource numbered_assets() {
    common::AssetsResource assets;
    // The order of this list decides the numbers: the first entry gets 201 and the last 208.
    engine::Handle<engine::Scene>* blocks[] = {&assets.block_1_scene, &assets.block_2_scene, &assets.block_3_scene,
                                               &assets.block_4_scene, &assets.block_5_scene, &assets.block_6_scene,
                                               &assets.block_7_scene, &assets.block_8_scene};
    for (std::uint32_t i = 0; i < 8; ++i) *blocks[i] = numbered_scene(201 + i);
    assets.cactus_scene = numbered_scene(210);
    assets.christmas_tree_scene = numbered_scene(211);
    return assets;
}

inline model::NetworkServerResponse::Board board_of(std::size_t rows, std::size_t cells,
                                                    std::vector<model::BoardPosition> forbidden = {}) {
    model::NetworkServerResponse::Board board;
    board.rows.assign(rows, std::vector<model::CellState>(cells, model::CellState{model::CellState::Empty{}}));
    // j picks the row and i the cell within it, so i = 6, j = 9 marks rows[9][6]. The access is
    // unchecked, so each position must lie inside the board.
    for (const model::BoardPosition& cell : forbidden) board.rows[cell.j][cell.i] = model::CellState{model::CellState::Forbidden{}};
    return board;
}

// Whether the world also follows a real pointer: input, world transforms, visibility and picking.
enum class Pointer : bool { None, Picking };

// Plugins added before the world's, as the game adds the battle interface before it.
using BeforeWorld = std::function<void(engine::App&)>;

struct BattleApp {
    // Declared before app, so it is built first and destroyed last and is there for the app's
    // whole life.
    engine::log::CaptureLogs logs;
    engine::App app;

    explicit BattleApp(GameState state = GameState::Playing, unsigned month = 6, std::uint64_t seed = 7,
                       Pointer pointer = Pointer::None, const BeforeWorld& before_world = {}) {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
        // Without Picking these three plugins are left out, and a test cannot count on world
        // transforms being worked out by the engine; world_transform does that by hand.
        if (pointer == Pointer::Picking) {
            app.add_plugin(engine::InputPlugin{});
            app.add_plugin(engine::TransformPlugin{});
            app.add_plugin(engine::VisibilityPlugin{});
        }
        app.init_state(state);
        engine::World& w = app.world();
        w.init_resource<engine::Assets<engine::Mesh>>();
        w.init_resource<engine::Assets<engine::Image>>();
        w.init_resource<engine::Assets<engine::StandardMaterial>>();
        w.init_resource<engine::Assets<engine::AnimationClip>>();
        w.init_resource<engine::Assets<engine::AnimationGraph>>();
        w.insert_resource(numbered_assets());
        w.insert_resource(network::Network{"127.0.0.1:9"});
        app.add_message<network::NetworkServerResponseEvent>();
        // An empty function tests false and is skipped. The call has to come before the plugin
        // below, so that what it adds is registered ahead of the battle world.
        if (before_world) before_world(app);
        app.add_plugin(Playing3dPlugin{});
        // Set after the plugin is added, so the test's seed and month are the ones in place when
        // the first frame runs.
        w.insert_resource(BoardRandomResource{std::mt19937_64{seed}});
        w.insert_resource(BoardCalendarResource{month});
    }
    engine::World& world() { return app.world(); }
    // Only queues the message; the systems that read it run at the next frame().
    void send(model::NetworkServerResponse response) {
        world().write_message(network::NetworkServerResponseEvent{std::move(response)});
    }
    void frame() { app.update(); }

    template <class T>
    static std::size_t count_with(engine::World& world) {
        std::size_t count = 0;
        for (engine::Entity entity : world.entities())
            if (world.get<T>(entity)) ++count;
        return count;
    }
    template <class T>
    std::vector<engine::Entity> with() {
        // The ids are collected into a list of their own, so a caller may spawn or despawn while
        // going through them.
        std::vector<engine::Entity> found;
        for (engine::Entity entity : world().entities())
            if (world().get<T>(entity)) found.push_back(entity);
        return found;
    }
    // Searches only entities with a CellColorState, as others may carry the same board position.
    // Each of them must have a BoardPositionComponent, which is read without a check. A cell
    // outside the board gives the placeholder entity.
    engine::Entity tile_at(std::uint64_t i, std::uint64_t j) {
        for (engine::Entity tile : with<CellColorState>()) {
            if (*world().get<BoardPositionComponent>(tile) == BoardPositionComponent{i, j}) return tile;
        }
        return engine::Entity::placeholder();
    }
    // The entity must have a parent; the pointer is not tested.
    engine::Entity parent_of(engine::Entity entity) { return world().get<engine::Parent>(entity)->get(); }
    // Where an entity stands in the world, through its parents.
    engine::Transform world_transform(engine::Entity entity) {
        // Starts from a copy, so composing the chain leaves the entity's own transform alone.
        engine::Transform transform = *world().get<engine::Transform>(entity);
        while (const engine::Parent* parent = world().get<engine::Parent>(entity)) {
            entity = parent->get();
            // The parent goes on the left because the child's transform is expressed in its
            // parent's space. A child at x = 2 under an unrotated, unscaled parent at x = 10 ends
            // at 12. Every ancestor needs a Transform.
            transform = world().get<engine::Transform>(entity)->mul_transform(transform);
        }
        return transform;
    }
};

// Six loaded clips of 1 s for the warrior, and a model player to play them on a character.
inline void load_warrior_clips(engine::World& world) {
    // Both resources are written past change detection, so systems that wait for a change do not
    // react to this preparation.
    auto& clips = world.resource_mut<engine::Assets<engine::AnimationClip>>().bypass_change_detection();
    common::CharacterAssets& warrior = world.resource_mut<common::AssetsResource>().bypass_change_detection().warrior_assets;
    for (auto* slot : {&warrior.animation0_clip, &warrior.animation1_clip, &warrior.animation2_clip,
                       &warrior.animation3_clip, &warrior.animation4_clip, &warrior.animation5_clip})
        *slot = clips.add(engine::AnimationClip{{}, 1.0f});
}
inline engine::Entity give_model_player(engine::World& world, engine::Entity character) {
    const engine::Entity player = world.spawn(engine::AnimationPlayer{});
    // The player sits on a child of the character, not on the character itself, so code that looks
    // for it has to go down the hierarchy.
    world.add_child(character, player);
    return player;
}
// Time goes by on a model player as the engine's animation step would count it.
inline void advance_model_player(engine::World& world, engine::Entity player, float seconds) {
    auto playing = world.get_mut<engine::AnimationPlayer>(player);
    // Every active animation gets the same seconds, so clips that play together keep in step. The
    // loop takes references, as a copy would leave the player where it was.
    for (auto& [node, active] : playing->active) engine::advance_active_animation(active, seconds, 1.0f);
}

}  // namespace velmorin::battle_testing

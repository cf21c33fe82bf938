#pragma once
// A whole battle drawn headless at 1280 x 720 with the program's own assets, for the render tests and the
// frame benchmark: the world's plugin, the battle camera, a board with two obstacles, the first turn
// (the order-0 player's), and two cells set for placement (one under the pointer).
#include "battle_testing.hpp"

#include "engine/asset/embedded.hpp"
#include "engine/defaults/default_plugins.hpp"
#include "engine/render/render_plugin.hpp"
#include "game_state/loading/loading_tasks.hpp"
#include "game_state/playing/camera.hpp"

#include <chrono>
#include <memory>

namespace velmorin::battle_testing {

// `embedded`: the table of the binary's embedded game assets.
inline std::unique_ptr<engine::App> battle_scene(std::uint64_t order, engine::EmbeddedTable embedded,
                                                 bool validation) {
    auto app = std::make_unique<engine::App>();
    engine::DefaultPlugins defaults;
    defaults.primary_window = std::nullopt;  // headless, 1280 x 720
    defaults.render_validation = validation;
    defaults.embedded = engine::EmbeddedSource{{embedded}};
    app->add_plugin(defaults);
    app->insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(50)));
    app->init_state(GameState::Home);
    engine::World& w = app->world();
    common::AssetsResource assets;
    for (const loading::AssetLoadTask& task : loading::build_loading_tasks())
        task.run(assets, w.resource<engine::AssetServer>());
    w.resource<engine::AssetServer>().wait_for_all(w);
    w.insert_resource(std::move(assets));
    w.insert_resource(network::Network{"127.0.0.1:9"});
    app->add_message<network::NetworkServerResponseEvent>();
    app->add_plugin(Playing3dPlugin{});
    w.insert_resource(BoardRandomResource{std::mt19937_64{11}});
    w.insert_resource(BoardCalendarResource{6});
    app->add_systems(engine::OnEnter{GameState::Playing}, engine::system<playing::setup_cameras>());

    common::PlayerComponent me, them;
    me.player.id = "me";
    me.player.order = order;
    them.player.id = "them";
    them.player.order = order == 0 ? 1 : 0;
    w.spawn(me);
    w.spawn(them, common::Enemy{});
    app->update();
    w.resource_mut<engine::NextState<GameState>>()->set(GameState::Playing);
    app->update();
    w.write_message(network::NetworkServerResponseEvent{
        model::NetworkServerResponse{board_of(16, 16, {{6, 9}, {9, 6}})}});
    app->update();
    app->update();
    for (engine::Entity e : w.entities()) {
        const BoardPositionComponent* cell = w.get<BoardPositionComponent>(e);
        if (!cell || !w.has<CellColorState>(e)) continue;
        if (cell->i == 3 && cell->j == 3) w.get_mut<CellColorState>(e)->value = 4;
        if (cell->i == 4 && cell->j == 3) w.get_mut<CellColorState>(e)->value = 5;
    }
    return app;
}

}  // namespace velmorin::battle_testing

/*
 * Runs the battle interface plugin without a window and gives tests the handles to drive it. A
 * test builds the app, spawns the two players and enters the match, then moves the turn, spawns
 * characters or writes server messages. Those steps only change the world, and the interface
 * answers in the next frame, which the test runs itself, except for state changes and presses,
 * which run their own. The lookups then find the resulting entities by component type or player
 * id, and fail the test when the match is not unique.
 */
#pragma once
// The battle interface on its own: its plugin on a headless app, two players
// made by hand, turns given and server messages written by the test.
#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "network/network.hpp"

#include <chrono>
#include <string>

namespace velmorin::ui_testing {

using namespace velmorin::game_state;
using namespace velmorin::game_state::playing;
using namespace velmorin::game_state::playing::ui;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// The name is derived from the id, so "me" is shown as "me-name" and a test can tell which of the
// two a text came from.
inline model::Player player_record(std::string id, std::uint64_t order, std::uint32_t increment = 500) {
    model::Player player;
    player.id = id;
    player.name = id + "-name";
    player.order = order;
    player.current_gold_increment = increment;
    return player;
}

// Members are built in this order and destroyed in reverse, so the log capture covers the app's
// whole life, its construction and shutdown included. Both players are placeholders until
// spawn_players has run.
struct UiApp {
    engine::log::CaptureLogs logs;
    engine::App app;
    engine::Entity me = engine::Entity::placeholder();
    engine::Entity them = engine::Entity::placeholder();

    // State, resources and the message type are in place before the interface plugin is added. The
    // assets resource is empty, and the server's message type is registered by hand so that send
    // has somewhere to write. The clock moves 100 ms a frame, so ten frames are one second.
    explicit UiApp(GameState initial = GameState::Home) {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(100)));
        app.init_state(initial);
        engine::World& w = app.world();
        w.insert_resource(common::AssetsResource{});
        w.insert_resource(network::Network{"127.0.0.1:9"});
        w.init_resource<common::SettingsResource>();
        app.add_message<network::NetworkServerResponseEvent>();
        app.add_plugin(PlayingUiPlugin{});
        app.add_plugin(common::LocalizationPlugin{});
    }
    engine::World& world() { return app.world(); }
    void frame() { app.update(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.update();
    }
    // Both start with 500 gold, and the Enemy marker is the only difference in components. A
    // second call would spawn another pair and point me and them at it.
    void spawn_players(std::uint64_t my_order = 0, std::uint64_t their_order = 1) {
        me = world().spawn(common::PlayerComponent{player_record("me", my_order)}, common::Gold{500});
        them = world().spawn(common::PlayerComponent{player_record("them", their_order)}, common::Gold{500},
                             common::Enemy{});
    }
    // Players first, then the match begins, as the pairing does it.
    void start_match(std::uint64_t my_order = 0, std::uint64_t their_order = 1) {
        spawn_players(my_order, their_order);
        go_to(GameState::Playing);
    }
    // Setting the next state only requests it; the frame that follows lets the change happen
    // before the caller goes on.
    void go_to(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
    // Moves the turn marker, as the board's turn change does.
    void give_turn(engine::Entity player) {
        // The marker is taken from both players first, so exactly one holds it afterwards. Needs
        // spawned players, and runs no frame.
        for (engine::Entity p : {me, them}) world().remove<three_d::CurrentPlayingPlayer>(p);
        world().insert(player, three_d::CurrentPlayingPlayer{});
    }
    engine::Entity spawn_character(std::string owner, bool enemy, bool summon = false,
                                   std::uint8_t state = three_d::CharacterState::Ready) {
        three_d::CharacterComponent character;
        // The id is the owner and the number of entities before the spawn: with 12 in the world,
        // "me" gets "me-12". Each spawn raises the count, so ids differ as long as nothing is
        // despawned in between.
        character.id = owner + "-" + std::to_string(world().entities().size());
        character.player_id = owner;
        character.spawned_by_invocation = summon;
        engine::Entity e = world().spawn(character, three_d::CharacterState{state});
        // The side is not worked out from the owner; the caller must pass an enemy flag that
        // agrees with it.
        if (enemy) world().insert(e, common::Enemy{});
        return e;
    }
    // Only queues the message, so several can be sent to arrive in the same frame.
    void send(model::NetworkServerResponse response) {
        world().write_message(network::NetworkServerResponseEvent{std::move(response)});
    }
    void end_turn(std::string next_player) {
        send(model::NetworkServerResponse::EndTurn{std::move(next_player), 0, {}});
    }
    // Uses EXPECT because ASSERT cannot leave a function that returns a value. With none found the
    // caller gets a placeholder, with several the first, and the test is marked failed either way.
    template <class T>
    engine::Entity only() {
        auto found = entities_with<T>(world());
        EXPECT_EQ(found.size(), 1u) << engine::type_name<T>();
        return found.empty() ? engine::Entity::placeholder() : found[0];
    }
    // Works for any component with a player_id, which is compared with the given id.
    template <class T>
    engine::Entity with_id(const std::string& id) {
        auto found = entities_with<T>(world(), [&](const T& t) { return t.player_id == id; });
        EXPECT_EQ(found.size(), 1u) << engine::type_name<T>() << " " << id;
        return found.empty() ? engine::Entity::placeholder() : found[0];
    }
    // One frame handles the press, and a second with the pointer still over the button ends it, so
    // that a later press is a change again.
    void press(engine::Entity button) {
        set_interaction(world(), button, engine::Interaction::Pressed);
        frame();
        if (!world().is_alive(button)) return;  // a press that closes what it is on
        set_interaction(world(), button, engine::Interaction::Hovered);
        frame();
    }
    // Returns a copy, so a test may spawn or despawn while it walks the list. An entity without
    // children gives an empty one.
    std::vector<engine::Entity> children(engine::Entity e) {
        const engine::Children* c = world().get<engine::Children>(e);
        return c ? std::vector<engine::Entity>(c->begin(), c->end()) : std::vector<engine::Entity>{};
    }
    // The entity must have the component, as the pointer is not checked.
    engine::NodeVisibility visibility(engine::Entity e) { return *world().get<engine::NodeVisibility>(e); }
};

}  // namespace velmorin::ui_testing

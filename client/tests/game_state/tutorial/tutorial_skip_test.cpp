// Skip out of the practice battle, against a server played on 127.0.0.1.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/log/log.hpp"
#include "engine/time/time.hpp"
#include "game_state/tutorial/plugin.hpp"
#include "temp_user_data.hpp"

using namespace engine;
using namespace velmorin;
using namespace velmorin::game_state;
using namespace velmorin::game_state::tutorial;
using namespace std::chrono_literals;

namespace {

// Accepts one client and reads what it sends until it closes.
class Server {
public:
    Server() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero from the initialisation, which asks the system for any free one.
        // getsockname reads back the choice below, so runs side by side do not compete for a fixed
        // port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Server() {
        if (client_ >= 0) ::close(client_);
        ::close(listener_);
    }
    // A copy would close the same descriptors a second time.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }

    // Polls with a zero time-out, so accept is called only when a client is waiting and the caller
    // can go on running frames. Once a client is accepted, later calls keep returning true.
    bool try_accept() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 0) == 1) client_ = ::accept(listener_, nullptr, nullptr);
        return client_ >= 0;
    }

    // Everything the client sent before closing; nothing when it stays open past the time-out.
    std::optional<std::string> until_closed() {
        std::string got;
        char chunk[512];
        for (;;) {
            pollfd waiting{client_, POLLIN, 0};
            // The two seconds apply to each wait and start again after every chunk received.
            if (::poll(&waiting, 1, 2000) != 1) return std::nullopt;
            const ssize_t n = ::recv(client_, chunk, sizeof(chunk), 0);
            // Zero bytes mean that the peer closed in an orderly way. A receive error yields no
            // value, so a broken connection is not mistaken for a close without any data.
            if (n == 0) return got;
            if (n < 0) return std::nullopt;
            got.append(chunk, std::size_t(n));
        }
    }

private:
    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

// Members are built from top to bottom and destroyed in reverse: the folder and the listening
// server exist before the app needs them and outlive it.
struct Battle {
    velmorin::testing::TempUserData folder;
    Server server;
    App app;
    Entity world_piece;

    Battle(GameState state, bool connected) {
        app.add_plugin(MinimalPlugins{});
        app.init_state(state);
        app.add_plugin(network::NetworkPlugin{.host = "127.0.0.1", .port = server.port()});
        app.add_plugin(TutorialPlugin{});
        // Has to follow the plugin, which sets the stage itself from the tutorial file. Stage 3 is
        // the practice battle.
        app.world().resource<Tutorial>().stage = 3;
        // An entity with no name or marker stands for whatever the battle leaves in the world.
        world_piece = app.world().spawn();
        app.update();
        if (!connected) return;
        app.world().resource<network::Network>().connect();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Both ends must be ready: the server has accepted and the app has noticed. The frames in
        // the loop let the client make progress, and the deadline turns a hang into a failed
        // check.
        while (!(server.try_accept() && app.world().resource<network::Network>().is_connected()) &&
               std::chrono::steady_clock::now() < deadline) {
            app.update();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(app.world().resource<network::Network>().is_connected());
    }

    // The button is spawned already pressed. The first frame handles it and asks for Home; the
    // second applies that request.
    void skip() {
        app.world().spawn(TutorialButton::Skip, Interaction::Pressed, BackgroundColor{});
        app.update();  // the press
        app.update();  // the way home
    }
    GameState state() { return app.world().resource<State<GameState>>().current; }
};

}  // namespace

TEST(TutorialSkip, InTheBattleSurrendersClosesAndGoesHomeWithoutTheBattle) {
    Battle battle(GameState::Playing, true);
    battle.skip();
    // The inner quotation marks are part of the bytes sent. Text comes back only after an orderly
    // close, so this line proves the closing too.
    EXPECT_EQ(battle.server.until_closed(), "\"Surrender\"");
    EXPECT_EQ(battle.state(), GameState::Home);
    EXPECT_EQ(battle.app.world().resource<Tutorial>().stage, 15);
    EXPECT_FALSE(battle.app.world().is_alive(battle.world_piece));
    // The resource must be gone once Home is reached, or it would carry over into the next match,
    // which is played below.
    EXPECT_FALSE(battle.app.world().has_resource<SkipPlayingCleanup>());
    // Saves go through the writer, so they are flushed before the file is read back.
    battle.app.world().resource<common::UserDataWriterResource>().writer->flush();
    EXPECT_EQ(battle.folder.read("Tutorial"), "done");

    // A later match ends on its game-over screen with its world still there.
    battle.app.world().resource<NextState<GameState>>().set(GameState::Playing);
    battle.app.update();
    const Entity next_match = battle.app.world().spawn();
    battle.app.world().resource<NextState<GameState>>().set(GameState::GameOverDefeat);
    battle.app.update();
    EXPECT_TRUE(battle.app.world().is_alive(next_match));
}

TEST(TutorialSkip, WhileTheBattleIsPreparedOnlyCloses) {
    Battle battle(GameState::MatchMaking, true);
    battle.skip();
    // Empty text is not the same as no value here: the client closed, and sent nothing before it
    // did.
    EXPECT_EQ(battle.server.until_closed(), "");
    EXPECT_EQ(battle.state(), GameState::Home);
    EXPECT_EQ(battle.app.world().resource<Tutorial>().stage, 15);
    EXPECT_FALSE(battle.app.world().has_resource<SkipPlayingCleanup>());
}

TEST(TutorialSkip, InTheBattleWithTheConnectionGoneStillGoesHome) {
    // Declared ahead of the battle, so the capture is active from the app's first frame.
    log::CaptureLogs logs;
    Battle battle(GameState::Playing, false);
    battle.skip();
    // The surrender is still attempted and fails with one logged error, which must not hold up the
    // way home.
    EXPECT_EQ(logs.count(log::Level::Error, "No stream available to send request"), 1u);
    EXPECT_EQ(battle.state(), GameState::Home);
    EXPECT_FALSE(battle.app.world().is_alive(battle.world_piece));
}

// The server connection against a real TCP peer on 127.0.0.1, driven frame by frame.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "model/model_json.hpp"
#include "network/network.hpp"
#include "loopback_peer.hpp"

namespace velmorin::network {
namespace {

using namespace std::chrono_literals;
using model::NetworkClientRequest;
using model::NetworkServerResponse;

// Keeps the whole history across frames, so a test can compare it exactly and notice a duplicate
// or an extra event.
struct Received {
    std::vector<NetworkServerResponse> responses;
    std::vector<NetworkStatusEvent> statuses;
};

// Responses and statuses go to separate lists in the order read; how the two kinds interleave is
// not recorded.
void collect(engine::MessageReader<NetworkServerResponseEvent> responses,
             engine::MessageReader<NetworkStatusEvent> statuses, engine::ResMut<Received> received) {
    for (const auto& event : responses.read()) received->responses.push_back(event.response);
    for (const auto& status : statuses.read()) received->statuses.push_back(status);
}

class NetworkTest : public ::testing::Test {
protected:
    // Must run before network() or received(), since the resources they read are set up here.
    void start(std::uint16_t port) {
        app_.add_plugin(NetworkPlugin{"127.0.0.1", port});
        app_.init_resource<Received>();
        app_.add_systems(engine::Update, collect);
    }

    // Goes round change detection, so that asking is_connected() in a run_until condition does not
    // mark the resource as changed each time.
    Network& network() { return app_.world().resource_mut<Network>().bypass_change_detection(); }
    const Received& received() { return app_.world().resource<Received>(); }

    // Runs frames until `done` holds; false after the time-out.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        return run_frames_until(app_, done, timeout);
    }

    // Connects to the peer and runs frames until the connection is installed.
    void connect_to(Peer& peer) {
        // connect() returns before the connection is up. The peer's accept covers only its own
        // side; is_connected() turns true once frames have run and taken over the finished
        // attempt.
        network().connect();
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(run_until([&] { return network().is_connected(); }));
    }


    // Declared before app_, so it is built first and destroyed last, and still exists while the
    // app shuts down.
    engine::log::CaptureLogs logs_;
    engine::App app_;
};

// The player is fixed, so the gold amount alone tells the messages of a test apart.
NetworkServerResponse player_gold(std::uint32_t gold) { return NetworkServerResponse::PlayerGold{"p1", gold}; }

TEST_F(NetworkTest, RefusedConnectReportsFailureAndDropsLaterRequests) {
    std::uint16_t closed_port = 0;
    {
        Peer gone;  // its port is free again once it closes
        // Read the port while the peer lives; its destructor closes the listener, and connecting
        // to that port is then refused.
        closed_port = gone.port();
    }
    start(closed_port);
    network().connect();
    network().send_request(NetworkClientRequest::EndTurn{});  // queued, never sent
    ASSERT_TRUE(run_until([&] { return !received().statuses.empty(); }));
    EXPECT_EQ(received().statuses, std::vector<NetworkStatusEvent>{NetworkStatusEvent::ConnectFailed});
    // Only the start of the message is given, as the reason behind it comes from the system.
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Failed to connect to server: "), 1u);
    EXPECT_FALSE(network().is_connecting());
    EXPECT_FALSE(network().is_connected());

    // With no connection and no attempt under way a request is not queued: it is dropped with an
    // error.
    network().send_request(NetworkClientRequest::Surrender{});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "No stream available to send request"), 1u);
}

TEST_F(NetworkTest, QueuedRequestsAreFlushedInOrderThenSentDirectly) {
    Peer peer;
    start(peer.port());
    network().connect();
    // Both requests come while the attempt is under way, so they wait in the queue until the
    // connection is installed.
    network().send_request(NetworkClientRequest::FindOpponent{"id-1", "name", {}});
    network().send_request(NetworkClientRequest::EndTurn{});
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(run_until([&] { return network().is_connected(); }));
    network().send_request(NetworkClientRequest::MoveCharacter{"c7", {3, 4}});

    // Values follow each other on the wire without a separator, so one joined string checks the
    // order and the exact bytes together. A request without fields is a bare JSON text.
    const std::string expected = R"({"FindOpponent":["id-1","name",[]]})" R"("EndTurn")"
                                 R"({"MoveCharacter":["c7",{"i":3,"j":4}]})";
    EXPECT_EQ(peer.receive(expected.size()), expected);
    // A successful connect is silent: statuses report only failure and loss.
    EXPECT_TRUE(received().statuses.empty());
}

TEST_F(NetworkTest, TwoMessagesInOneSegmentArriveOnTwoFrames) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    peer.send("{\"PlayerGold\":[\"p1\",1]}\n{\"PlayerGold\":[\"p1\",2]}\n");
    ASSERT_TRUE(run_until([&] { return !received().responses.empty(); }));
    // run_until tests its condition before each frame, so it stops right after the frame that
    // delivered the first message; the second must still be waiting.
    EXPECT_EQ(received().responses, std::vector<NetworkServerResponse>{player_gold(1)});
    app_.update();  // no new byte: the second value was already there
    EXPECT_EQ(received().responses, (std::vector<NetworkServerResponse>{player_gold(1), player_gold(2)}));
    for (int i = 0; i < 3; ++i) app_.update();
    EXPECT_EQ(received().responses.size(), 2u);
    // An empty text matches every message of the level, so this counts all errors.
    EXPECT_EQ(logs_.count(engine::log::Level::Error, ""), 0u);  // the trailing line break is no error
    EXPECT_EQ(logs_.count(engine::log::Level::Debug, R"(Server sent event : Ok(PlayerGold("p1", 2)))"), 1u);
}

TEST_F(NetworkTest, MessageSplitAcrossManySegmentsArrivesWhenComplete) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    const std::string message = R"({"MoveCharacter":["c1",[{"i":1,"j":2},{"i":1,"j":3}],2,[],false]})";
    // Stops one byte short: the closing brace is held back, and a frame runs after each byte so
    // that the reader meets the value half finished many times.
    for (std::size_t i = 0; i + 1 < message.size(); ++i) {
        peer.send(message.substr(i, 1));
        std::this_thread::sleep_for(1ms);
        app_.update();
    }
    // The value is still open here, so nothing may have been delivered or given up.
    EXPECT_TRUE(received().responses.empty());
    peer.send(message.substr(message.size() - 1));
    ASSERT_TRUE(run_until([&] { return !received().responses.empty(); }));
    ASSERT_EQ(received().responses.size(), 1u);
    const auto* move = received().responses[0].get_if<NetworkServerResponse::MoveCharacter>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->path.back(), (model::BoardPosition{1, 3}));
    EXPECT_EQ(logs_.count(engine::log::Level::Error, ""), 0u);
}

TEST_F(NetworkTest, MalformedMessagesAreDroppedAndTheNextOneIsRead) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    // a whole value that is no message: dropped exactly, once
    peer.send(R"({"Hello":1} {"PlayerGold":["p1",-1]} {"PlayerGold":["p1",5]})");
    ASSERT_TRUE(run_until([&] { return !received().responses.empty(); }));
    for (int i = 0; i < 3; ++i) app_.update();
    EXPECT_EQ(received().responses, std::vector<NetworkServerResponse>{player_gold(5)});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Failed to parse unknown variant `Hello`"), 1u);
    // PlayerGold is a known message, but its amount is unsigned, so -1 is refused while decoding
    // the fields.
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Failed to parse invalid value: integer `-1`"), 1u);

    // bytes that are not JSON: dropped up to where a message can start; the messages behind them arrive
    peer.send("@@@ {\"PlayerGold\":[\"p1\",6]}");
    ASSERT_TRUE(run_until([&] { return received().responses.size() == 2; }));
    peer.send(R"({"PlayerGold":["p1",7]})");
    ASSERT_TRUE(run_until([&] { return received().responses.size() == 3; }));
    EXPECT_EQ(received().responses, (std::vector<NetworkServerResponse>{player_gold(5), player_gold(6), player_gold(7)}));
    for (int i = 0; i < 3; ++i) app_.update();
    // Three in all: the two refused values and one for the whole run of @ signs, not one for each
    // byte.
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Failed to parse"), 3u);
    EXPECT_TRUE(received().statuses.empty());
    EXPECT_TRUE(network().is_connected());
}

TEST_F(NetworkTest, PeerClosingDeliversWhatArrivedThenReportsTheLoss) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    // Two whole values and the start of a third, which can never be finished once the peer has
    // closed.
    peer.send(R"({"PlayerGold":["p1",1]}{"EndGame":"p1"}{"PlayerGold")");
    peer.close_client();
    ASSERT_TRUE(run_until([&] { return !received().statuses.empty(); }));
    // One message is delivered a frame, so the loss has to wait until the whole messages in the
    // buffer are out; both are here when the status arrives.
    EXPECT_EQ(received().responses,
              (std::vector<NetworkServerResponse>{player_gold(1), NetworkServerResponse::EndGame{"p1"}}));
    EXPECT_EQ(received().statuses, std::vector<NetworkStatusEvent>{NetworkStatusEvent::Lost});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Lost connection to the server: Client disconnected"), 1u);
    EXPECT_FALSE(network().is_connected());
    // More frames must not report the same loss again.
    for (int i = 0; i < 3; ++i) app_.update();
    EXPECT_EQ(received().statuses.size(), 1u);
}

TEST_F(NetworkTest, DisconnectDuringConnectAbandonsTheAttempt) {
    Peer peer;
    start(peer.port());
    network().connect();
    network().send_request(NetworkClientRequest::EndTurn{});
    network().disconnect();
    EXPECT_FALSE(network().is_connecting());
    // the attempt still connects on its thread, then drops the socket unused
    ASSERT_TRUE(peer.accept());
    EXPECT_TRUE(peer.sees_end_of_stream());
    // Gives the abandoned attempt's result time to turn up; it must neither install a connection
    // nor raise a status.
    for (int i = 0; i < 5; ++i) app_.update();
    EXPECT_TRUE(received().statuses.empty());
    EXPECT_FALSE(network().is_connected());
}

TEST_F(NetworkTest, DisconnectShutsTheConnectionDownQuietly) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    network().disconnect();
    // Also proves that no byte was sent on the way out, as a byte would be read in place of the
    // end of the stream.
    EXPECT_TRUE(peer.sees_end_of_stream());
    for (int i = 0; i < 3; ++i) app_.update();
    // Lost is for connections that end without being asked to; a disconnect() of one's own raises
    // nothing.
    EXPECT_TRUE(received().statuses.empty());
    network().send_request(NetworkClientRequest::EndTurn{});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "No stream available to send request"), 1u);
}

TEST_F(NetworkTest, PortBeyondSixteenBitsFailsAsAConnectFailure) {
    // Set up by hand because start() takes a 16-bit port, which would turn 70000 into 4464.
    app_.add_plugin(NetworkPlugin{"127.0.0.1", 70000});
    app_.init_resource<Received>();
    app_.add_systems(engine::Update, collect);
    // The address keeps the port as given. It is refused only when connecting, and the failure
    // arrives as the same event as a refused connection.
    EXPECT_EQ(network().address, "127.0.0.1:70000");
    network().connect();
    ASSERT_TRUE(run_until([&] { return !received().statuses.empty(); }));
    EXPECT_EQ(received().statuses, std::vector<NetworkStatusEvent>{NetworkStatusEvent::ConnectFailed});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Failed to connect to server: invalid port value"), 1u);
}

TEST_F(NetworkTest, SecondConnectDropsTheOldConnectionWithoutStatus) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    network().send_request(NetworkClientRequest::EndTurn{});
    // The 7 letters and 2 quotes make 9 bytes. They are read here so that the end-of-stream check
    // below finds nothing in front of it.
    EXPECT_EQ(peer.receive(9), "\"EndTurn\"");
    network().connect();
    // Has to come before accept(), which replaces the peer's client socket with the new one.
    EXPECT_TRUE(peer.sees_end_of_stream());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(run_until([&] { return network().is_connected(); }));
    peer.send(R"({"EndGame":"p2"})");
    ASSERT_TRUE(run_until([&] { return !received().responses.empty(); }));
    EXPECT_TRUE(received().statuses.empty());
}

TEST_F(NetworkTest, BytesTheSocketCannotTakeAreSentLaterInOrder) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    std::string expected;
    // Forty requests of about 15 KB make some 600 KB, below the 1 MiB the connection may hold
    // back, so it must survive. The number in front makes each request different, so a swap would
    // show.
    for (int i = 0; i < 40; ++i) {
        const NetworkClientRequest request = NetworkClientRequest::StartTutorial{std::to_string(i) + std::string(15000, 'y')};
        network().send_request(request);  // no frame in between: the kernel buffers fill up
        expected += model::json::encode_text(request);
    }
    std::string got;
    // The reader thread sets the flag while the frame loop polls it, hence the atomic; got itself
    // is read only after the join.
    std::atomic<bool> reader_done = false;
    std::thread reader([&] {
        got = peer.receive(expected.size(), 5s);
        reader_done = true;
    });
    // kept bytes go out as frames run
    while (!reader_done) {
        app_.update();
        std::this_thread::sleep_for(1ms);
    }
    reader.join();
    EXPECT_EQ(got.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both texts of 600 KB.
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(logs_.count(engine::log::Level::Error, ""), 0u);
}

// Writes until the other side goes away; the client may give up halfway.
void send_everything(int fd, std::string bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE
        // would end the test process. send may take only part of the bytes, so done moves on by
        // what it took.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

TEST_F(NetworkTest, FailedRequestWriteCountsAsLost) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    peer.reset_client();
    // the reset reaches the socket before the write: the first write already fails
    network().send_request(NetworkClientRequest::EndTurn{});
    network().send_request(NetworkClientRequest::Surrender{});  // never follows a cut request
    // The failed write is logged at once, within send_request, while the Lost status comes with a
    // later frame.
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Failed to send request to the server: "), 1u);
    ASSERT_TRUE(run_until([&] { return !received().statuses.empty(); }));
    EXPECT_EQ(received().statuses, std::vector<NetworkStatusEvent>{NetworkStatusEvent::Lost});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Lost connection to the server: "), 1u);
    EXPECT_FALSE(network().is_connected());
}

TEST_F(NetworkTest, ServerThatNeverReadsCountsAsLost) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    // far more than the kernel buffers take: the rest waits in the connection, up to its bound
    const NetworkClientRequest big = NetworkClientRequest::StartTutorial{std::string(1024 * 1024, 'x')};
    // At most 32 MiB are offered, and the loop ends as soon as the connection is given up, so that
    // no request is sent without a stream. The peer has accepted but never calls receive().
    for (int i = 0; i < 32 && network().is_connected(); ++i) {
        network().send_request(big);
        app_.update();
    }
    ASSERT_TRUE(run_until([&] { return !received().statuses.empty(); }));
    EXPECT_EQ(received().statuses, std::vector<NetworkStatusEvent>{NetworkStatusEvent::Lost});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Lost connection to the server: more than 1 MiB"), 1u);
}

TEST_F(NetworkTest, EndlessValueCountsAsLost) {
    Peer peer;
    start(peer.port());
    connect_to(peer);
    // The text inside the object is never closed, so the value stays incomplete while 9 MiB pass
    // the 8 MiB limit. A thread sends it because a blocking send waits for the client to read, and
    // the client reads only while frames run here.
    std::thread sender(send_everything, peer.client(), "{\"EndGame\":\"" + std::string(9 * 1024 * 1024, 'a'));
    const bool lost = run_until([&] { return !received().statuses.empty(); }, 60s);
    peer.close_client();
    sender.join();
    // Checked only after the join: an ASSERT that returned earlier would destroy a joinable
    // thread, which calls std::terminate.
    ASSERT_TRUE(lost);
    EXPECT_EQ(received().statuses, std::vector<NetworkStatusEvent>{NetworkStatusEvent::Lost});
    EXPECT_EQ(logs_.count(engine::log::Level::Error, "Lost connection to the server: more than 8 MiB"), 1u);
    EXPECT_TRUE(received().responses.empty());
}

}  // namespace
}  // namespace velmorin::network

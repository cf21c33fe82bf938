#pragma once

// The one connection to the game server: opened on demand by match making,
// requests written as JSON, the server's back-to-back JSON messages read one
// per frame into NetworkServerResponseEvent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "model/request.hpp"
#include "model/response.hpp"
#include "network/read_buffer.hpp"

namespace velmorin::network {

inline constexpr std::string_view log_target = "velmorin::network::native";

// Past these the connection counts as lost: a server that never reads, or one
// that sends bytes that never make a message.
inline constexpr std::size_t max_unsent_bytes = 1024 * 1024;
inline constexpr std::size_t max_read_buffer_bytes = 8 * 1024 * 1024;

enum class NetworkStatusEvent : std::uint8_t {
    ConnectFailed,  // a connection attempt failed
    Lost,           // an established connection failed or was closed by the server
};

std::string_view to_string(NetworkStatusEvent status);

struct NetworkServerResponseEvent {
    model::NetworkServerResponse response;
};

struct NetworkState;

// The server connection. Idle, connecting (an attempt runs on its own thread)
// or connected. Systems that only send take shared access; `connect`,
// `disconnect` and the reader take exclusive access.
struct Network {
    explicit Network(std::string address);
    Network(Network&&) noexcept;
    Network& operator=(Network&&) noexcept;
    ~Network();

    // Starts a new attempt, dropping any connection and any queued request.
    void connect();
    // Writes the request as JSON, queues it while connecting, or drops it with a log line.
    void send_request(const model::NetworkClientRequest& request) const;
    // Shuts the connection down both ways and forgets the attempt and the queue.
    void disconnect();

    bool is_connected() const;
    bool is_connecting() const;

    std::string address;  // host:port
    std::unique_ptr<NetworkState> state;
};

// Every frame: takes a finished connect attempt, flushes unsent request bytes,
// reads what the server sent and decodes at most one message.
void network_read(engine::ResMut<Network> network, engine::Local<NetworkReadBuffer> buffer,
                  engine::MessageWriter<NetworkStatusEvent> status,
                  engine::MessageWriter<NetworkServerResponseEvent> responses);

struct NetworkPlugin {
    std::string host;
    std::uint64_t port = 7018;

    void build(engine::App& app) const;
};

}  // namespace velmorin::network

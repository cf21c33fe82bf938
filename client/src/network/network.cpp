#include "network/network.hpp"

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/platform/channel.hpp"
#include "model/debug_text.hpp"
#include "model/model_json.hpp"
#include "network/socket.hpp"

namespace velmorin::network {

namespace log = engine::log;

namespace {

constexpr auto connect_timeout = std::chrono::seconds(5);

using ConnectOutcome = engine::Result<TcpSocket>;

// An abandoned attempt's socket closes when the channel drops its outcome.
void connect_thread(std::string address, engine::Sender<ConnectOutcome> sender) {
    sender.send(connect_tcp(address, connect_timeout));
}

}  // namespace

// The connected stream, shared by the reader and the senders.
struct Connection {
    TcpSocket socket;
    std::mutex lock;       // keeps each request's bytes together
    std::string outgoing;  // request bytes the socket has not taken yet, oldest first
    bool overflowed = false;
    // A request cut halfway cannot be followed by another on this stream.
    std::optional<std::string> write_failure;
};

struct NetworkState {
    std::shared_ptr<Connection> stream;  // present exactly while connected
    std::mutex connect_lock;
    std::optional<engine::Receiver<ConnectOutcome>> connect_result;  // present exactly while connecting
    std::mutex queue_lock;
    std::vector<std::string> queued_requests;  // JSON texts sent while connecting, oldest first
    bool peer_closed = false;
    std::string close_reason;
};

namespace {

// Writes what the socket takes now and keeps the rest for the reader to flush, so
// that a request is never cut and the frame never waits. Call with the lock held.
void write_or_keep(Connection& connection, std::string_view bytes) {
    if (connection.write_failure) return;
    if (connection.outgoing.empty()) {
        while (!bytes.empty()) {
            const IoResult sent = send_some(connection.socket, bytes);
            if (sent.status == IoStatus::Failed) {
                log::error(log_target, "Failed to send request to the server: {}", sent.error);
                connection.write_failure = sent.error;
                return;
            }
            if (sent.status != IoStatus::Done) break;
            bytes.remove_prefix(sent.bytes);
        }
    }
    connection.outgoing.append(bytes);
    if (connection.outgoing.size() > max_unsent_bytes) connection.overflowed = true;
}

// Sends kept bytes; the text of a failure, if any.
std::optional<std::string> flush(Connection& connection) {
    std::size_t done = 0;
    std::optional<std::string> failure;
    while (done < connection.outgoing.size()) {
        const IoResult sent = send_some(connection.socket, std::string_view(connection.outgoing).substr(done));
        if (sent.status == IoStatus::Failed) {
            failure = sent.error;
            break;
        }
        if (sent.status != IoStatus::Done) break;
        done += sent.bytes;
    }
    connection.outgoing.erase(0, done);
    return failure;
}

}  // namespace

std::string_view to_string(NetworkStatusEvent status) {
    switch (status) {
    case NetworkStatusEvent::ConnectFailed: return "ConnectFailed";
    case NetworkStatusEvent::Lost: return "Lost";
    }
    return "?";
}

Network::Network(std::string address_text) : address(std::move(address_text)), state(std::make_unique<NetworkState>()) {}
Network::Network(Network&&) noexcept = default;
Network& Network::operator=(Network&&) noexcept = default;
Network::~Network() = default;

bool Network::is_connected() const { return state->stream != nullptr; }

bool Network::is_connecting() const {
    std::lock_guard guard(state->connect_lock);
    return state->connect_result.has_value();
}

void Network::connect() {
    auto [sender, receiver] = engine::channel<ConnectOutcome>();
    std::thread(connect_thread, address, std::move(sender)).detach();
    // a previous connection is dropped without a shutdown
    state->stream.reset();
    state->peer_closed = false;
    state->close_reason.clear();
    {
        std::lock_guard guard(state->queue_lock);
        state->queued_requests.clear();
    }
    std::lock_guard guard(state->connect_lock);
    state->connect_result = std::move(receiver);
}

void Network::send_request(const model::NetworkClientRequest& request) const {
    const std::string text = model::json::encode_text(request);
    if (const std::shared_ptr<Connection> connection = state->stream) {
        std::lock_guard guard(connection->lock);
        write_or_keep(*connection, text);
        return;
    }
    bool connecting = false;
    {
        std::lock_guard guard(state->connect_lock);
        connecting = state->connect_result.has_value();
    }
    if (connecting) {
        std::lock_guard guard(state->queue_lock);
        state->queued_requests.push_back(text);
        return;
    }
    log::error(log_target, "No stream available to send request");
}

void Network::disconnect() {
    if (const std::shared_ptr<Connection> connection = state->stream) {
        std::lock_guard guard(connection->lock);
        shutdown_both(connection->socket);
    }
    state->stream.reset();
    state->peer_closed = false;
    state->close_reason.clear();
    {
        std::lock_guard guard(state->connect_lock);
        state->connect_result.reset();
    }
    std::lock_guard guard(state->queue_lock);
    state->queued_requests.clear();
}

namespace {

enum class Attempt { None, Pending, Failed, Connected };

// Step one of the reader: a finished attempt becomes the connection.
Attempt take_connect_outcome(NetworkState& state, NetworkReadBuffer& buffer) {
    std::optional<ConnectOutcome> outcome;
    {
        std::lock_guard guard(state.connect_lock);
        if (!state.connect_result) return Attempt::None;
        engine::TryReceive<ConnectOutcome> got = state.connect_result->try_receive();
        switch (got.status) {
        case engine::ReceiveStatus::Empty: return Attempt::Pending;
        case engine::ReceiveStatus::Value: outcome = std::move(got.value); break;
        case engine::ReceiveStatus::Disconnected:
            outcome = ConnectOutcome(engine::unexpected(std::string("connection thread died")));
            break;
        }
        state.connect_result.reset();
    }
    if (*outcome) {
        if (auto set = set_nonblocking(outcome->value(), true); !set) {
            outcome = engine::Result<TcpSocket>(engine::unexpected(set.error()));
        }
    }
    if (!*outcome) {
        log::error(log_target, "Failed to connect to server: {}", outcome->error());
        return Attempt::Failed;
    }

    auto connection = std::make_shared<Connection>();
    connection->socket = std::move(outcome->value());
    std::vector<std::string> queued;
    {
        std::lock_guard guard(state.queue_lock);
        queued.swap(state.queued_requests);
    }
    {
        std::lock_guard guard(connection->lock);
        for (const std::string& text : queued) write_or_keep(*connection, text);
    }
    clear_read_buffer(buffer);
    state.stream = std::move(connection);
    state.peer_closed = false;
    state.close_reason.clear();
    return Attempt::Connected;
}

// Reads everything the socket holds now. False when the connection is to be given up, with the reason.
bool receive_available(Connection& connection, NetworkState& state, NetworkReadBuffer& buffer,
                       std::optional<std::string>& reason) {
    std::array<char, 64 * 1024> chunk{};
    while (!state.peer_closed) {
        const IoResult got = receive_some(connection.socket, chunk.data(), chunk.size());
        if (got.status == IoStatus::WouldBlock) break;
        if (got.status == IoStatus::Closed || got.status == IoStatus::Failed) {
            // messages already received are still delivered before the loss is reported
            state.peer_closed = true;
            state.close_reason = got.status == IoStatus::Closed ? "Client disconnected" : got.error;
            break;
        }
        append_received(buffer, std::string_view(chunk.data(), got.bytes));
        if (unconsumed_size(buffer) > max_read_buffer_bytes) {
            reason = "more than 8 MiB of server data not yet read";
            return false;
        }
    }
    return true;
}

// Decodes at most one message from the front of the buffer.
void parse_one(NetworkReadBuffer& buffer, engine::MessageWriter<NetworkServerResponseEvent>& responses) {
    TakeResult taken = take_one_message(buffer);
    switch (taken.status) {
    case TakeStatus::Nothing: return;
    case TakeStatus::Incomplete:
        log::debug(log_target, "Server sent event : Err({})", taken.error.text());
        return;
    case TakeStatus::Message:
        if (log::enabled(log::Level::Debug, log_target)) {
            log::debug(log_target, "Server sent event : Ok({})", model::debug_text(*taken.response));
        }
        responses.write(NetworkServerResponseEvent{std::move(*taken.response)});
        return;  // the next value waits for the next frame
    case TakeStatus::Dropped:  // a whole value that is no message: the next one is read normally
    case TakeStatus::Skipped:  // not JSON: dropped up to where the next message can start
        log::debug(log_target, "Server sent event : Err({})", taken.error.text());
        log::error(log_target, "Failed to parse {}", taken.error.text());
        return;
    }
}

}  // namespace

void network_read(engine::ResMut<Network> network_access, engine::Local<NetworkReadBuffer> buffer,
                  engine::MessageWriter<NetworkStatusEvent> status,
                  engine::MessageWriter<NetworkServerResponseEvent> responses) {
    // The connection's state sits behind the resource: only a loss changes the resource itself.
    NetworkState& state = *network_access.read().state;
    if (take_connect_outcome(state, *buffer) == Attempt::Failed) {
        status.write(NetworkStatusEvent::ConnectFailed);
        return;
    }
    const std::shared_ptr<Connection> connection = state.stream;
    if (!connection) return;

    std::optional<std::string> lost;
    {
        std::lock_guard guard(connection->lock);
        // once the server has closed, nothing sent matters; what it sent before still does
        if (connection->write_failure && !state.peer_closed) {
            lost = connection->write_failure;
        } else if (auto failure = state.peer_closed ? std::nullopt : flush(*connection)) {
            lost = std::move(failure);
        } else if (connection->overflowed) {
            lost = "more than 1 MiB of requests not taken by the server";
        } else if (receive_available(*connection, state, *buffer, lost)) {
            parse_one(*buffer, responses);
            if (state.peer_closed && !buffer->parse_pending) lost = state.close_reason;
        }
    }
    if (!lost) return;
    log::error(log_target, "Lost connection to the server: {}", *lost);
    network_access->disconnect();
    clear_read_buffer(*buffer);
    status.write(NetworkStatusEvent::Lost);
}

void NetworkPlugin::build(engine::App& app) const {
    app.add_message<NetworkServerResponseEvent>();
    app.add_message<NetworkStatusEvent>();
    app.insert_resource(Network(host + ":" + std::to_string(port)));
    app.add_systems(engine::Update, network_read);
}

}  // namespace velmorin::network

#pragma once

// A listening socket on 127.0.0.1 that plays the game server in tests.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <functional>
#include <thread>

#include "engine/app/app.hpp"

namespace velmorin::network {

using namespace std::chrono_literals;

class Peer {
public:
    Peer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Peer() {
        close_client();
        ::close(listener_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::uint16_t port() const { return port_; }
    int client() const { return client_; }

    bool accept(std::chrono::milliseconds timeout = 5s) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return false;
        client_ = ::accept(listener_, nullptr, nullptr);
        return client_ >= 0;
    }

    void send(std::string_view bytes) {
        ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `count` bytes came or nothing more comes within the time-out.
    std::string receive(std::size_t count, std::chrono::milliseconds timeout = 2s) {
        std::string got;
        char chunk[4096];
        while (got.size() < count) {
            pollfd waiting{client_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) break;
            const ssize_t n = ::recv(client_, chunk, sizeof(chunk), 0);
            if (n <= 0) break;
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

    // True when the client's side closed without sending anything more.
    bool sees_end_of_stream(std::chrono::milliseconds timeout = 2s) {
        pollfd waiting{client_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return false;
        char byte = 0;
        return ::recv(client_, &byte, 1, 0) == 0;
    }

    // Closes with a reset, so that the client's next write fails.
    void reset_client() {
        linger abort{1, 0};
        ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        close_client();
    }

    void close_client() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

// Runs frames until `done` holds, giving the peer's side a moment between them;
// false after the time-out.
inline bool run_frames_until(engine::App& app, const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        app.update();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace velmorin::network

#pragma once

// The few TCP operations the server connection needs, over the platform's sockets.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace velmorin::network {

// An owned socket, closed when dropped.
class TcpSocket {
public:
    TcpSocket() = default;
    explicit TcpSocket(int fd) : fd_(fd) {}
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept : fd_(other.release()) {}
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Resolves "host:port" (split at the last colon) and connects to the addresses in
// the resolver's order, waiting at most `timeout` for each. The failure text is
// the last address's, or "no address resolved".
engine::Result<TcpSocket> connect_tcp(std::string_view address, std::chrono::milliseconds timeout);

engine::Result<void> set_nonblocking(const TcpSocket& socket, bool nonblocking);

enum class IoStatus { Done, WouldBlock, Closed, Failed };

struct IoResult {
    IoStatus status = IoStatus::Done;
    std::size_t bytes = 0;
    std::string error;  // Failed
};

// One receive into `buffer` (no waiting when the socket is non-blocking).
IoResult receive_some(const TcpSocket& socket, char* buffer, std::size_t size);
// One send of as much of `bytes` as the socket takes; never raises SIGPIPE.
IoResult send_some(const TcpSocket& socket, std::string_view bytes);
// Both directions; a failure is of no interest to the caller.
void shutdown_both(const TcpSocket& socket);

std::string system_error_text(int error_number);

}  // namespace velmorin::network

/*
 * Turns a "host:port" text into a connected TCP socket and moves bytes over it, folding errno and
 * resolver codes into result values. connect_tcp parses and resolves the text, then hands the
 * resolved addresses one by one to connect_one, which makes the socket non-blocking just long
 * enough to bound the wait with poll. The socket comes back in blocking mode, so a caller that
 * must not wait calls set_nonblocking before receive_some and send_some.
 */
#include "network/socket.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmorin::network {

TcpSocket::~TcpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed first or it would leak, and release() leaves the other at
        // -1 so that one destructor closes it. Without the self check, a self-move would keep the
        // number of a closed descriptor.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

std::string system_error_text(int error_number) { return std::system_category().message(error_number); }

namespace {

engine::Result<void> set_flag(int fd, bool nonblocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return engine::unexpected(system_error_text(errno));
    // Only O_NONBLOCK changes and the other status flags are kept; a descriptor already in the
    // wanted mode skips the second fcntl.
    const int wanted = nonblocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0) return engine::unexpected(system_error_text(errno));
    return {};
}

// The socket is owned from its creation, so each early return below also closes it.
engine::Result<TcpSocket> connect_one(const addrinfo& address, std::chrono::milliseconds timeout) {
    TcpSocket socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
    if (!socket.valid()) return engine::unexpected(system_error_text(errno));
    if (auto set = set_flag(socket.fd(), true); !set) return engine::unexpected(set.error());
    if (::connect(socket.fd(), address.ai_addr, address.ai_addrlen) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect: the handshake goes on and
        // poll waits for its end.
        if (errno != EINPROGRESS) return engine::unexpected(system_error_text(errno));
        pollfd waiting{socket.fd(), POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) return engine::unexpected(system_error_text(errno));
        if (ready == 0) return engine::unexpected(std::string("connection timed out"));
        // Writable means only that the attempt has ended. SO_ERROR tells how: 0 for connected,
        // otherwise an errno value such as ECONNREFUSED.
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return engine::unexpected(system_error_text(errno));
        }
        if (error != 0) return engine::unexpected(system_error_text(error));
    }
    if (auto set = set_flag(socket.fd(), false); !set) return engine::unexpected(set.error());
    return socket;
}

}  // namespace

engine::Result<TcpSocket> connect_tcp(std::string_view address, std::chrono::milliseconds timeout) {
    // The last colon is the separator because an IPv6 host has colons of its own: "::1:80" gives
    // host "::1" and port 80.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return engine::unexpected(std::string("invalid socket address"));
    const std::string host(address.substr(0, colon));
    const std::string_view port_text = address.substr(colon + 1);
    std::uint16_t port = 0;
    const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars stops at the first character that is no digit, so "80x" parses but leaves end
    // short of the text. "70000" overflows 16 bits and sets ec.
    if (ec != std::errc{} || end != port_text.data() + port_text.size() || port_text.empty()) {
        return engine::unexpected(std::string("invalid port value"));
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // EAI_SYSTEM means that the real reason is in errno; other codes have their text from
    // gai_strerror.
    if (const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0) {
        return engine::unexpected(std::string(status == EAI_SYSTEM ? system_error_text(errno) : ::gai_strerror(status)));
    }
    std::string failure = "no address resolved";
    engine::Result<TcpSocket> result = engine::unexpected(failure);
    // Each attempt overwrites result, so after a full failure it holds the last address's error.
    // The entries belong to the resolver's list, which is freed only after the loop.
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        result = connect_one(*entry, timeout);
        if (result) break;
    }
    ::freeaddrinfo(found);
    return result;
}

engine::Result<void> set_nonblocking(const TcpSocket& socket, bool nonblocking) {
    return set_flag(socket.fd(), nonblocking);
}

IoResult receive_some(const TcpSocket& socket, char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::recv(socket.fd(), buffer, size, 0);
        if (got > 0) return {IoStatus::Done, static_cast<std::size_t>(got), {}};
        // Zero bytes mean the peer has ended its side. A size of 0 would give the same answer, so
        // the buffer must have room.
        if (got == 0) return {IoStatus::Closed, 0, {}};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::WouldBlock, 0, {}};
        return {IoStatus::Failed, 0, system_error_text(errno)};
    }
}

IoResult send_some(const TcpSocket& socket, std::string_view bytes) {
    while (true) {
        const ssize_t sent = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // The count may be below what was offered: if 600 of 1000 bytes are taken, the caller
        // still has to send the last 400.
        if (sent >= 0) return {IoStatus::Done, static_cast<std::size_t>(sent), {}};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::WouldBlock, 0, {}};
        return {IoStatus::Failed, 0, system_error_text(errno)};
    }
}

// The descriptor stays open and owned by the socket; closing it is left to the destructor.
void shutdown_both(const TcpSocket& socket) { ::shutdown(socket.fd(), SHUT_RDWR); }

}  // namespace velmorin::network

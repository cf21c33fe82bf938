#pragma once
// Blocking HTTPS GETs against one origin, with the body handed over as it arrives.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace velmorin::game_state::update {

inline constexpr long max_redirects = 10;
inline constexpr long response_timeout_secs = 300;
inline constexpr std::size_t body_read_bytes = 65536;

struct GetFailure {
    enum class Kind {
        Request,  // no answer, a refused redirect or an error status: nothing of the body was read
        Read,     // the body broke off
        Stopped,  // the body handler said stop
    };
    Kind kind = Kind::Request;
    std::string cause;
};

class HttpsClient {
public:
    // `origin` is "https://host[:port]"; only certificates chaining to `ca_bundle` (PEM) are trusted.
    static engine::Result<HttpsClient> create(std::string origin, std::string ca_bundle);

    HttpsClient(HttpsClient&&) noexcept;
    HttpsClient& operator=(HttpsClient&&) noexcept;
    ~HttpsClient();

    // `on_body` gets each piece (at most `body_read_bytes`) of the final answer's body;
    // returning false stops the transfer.
    std::optional<GetFailure> get(std::string_view path_and_query,
                                  const std::function<bool(std::span<const std::byte>)>& on_body);

    struct State;

private:
    explicit HttpsClient(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Whether `url` lies on `origin` (same scheme, host and port); both are absolute URLs.
bool same_origin(std::string_view url, std::string_view origin);

}  // namespace velmorin::game_state::update

/*
 * Runs blocking GETs over one libcurl handle and passes the answer's body piece by piece to the
 * caller's handler. create() does curl's process-wide setup, turns down an origin that is not
 * HTTPS and sets the handle's options once. get() then performs one transfer per hop, resolving
 * redirects itself through same_origin(). During a transfer curl calls write_body(), which finds
 * the handler in State and leaves `stopped` there for get() to read. Handle, error buffer and
 * per-transfer fields are shared by these steps, so a client can run one get() at a time.
 */
#include "game_state/update/https_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace velmorin::game_state::update {

namespace {

struct UrlParts {
    std::string scheme, host, port;
};

// Lets curl's own URL parser do the splitting, so the comparison sees the URL as the transfer
// will. Gives nothing when the text does not parse or a part is missing.
std::optional<UrlParts> split_url(std::string_view url) {
    CURLU* handle = curl_url();
    if (handle == nullptr) return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // A URL without a port gets its scheme's default, 443 for https, so it compares equal to
        // one that spells the port out. The chain stops at the first failure and leaves the later
        // pointers null, which curl_free accepts.
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            parts = UrlParts{scheme, host, port};
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    if (parts) {
        // Scheme and host do not depend on case, so both are lowered before anyone compares them;
        // the port is digits and needs nothing.
        for (std::string* text : {&parts->scheme, &parts->host})
            std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return std::tolower(c); });
    }
    return parts;
}

}  // namespace

// False as well when either text cannot be split, so an unreadable redirect target counts as
// foreign. Path and query play no part: two paths on one host and port match, while ports 443 and
// 8443 on the same host do not.
bool same_origin(std::string_view url, std::string_view origin) {
    std::optional<UrlParts> a = split_url(url);
    std::optional<UrlParts> b = split_url(origin);
    return a && b && a->scheme == "https" && b->scheme == "https" && a->host == b->host && a->port == b->port;
}

// Lives on the heap behind state_, so its address stays the same when the HttpsClient is moved.
// curl keeps pointers to it (WRITEDATA) and to `error` (ERRORBUFFER) for the life of the handle.
struct HttpsClient::State {
    CURL* curl = nullptr;
    std::string origin;
    char error[CURL_ERROR_SIZE] = {};

    // Per transfer.
    const std::function<bool(std::span<const std::byte>)>* on_body = nullptr;
    bool stopped = false;

    ~State() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }

    long status() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    // Only the body of the final answer counts: redirects and error pages are dropped.
    bool wanted_body() const {
        // 200 passes, 302 and 404 do not. A status of 0, before any answer, passes too, which is
        // why get() tests for it separately.
        long code = status();
        return !(code >= 300 && code < 400) && !(code >= 400 && code < 600);
    }
};

namespace {

// curl's write callback. Returning fewer bytes than were offered makes curl abort the transfer, so
// a dropped piece must still be reported as fully taken.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<HttpsClient::State*>(user);
    const size_t bytes = size * count;
    if (!state->wanted_body()) return bytes;
    if (!(*state->on_body)(std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), bytes))) {
        // The flag tells get() that the abort was the handler's wish; curl itself reports it as a
        // plain write error.
        state->stopped = true;
        return 0;
    }
    return bytes;
}

std::string describe(CURLcode code, const char* detail) {
    // curl does not fill the buffer for every error; when it is empty the general text for the
    // code stands in. get() clears it before each transfer so that no older message shows up here.
    return detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
}

}  // namespace

HttpsClient::HttpsClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpsClient::HttpsClient(HttpsClient&&) noexcept = default;
HttpsClient& HttpsClient::operator=(HttpsClient&&) noexcept = default;
// The moves and the destructor are defaulted here rather than in the header because unique_ptr
// needs the complete State to delete it.
HttpsClient::~HttpsClient() = default;

engine::Result<HttpsClient> HttpsClient::create(std::string origin, std::string ca_bundle) {
    // curl_global_init must run once per process before handles are made. The outcome is kept, so
    // after a failure later calls report the same error without trying again.
    static std::once_flag global_init;
    static CURLcode global_status = CURLE_OK;
    std::call_once(global_init, [] { global_status = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global_status != CURLE_OK) return engine::unexpected(std::string(curl_easy_strerror(global_status)));
    // An origin that is not HTTPS would fail every redirect check anyway: refuse it at once.
    if (!same_origin(origin, origin)) return engine::unexpected("not an HTTPS origin: " + origin);

    auto state = std::make_unique<State>();
    state->origin = std::move(origin);
    state->curl = curl_easy_init();
    if (state->curl == nullptr) return engine::unexpected(std::string("could not create a transfer"));
    CURL* c = state->curl;
    // The bundle is a parameter that dies when create() returns, while the handle needs the
    // certificates at each connection: hence the copy.
    curl_blob roots{ca_bundle.data(), ca_bundle.size(), CURL_BLOB_COPY};
    // Redirects are followed by hand, so that each one can be held to the origin.
    const bool ok = curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, state->error) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &roots) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                    // The bound is on waiting, not on the whole download: a 1 GiB file may take long.
                    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, response_timeout_secs) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, response_timeout_secs) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, long(body_read_bytes)) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body) == CURLE_OK &&
                    curl_easy_setopt(c, CURLOPT_WRITEDATA, state.get()) == CURLE_OK;
    // The options are set in one && chain, so the first one curl refuses skips the rest, and no
    // client is made with only part of its restrictions in place.
    if (!ok) return engine::unexpected(std::string("could not configure the transfer: ") + state->error);
    return HttpsClient(std::move(state));
}

std::optional<GetFailure> HttpsClient::get(std::string_view path_and_query,
                                           const std::function<bool(std::span<const std::byte>)>& on_body) {
    State& s = *state_;
    std::string url = s.origin + std::string(path_and_query);
    // One round per request. `redirects` counts those already followed: with a limit of 10, the
    // tenth is still followed and the eleventh is refused.
    for (long redirects = 0;; ++redirects) {
        s.on_body = &on_body;
        s.stopped = false;
        s.error[0] = '\0';
        curl_easy_setopt(s.curl, CURLOPT_URL, url.c_str());
        const CURLcode code = curl_easy_perform(s.curl);
        const long status = s.status();
        // Comes before the check of `code`, since a stop by the handler also makes
        // curl_easy_perform fail and would otherwise be reported as a read or request failure.
        if (s.stopped) return GetFailure{GetFailure::Kind::Stopped, {}};
        if (code != CURLE_OK) {
            // A status line came in and the body was under way: a read failure, not a refused request.
            const bool reading = status != 0 && s.wanted_body();
            return GetFailure{reading ? GetFailure::Kind::Read : GetFailure::Kind::Request, describe(code, s.error)};
        }
        // curl counts an error status as a successful transfer, so it has to be turned into a
        // failure here; write_body has already dropped its page.
        if (status >= 400 && status < 600)
            return GetFailure{GetFailure::Kind::Request, "the server answered with status " + std::to_string(status)};
        char* location = nullptr;
        // curl gives the redirect's target as an absolute URL, which same_origin needs, even if
        // the server sent a relative one.
        if (status >= 300 && status < 400 && curl_easy_getinfo(s.curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
            location != nullptr) {
            if (redirects == max_redirects)
                return GetFailure{GetFailure::Kind::Request, "more than " + std::to_string(max_redirects) + " redirects"};
            if (!same_origin(location, s.origin))
                return GetFailure{GetFailure::Kind::Request,
                                  "refused a redirect to " + std::string(location) + ", away from " + s.origin};
            // Copies the text: it belongs to the handle, and the next transfer may free it.
            url = location;
            continue;
        }
        return std::nullopt;
    }
}

}  // namespace velmorin::game_state::update

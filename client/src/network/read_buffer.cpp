#include "network/read_buffer.hpp"

#include <utility>

#include "model/model_json.hpp"

namespace velmorin::network {

namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool starts_scalar(char c) {
    return c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
}

// Outside texts JSON has only these bytes; any other one shows at once that the
// value is broken, without waiting for it to close.
bool may_appear_outside_texts(char c) {
    constexpr std::string_view allowed = " \t\r\n{}[],:\"-+.0123456789eEtrufalsn";
    return allowed.find(c) != std::string_view::npos;
}

// Bytes that end a bare number or literal.
bool ends_scalar(char c) {
    return is_whitespace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

}  // namespace

ValueScanResult scan_value(std::string_view pending, ValueScanState& state) {
    using Kind = ValueScanState::Kind;
    for (std::size_t i = state.offset; i < pending.size(); ++i) {
        const char c = pending[i];
        if (state.kind == Kind::None) {
            if (is_whitespace(c)) continue;
            if (c == '{' || c == '[') {
                state.kind = Kind::Container;
                state.depth = 1;
            } else if (c == '"') {
                state.kind = Kind::String;
                state.in_string = true;
            } else if (starts_scalar(c)) {
                state.kind = Kind::Scalar;
            } else {
                state.offset = i + 1;
                return {ValueScanStatus::NotJson, i + 1};
            }
            continue;
        }
        if (state.in_string) {
            if (state.escape) {
                state.escape = false;
            } else if (c == '\\') {
                state.escape = true;
            } else if (c == '"') {
                state.in_string = false;
                if (state.kind == Kind::String) {
                    state.offset = i + 1;
                    return {ValueScanStatus::Complete, i + 1};
                }
            }
            continue;
        }
        if (!may_appear_outside_texts(c)) {
            state.offset = i + 1;
            return {ValueScanStatus::NotJson, i + 1};
        }
        if (state.kind == Kind::Container) {
            if (c == '"') {
                state.in_string = true;
            } else if (c == '{' || c == '[') {
                ++state.depth;
            } else if (c == '}' || c == ']') {
                if (--state.depth == 0) {
                    state.offset = i + 1;
                    return {ValueScanStatus::Complete, i + 1};
                }
            }
            continue;
        }
        // a bare number or literal: the decoder needs the byte that ends it
        if (ends_scalar(c)) {
            state.offset = i + 1;
            return {ValueScanStatus::Complete, i + 1};
        }
    }
    state.offset = pending.size();
    return {state.kind == Kind::None ? ValueScanStatus::Whitespace : ValueScanStatus::Incomplete, 0};
}

std::size_t unconsumed_size(const NetworkReadBuffer& buffer) { return buffer.bytes.size() - buffer.start; }

void append_received(NetworkReadBuffer& buffer, std::string_view bytes) {
    buffer.bytes.append(bytes);
    buffer.parse_pending = true;
}

void clear_read_buffer(NetworkReadBuffer& buffer) {
    buffer.bytes.clear();
    buffer.start = 0;
    buffer.scan = {};
    buffer.parse_pending = false;
}

namespace {

// Moving the kept bytes down only once the consumed ones outnumber them keeps the cost linear.
void consume(NetworkReadBuffer& buffer, std::size_t count) {
    buffer.start += count;
    buffer.scan = {};
    if (buffer.start == buffer.bytes.size()) {
        buffer.bytes.clear();
        buffer.start = 0;
    } else if (buffer.start >= buffer.bytes.size() / 2) {
        buffer.bytes.erase(0, buffer.start);
        buffer.start = 0;
    }
}

TakeResult emptied(NetworkReadBuffer& buffer, model::json::Error error, std::string_view pending) {
    model::json::locate(error, pending);
    clear_read_buffer(buffer);
    return {TakeStatus::Emptied, std::nullopt, std::move(error)};
}

}  // namespace

TakeResult take_one_message(NetworkReadBuffer& buffer) {
    using model::json::PrefixStatus;
    if (!buffer.parse_pending) return {};
    const std::string_view pending = std::string_view(buffer.bytes).substr(buffer.start);
    const std::size_t scanned_before = buffer.scan.offset;
    const ValueScanResult scanned = scan_value(pending, buffer.scan);
    buffer.bytes_scanned += buffer.scan.offset - scanned_before;

    switch (scanned.status) {
    case ValueScanStatus::Whitespace:
        clear_read_buffer(buffer);
        return {};
    case ValueScanStatus::Incomplete:
        buffer.parse_pending = false;
        return {TakeStatus::Incomplete, std::nullopt, {"EOF while parsing a value", pending.size()}};
    case ValueScanStatus::NotJson:
    case ValueScanStatus::Complete: break;
    }

    const std::string_view value = pending.substr(0, scanned.length);
    buffer.bytes_scanned += value.size();
    auto decoded = model::json::decode_prefix<model::NetworkServerResponse>(value);
    switch (decoded.status) {
    case PrefixStatus::Complete:
        consume(buffer, decoded.end);
        return {TakeStatus::Message, std::move(decoded.value), {}};
    case PrefixStatus::Invalid:
        consume(buffer, decoded.end);
        return {TakeStatus::Dropped, std::nullopt, std::move(decoded.error)};
    case PrefixStatus::Incomplete:
        // the scan saw the value end, so the decoder cannot want more: not JSON after all
        decoded.error.message = "malformed JSON";
        decoded.error.offset = value.size();
        return emptied(buffer, std::move(decoded.error), pending);
    case PrefixStatus::Malformed: return emptied(buffer, std::move(decoded.error), pending);
    }
    return {};
}

}  // namespace velmorin::network

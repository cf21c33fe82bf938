#include "network/read_buffer.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/model_json.hpp"

namespace velmorin::network {

namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a bare number or literal.
bool ends_scalar(char c) {
    return is_whitespace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

using Scalar = ValueScanState::Scalar;

// Where a number's grammar goes with `c`; nothing when `c` cannot continue it.
std::optional<Scalar> next_number_step(Scalar step, char c) {
    const bool digit = is_digit(c);
    const bool exponent = c == 'e' || c == 'E';
    switch (step) {
    case Scalar::Minus:
        if (c == '0') return Scalar::Zero;
        if (digit) return Scalar::Integer;
        return std::nullopt;
    case Scalar::Integer:
        if (digit) return Scalar::Integer;
        [[fallthrough]];
    case Scalar::Zero:  // a leading zero is the whole integer part
        if (c == '.') return Scalar::Point;
        if (exponent) return Scalar::Exponent;
        return std::nullopt;
    case Scalar::Point: return digit ? std::optional(Scalar::Fraction) : std::nullopt;
    case Scalar::Fraction:
        if (digit) return Scalar::Fraction;
        if (exponent) return Scalar::Exponent;
        return std::nullopt;
    case Scalar::Exponent:
        if (c == '+' || c == '-') return Scalar::ExponentSign;
        return digit ? std::optional(Scalar::ExponentDigits) : std::nullopt;
    case Scalar::ExponentSign:
    case Scalar::ExponentDigits: return digit ? std::optional(Scalar::ExponentDigits) : std::nullopt;
    case Scalar::Literal: break;
    }
    return std::nullopt;
}

bool number_may_end(Scalar step) {
    return step == Scalar::Zero || step == Scalar::Integer || step == Scalar::Fraction || step == Scalar::ExponentDigits;
}

// Starts a bare number or literal at `c`; false when no JSON value starts so.
bool start_scalar(ValueScanState& state, char c) {
    for (std::string_view literal : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
        if (c == literal.front()) {
            state.scalar = Scalar::Literal;
            state.literal = literal;
            state.literal_seen = 1;
            return true;
        }
    }
    if (c == '-') state.scalar = Scalar::Minus;
    else if (c == '0') state.scalar = Scalar::Zero;
    else if (is_digit(c)) state.scalar = Scalar::Integer;
    else return false;
    return true;
}

enum class ScalarByte : std::uint8_t { Taken, Ends, NotJson };

// One byte after the start of a bare number or literal. Each byte is looked at
// once: a run such as `0000` or `truetrue` is found not to be JSON at its second
// value, rather than read value by value.
ScalarByte scan_scalar_byte(ValueScanState& state, char c) {
    if (state.scalar == Scalar::Literal) {
        if (state.literal_seen < state.literal.size()) {
            if (c != state.literal[state.literal_seen]) return ScalarByte::NotJson;
            ++state.literal_seen;
            return ScalarByte::Taken;
        }
        return ends_scalar(c) ? ScalarByte::Ends : ScalarByte::NotJson;
    }
    if (std::optional<Scalar> next = next_number_step(state.scalar, c)) {
        state.scalar = *next;
        return ScalarByte::Taken;
    }
    return ends_scalar(c) && number_may_end(state.scalar) ? ScalarByte::Ends : ScalarByte::NotJson;
}

enum class Step : std::uint8_t { Taken, Complete, NotJson };

Step close_container(ValueScanState& state) {
    state.open.pop_back();
    if (state.open.empty()) return Step::Complete;
    state.expect = ValueScanState::Expect::CommaOrClose;
    return Step::Taken;
}

void open_container(ValueScanState& state, bool object) {
    state.open.push_back(object);
    state.expect = object ? ValueScanState::Expect::KeyOrClose : ValueScanState::Expect::ValueOrClose;
}

// A byte of an array or object outside its texts and scalars: the grammar is
// followed, so a broken value is found at its first wrong byte rather than
// holding every byte behind it while it waits for a close that never comes.
Step scan_container_byte(ValueScanState& state, char c) {
    using Expect = ValueScanState::Expect;
    if (is_whitespace(c)) return Step::Taken;
    switch (state.expect) {
    case Expect::Key:
    case Expect::KeyOrClose:
        if (c == '"') {
            state.in_string = true;
            state.expect = Expect::Colon;
            return Step::Taken;
        }
        return c == '}' && state.expect == Expect::KeyOrClose ? close_container(state) : Step::NotJson;
    case Expect::Colon:
        if (c != ':') return Step::NotJson;
        state.expect = Expect::Value;
        return Step::Taken;
    case Expect::CommaOrClose:
        if (c == ',') {
            state.expect = state.open.back() ? Expect::Key : Expect::Value;
            return Step::Taken;
        }
        return c == (state.open.back() ? '}' : ']') ? close_container(state) : Step::NotJson;
    case Expect::Value:
    case Expect::ValueOrClose:
        if (c == ']' && state.expect == Expect::ValueOrClose) return close_container(state);
        if (c == '{' || c == '[') {
            open_container(state, c == '{');
            return Step::Taken;
        }
        state.expect = Expect::CommaOrClose;  // once the value that starts here is over
        if (c == '"') {
            state.in_string = true;
            return Step::Taken;
        }
        if (!start_scalar(state, c)) return Step::NotJson;
        state.in_scalar = true;
        return Step::Taken;
    }
    return Step::NotJson;
}

Step scan_byte(ValueScanState& state, char c) {
    using Kind = ValueScanState::Kind;
    if (state.kind == Kind::None) {
        if (is_whitespace(c)) return Step::Taken;
        if (c == '{' || c == '[') {
            state.kind = Kind::Container;
            open_container(state, c == '{');
        } else if (c == '"') {
            state.kind = Kind::String;
            state.in_string = true;
        } else if (start_scalar(state, c)) {
            state.kind = Kind::Scalar;
        } else {
            return Step::NotJson;
        }
        return Step::Taken;
    }
    if (state.in_string) {
        if (state.escape) {
            state.escape = false;
        } else if (c == '\\') {
            state.escape = true;
        } else if (c == '"') {
            state.in_string = false;
            if (state.kind == Kind::String) return Step::Complete;
        }
        return Step::Taken;
    }
    if (state.kind == Kind::Scalar) {
        // the decoder needs the byte that ends it
        switch (scan_scalar_byte(state, c)) {
        case ScalarByte::Taken: return Step::Taken;
        case ScalarByte::Ends: return Step::Complete;
        case ScalarByte::NotJson: return Step::NotJson;
        }
    }
    if (state.in_scalar) {
        const ScalarByte seen = scan_scalar_byte(state, c);
        if (seen == ScalarByte::Taken) return Step::Taken;
        if (seen == ScalarByte::NotJson) return Step::NotJson;
        state.in_scalar = false;  // and the byte that ended it is the container's
    }
    return scan_container_byte(state, c);
}

}  // namespace

ValueScanResult scan_value(std::string_view pending, ValueScanState& state) {
    for (std::size_t i = state.offset; i < pending.size(); ++i) {
        const Step step = scan_byte(state, pending[i]);
        if (step == Step::Taken) continue;
        state.offset = i + 1;
        return {step == Step::Complete ? ValueScanStatus::Complete : ValueScanStatus::NotJson, i + 1};
    }
    state.offset = pending.size();
    return {state.kind == ValueScanState::Kind::None ? ValueScanStatus::Whitespace : ValueScanStatus::Incomplete, 0};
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

// `locate` walks the bytes up to the error once more: counted with the rest.
void located(NetworkReadBuffer& buffer, model::json::Error& error, std::string_view text) {
    model::json::locate(error, text);
    buffer.bytes_scanned += std::min(error.offset, text.size());
}

bool may_start_message(char c) { return c == '{' || c == '"'; }

// Bytes that are not JSON, up to `bad` (the first byte found not to be), cost
// nothing behind them: the bytes go up to the next byte where a message can
// start, searched from `bad` on and never before it, so each byte is searched
// once at most.
TakeResult skipped(NetworkReadBuffer& buffer, model::json::Error error, std::string_view pending, std::size_t bad) {
    located(buffer, error, pending);
    std::size_t next = bad;
    while (next < pending.size() && !may_start_message(pending[next])) ++next;
    buffer.bytes_scanned += next - bad;
    if (next == pending.size()) {
        clear_read_buffer(buffer);
    } else {
        consume(buffer, next);
    }
    return {TakeStatus::Skipped, std::nullopt, std::move(error)};
}

// A bare number or literal, whose end the scan knows: decoded without the byte
// after it, which is the start of the next value.
TakeResult take_scalar(NetworkReadBuffer& buffer, std::string_view scalar) {
    buffer.bytes_scanned += scalar.size();
    model::json::Result<model::NetworkServerResponse> decoded =
        model::json::decode_text<model::NetworkServerResponse>(scalar);
    consume(buffer, scalar.size());
    if (decoded) return {TakeStatus::Message, std::move(decoded.value()), {}};
    buffer.bytes_scanned += std::min(decoded.error().offset, scalar.size());
    return {TakeStatus::Dropped, std::nullopt, decoded.error()};
}

}  // namespace

// Each byte is looked at no more than four times: by the scan, again by the scan
// when it ended a bare scalar, by the decoder and by the location of an error;
// or, when it lies in bytes that are not JSON, by the search past them.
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
        return skipped(buffer, {"malformed JSON", scanned.length - 1}, pending, scanned.length);
    case ValueScanStatus::Complete: break;
    }
    if (buffer.scan.kind == ValueScanState::Kind::Scalar) return take_scalar(buffer, pending.substr(0, scanned.length - 1));

    const std::string_view value = pending.substr(0, scanned.length);
    buffer.bytes_scanned += value.size();
    auto decoded = model::json::decode_prefix<model::NetworkServerResponse>(value);
    switch (decoded.status) {
    case PrefixStatus::Complete:
        consume(buffer, decoded.end);
        return {TakeStatus::Message, std::move(decoded.value), {}};
    case PrefixStatus::Invalid:
        buffer.bytes_scanned += std::min(decoded.error.offset, value.size());  // located by the decoder
        consume(buffer, decoded.end);
        return {TakeStatus::Dropped, std::nullopt, std::move(decoded.error)};
    case PrefixStatus::Incomplete:
        // the scan saw the value end, so the decoder cannot want more
        decoded.error.message = "malformed JSON";
        decoded.error.offset = value.size();
        [[fallthrough]];
    case PrefixStatus::Malformed:
        // A byte the scan does not judge (inside a text: an escape, a control
        // byte, UTF-8); the scan found where the value ends, so the search
        // for the next message starts there.
        return skipped(buffer, std::move(decoded.error), pending, value.size());
    }
    return {};
}

}  // namespace velmorin::network

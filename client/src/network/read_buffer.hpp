#pragma once

// The server's bytes not yet consumed, and the scan of the value at their front.
// The scan goes on from where the previous read left it, and the decoder only
// runs on a value the scan found complete, so a large message arriving in small
// pieces costs time linear in its size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.hpp"
#include "model/response.hpp"

namespace velmorin::network {

// Where the scan of one JSON value stands. Offsets are from the first unconsumed byte.
struct ValueScanState {
    enum class Kind : std::uint8_t { None, Container, String, Scalar };
    // How far a bare number or literal has got: a byte it cannot take ends it or shows it is not JSON.
    enum class Scalar : std::uint8_t { Minus, Zero, Integer, Point, Fraction, Exponent, ExponentSign, ExponentDigits, Literal };
    // What an array or object takes next, outside its texts and scalars.
    enum class Expect : std::uint8_t { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose };
    Kind kind = Kind::None;  // None: only whitespace seen so far
    std::size_t offset = 0;  // bytes already scanned
    std::vector<bool> open;  // the arrays and objects open, innermost last: true for an object
    Expect expect = Expect::Value;
    bool in_string = false;
    bool escape = false;     // the previous string byte was a backslash
    bool in_scalar = false;  // a number or literal inside an array or object
    Scalar scalar = Scalar::Minus;
    std::string_view literal;     // Literal: "true", "false" or "null"
    std::size_t literal_seen = 0;  // Literal: its bytes read so far
};

enum class ValueScanStatus : std::uint8_t {
    Whitespace,  // nothing but whitespace so far
    Incomplete,  // a value has begun and not ended
    Complete,    // `length` bytes hold the value (and, for a bare scalar, the byte that ends it)
    NotJson,     // `length` bytes end with one that no JSON value can hold there: `{{`, `[1 2]`, and a bare
                 // number or literal not followed by white space or punctuation (`00`, `0004S`, `truex`)
};

struct ValueScanResult {
    ValueScanStatus status = ValueScanStatus::Whitespace;
    std::size_t length = 0;
};

// Scans `pending` from `state.offset` on; `state` keeps what the next call needs.
ValueScanResult scan_value(std::string_view pending, ValueScanState& state);

struct NetworkReadBuffer {
    std::string bytes;
    std::size_t start = 0;  // bytes before this were consumed
    ValueScanState scan;
    bool parse_pending = false;       // bytes arrived, or a message was taken, since the last look
    std::uint64_t bytes_scanned = 0;  // by the scan and the decoder together, since the buffer was made
};

std::size_t unconsumed_size(const NetworkReadBuffer& buffer);
void append_received(NetworkReadBuffer& buffer, std::string_view bytes);
void clear_read_buffer(NetworkReadBuffer& buffer);

enum class TakeStatus : std::uint8_t {
    Nothing,     // nothing new to look at (whitespace alone is dropped)
    Incomplete,  // new bytes, and the value at the front still goes on
    Message,   // one message decoded and consumed
    Dropped,   // one complete value that is no message, consumed exactly
    Skipped,   // bytes that are not JSON, dropped up to the next `{` or `"` (where a message can start)
};

struct TakeResult {
    TakeStatus status = TakeStatus::Nothing;
    std::optional<model::NetworkServerResponse> response;  // Message
    model::json::Error error;                              // Dropped, Skipped (with line and column)
};

// Decodes at most one message from the front of the buffer.
TakeResult take_one_message(NetworkReadBuffer& buffer);

}  // namespace velmorin::network

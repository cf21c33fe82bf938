// The compact writer.

#include "model/json.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "model/detail/json_text.hpp"

namespace model::json {

using detail::append_int;
using detail::append_uint;

namespace {

// Appends the shortest text that reads back to the same value of type F. Keeping float apart from
// double matters here: 0.1f is written as 0.1, while the same number widened to double would come
// out as 0.10000000149011612.
template <class F> void append_floating(std::string& out, F value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no text for these
        return;
    }
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so the conversion fits in this buffer.
    std::array<char, 48> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += text;
    // A whole number such as 3.0 comes out of to_chars as "3", which a reader would take for an
    // integer, so it becomes "3.0". Text like "1e+22" already shows that it is floating and stays
    // as it is.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// The integer text of a Value, for messages.

}  // namespace

// Decides on the comma before each key, value or opening bracket. first_ holds one flag per open
// container, true until something is written in it. For {"a":1,"b":2} the key a clears the flag, 1
// follows its key without a comma, and b finds the flag cleared and writes one. At top level
// first_ is empty and no comma is written.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    // Pushed only after before_value, which must still see the parent's flag to place the comma in
    // front of this object.
    first_.push_back(true);
}

void Writer::end_object() {
    out_ += '}';
    // Needs a matching begin call, since popping an empty vector is undefined.
    first_.pop_back();
}

void Writer::key(std::string_view name) {
    before_value();
    append_escaped(out_, name);
    out_ += ':';
    // Makes the next before_value skip the comma, so exactly one value has to follow each key.
    after_key_ = true;
}

void Writer::begin_array() {
    before_value();
    out_ += '[';
    first_.push_back(true);
}

void Writer::end_array() {
    out_ += ']';
    first_.pop_back();
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::integer(std::uint64_t value) {
    before_value();
    append_uint(out_, value);
}

void Writer::integer(std::int64_t value) {
    before_value();
    append_int(out_, value);
}

void Writer::number(float value) {
    before_value();
    append_floating(out_, value);
}

void Writer::number(double value) {
    before_value();
    append_floating(out_, value);
}

void Writer::string(std::string_view text) {
    before_value();
    append_escaped(out_, text);
}

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; as unsigned it is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void encode(Writer& w, bool value) { w.boolean(value); }
// The small integer types are widened explicitly because a direct call would be ambiguous between
// the two 64-bit overloads.
void encode(Writer& w, std::uint8_t value) { w.integer(static_cast<std::uint64_t>(value)); }
void encode(Writer& w, std::uint16_t value) { w.integer(static_cast<std::uint64_t>(value)); }
void encode(Writer& w, std::uint32_t value) { w.integer(static_cast<std::uint64_t>(value)); }
void encode(Writer& w, std::uint64_t value) { w.integer(value); }
void encode(Writer& w, std::int32_t value) { w.integer(static_cast<std::int64_t>(value)); }
void encode(Writer& w, std::int64_t value) { w.integer(value); }
void encode(Writer& w, float value) { w.number(value); }
void encode(Writer& w, double value) { w.number(value); }
void encode(Writer& w, std::string_view value) { w.string(value); }
void encode(Writer& w, const std::string& value) { w.string(value); }
// Without this overload a string literal would convert to bool in preference to string_view and be
// written as true.
void encode(Writer& w, const char* value) { w.string(value); }

}  // namespace model::json

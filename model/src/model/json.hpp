#pragma once

// A small JSON facility of our own: a parsed value tree that keeps repeated keys
// and positions, a compact writer, and decode/encode helpers with precise errors.
//
//   std::string text = json::encode_text(squads);
//   json::Result<std::vector<Squad>> squads = json::decode_text<std::vector<Squad>>(text);
//   json::PrefixResult<NetworkServerResponse> next = json::decode_prefix<NetworkServerResponse>(bytes);
//
// A type takes part by providing, in its own namespace (found by argument-dependent lookup):
//   bool decode(const json::Value&, T&, json::Error&);   // false and `error` filled on refusal
//   void encode(json::Writer&, const T&);

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace model::json {

// Arrays and objects nested this deep or deeper are refused.
inline constexpr std::size_t max_depth = 128;

enum class Kind : std::uint8_t { Null, Bool, Integer, Float, String, Array, Object };

struct Member;

struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    bool negative = false;           // Integer: below zero (then `signed_integer` holds it)
    std::uint64_t unsigned_integer = 0;  // Integer, when not negative
    std::int64_t signed_integer = 0;     // Integer, when negative
    double number = 0.0;             // Float
    std::string text;                // String; for a Float, the number as written
    std::vector<Value> items;        // Array
    std::vector<Member> members;     // Object, in input order, repeated keys kept
    std::size_t offset = 0;          // bytes from the start of the input to just after the value's first token

    bool is_null() const { return kind == Kind::Null; }
    // The member with that key (the first one when repeated), or nullptr.
    const Value* find(std::string_view key) const;
};

struct Member {
    std::string key;
    Value value;
};

struct Error {
    std::string message;
    std::size_t offset = 0;  // where in the input the refusal was found
    std::size_t line = 0;    // 1-based; 0 when not known
    std::size_t column = 0;

    // The message followed by " at line L column C" when the position is known.
    std::string text() const;
};

template <class T> class Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(data_); }

private:
    std::variant<T, Error> data_;
};

// Parses one whole text: one value with only whitespace around it.
Result<Value> parse(std::string_view text);

enum class PrefixStatus : std::uint8_t {
    Complete,    // a value was read; `end` is the offset just after it
    Incomplete,  // the bytes end before a value is complete (also: nothing but whitespace)
    Invalid,     // a complete JSON value that is refused (too deep, or by the decoder); `end` is after it
    Malformed,   // the bytes are not JSON; where the value ends cannot be known
};

struct PrefixParse {
    PrefixStatus status = PrefixStatus::Incomplete;
    Value value;
    std::size_t end = 0;
    Error error;
};

// Parses one value from the start of `bytes`, skipping whitespace before it.
// Bytes after the value are left alone. A number that touches the end of the
// bytes is incomplete: more digits may follow.
PrefixParse parse_prefix(std::string_view bytes);

// Fills in line and column of `error` from its offset within `text`.
void locate(Error& error, std::string_view text);

// ---- Writing ------------------------------------------------------------------

// Compact writer: no whitespace; commas and colons are placed by the writer.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void begin_object();
    void end_object();
    void key(std::string_view name);
    void begin_array();
    void end_array();
    void null();
    void boolean(bool value);
    void integer(std::uint64_t value);
    void integer(std::int64_t value);
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    void integer(I value) {
        if constexpr (std::is_signed_v<I>) {
            integer(static_cast<std::int64_t>(value));
        } else {
            integer(static_cast<std::uint64_t>(value));
        }
    }
    void number(float value);   // shortest text that reads back equal; ".0" for whole numbers
    void number(double value);
    void string(std::string_view text);

private:
    void before_value();

    std::string& out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool after_key_ = false;
};

// Appends `text` as a JSON string with its escapes.
void append_escaped(std::string& out, std::string_view text);

void encode(Writer& w, bool value);
void encode(Writer& w, std::uint8_t value);
void encode(Writer& w, std::uint16_t value);
void encode(Writer& w, std::uint32_t value);
void encode(Writer& w, std::uint64_t value);
void encode(Writer& w, std::int32_t value);
void encode(Writer& w, std::int64_t value);
void encode(Writer& w, float value);
void encode(Writer& w, double value);
void encode(Writer& w, std::string_view value);
void encode(Writer& w, const std::string& value);
void encode(Writer& w, const char* value);  // a text, not a boolean

template <class T> void encode(Writer& w, const std::vector<T>& items);
template <class T> void encode(Writer& w, const std::optional<T>& value);
template <class A, class B> void encode(Writer& w, const std::pair<A, B>& pair);

template <class T> void encode(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const auto& item : items) encode(w, item);
    w.end_array();
}

template <class T> void encode(Writer& w, const std::optional<T>& value) {
    if (value) {
        encode(w, *value);
    } else {
        w.null();
    }
}

template <class A, class B> void encode(Writer& w, const std::pair<A, B>& pair) {
    w.begin_array();
    encode(w, pair.first);
    encode(w, pair.second);
    w.end_array();
}

// Writes a tagged-enumeration variant: the bare name, {"Name":element} or {"Name":[elements]}.
template <class... Ts> void encode_variant(Writer& w, std::string_view name, const Ts&... elements) {
    if constexpr (sizeof...(Ts) == 0) {
        w.string(name);
    } else {
        w.begin_object();
        w.key(name);
        if constexpr (sizeof...(Ts) == 1) {
            (encode(w, elements), ...);
        } else {
            w.begin_array();
            (encode(w, elements), ...);
            w.end_array();
        }
        w.end_object();
    }
}

template <class T> std::string encode_text(const T& value) {
    std::string out;
    Writer w(out);
    encode(w, value);
    return out;
}

// ---- Reading ------------------------------------------------------------------

// How a value is named in "invalid type" errors: "string \"x\"", "integer `5`", "map"...
std::string describe(const Value& v);

// Error makers; each returns false so that decoders can `return invalid_type(...)`.
bool invalid_type(const Value& v, std::string_view expected, Error& error);
bool invalid_value(const Value& v, std::string_view unexpected, std::string_view expected, Error& error);
bool invalid_length(const Value& v, std::size_t length, std::string_view expected, Error& error);
bool fail(const Value& v, std::string message, Error& error);

bool decode(const Value& v, bool& out, Error& error);
bool decode(const Value& v, std::uint8_t& out, Error& error);
bool decode(const Value& v, std::uint16_t& out, Error& error);
bool decode(const Value& v, std::uint32_t& out, Error& error);
bool decode(const Value& v, std::uint64_t& out, Error& error);
bool decode(const Value& v, std::int32_t& out, Error& error);
bool decode(const Value& v, std::int64_t& out, Error& error);
bool decode(const Value& v, float& out, Error& error);  // any JSON number
bool decode(const Value& v, double& out, Error& error);
bool decode(const Value& v, std::string& out, Error& error);

template <class T> bool decode(const Value& v, std::vector<T>& out, Error& error);
template <class T> bool decode(const Value& v, std::optional<T>& out, Error& error);
template <class A, class B> bool decode(const Value& v, std::pair<A, B>& out, Error& error);

// A list: a JSON array of elements ("a sequence").
template <class T> bool decode(const Value& v, std::vector<T>& out, Error& error) {
    if (v.kind != Kind::Array) return invalid_type(v, "a sequence", error);
    std::vector<T> items;
    items.reserve(v.items.size());
    for (const auto& item : v.items) {
        T element{};
        if (!decode(item, element, error)) return false;
        items.push_back(std::move(element));
    }
    out = std::move(items);
    return true;
}

// null is absent; anything else is the value.
template <class T> bool decode(const Value& v, std::optional<T>& out, Error& error) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    T element{};
    if (!decode(v, element, error)) return false;
    out = std::move(element);
    return true;
}

// Checks a fixed-length array: elements are read in order by the caller; these
// report a missing or an extra element.
bool check_trailing(const Value& array, std::size_t expected, Error& error);

template <class A, class B> bool decode(const Value& v, std::pair<A, B>& out, Error& error) {
    constexpr std::string_view expected = "a tuple of size 2";
    if (v.kind != Kind::Array) return invalid_type(v, expected, error);
    std::pair<A, B> pair{};
    if (v.items.empty()) return invalid_length(v, 0, expected, error);
    if (!decode(v.items[0], pair.first, error)) return false;
    if (v.items.size() < 2) return invalid_length(v, 1, expected, error);
    if (!decode(v.items[1], pair.second, error)) return false;
    if (!check_trailing(v, 2, error)) return false;
    out = std::move(pair);
    return true;
}

// One field of a record, for `decode_record`.
struct FieldReader {
    std::string_view name;
    bool optional = false;  // may be left out; it then keeps its value
    void* target = nullptr;
    bool (*read)(const Value&, void*, Error&) = nullptr;
};

// How a field's value is read and written: by its type's own `decode` and `encode`.
struct OwnForm {
    template <class T> static bool read(const Value& v, T& out, Error& error) { return decode(v, out, error); }
    template <class T> static void write(Writer& w, const T& value) { encode(w, value); }
};

// One field of a record's field list: its key and the member, const when the list
// was taken from a const record (then it can only be written). `Form` says how the
// value is read and written when its type's own form is not the one stored.
template <class T, class Form = OwnForm> struct Field {
    std::string_view name;
    T* target = nullptr;
    bool optional = false;  // may be left out when read; it then keeps its value

    operator FieldReader() const
        requires(!std::is_const_v<T>)
    {
        return FieldReader{name, optional, target, [](const Value& v, void* p, Error& e) {
                               return Form::read(v, *static_cast<T*>(p), e);
                           }};
    }
    void write(Writer& w) const {
        w.key(name);
        Form::write(w, *target);
    }
};

template <class Form = OwnForm, class T> Field<T, Form> field(std::string_view name, T& target) {
    return {name, &target, false};
}

template <class Form = OwnForm, class T> Field<T, Form> optional_field(std::string_view name, T& target) {
    return {name, &target, true};
}

// A record's one field list, from which both its reading and its writing come. Take it
// from a function template over the record, const or not:
//   template <class Self> auto record_of(Self& s) {
//       return json::record("struct Squad", json::field("name", s.name), json::field("squad", s.squad));
//   }
template <class... Fields> struct Record {
    std::string_view name;  // names the record in errors: "struct Hero"
    std::tuple<Fields...> fields;
};

template <class... Fields> Record<Fields...> record(std::string_view name, Fields... fields) {
    return {name, {fields...}};
}

// Reads a record in object form (any key order, unknown keys skipped, a repeated
// or missing required key refused) or in array form (fields in order; optional
// fields may be left off the end). `record` names it in errors: "struct Hero".
bool decode_record(const Value& v, std::string_view record, std::span<const FieldReader> fields, Error& error);

template <class... Fields> bool decode_record(const Value& v, const Record<Fields...>& record, Error& error) {
    return std::apply(
        [&](const Fields&... fields) {
            const std::array<FieldReader, sizeof...(Fields)> readers{FieldReader(fields)...};
            return decode_record(v, record.name, readers, error);
        },
        record.fields);
}

// Writes a record in object form, its keys in the order of its list.
template <class... Fields> void encode(Writer& w, const Record<Fields...>& record) {
    w.begin_object();
    std::apply([&](const Fields&... fields) { (fields.write(w), ...); }, record.fields);
    w.end_object();
}

// The tag of an externally tagged enumeration value, as found by `decode_tag`.
struct Tag {
    std::size_t index = 0;
    const Value* element = nullptr;  // arity 1: the element; arity >= 2: the array of elements
};

// Reads the tag of an externally tagged enumeration: a bare name (unit variants
// only), {"Name":null} for a unit variant, {"Name":content} otherwise. `arities`
// gives each variant's number of elements; tuple contents must be arrays,
// which the caller reads with `tuple_element` and `check_trailing`.
bool decode_tag(const Value& v, std::string_view type_name, std::span<const std::string_view> names,
                std::span<const std::uint8_t> arities, Tag& tag, Error& error);

// Element `index` of a tuple variant's array, or nullptr with an invalid-length error.
const Value* tuple_element(const Value& array, std::size_t index, std::string_view type_name,
                           std::string_view variant_name, std::size_t arity, Error& error);

// A plain enumeration of unit variants, read into its index.
bool decode_unit_enum(const Value& v, std::span<const std::string_view> names, std::size_t& index,
                      Error& error);

// Decodes a whole text as T.
template <class T> Result<T> decode_text(std::string_view text) {
    Result<Value> parsed = parse(text);
    if (!parsed) return parsed.error();
    T value{};
    Error error;
    if (!decode(parsed.value(), value, error)) {
        locate(error, text);
        return error;
    }
    return value;
}

// Decodes a whole text into the record its field list was taken from; on refusal,
// the error, located in the text (the record may then be partly written).
template <class... Fields>
std::optional<Error> decode_text_into(std::string_view text, const Record<Fields...>& record) {
    Result<Value> parsed = parse(text);
    if (!parsed) return parsed.error();
    Error error;
    if (!decode_record(parsed.value(), record, error)) {
        locate(error, text);
        return error;
    }
    return std::nullopt;
}

template <class T> struct PrefixResult {
    PrefixStatus status = PrefixStatus::Incomplete;
    std::optional<T> value;  // Complete
    std::size_t end = 0;     // Complete, Invalid: offset just after the value
    Error error;             // Invalid, Malformed
};

// Decodes one T from the start of `bytes` (see `parse_prefix`).
template <class T> PrefixResult<T> decode_prefix(std::string_view bytes) {
    PrefixParse parsed = parse_prefix(bytes);
    PrefixResult<T> result;
    result.status = parsed.status;
    result.end = parsed.end;
    if (parsed.status != PrefixStatus::Complete) {
        result.error = std::move(parsed.error);
        return result;
    }
    T value{};
    if (!decode(parsed.value, value, result.error)) {
        locate(result.error, bytes);
        result.status = PrefixStatus::Invalid;
        return result;
    }
    result.value = std::move(value);
    return result;
}

}  // namespace model::json

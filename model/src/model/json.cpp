// Decoding helpers: primitives, records, tagged enumerations, and their errors.

#include "model/json.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "model/detail/json_text.hpp"

namespace model::json {

using detail::append_int;
using detail::append_uint;

namespace {

// The integer text of a Value, for messages.
std::string integer_text(const Value& v) {
    std::string text;
    if (v.negative) {
        append_int(text, v.signed_integer);
    } else {
        append_uint(text, v.unsigned_integer);
    }
    return text;
}

// A Float written without fraction or exponent is an integer too large for 64 bits.
bool written_as_integer(const Value& v) {
    return v.kind == Kind::Float && v.text.find_first_of(".eE") == std::string::npos;
}

// Checks the range in 64 bits before narrowing, so the cast can't change the number. For u8, 300
// fails `300 <= 255` and is refused as "invalid value: integer `300`, expected u8". On refusal
// `out` keeps its old value.
template <class T> bool decode_integer(const Value& v, T& out, std::string_view type_name, Error& error) {
    // Must come before the kind check: such a number has kind Float and would otherwise be
    // reported as a wrong type instead of a value out of range. 1.5 passes on to the type error
    // below.
    if (v.kind == Kind::Float && written_as_integer(v)) {
        return invalid_value(v, "integer `" + v.text + "`", type_name, error);
    }
    if (v.kind != Kind::Integer) return invalid_type(v, type_name, error);
    if (v.negative) {
        // For an unsigned T this branch holds no code, so -1 falls through to the range error at
        // the end.
        if constexpr (std::is_signed_v<T>) {
            if (v.signed_integer >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                out = static_cast<T>(v.signed_integer);
                return true;
            }
        }
    } else if (v.unsigned_integer <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        out = static_cast<T>(v.unsigned_integer);
        return true;
    }
    return invalid_value(v, "integer `" + integer_text(v) + "`", type_name, error);
}

// Integers are accepted too and may be rounded: 16777217 read into a float becomes 16777216, as a
// float has 24 significant bits.
template <class F> bool decode_floating(const Value& v, F& out, std::string_view type_name, Error& error) {
    switch (v.kind) {
    case Kind::Float:
        out = static_cast<F>(v.number);
        return true;
    case Kind::Integer:
        out = v.negative ? static_cast<F>(v.signed_integer) : static_cast<F>(v.unsigned_integer);
        return true;
    default:
        return invalid_type(v, type_name, error);
    }
}

std::string quoted_list(std::span<const std::string_view> names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ", ";
        text += '`';
        text += names[i];
        text += '`';
    }
    return text;
}

// `name` is passed apart from `at` because in object form the name is a member's key, while the
// position comes from that member's value.
bool unknown_variant(const Value& at, std::string_view name, std::span<const std::string_view> names,
                     Error& error) {
    std::string message = "unknown variant `";
    message += name;
    message += "`, expected ";
    message += names.size() == 1 ? "" : "one of ";
    message += quoted_list(names);
    return fail(at, std::move(message), error);
}

std::string tuple_text(std::string_view type_name, std::string_view variant_name) {
    std::string text = "tuple variant ";
    text += type_name;
    text += "::";
    text += variant_name;
    return text;
}

}  // namespace

std::string describe(const Value& v) {
    switch (v.kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Integer: return "integer `" + integer_text(v) + "`";
    // Uses the number as written, not `number` formatted again, so 1.50 is reported as 1.50.
    case Kind::Float: return "floating point `" + v.text + "`";
    case Kind::String: {
        std::string text = "string ";
        append_escaped(text, v.text);
        return text;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    return "value";
}

// Every error made in this file ends here. It replaces whatever `error` held before.
bool fail(const Value& v, std::string message, Error& error) {
    error.message = std::move(message);
    error.offset = v.offset;
    // Only the offset is known at this point. Zero marks line and column as unknown until `locate`
    // works them out from the input text, as `decode_text` does after a refusal.
    error.line = 0;
    error.column = 0;
    return false;
}

bool invalid_value(const Value& v, std::string_view unexpected, std::string_view expected, Error& error) {
    std::string message = "invalid value: ";
    message += unexpected;
    message += ", expected ";
    message += expected;
    return fail(v, std::move(message), error);
}

bool invalid_type(const Value& v, std::string_view expected, Error& error) {
    std::string message = "invalid type: " + describe(v) + ", expected ";
    message += expected;
    return fail(v, std::move(message), error);
}

bool invalid_length(const Value& v, std::size_t length, std::string_view expected, Error& error) {
    std::string message = "invalid length ";
    append_uint(message, length);
    message += ", expected ";
    message += expected;
    return fail(v, std::move(message), error);
}

// Looks only for extra elements: a short array passes, so the caller must have caught missing ones
// while reading. With `expected` 2 and three items, the error is placed at `items[2]`.
bool check_trailing(const Value& array, std::size_t expected, Error& error) {
    if (array.items.size() <= expected) return true;
    return fail(array.items[expected], "trailing characters", error);
}

bool decode(const Value& v, bool& out, Error& error) {
    if (v.kind != Kind::Bool) return invalid_type(v, "a boolean", error);
    out = v.boolean;
    return true;
}

bool decode(const Value& v, std::uint8_t& out, Error& error) { return decode_integer(v, out, "u8", error); }
bool decode(const Value& v, std::uint16_t& out, Error& error) { return decode_integer(v, out, "u16", error); }
bool decode(const Value& v, std::uint32_t& out, Error& error) { return decode_integer(v, out, "u32", error); }
bool decode(const Value& v, std::uint64_t& out, Error& error) { return decode_integer(v, out, "u64", error); }
bool decode(const Value& v, std::int32_t& out, Error& error) { return decode_integer(v, out, "i32", error); }
bool decode(const Value& v, std::int64_t& out, Error& error) { return decode_integer(v, out, "i64", error); }
bool decode(const Value& v, float& out, Error& error) { return decode_floating(v, out, "f32", error); }
bool decode(const Value& v, double& out, Error& error) { return decode_floating(v, out, "f64", error); }

bool decode(const Value& v, std::string& out, Error& error) {
    // The kind has to be checked, since a Float also fills `text`.
    if (v.kind != Kind::String) return invalid_type(v, "a string", error);
    out = v.text;
    return true;
}

// Each reader writes straight into its target, so when a later field is refused the earlier ones
// have already been changed.
bool decode_record(const Value& v, std::string_view record, std::span<const FieldReader> fields, Error& error) {
    if (v.kind == Kind::Array) {
        std::string length_text(record);
        length_text += " with ";
        append_uint(length_text, fields.size());
        length_text += " elements";
        // In array form fields are matched by position and their names play no part.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= v.items.size()) {
                // Every remaining field must be optional, not just this one: an optional field
                // followed by a required one can't be left off. With three fields of which only
                // the last is optional, two elements are enough, but one gives "invalid length 1".
                const bool rest_optional =
                    std::all_of(fields.begin() + static_cast<std::ptrdiff_t>(i), fields.end(),
                                [](const FieldReader& f) { return f.optional; });
                if (rest_optional) return true;
                return invalid_length(v, i, length_text, error);
            }
            if (!fields[i].read(v.items[i], fields[i].target, error)) return false;
        }
        return check_trailing(v, fields.size(), error);
    }
    if (v.kind != Kind::Object) return invalid_type(v, record, error);

    // Records have few fields; a small fixed set keeps this allocation-free.
    std::array<bool, 32> seen{};
    // Keeps the indexing of `seen` in bounds: 32 fields fit, 33 are refused. The array form
    // returned earlier and has no such limit.
    if (fields.size() > seen.size()) return fail(v, "record with too many fields", error);
    for (const auto& member : v.members) {
        // The field count stands for "no field has this key".
        std::size_t index = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == member.key) {
                index = i;
                break;
            }
        }
        if (index == fields.size()) continue;  // unknown keys are skipped
        // Checked before reading, so a repeated key can't overwrite the first value. Unknown keys
        // were skipped above and may repeat.
        if (seen[index]) return fail(member.value, "duplicate field `" + member.key + "`", error);
        seen[index] = true;
        if (!fields[index].read(member.value, fields[index].target, error)) return false;
    }
    // Runs after all members, since keys may come in any order. A key present with null counts as
    // seen; whether null is acceptable is up to that field's reader.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && !fields[i].optional) {
            std::string message = "missing field `";
            message += fields[i].name;
            message += '`';
            return fail(v, std::move(message), error);
        }
    }
    return true;
}

// `names` and `arities` run in parallel: the index found in one is used in the other, so `arities`
// must be at least as long. `tag` is set only on success.
bool decode_tag(const Value& v, std::string_view type_name, std::span<const std::string_view> names,
                std::span<const std::uint8_t> arities, Tag& tag, Error& error) {
    const auto lookup = [&](std::string_view name) -> std::size_t {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
        return names.size();
    };
    if (v.kind == Kind::String) {
        const std::size_t index = lookup(v.text);
        if (index == names.size()) return unknown_variant(v, v.text, names, error);
        // A bare name carries no content, so it can only stand for a variant with no elements.
        if (arities[index] == 0) {
            tag = Tag{index, nullptr};
            return true;
        }
        return fail(v,
                    arities[index] == 1 ? "invalid type: unit variant, expected newtype variant"
                                        : "invalid type: unit variant, expected tuple variant",
                    error);
    }
    if (v.kind != Kind::Object || v.members.empty()) return fail(v, "expected value", error);
    const Member& member = v.members.front();
    const std::size_t index = lookup(member.key);
    if (index == names.size()) return unknown_variant(member.value, member.key, names, error);
    const Value& content = member.value;
    if (arities[index] == 0) {
        if (!content.is_null()) return invalid_type(content, "unit", error);
    } else if (arities[index] >= 2 && content.kind != Kind::Array) {
        return invalid_type(content, tuple_text(type_name, member.key), error);
    }
    // the content is read before the closing brace is looked for
    if (v.members.size() > 1) return fail(v.members[1].value, "expected value", error);
    // `element` points into `v`, so the tag is usable only while that value tree lives unchanged.
    tag = Tag{index, arities[index] == 0 ? nullptr : &content};
    return true;
}

const Value* tuple_element(const Value& array, std::size_t index, std::string_view type_name,
                           std::string_view variant_name, std::size_t arity, Error& error) {
    // The pointer refers into `array` and owns nothing.
    if (index < array.items.size()) return &array.items[index];
    std::string length_text = tuple_text(type_name, variant_name);
    length_text += " with ";
    append_uint(length_text, arity);
    length_text += " elements";
    // When elements are read in order, the first missing index equals the number present: asking
    // for index 1 of a one-element array reports "invalid length 1". The null pointer, not the
    // returned false, tells the caller.
    invalid_length(array, index, length_text, error);
    return nullptr;
}

bool decode_unit_enum(const Value& v, std::span<const std::string_view> names, std::size_t& index,
                      Error& error) {
    // One zero arity per variant makes `decode_tag` treat them all as units, so both "Name" and
    // {"Name":null} are accepted.
    static constexpr std::array<std::uint8_t, 256> units{};
    // The span below takes `names.size()` entries from `units`, so more than 256 would run past
    // its end.
    if (names.size() > units.size()) return fail(v, "enumeration with too many variants", error);
    Tag tag;
    // The type name is used only in errors for variants of two or more elements, which zero
    // arities rule out.
    if (!decode_tag(v, "", names, std::span(units.data(), names.size()), tag, error)) return false;
    index = tag.index;
    return true;
}

}  // namespace model::json

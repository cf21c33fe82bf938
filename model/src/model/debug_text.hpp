#pragma once

// Debug text forms of the data model, as they reach the log:
//   Hero { class: Bowman, equipments: [LongBow], abilities: [], name: "Archer", invocation: None }
//   ChangeCharacteristic(PA(2), ForTurnTimes(1))    Forbidden    Empty([(Damage(12), 3)])

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_json.hpp"  // MODEL_JSON_TYPES: every model type has a text form

namespace model {

#define MODEL_DEBUG_DECLARE(Type) void append_debug(std::string& out, const Type& value);
MODEL_JSON_TYPES(MODEL_DEBUG_DECLARE)
#undef MODEL_DEBUG_DECLARE

void append_debug(std::string& out, bool value);
void append_debug(std::string& out, std::uint32_t value);
void append_debug(std::string& out, std::uint64_t value);
void append_debug(std::string& out, std::int32_t value);
void append_debug(std::string& out, std::string_view text);  // quoted, with escapes
void append_debug(std::string& out, const std::string& text);
void append_debug(std::string& out, const char* text);  // a text, not a boolean

template <class T> void append_debug(std::string& out, const std::vector<T>& items);
template <class T> void append_debug(std::string& out, const std::optional<T>& value);
template <class A, class B> void append_debug(std::string& out, const std::pair<A, B>& pair);

template <class T> void append_debug(std::string& out, const std::vector<T>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        append_debug(out, items[i]);
    }
    out += ']';
}

template <class T> void append_debug(std::string& out, const std::optional<T>& value) {
    if (!value) {
        out += "None";
        return;
    }
    out += "Some(";
    append_debug(out, *value);
    out += ')';
}

template <class A, class B> void append_debug(std::string& out, const std::pair<A, B>& pair) {
    out += '(';
    append_debug(out, pair.first);
    out += ", ";
    append_debug(out, pair.second);
    out += ')';
}

template <class T> std::string debug_text(const T& value) {
    std::string out;
    append_debug(out, value);
    return out;
}

}  // namespace model

/*
 * Supplies templates that read and write enumerations as JSON, and a macro that turns them into
 * the decode and encode overloads of a named type. Decoding a tagged value runs from
 * decode_tagged, which finds the alternative, through decode_alternative, which builds its
 * payload, to decode_elements, which reads the fields. Encoding goes the other way with
 * std::visit. Both directions rely on T::names, the variant and as_tuple agreeing on order.
 */
#pragma once

// The machinery shared by the JSON forms of every family of records: plain and
// tagged enumerations. Only the model_json_*.cpp files include it.

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>
#include <variant>

#include "model/detail/fields.hpp"
#include "model/model_json.hpp"

namespace model {

using json::decode;
using json::encode;

namespace json_forms {

// Plain enumerations.

template <class E, std::size_t N>
bool decode_unit(const json::Value& v, E& out, const std::array<std::string_view, N>& names, json::Error& error) {
    // Set by decode_unit_enum to the position of the matched name; out is written only when a
    // match was accepted.
    std::size_t index = 0;
    if (!json::decode_unit_enum(v, names, index, error)) return false;
    out = static_cast<E>(index);
    return true;
}

template <class E, std::size_t N>
void encode_unit(json::Writer& w, E value, const std::array<std::string_view, N>& names) {
    // The cast turns negative values into very large ones, so a single comparison covers both ends
    // of the range.
    const auto index = static_cast<std::size_t>(value);
    w.string(index < N ? names[index] : std::string_view{"?"});
}

// Tagged enumerations.

template <class T, std::size_t I> using Alternative = std::variant_alternative_t<I, typename T::Variant>;

template <class T, std::size_t I>
inline constexpr std::size_t arity_of = std::tuple_size_v<decltype(detail::as_tuple(std::declval<Alternative<T, I>&>()))>;

// Stands for any element in an unevaluated brace initialisation.
struct AnyElement {
    template <class U> operator U() const;
};

// The comma expression discards each index and leaves one AnyElement, so three indices test P{any,
// any, any}.
template <class P, std::size_t... I> constexpr bool takes_elements(std::index_sequence<I...>) {
    return requires { P{(void(I), AnyElement{})...}; };
}

// A payload field left out of its as_tuple would silently vanish from the JSON and text forms.
template <class T, std::size_t I>
inline constexpr bool fields_complete =
    !takes_elements<Alternative<T, I>>(std::make_index_sequence<arity_of<T, I> + 1>{});

// Computed at compile time from the payload types. Each count is narrowed to a byte, so a payload
// must stay within 255 fields for its entry to be right.
template <class T> constexpr auto arities() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::uint8_t, sizeof...(I)>{static_cast<std::uint8_t>(arity_of<T, I>)...};
    }(std::make_index_sequence<std::variant_size_v<typename T::Variant>>{});
}

template <class Tuple, std::size_t... K>
bool decode_elements(const json::Tag& tag, Tuple& elements, std::string_view type_name, std::string_view variant,
                     json::Error& error, std::index_sequence<K...>) {
    constexpr std::size_t n = sizeof...(K);
    if constexpr (n == 0) {
        return true;
    } else if constexpr (n == 1) {
        // A lone field is not wrapped in an array: its value sits directly under the tag.
        return decode(*tag.element, std::get<0>(elements), error);
    } else {
        const json::Value& array = *tag.element;
        // elements are read in order: the first refusal wins, a short array is found when reached
        const bool ok = ([&] {
            // A null element means refusal and is tested before the dereference; the fold then
            // skips the remaining fields and the trailing check.
            const json::Value* element = json::tuple_element(array, K, type_name, variant, n, error);
            return element != nullptr && decode(*element, std::get<K>(elements), error);
        }() && ...);
        return ok && json::check_trailing(array, n, error);
    }
}

template <class T, std::size_t I>
bool decode_alternative(const json::Tag& tag, std::string_view type_name, T& out, json::Error& error) {
    // Stops the build when the payload accepts one more initialiser than as_tuple lists, so a
    // forgotten field cannot go unnoticed.
    static_assert(fields_complete<T, I>, "a payload field is missing from its as_tuple");
    Alternative<T, I> payload{};
    auto elements = detail::as_tuple(payload);
    if (!decode_elements(tag, elements, type_name, T::names[I], error,
                         std::make_index_sequence<std::tuple_size_v<decltype(elements)>>{})) {
        return false;
    }
    // Reached only once all fields are decoded; until then out keeps its former alternative.
    out.value.template emplace<I>(std::move(payload));
    return true;
}

template <class T> bool decode_tagged(const json::Value& v, std::string_view type_name, T& out, json::Error& error) {
    static constexpr auto shape = arities<T>();
    json::Tag tag;
    if (!json::decode_tag(v, type_name, T::names, shape, tag, error)) return false;
    using Reader = bool (*)(const json::Tag&, std::string_view, T&, json::Error&);
    // Built from the same variant as shape, so an index accepted against those tables also selects
    // a valid entry here.
    static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Reader, sizeof...(I)>{&decode_alternative<T, I>...};
    }(std::make_index_sequence<std::variant_size_v<typename T::Variant>>{});
    return readers[tag.index](tag, type_name, out, error);
}

// The lambda receives the payload with its concrete type, while the name comes from v.index(),
// which names the same active alternative.
template <class T> void encode_tagged(json::Writer& w, const T& v) {
    std::visit(
        [&](const auto& payload) {
            std::apply([&](const auto&... elements) { json::encode_variant(w, T::names[v.index()], elements...); },
                       detail::as_tuple(payload));
        },
        v.value);
}

}  // namespace json_forms

}  // namespace model

// Use it inside namespace model, where json, json_forms and the type's own name resolve. It
// defines ordinary functions that are not inline, so each type may be expanded in only one source
// file of a program.
#define MODEL_JSON_TAGGED(Type)                                                          \
    bool decode(const json::Value& v, Type& out, json::Error& e) {                      \
        return json_forms::decode_tagged(v, #Type, out, e);                              \
    }                                                                                    \
    void encode(json::Writer& w, const Type& v) { json_forms::encode_tagged(w, v); }

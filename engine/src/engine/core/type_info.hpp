#pragma once
// Type identities without RTTI lookups: a dense id per type and its readable name.
#include <cstdint>
#include <string_view>

namespace engine {

using TypeId = std::uint32_t;

namespace detail {
TypeId next_type_id();

template <class T>
constexpr std::string_view raw_type_name() {
    std::string_view name = __PRETTY_FUNCTION__;
    std::size_t start = name.find("T = ") + 4;
    std::size_t end = name.find_first_of(";]", start);
    return name.substr(start, end - start);
}
}  // namespace detail

template <auto V>
constexpr std::string_view raw_value_name() {
    std::string_view name = __PRETTY_FUNCTION__;
    std::size_t start = name.find("V = ") + 4;
    std::size_t end = name.find_first_of(";]", start);
    return name.substr(start, end - start);
}

// Ids are assigned on first use, so they are dense and small: good indices.
template <class T>
TypeId type_id() {
    static const TypeId id = detail::next_type_id();
    return id;
}

// The source name of a constant, e.g. of a function: "game::save_settings".
template <auto V>
constexpr std::string_view value_name() {
    return raw_value_name<V>();
}

template <class T>
constexpr std::string_view type_name() {
    return detail::raw_type_name<T>();
}

// "engine::Foo<game::Bar>" -> "Foo<game::Bar>"
std::string_view short_type_name(std::string_view full);

}  // namespace engine

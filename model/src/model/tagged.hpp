#pragma once

// Shared shape of the data model's tagged enumerations: payload structs nested
// in the type, held in a std::variant whose index is the declaration order.
//
//   AbilityEffect effect = AbilityEffect::Dot{5, EffectDuration::Forever{}};
//   if (const auto* dot = effect.get_if<AbilityEffect::Dot>()) ...
//   std::visit(overloaded{...}, effect.value);

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

// The names are the wire's tags: one per alternative, in the variant's order.
#define MODEL_TAGGED_TYPE(Type)                                                                  \
    static_assert(std::variant_size_v<Variant> == names.size(),                                  \
                  #Type "::names must name every alternative of its variant, in order");        \
    Variant value;                                                                               \
    Type() = default;                                                                            \
    template <class T>                                                                           \
        requires(std::is_constructible_v<Variant, T &&> && !std::is_same_v<std::remove_cvref_t<T>, Type>) \
    Type(T&& payload) : value(std::forward<T>(payload)) {}                                       \
    std::size_t index() const { return value.index(); }                                          \
    std::string_view variant_name() const { return names[value.index()]; }                       \
    template <class T> bool is() const { return std::holds_alternative<T>(value); }              \
    template <class T> const T* get_if() const { return std::get_if<T>(&value); }                \
    template <class T> T* get_if() { return std::get_if<T>(&value); }                            \
    bool operator==(const Type&) const = default

namespace model {

// Helper for std::visit with a set of lambdas.
template <class... Fs> struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs> overloaded(Fs...) -> overloaded<Fs...>;

}  // namespace model

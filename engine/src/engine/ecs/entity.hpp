#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// A generational id: a stale id never resolves to a slot that was reused.
struct Entity {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;

    static constexpr Entity placeholder() { return {}; }
    constexpr bool is_placeholder() const { return index == UINT32_MAX; }
    constexpr std::uint64_t to_bits() const { return (std::uint64_t(generation) << 32) | index; }
    static constexpr Entity from_bits(std::uint64_t bits) {
        return {std::uint32_t(bits & 0xffffffffu), std::uint32_t(bits >> 32)};
    }
    constexpr auto operator<=>(const Entity&) const = default;
};

std::string to_string(Entity entity);  // "12v3"

}  // namespace engine

template <>
struct std::hash<engine::Entity> {
    std::size_t operator()(engine::Entity e) const noexcept { return std::hash<std::uint64_t>{}(e.to_bits()); }
};

#pragma once

// Amounts reach the library from the server unchecked: sums and differences
// stay at the end of their range instead of wrapping.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rules::detail {

using Wide = __int128;

template <typename T>
constexpr T clamp_to(Wide value) {
    constexpr Wide low = std::numeric_limits<T>::min();
    constexpr Wide high = std::numeric_limits<T>::max();
    return static_cast<T>(std::clamp(value, low, high));
}

template <typename T>
constexpr T saturating_add(T a, Wide b) {
    return clamp_to<T>(static_cast<Wide>(a) + b);
}

// |a - b| of two unsigned coordinates, without narrowing.
constexpr std::uint64_t coordinate_gap(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace rules::detail

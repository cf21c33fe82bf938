#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace rules::detail {

// A short list with a fixed capacity, usable in constant tables. Building one
// with more than N entries in a constant expression fails to compile.
template <typename T, std::size_t N>
struct FixedList {
    std::array<T, N> items{};
    std::size_t count = 0;

    constexpr FixedList() = default;
    constexpr FixedList(std::initializer_list<T> values) {
        if (values.size() > N) {
            throw "FixedList: too many entries";
        }
        for (const T& value : values) {
            items[count++] = value;
        }
    }

    constexpr std::size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    constexpr const T* begin() const { return items.data(); }
    constexpr const T* end() const { return items.data() + count; }
    constexpr const T& operator[](std::size_t index) const { return items[index]; }
};

}  // namespace rules::detail

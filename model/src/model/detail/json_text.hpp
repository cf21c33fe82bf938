/*
 * Appends 64-bit integers to the end of a string as plain decimal text, independent of the locale.
 */
#pragma once

// Number texts shared by the JSON reader and writer.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace model::json::detail {

inline void append_uint(std::string& out, std::uint64_t value) {
    // The longest 64-bit value takes 20 characters, so to_chars has room enough and ec needs no
    // test.
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), end);
}

inline void append_int(std::string& out, std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), end);
}

}  // namespace model::json::detail

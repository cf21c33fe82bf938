#pragma once

#include <cstdint>

namespace model {

// A board cell. The record holds any value; only the board knows its size.
struct BoardPosition {
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    bool operator==(const BoardPosition&) const = default;
};

}  // namespace model

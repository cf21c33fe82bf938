#pragma once
// What a button of the squads screen does; the tour reads it to outline the create buttons.
#include <cstddef>
#include <cstdint>

namespace velmorin::game_state::common {

// Select, Edit and Delete name a squad by its place in the list when the rows were built.
struct SquadsEvent {
    enum class Kind : std::uint8_t { Select, Back, Create, Edit, Delete, Play };
    Kind kind = Kind::Back;
    std::size_t index = 0;
    bool operator==(const SquadsEvent&) const = default;
};

}  // namespace velmorin::game_state::common

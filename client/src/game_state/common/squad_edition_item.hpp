#pragma once
// What an element of the squad edition screen does; the tour reads it to outline the add-hero buttons.
#include <cstddef>
#include <cstdint>

namespace velmorin::game_state::common {

// EditHero and RemoveHero name a hero by its place in the squad when the cards were built.
struct SquadEditionItem {
    enum class Kind : std::uint8_t { EditHero, Back, AddHero, RemoveHero, Play, CostText };
    Kind kind = Kind::Back;
    std::size_t index = 0;
    bool operator==(const SquadEditionItem&) const = default;
};

}  // namespace velmorin::game_state::common

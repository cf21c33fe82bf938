/*
 * Holds one client request as a value that knows its own kind: a payload struct is converted into
 * the variant, and readers get it back with `is`, `get_if` or `std::visit`. Equality compares the
 * kind first and then the payload. The variant's index also selects the entry in `names`, so both
 * lists must keep the same order.
 */
#pragma once

// Everything the client asks of the game server.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/board_position.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"
#include "model/tagged.hpp"

namespace model {

// A default-constructed request holds `NewBoard`, the first alternative, so moving another payload
// to the front changes that default.
struct NetworkClientRequest {
    struct NewBoard {
        bool operator==(const NewBoard&) const = default;
    };
    struct SpawnCharacter {
        std::uint64_t hero_index;  // number of the hero within the local squad
        BoardPosition position;
        bool operator==(const SpawnCharacter&) const = default;
    };
    struct MoveCharacter {
        std::string id;
        BoardPosition position;
        bool operator==(const MoveCharacter&) const = default;
    };
    struct Ability {
        std::string caster_id;
        AbilityId ability;
        BoardPosition target;
        bool operator==(const Ability&) const = default;
    };
    // Carries no data; the type itself is the message, told apart by its index in the variant.
    struct EndTurn {
        bool operator==(const EndTurn&) const = default;
    };
    struct FindOpponent {
        std::string player_id;
        std::string player_name;
        std::vector<Hero> heroes;
        bool operator==(const FindOpponent&) const = default;
    };
    struct StartTutorial {
        std::string player_id;
        bool operator==(const StartTutorial&) const = default;
    };
    struct CancelFindOpponent {
        bool operator==(const CancelFindOpponent&) const = default;
    };
    struct Surrender {
        bool operator==(const Surrender&) const = default;
    };
    using Variant = std::variant<NewBoard, SpawnCharacter, MoveCharacter, Ability, EndTurn, FindOpponent,
                                 StartTutorial, CancelFindOpponent, Surrender>;
    // The static assertion in `MODEL_TAGGED_TYPE` compares sizes only. Two swapped names would
    // still compile and give both requests the wrong tag.
    static constexpr std::array<std::string_view, 9> names{
        "NewBoard",     "SpawnCharacter", "MoveCharacter",      "Ability",  "EndTurn",
        "FindOpponent", "StartTutorial",  "CancelFindOpponent", "Surrender"};
    MODEL_TAGGED_TYPE(NetworkClientRequest);
};

}  // namespace model

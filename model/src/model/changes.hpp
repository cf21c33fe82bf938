/*
 * Describes state changes as tagged variants: one family for characters, one for board cells, plus
 * the state a cell can be in. Each change carries its subject, a character id or a cell, next to
 * its data, and the two accessors read that subject without the caller knowing which alternative
 * is active. The structs only transport data; applying a change is up to the caller.
 */
#pragma once

// Per-character and per-cell changes reported by the server.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/tagged.hpp"

namespace model {

// The first payload element of every variant is the character id given by the server.
struct CharacterChange {
    // Thrown and Lifted carry a cell, while Unlifted, Lift and Unlift carry just the id, so code
    // handling those three cannot take a position from the change.
    struct Thrown {
        std::string id;
        BoardPosition position;
        bool operator==(const Thrown&) const = default;
    };
    struct Lifted {
        std::string id;
        BoardPosition position;
        bool operator==(const Lifted&) const = default;
    };
    struct Unlifted {
        std::string id;
        bool operator==(const Unlifted&) const = default;
    };
    struct Lift {
        std::string id;
        bool operator==(const Lift&) const = default;
    };
    struct Unlift {
        std::string id;
        bool operator==(const Unlift&) const = default;
    };
    struct Position {
        std::string id;
        BoardPosition position;
        bool operator==(const Position&) const = default;
    };
    struct NewAbilityEffectReceived {
        std::string id;
        AbilityEffect effect;
        bool operator==(const NewAbilityEffectReceived&) const = default;
    };
    // Identifies the effect by its full value, not by an index or number, so two equal effects on
    // one character cannot be told apart from this payload.
    struct RemoveAbilityEffectReceived {
        std::string id;
        AbilityEffect effect;
        bool operator==(const RemoveAbilityEffectReceived&) const = default;
    };
    struct Death {
        std::string id;
        bool operator==(const Death&) const = default;
    };
    using Variant = std::variant<Thrown, Lifted, Unlifted, Lift, Unlift, Position, NewAbilityEffectReceived,
                                 RemoveAbilityEffectReceived, Death>;
    // Must follow the order of Variant, since the active index selects the tag: 1 is Lifted and 3
    // is Lift, two names that are easily swapped.
    static constexpr std::array<std::string_view, 9> names{"Thrown",
                                                           "Lifted",
                                                           "Unlifted",
                                                           "Lift",
                                                           "Unlift",
                                                           "Position",
                                                           "NewAbilityEffectReceived",
                                                           "RemoveAbilityEffectReceived",
                                                           "Death"};
    MODEL_TAGGED_TYPE(CharacterChange);

    // every variant is led by the character id
    const std::string& character_id() const {
        // The explicit return type matters: without it the lambda would return a copy and the
        // function a dangling reference. The result points into this change, so it lasts only
        // until the change is destroyed or assigned another value.
        return std::visit([](const auto& change) -> const std::string& { return change.id; }, value);
    }
};

// An effect lying on a cell, with the number the server pairs it with.
using CellEffect = std::pair<AbilityEffect, std::uint64_t>;

struct CellState {
    // The vector keeps order and duplicates, and equality respects both: the same effects in
    // another order make a different state. As the first alternative, Empty with no effects is
    // what a default-constructed Variant holds.
    struct Empty {
        std::vector<CellEffect> effects;
        bool operator==(const Empty&) const = default;
    };
    struct Forbidden {
        bool operator==(const Forbidden&) const = default;
    };
    using Variant = std::variant<Empty, Forbidden>;
    static constexpr std::array<std::string_view, 2> names{"Empty", "Forbidden"};
    MODEL_TAGGED_TYPE(CellState);
};

struct CellChange {
    struct Modify {
        BoardPosition position;
        CellState state;
        bool operator==(const Modify&) const = default;
    };
    // Shares its tag with the character change of the same name, but is led by a cell. The effect
    // comes without the number that CellEffect pairs with it.
    struct NewAbilityEffectReceived {
        BoardPosition position;
        AbilityEffect effect;
        bool operator==(const NewAbilityEffectReceived&) const = default;
    };
    using Variant = std::variant<Modify, NewAbilityEffectReceived>;
    static constexpr std::array<std::string_view, 2> names{"Modify", "NewAbilityEffectReceived"};
    MODEL_TAGGED_TYPE(CellChange);

    // both variants are led by the cell
    const BoardPosition& position() const {
        // Compiles only while every alternative has a BoardPosition member called position, so a
        // new cell change must have one too. As with character_id, the reference lives no longer
        // than the change.
        return std::visit([](const auto& change) -> const BoardPosition& { return change.position; }, value);
    }
};

}  // namespace model

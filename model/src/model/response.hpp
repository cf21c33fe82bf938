#pragma once

// Everything the game server reports. Ids and indices are the server's and are
// not checked here: the systems that use them check them against their state.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/changes.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"
#include "model/tagged.hpp"

namespace model {

// A match participant as the server describes it.
struct Player {
    std::string id;
    std::string name;
    std::vector<Hero> squad;
    std::uint32_t gold = 0;
    std::uint64_t order = 0;
    std::uint32_t current_gold_increment = 0;
    bool operator==(const Player&) const = default;
};

struct NetworkServerResponse {
    struct Board {
        std::vector<std::vector<CellState>> rows;
        bool operator==(const Board&) const = default;
    };
    struct SpawnCharacter {
        Hero hero;
        std::string id;
        BoardPosition position;
        std::uint32_t gold;         // gold of the player whose turn it is
        std::uint64_t hero_index;   // the hero's number within its player's squad
        std::vector<CharacterChange> changes;
        bool operator==(const SpawnCharacter&) const = default;
    };
    struct MoveCharacter {
        std::string id;
        std::vector<BoardPosition> path;  // walking order; the last cell is the end of the move
        std::uint64_t movement;
        std::vector<CharacterChange> changes;
        bool skip_record;  // true: the move is not recorded among the character's actions
        bool operator==(const MoveCharacter&) const = default;
    };
    struct Ability {
        std::string caster_id;
        AbilityId ability;
        BoardPosition target;
        std::vector<CharacterChange> character_changes;
        std::vector<CellChange> cell_changes;
        bool operator==(const Ability&) const = default;
    };
    struct SpawnInvocation {
        Hero hero;
        std::string id;
        BoardPosition position;
        std::vector<AbilityEffect> effects;
        bool operator==(const SpawnInvocation&) const = default;
    };
    struct EndTurn {
        std::string player_id;  // the player whose turn begins
        std::uint32_t gold;
        std::vector<CharacterChange> changes;
        bool operator==(const EndTurn&) const = default;
    };
    struct ClosingBorder {
        std::uint64_t ring;  // 0 is the outermost ring of cells
        std::vector<CellChange> cell_changes;
        bool operator==(const ClosingBorder&) const = default;
    };
    struct HeroCooldownCancelled {
        std::string player_id;
        std::uint64_t hero_index;
        bool operator==(const HeroCooldownCancelled&) const = default;
    };
    struct PlayerGold {
        std::string player_id;
        std::uint32_t gold;
        bool operator==(const PlayerGold&) const = default;
    };
    struct FindOpponent {
        std::vector<Player> players;
        bool operator==(const FindOpponent&) const = default;
    };
    struct EndGame {
        std::string winner_id;
        bool operator==(const EndGame&) const = default;
    };
    struct EndGameWithDeath {
        std::string winner_id;
        std::string character_id;  // whose death ended the match
        bool operator==(const EndGameWithDeath&) const = default;
    };
    using Variant = std::variant<Board, SpawnCharacter, MoveCharacter, Ability, SpawnInvocation, EndTurn,
                                 ClosingBorder, HeroCooldownCancelled, PlayerGold, FindOpponent, EndGame,
                                 EndGameWithDeath>;
    static constexpr std::array<std::string_view, 12> names{
        "Board",         "SpawnCharacter",        "MoveCharacter", "Ability",      "SpawnInvocation",
        "EndTurn",       "ClosingBorder",         "HeroCooldownCancelled", "PlayerGold", "FindOpponent",
        "EndGame",       "EndGameWithDeath"};
    MODEL_TAGGED_TYPE(NetworkServerResponse);
};

}  // namespace model

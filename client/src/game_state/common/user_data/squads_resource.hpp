#pragma once

#include "engine/core/result.hpp"
#include "model/hero.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin::game_state::common {

// The two squads a new player starts with.
std::vector<model::Squad> default_squads();

// The player's squads and the positions the squad screens work with. The
// indices are not bounded: users compare them with the list first.
struct SquadsResource {
    std::vector<model::Squad> squads = default_squads();
    std::uint64_t selected = 0;     // squad used to play
    std::uint64_t edited = 0;       // squad open in squad edition
    std::uint64_t hero_edited = 0;  // hero of the edited squad open in hero edition
    bool is_loaded = false;         // the saved file has been looked for

    bool operator==(const SquadsResource&) const = default;
};

inline constexpr std::string_view squads_key = "SquadResource";

std::string encode_squads(const SquadsResource& squads);

// What loading takes from a "SquadResource" file; the file's other fields must
// be well formed but are not used.
struct SquadsFileContent {
    std::vector<model::Squad> squads;
    std::uint64_t selected = 0;
};

engine::Result<SquadsFileContent> decode_squads_file(std::string_view text);

}  // namespace velmorin::game_state::common

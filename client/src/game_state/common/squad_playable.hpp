#pragma once

#include "engine/ecs/ecs.hpp"
#include "game_state/game_state.hpp"
#include "model/hero.hpp"
#include "shell/toast.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmorin::game_state::common {

// What the player is told when the selected squad cannot be played.
struct SquadPlayNotice {
    std::string text;      // English, matched against the interface table when shown
    std::uint8_t kind = 0;  // 1: the cost notice, shown with the coin icon
};

inline constexpr std::uint8_t cost_notice_kind = 1;

// Nothing when the selected squad exists, has a hero and costs at most the limit.
std::optional<SquadPlayNotice> squad_play_notice(const std::vector<model::Squad>& squads, std::uint64_t selected);

// Asks for match making when the selected squad can be played, else shows why
// not in a toast. True when match making was asked for.
bool check_squad_playable(const std::vector<model::Squad>& squads, std::uint64_t selected,
                          engine::NextState<GameState>& next_state, engine::MessageWriter<toast::ToastEvent>& toasts);

}  // namespace velmorin::game_state::common

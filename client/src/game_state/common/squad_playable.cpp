/*
 * Decides whether the selected squad may go to match making. The checks run from the index to the
 * heroes to the cost and stop at the first failure; a returned notice becomes a toast, and its
 * absence becomes a state change.
 */
#include "game_state/common/squad_playable.hpp"

#include "rules/costs.hpp"

namespace velmorin::game_state::common {

std::optional<SquadPlayNotice> squad_play_notice(const std::vector<model::Squad>& squads, std::uint64_t selected) {
    // Covers an empty list too, where even 0 is out of range, and must come before the indexing
    // below.
    if (selected >= squads.size()) return SquadPlayNotice{"Create a team with at least one hero to play", 0};
    const model::Squad& squad = squads[static_cast<std::size_t>(selected)];
    if (squad.squad.empty()) return SquadPlayNotice{"Your team has no hero: add at least one to play", 0};
    std::uint32_t cost = rules::squad_cost(squad.squad);
    // A cost equal to the limit is still playable.
    if (cost <= rules::squad_cost_limit) return std::nullopt;
    return SquadPlayNotice{"Your team is too expensive: " + std::to_string(cost) + " / " +
                               std::to_string(rules::squad_cost_limit),
                           cost_notice_kind};
}

bool check_squad_playable(const std::vector<model::Squad>& squads, std::uint64_t selected,
                          engine::NextState<GameState>& next_state, engine::MessageWriter<toast::ToastEvent>& toasts) {
    if (std::optional<SquadPlayNotice> notice = squad_play_notice(squads, selected)) {
        toasts.write(toast::ToastEvent{std::move(notice->text), notice->kind});
        return false;
    }
    next_state.set(GameState::MatchMaking);
    return true;
}

}  // namespace velmorin::game_state::common

#pragma once
// The battle interface's ground, below its features: the phases of its frame in
// order, when they run, the group helper its features register with, its log
// target and the frame's areas they fill.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/game_state.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

namespace velmorin::game_state::playing::ui {

inline constexpr std::string_view log_target = "velmorin::game_state::playing::ui";

// Every per-frame interface system but the effects tooltip is in `First`.
enum class PlayingUiSet : std::uint8_t { First = 0, Last = 1 };
std::string_view to_string(PlayingUiSet set);

// The phases of `First`, chained in this order: a system joins the phase of what it does, and only
// systems of one phase need edges between them.
enum class PlayingUiPhase : std::uint8_t {
    Turn,    // the players' cards, gold, End turn, the menu, the turn counter, the timer, the banner
    Heroes,  // the hero lists and panels, the ability bar, the add-hero panel
};
std::string_view to_string(PlayingUiPhase phase);

// A group of the interface's per-frame systems: in `First` and in `phase`, while the match is played.
template <class... S>
engine::SystemConfigs interface_systems(PlayingUiPhase phase, S&&... members) {
    return engine::systems(std::forward<S>(members)...)
        .in_set(PlayingUiSet::First)
        .in_set(phase)
        .run_if(engine::in_state(GameState::Playing));
}

// The frame's areas: the two players' columns and the turn counter at the top,
// the current hero and the turn's buttons at the bottom.
struct HeaderLeft {};
struct HeaderMiddle {};
struct HeaderRight {};
struct FooterLeft {};
struct FooterRight {};

}  // namespace velmorin::game_state::playing::ui

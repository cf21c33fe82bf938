#pragma once
// The add-hero panel: a dimmed overlay over a scrolling list of the current
// player's squad, one card per hero, veiled while the hero is too dear or
// was summoned less than six of its owner's turns ago. A card press asks the
// board to place that hero.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character_placement.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "model/hero.hpp"
#include "network/network.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace velmorin::game_state::playing::ui::add_hero {

using three_d::AddHeroContainer;

// On a card: the squad entry it shows. As a message: place that hero.
using three_d::AddHeroEvent;

struct HeroListContainer {};
struct HeroListScrollTrack {};
struct HeroListScrollThumb {};
struct AddHeroCloseButton {};

inline constexpr std::uint64_t summon_cooldown_turns = 6;

// Player id -> hero index -> turns left (1..6).
struct HeroCooldowns {
    std::unordered_map<std::string, std::map<std::uint64_t, std::uint64_t>> players;
};

// A summon by the player whose turn it is; 6 turns, overwriting.
void record_summon(HeroCooldowns& cooldowns, const std::string& player_id, std::uint64_t hero_index);
// One of the player's turns began: every count goes down by one, those at 0 leave.
void count_down_turn(HeroCooldowns& cooldowns, const std::string& player_id);
// True when an entry was there to remove.
bool cancel_cooldown(HeroCooldowns& cooldowns, const std::string& player_id, std::uint64_t hero_index);
// Drops the players of earlier matches, so the map never holds more than this match's.
void keep_players(HeroCooldowns& cooldowns, const std::vector<std::string>& player_ids);

struct AddHeroCardState {
    bool veiled = false;
    bool cooling = false;
    std::uint64_t progress = 0;  // turns waited out of 6
};
AddHeroCardState add_hero_card_state(std::uint32_t cost, std::uint32_t gold, std::optional<std::uint64_t> turns_left);

struct AddHeroStatRow {
    std::string_view label;
    std::int32_t value = 0;
    engine::Color label_color;
    engine::Color value_color;
};
// The first three always, the others when their value or the class's reference is not 0.
std::vector<AddHeroStatRow> add_hero_stat_rows(const model::Hero& hero);

// The current player's cards; nothing without one.
void spawn_add_hero_cards(engine::ChildSpawner& container, const common::PlayerComponent* player, std::uint32_t gold,
                          const common::AssetsResource& assets, const HeroCooldowns& cooldowns);

// The overlay, panel, list with its scroll bar, and Close.
engine::Entity spawn_add_hero_panel(engine::Commands& commands, const common::AssetsResource& assets);

// The panel's outer box: the centred 85 % of the window, where the wheel scrolls the list.
bool in_scroll_region(glm::vec2 cursor, glm::vec2 window);

using PanelRoots = engine::Query<engine::Entity, engine::With<AddHeroContainer>>;

using CurrentPlayers =
    engine::Query<const common::PlayerComponent&, const common::Gold&, engine::Ref<three_d::CurrentPlayingPlayer>>;

// The add-hero panel and its list.
void register_add_hero(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::add_hero

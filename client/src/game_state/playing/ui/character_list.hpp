#pragma once
// Each side's hero list: one card button per character on the board, the
// newest first, the current character's card in green. Pressing an own card
// selects that character.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_current.hpp"
#include "game_state/playing/3d/components.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmorin::game_state::playing::ui::character_list {

struct UiCharacterListContainer {};

// On each card: the character it shows. As a message: make that character current.
using three_d::UiCharacterListEvent;

struct UiCharacterCardHoverArrow {
    std::string id;
};

// Appearance numbers, from 1 up, shared by both sides and every match; never pruned.
struct CharacterListOrder {
    std::unordered_map<engine::Entity, std::uint64_t> numbers;
};

struct ListedCharacter {
    engine::Entity entity;
    std::size_t position = 0;  // in the collected input
};

// Unnumbered characters first, the last collected first; then by decreasing number.
bool character_list_order_is_less(const CharacterListOrder& order, ListedCharacter a, ListedCharacter b);

// Sorts a side's characters (given in collection order) and numbers the new ones in that order.
std::vector<engine::Entity> order_side(CharacterListOrder& order, const std::vector<engine::Entity>& collected);

// A player's row and list container, as the last child of its header column
// (the opponent's reversed); nothing without the column.
void spawn_ui_character_list_container(engine::Commands& commands, engine::Entity header, bool enemy);

// For each new player, its list under the header column of its side. The
// column markers belong to the interface frame.
template <class LocalHeader, class EnemyHeader>
void build_ui_character_list_container(
    engine::Commands commands,
    engine::Query<const common::Enemy*, engine::Added<common::PlayerComponent>> players,
    engine::Query<engine::Entity, engine::With<LocalHeader>> local_headers,
    engine::Query<engine::Entity, engine::With<EnemyHeader>> enemy_headers) {
    for (auto [enemy] : players) {
        std::optional<engine::Entity> header;
        if (enemy) {
            for (auto [entity] : enemy_headers) header = entity;
        } else {
            for (auto [entity] : local_headers) header = entity;
        }
        if (header) spawn_ui_character_list_container(commands, *header, enemy != nullptr);
    }
}

using ListCharacters = engine::Query<engine::Entity, const three_d::CharacterComponent&, const three_d::CurrentCharacter*,
                                     const common::Enemy*, engine::Without<common::RemovedEntity>>;

void set_current_ui_character_list(
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>,
                  engine::Or<engine::Added<three_d::CurrentCharacter>, engine::Added<common::RemovedEntity>>>
        marked,
    engine::Query<engine::Entity, engine::With<UiCharacterListEvent>, engine::Changed<engine::Interaction>> pointed,
    engine::Query<const UiCharacterListEvent&, engine::Mut<engine::BackgroundColor>> cards,
    engine::Query<const three_d::CharacterComponent&, engine::With<three_d::CurrentCharacter>> current);

// The hero lists, under the players' cards.
void register_character_list(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_list

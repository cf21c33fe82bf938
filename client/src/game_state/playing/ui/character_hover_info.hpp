#pragma once
// A character under the pointer on the board: its hero list card shows a
// bobbing arrow, and a popup with its name and health floats above its head.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/ability_effect_possession.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/ui/character_list.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <glm/vec2.hpp>

namespace velmorin::game_state::playing::ui::character_hover_info {

struct UiCharacterHoverInfo {};
struct UiCharacterHoverInfoName {};
struct UiCharacterHoverInfoHealth {};
struct UiCharacterHoverInfoHealthBar {};

// On a 3D health bar this popup hid: only such bars are shown again, so a bar
// that invisibility or possession hides stays hidden.
struct HiddenByHoverInfo {};

// Above the character's origin, where the popup's bottom edge sits.
inline constexpr float popup_anchor_height = 1.9f;

// The arrow's bottom offset: 3 px either side of -20 px.
float arrow_bottom(float elapsed_secs);

struct PopupHealth {
    std::int32_t current = 0;  // never below 0
    std::int32_t maximum = 0;
    std::int32_t percentage = 0;
    std::string text;  // "37 / 50"
};
PopupHealth popup_health(const model::Hero& hero, std::span<const model::AbilityEffect> effects);

using HoveredTiles = engine::Query<const three_d::CellEventState&, const three_d::BoardPositionComponent&,
                                   engine::With<three_d::CellComponent>>;
using BoardCharacters =
    engine::Query<engine::Entity, const three_d::CharacterComponent&, const three_d::BoardPositionComponent&,
                  engine::Without<three_d::CellComponent>, engine::Without<common::RemovedEntity>,
                  engine::Without<three_d::HiddenByInvisibility>>;
using WorldHealthBars =
    engine::Query<engine::Entity, const three_d::CharacterHealthBar&, engine::Mut<engine::Visibility>,
                  const HiddenByHoverInfo*, engine::Without<three_d::CharacterComponent>>;
using ConcealedCharacters =
    engine::Query<const three_d::CharacterComponent&, const three_d::HiddenByInvisibility*,
                  const three_d::HiddenByPossession*>;

// The character standing on the first hovered tile, if any; a concealed enemy
// or one being removed is never it.
std::optional<engine::Entity> hovered_character(HoveredTiles& tiles, BoardCharacters& characters);

// The hovered character's card arrow and popup.
void register_character_hover_info(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_hover_info

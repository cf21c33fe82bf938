#pragma once

// The hero editor: class, abilities and equipment of one hero of one squad,
// with the hero's card and a tooltip beside them. Edits go straight into
// `SquadsResource`, which saves itself.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/palette.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/game_state.hpp"
#include "model/hero.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace velmorin::game_state::hero_edition {

inline constexpr std::string_view log_target = "velmorin::game_state::hero_edition";

// The pickers' buttons and texts.
inline constexpr engine::Color idle_color = common::menu_button_rest_color;
inline constexpr engine::Color hovered_color = common::menu_button_hover_color;
inline constexpr engine::Color light_text_color = common::menu_text_color;
using common::gold_amount_color;
using common::gold_border_color;
using common::over_limit_color;
using common::selected_color;

struct ButtonBack {};
// A picker button whose item is chosen; the hover rule keeps it green.
struct ButtonSelected {};

struct ClassContainer {};
struct AbilityContainer {};
struct EquipmentContainer {};
struct EquipmentCountText {};
struct ScrollTrack {};
struct ScrollThumb {};
struct HeroCardContainer {};
struct HeroTooltip {};
struct DetailsContainer {};

// The hero the screen edits, or nothing when the indices name none.
const model::Hero* edited_hero(const common::SquadsResource& squads);
model::Hero* edited_hero(common::SquadsResource& squads);

// "Hero " and the name as typed, or the class's English name for an unnamed hero.
common::LocalizedText hero_title(const model::Hero& hero);

engine::Text edition_text(std::string text, float size, const engine::Handle<engine::FontSource>& font,
                          engine::Color color = light_text_color);

// Children that let a press through to their button.
inline auto pass_pointer() { return std::tuple{engine::FocusPolicy::Pass, engine::Pickable::ignore()}; }

inline engine::Node sized_node(float width, float height) {
    return engine::Node{.width = engine::px(width), .height = engine::px(height)};
}

// A picker button, green and marked when its item is chosen.
template <class Marker>
engine::EntityCommands spawn_picker_button(engine::ChildSpawner& parent, const engine::Node& node, Marker marker,
                                           bool chosen) {
    engine::EntityCommands entity = parent.spawn(node, engine::Button{}, engine::Interaction::None, marker,
                                                 engine::BackgroundColor{chosen ? selected_color : idle_color});
    if (chosen) entity.insert(ButtonSelected{});
    return entity;
}

void setup_hero_edition(engine::Commands commands);
// Keeps the header's "Hero ..." title in step with the hero.
void refresh_header_title(engine::Res<common::SquadsResource> squads,
                          engine::Query<engine::Mut<common::LocalizedText>> texts);
void build_header(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                  engine::Res<common::AssetsResource> assets);
void build_footer(engine::Commands commands, engine::Res<common::AssetsResource> assets);
void build_hero_edition(engine::Commands commands, engine::Res<common::AssetsResource> assets);
// A section title bar with its upper-cased title; the caller attaches it.
engine::Entity spawn_hero_edition_panels(engine::Commands& commands, const engine::Handle<engine::FontSource>& font,
                                         std::string title);

void handle_hero_edition_interaction(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<ButtonBack>,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::ResMut<engine::NextState<GameState>> next_state);

void handle_button_interaction(engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                                             const ButtonSelected*, engine::With<engine::Button>,
                                             engine::Changed<engine::Interaction>>
                                   buttons);

struct HeroEditionPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::hero_edition

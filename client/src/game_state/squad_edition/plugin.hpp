/*
 * Declares the screen that edits one squad: marker components, small value types for drawn text,
 * and the systems that build, refresh and scroll it. Elements carry an empty marker or a
 * SquadEditionItem, and the systems find them again through query filters on these. Of the systems
 * declared here, handle_squad_edition_interaction alone takes the squads as writable; the building
 * and refreshing ones get them read-only, so edits enter in one place and are displayed from
 * another.
 */
#pragma once

// One squad: its heroes as cards, its cost against the limit, and the way to
// add, open and remove heroes or play the squad.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/tree.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/input_text.hpp"
#include "game_state/common/squad_edition_item.hpp"
#include "game_state/common/stale_rows.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/squad_edition/ui.hpp"
#include "model/hero.hpp"
#include "shell/toast.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmorin::game_state::squad_edition {

// What an element of the screen does; the tour outlines the add-hero buttons by it.
using common::SquadEditionItem;

// These markers hold no data; they let a query name one element, as With<SquadHeroContainer> does
// for the list.
struct SquadHeroContainer {};
struct SquadScrollTrack {};
struct SquadScrollThumb {};
struct SquadEditionFooterCreateButton {};
struct SquadEditionCreateSlot {};
struct SquadEditionListCreateButton {};

inline constexpr std::uint64_t hero_name_limit = 16;

struct SquadCostLook {
    std::string text;  // "4250 / 10000"
    engine::Color color;
    // A percentage, so a full bar is 100 and not 1; the default is an empty bar.
    float fill_percent = 0.0f;
};

// Takes nothing but the cost and touches no entity, so text, colour and bar width can be worked
// out without a running app.
SquadCostLook squad_cost_look(std::uint32_t cost);

struct HeroChip {
    std::string text;  // "PV 120"
    engine::Color color;
};

// PV, PA and PM always, the others when not 0; healing never.
std::vector<HeroChip> hero_chips(const model::Hero& hero);

// Where the corner buttons stand above the bottom edge for a window this wide.
float footer_navigation_bottom(float logical_width);

// The container comes as an entity and not as a query, so a caller can also fill one it has only
// just queued for spawning.
void rebuild_squad_heroes(engine::Commands& commands, const common::SquadsResource& squads,
                          const common::AssetsResource& assets, engine::Entity container);
// Variant 0 is a card-sized slot of the list, 1 the footer's.
engine::EntityCommands spawn_hero_create_button(engine::Commands& commands, const common::AssetsResource& assets,
                                                std::uint8_t variant);

void setup_squad_edition(engine::Commands commands);
void build_squad_edition(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                         std::optional<engine::Res<common::AssetsResource>> assets);
void build_footer(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets,
                  engine::Res<common::SquadsResource> squads);

// The button query yields those whose Interaction changed and leaves out rows marked StaleListRow,
// so a marked row gives no more presses. The second query has neither filter and reaches every
// SquadEditionItem. awaiting_name keeps its value between runs, which lets a request for a name be
// matched with an answer from a later frame.
void handle_squad_edition_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const SquadEditionItem&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::Without<common::StaleListRow>>
        buttons,
    engine::Query<engine::Entity, const SquadEditionItem&> cards,
    engine::MessageReader<common::InputTextEvent> names, engine::ResMut<common::SquadsResource> squads,
    engine::ResMut<engine::NextState<GameState>> next_state, engine::ResMut<common::InputTextResource> request,
    engine::MessageWriter<toast::ToastEvent> toasts, engine::Local<bool> awaiting_name);

// Write access to the texts, card borders and bar nodes lets the cost display be altered in place,
// without respawning it. pending is kept between runs, so a change noticed in one run can be acted
// on in a later one.
void handle_change_squad_edition(
    engine::Commands commands, engine::Res<common::SquadsResource> squads,
    std::optional<engine::Res<common::AssetsResource>> assets,
    engine::Query<engine::Entity, engine::With<SquadHeroContainer>> containers,
    engine::Query<engine::Mut<engine::Text>, const SquadEditionItem&> texts,
    engine::Query<engine::Mut<engine::BorderColor>, engine::With<ui::SquadCostCard>> cards,
    engine::Query<engine::Mut<engine::Node>, engine::Mut<engine::BackgroundColor>, engine::With<ui::SquadCostBar>> bars,
    engine::Local<bool> pending);

// What the scrolling remembers of the list it placed the create button for.
struct CreatePlacementMemory {
    // Starts empty and with zero sizes, so the first list measured differs from what is
    // remembered.
    std::optional<engine::Entity> slot;
    float width = 0.0f;
    float height = 0.0f;
    bool pending = false;
};

// The list query also yields the Parent, and the parents query reads the computed size of any
// node, so the box around the list can be measured too.
void handle_squad_edition_scroll(
    engine::MessageReader<engine::MouseWheel> wheels, engine::MessageReader<engine::MouseMotion> motions,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, const engine::Parent&,
                  engine::With<SquadHeroContainer>>
        lists,
    engine::Query<const engine::ComputedNode&> parents,
    engine::Query<engine::Mut<engine::Node>, const engine::Interaction&, engine::With<SquadScrollThumb>> thumbs,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadScrollTrack>> tracks,
    engine::Query<engine::Entity, engine::Mut<engine::Node>, engine::Mut<engine::NodeVisibility>,
                  engine::With<SquadEditionCreateSlot>>
        slots,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadEditionFooterCreateButton>> footer_create,
    engine::Local<CreatePlacementMemory> memory);

// May move any node with a SquadEditionItem, so the item's value has to tell the corner buttons
// from the rest.
void position_footer_navigation(
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::Query<engine::Mut<engine::Node>, const SquadEditionItem&> buttons);

struct SquadEditionPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::squad_edition

#pragma once

// The player's saved squads: select the one played, open, delete or create a
// squad, go back home or start match making.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/tree.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/input_text.hpp"
#include "game_state/common/squads_event.hpp"
#include "game_state/common/stale_rows.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/game_state.hpp"
#include "shell/toast.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmorin::game_state::squads {

// What a button of the screen does; the tour outlines the create buttons by it.
using common::SquadsEvent;

struct SquadsContainer {};
struct SquadsScrollTrack {};
struct SquadsScrollThumb {};
struct SquadsListCreateButton {};
struct SquadsFooterCreateButton {};
// Holds the list create button's place while that button is in the footer.
struct SquadsCreateButtonPlaceholder {};

inline constexpr std::uint64_t squad_name_limit = 32;

engine::Color squad_cost_color(std::uint32_t cost);

// Where `selected` goes when squad `removed` is deleted from a list now
// `length` long: it follows its squad when a squad above it goes; when its own
// squad goes, it takes the squad that moves into its place, or the new last one.
std::uint64_t selected_after_delete(std::uint64_t selected, std::size_t removed, std::size_t length);

void rebuild_squad_list(engine::Commands& commands, const common::SquadsResource& squads,
                        const common::AssetsResource& assets, engine::Entity container);
// Variant 0 stands at the end of the list, any other in the footer.
engine::EntityCommands spawn_squads_create_button(engine::Commands& commands, const common::AssetsResource& assets,
                                                  std::uint8_t variant);

void setup_squads(engine::Commands commands);
void build_squads(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets,
                  engine::Res<common::SquadsResource> squads);
void build_footer(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets);

void handle_squads_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const SquadsEvent&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::Without<common::StaleListRow>>
        buttons,
    engine::Query<engine::Entity, const SquadsEvent&> rows,
    engine::MessageReader<common::InputTextEvent> names, engine::ResMut<common::SquadsResource> squads,
    engine::ResMut<engine::NextState<GameState>> next_state, engine::ResMut<common::InputTextResource> request,
    engine::MessageWriter<toast::ToastEvent> toasts, engine::Local<bool> creating);

void handle_change_squads(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                          std::optional<engine::Res<common::AssetsResource>> assets,
                          engine::Query<engine::Entity, engine::With<SquadsContainer>> containers,
                          engine::Local<bool> pending);

void handle_squads_scroll(
    engine::MessageReader<engine::MouseWheel> wheels, engine::MessageReader<engine::MouseMotion> motions,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<SquadsContainer>>
        lists,
    engine::Query<engine::Mut<engine::Node>, const engine::Interaction&, engine::With<SquadsScrollThumb>> thumbs,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsScrollTrack>> tracks,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsListCreateButton>> list_create,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsCreateButtonPlaceholder>> placeholders,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsFooterCreateButton>> footer_create);

struct SquadsPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::squads

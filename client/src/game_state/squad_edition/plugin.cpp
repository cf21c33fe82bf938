/*
 * Runs the squad edition screen. On entry it spawns a camera, the header, the hero list with its
 * scroll bar, and a footer with the cost and the navigation buttons. While the screen is open,
 * presses are turned into state changes or edits of SquadsResource; a change of that resource
 * makes another system rebuild the cards and refresh the cost in its next run. Two layout systems
 * scroll the list, choose whether Add hero stands in the list or in the footer, and lift the
 * corner buttons on narrow windows. The marker components set at spawn time are how these systems
 * find their nodes.
 */
#include "game_state/squad_edition/plugin.hpp"

#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "game_state/common/list_scroll.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/menu_header.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/squad_playable.hpp"
#include "game_state/state_systems.hpp"
#include "rules/costs.hpp"
#include "util/stop.hpp"

#include <algorithm>

namespace velmorin::game_state::squad_edition {

namespace {

using common::gold_amount_color;
using common::menu_button_hover_color;
using common::menu_button_rest_color;
using common::over_limit_color;
using ui::remove_color;

constexpr std::string_view log_target = "velmorin::game_state::squad_edition";
constexpr engine::Color remove_hover_color = engine::Color::srgb(0.88f, 0.24f, 0.24f, 1.0f);
constexpr engine::Color card_color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.55f);
constexpr engine::Color label_color = engine::Color::srgb(0.9f, 0.91f, 0.92f, 0.6f);
constexpr engine::Color bar_track_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.1f);
constexpr float narrow_window = 620.0f;

// The one place where this file checks the edited index before reading the squad; an index out of
// range stops the program. The result refers into the resource, so it must not be kept across a
// change of the squads list.
const model::Squad& edited_squad(const common::SquadsResource& squads) {
    if (squads.edited >= squads.squads.size()) util::stop_program("Squad edition opened without a squad to edit");
    return squads.squads[static_cast<std::size_t>(squads.edited)];
}

// Placed absolutely, so the button takes no room in the footer's column and leaves the cost card
// centred. The same 10 px is set on the left or on the right edge.
engine::Node corner_button(float width, bool left) {
    engine::Node node = common::menu_centred_box(engine::px(width), engine::px(50.0f));
    node.position_type = engine::PositionType::Absolute;
    (left ? node.left : node.right) = engine::px(10.0f);
    node.bottom = engine::px(10.0f);
    return node;
}

}  // namespace

// The text shows the real cost, while the bar stops at 100 percent. A cost of half the limit fills
// 50 percent in gold; a cost equal to the limit fills 100 percent and is still gold; one more
// turns to the over-limit colour with the bar still at 100.
SquadCostLook squad_cost_look(std::uint32_t cost) {
    const float fill = std::min(static_cast<float>(cost) / static_cast<float>(rules::squad_cost_limit) * 100.0f,
                                100.0f);
    return {std::to_string(cost) + " / " + std::to_string(rules::squad_cost_limit),
            cost > rules::squad_cost_limit ? over_limit_color : gold_amount_color, fill};
}

// Below 620 px the corner buttons move up from 10 to 80 px, above the footer's bottom row of 50 px
// buttons, which ends 60 px from the bottom. A width of exactly 620 counts as wide.
float footer_navigation_bottom(float logical_width) { return logical_width < narrow_window ? 80.0f : 10.0f; }

void setup_squad_edition(engine::Commands commands) { commands.spawn(engine::camera_2d()); }

// The screen is left empty between the top 50 px and the bottom 130 px for the header and the
// footer, and the list is centred in what remains.
void build_squad_edition(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                         std::optional<engine::Res<common::AssetsResource>> assets) {
    const common::AssetsResource& loaded = common::menu_assets(assets);
    const model::Squad& squad = edited_squad(*squads);
    common::spawn_menu_header(commands, loaded.font,
                              common::LocalizedText{.key = "Squad {value}", .value = squad.name});

    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .left = engine::px(0.0f),
                      .right = engine::px(0.0f),
                      .top = engine::px(50.0f),
                      .bottom = engine::px(130.0f),
                      .align_items = engine::AlignItems::Center,
                      .align_content = engine::AlignContent::Center,
                      .justify_content = engine::JustifyContent::Center};

    // The list is as tall as its rows up to the full height of the root, and scrolls beyond that.
    // Cards wrap from the top left, so a short last row does not spread out.
    engine::Node list{.overflow = engine::Overflow::scroll_y(),
                      .max_height = engine::percent(100.0f),
                      .align_content = engine::AlignContent::FlexStart,
                      .justify_content = engine::JustifyContent::FlexStart,
                      .padding = engine::UiRect::all(engine::px(10.0f)),
                      .flex_wrap = engine::FlexWrap::Wrap};

    // Taken out of the lambda because the cards are added to this entity afterwards, by the same
    // function that later rebuilds them.
    engine::Entity container{};
    commands.spawn(root).with_children([&](engine::ChildSpawner& r) {
        container = r.spawn(list, engine::ScrollPosition{}, SquadHeroContainer{}).id();
    });

    auto [track, thumb] = common::spawn_scroll_bar(commands, 60.0f, 140.0f);
    commands.entity(track).insert(SquadScrollTrack{});
    commands.entity(thumb).insert(SquadScrollThumb{});

    rebuild_squad_heroes(commands, *squads, loaded, container);
    engine::log::info(log_target, "Squad edition of {} with {} heroes", squad.name, squad.squad.size());
}

// The cost texts, colours and bar drawn here are first values only. handle_change_squad_edition
// finds them again through CostText, SquadCostCard and SquadCostBar, so a node that loses its
// marker keeps showing the old cost.
void build_footer(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets,
                  engine::Res<common::SquadsResource> squads) {
    const common::AssetsResource& loaded = common::menu_assets(assets);
    const engine::Handle<engine::FontSource>& font = loaded.font;
    // Worked out once, so that the border, the figures and the bar agree.
    const SquadCostLook look = squad_cost_look(rules::squad_cost(edited_squad(*squads).squad));

    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .left = engine::px(0.0f),
                      .right = engine::px(0.0f),
                      .bottom = engine::px(0.0f),
                      .height = engine::px(140.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::FlexEnd,
                      .padding = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(0.0f),
                                  .bottom = engine::px(10.0f)},
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = engine::px(6.0f)};

    engine::Node buttons_row{.align_items = engine::AlignItems::FlexEnd,
                             .justify_content = engine::JustifyContent::Center,
                             .column_gap = engine::px(10.0f)};

    engine::Node card{.min_width = engine::px(200.0f),
                      .align_items = engine::AlignItems::Center,
                      .padding = engine::UiRect{engine::px(20.0f), engine::px(20.0f), engine::px(6.0f),
                                                engine::px(6.0f)},
                      .border = engine::UiRect::all(engine::px(2.0f)),
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = engine::px(4.0f)};

    engine::Node cost_row{.align_items = engine::AlignItems::Center, .column_gap = engine::px(4.0f)};
    engine::Node coins{.width = engine::px(20.0f), .height = engine::px(20.0f), .flex_shrink = 0.0f};
    engine::Node bar_track{.width = engine::percent(100.0f), .height = engine::px(4.0f)};
    engine::Node bar_fill{.width = engine::percent(look.fill_percent), .height = engine::percent(100.0f)};
    engine::Node back_icon{.width = engine::px(24.0f)};

    auto item = [](SquadEditionItem::Kind kind) { return SquadEditionItem{kind}; };
    commands.spawn(root).with_children([&](engine::ChildSpawner& footer) {
        footer
            .spawn(corner_button(50.0f, true), engine::Button{}, engine::Interaction::None,
                   item(SquadEditionItem::Kind::Back), engine::BackgroundColor{menu_button_rest_color})
            .with_children([&](engine::ChildSpawner& b) {
                // Lets the pointer through to the button, which is the node that carries the
                // Interaction.
                b.spawn(back_icon, engine::UiImage{loaded.back_image}, engine::FocusPolicy::Pass);
            });
        engine::EntityCommands row = footer.spawn(buttons_row);
        row.with_children([&](engine::ChildSpawner& r) {
            r.spawn(card, engine::BackgroundColor{card_color}, engine::BorderColor::all(look.color),
                    engine::BorderRadius::all(engine::px(10.0f)), ui::SquadCostCard{})
                .with_children([&](engine::ChildSpawner& c) {
                    auto label = common::menu_localized_text("TEAM COST", 12.0f, font);
                    std::get<engine::Text>(label).color = label_color;
                    c.spawn(std::move(label));
                    c.spawn(cost_row).with_children([&](engine::ChildSpawner& figures) {
                        figures.spawn(coins, engine::UiImage{loaded.coins_image});
                        figures.spawn(engine::Node{}, engine::Text{look.text, font, 18.0f, look.color},
                                      item(SquadEditionItem::Kind::CostText));
                    });
                    c.spawn(bar_track, engine::BackgroundColor{bar_track_color},
                            engine::BorderRadius::all(engine::px(2.0f)))
                        .with_children([&](engine::ChildSpawner& t) {
                            t.spawn(bar_fill, engine::BackgroundColor{look.color},
                                    engine::BorderRadius::all(engine::px(2.0f)), ui::SquadCostBar{});
                        });
                });
        });
        // The create button is spawned without a parent and then added to the row, after the cost
        // card, so it stands to the card's right. It begins undisplayed, and the footer marker
        // lets the scroll system show it.
        row.add_child(spawn_hero_create_button(footer.commands(), loaded, 1)
                          .insert(item(SquadEditionItem::Kind::AddHero), SquadEditionFooterCreateButton{})
                          .id());
        footer
            .spawn(corner_button(100.0f, false), engine::Button{}, engine::Interaction::None,
                   item(SquadEditionItem::Kind::Play), engine::BackgroundColor{menu_button_rest_color})
            .with_children([&](engine::ChildSpawner& b) { b.spawn(common::menu_localized_text("Play", 14.0f, font)); });
    });
}

// Looks only at buttons whose interaction has just changed, and skips rows already marked stale.
// Hovered and None just recolour the button and go on to the next; a press falls out of the first
// switch into the second, which acts on the item's kind. Names typed on the text input screen are
// picked up at the end. awaiting_name is local to the system and keeps its value while another
// screen is open, which ties a name to the press that asked for it.
void handle_squad_edition_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const SquadEditionItem&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::Without<common::StaleListRow>>
        buttons,
    engine::Query<engine::Entity, const SquadEditionItem&> cards,
    engine::MessageReader<common::InputTextEvent> names, engine::ResMut<common::SquadsResource> squads,
    engine::ResMut<engine::NextState<GameState>> next_state, engine::ResMut<common::InputTextResource> request,
    engine::MessageWriter<toast::ToastEvent> toasts, engine::Local<bool> awaiting_name) {
    using Kind = SquadEditionItem::Kind;
    const auto names_a_hero = [](const SquadEditionItem& item) {
        return item.kind == Kind::EditHero || item.kind == Kind::RemoveHero;
    };
    bool heroes_changed = false;
    for (auto [interaction, item, background] : buttons) {
        // After a removal the other cards' indices are out of date. With three heroes, removing
        // index 0 moves the old hero 2 to index 1, so a second press in the same run on the card
        // holding 1 would hit the wrong hero. The stale marks are set through commands at the end,
        // too late for this loop.
        if (heroes_changed && names_a_hero(item)) continue;
        const bool removing = item.kind == Kind::RemoveHero;
        switch (interaction) {
            case engine::Interaction::Hovered:
                background->color = removing ? remove_hover_color : menu_button_hover_color;
                continue;
            case engine::Interaction::None:
                background->color = removing ? remove_color : menu_button_rest_color;
                continue;
            case engine::Interaction::Pressed: break;
        }
        const std::size_t heroes = edited_squad(squads.read()).squad.size();
        switch (item.kind) {
            case Kind::EditHero:
                // A card of a list not rebuilt yet may name a hero that is gone.
                if (item.index >= heroes) break;
                // HeroEdition gets its hero through this index, so it is set along with the state
                // change.
                squads->hero_edited = item.index;
                next_state->set(GameState::HeroEdition);
                break;
            case Kind::Back: next_state->set(GameState::Squads); break;
            // No hero is made yet. The request carries the length limit, the prompt and the state
            // to come back to; the hero is created below, when its name arrives and this screen's
            // systems run again.
            case Kind::AddHero:
                next_state->set(GameState::InputText);
                *request = common::InputTextResource{hero_name_limit, "Enter hero name", GameState::SquadEdition};
                *awaiting_name = true;
                break;
            case Kind::RemoveHero: {
                if (item.index >= heroes) {
                    engine::log::warn(log_target, "Removal of hero {} ignored: the squad has {}", item.index, heroes);
                    break;
                }
                common::SquadsResource& resource = *squads;
                std::vector<model::Hero>& list = resource.squads[static_cast<std::size_t>(resource.edited)].squad;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(item.index));
                heroes_changed = true;
                break;
            }
            // Only a squad that passes the check becomes the selected one. The check is handed the
            // next state and the toasts, so this case sets no state itself.
            case Kind::Play:
                if (common::check_squad_playable(squads.read().squads, squads.read().edited, *next_state, toasts))
                    squads->selected = squads.read().edited;
                break;
            // The cost figure is spawned without an Interaction, so it does not reach this query;
            // the case completes the switch.
            case Kind::CostText: break;
        }
    }
    // One press of Add hero makes one hero, however many names arrive.
    if (*awaiting_name) {
        for (const common::InputTextEvent& name : names.read()) {
            common::SquadsResource& resource = *squads;
            if (resource.edited >= resource.squads.size()) break;
            std::vector<model::Hero>& list = resource.squads[static_cast<std::size_t>(resource.edited)].squad;
            model::Hero hero;
            hero.name = name.text;
            list.push_back(std::move(hero));
            // The new hero is last in the list, so its index is the size less one: a squad that
            // grows from 2 to 3 heroes edits index 2. It is read after the push, when the list
            // cannot be empty.
            resource.hero_edited = list.size() - 1;
            *awaiting_name = false;
            next_state->set(GameState::HeroEdition);
            heroes_changed = true;
            break;
        }
    }
    // Drops what was not used, both further names after the first and names that came while none
    // was awaited, so they cannot name a hero at a later press.
    names.clear();
    // The old cards stay on screen until the list is rebuilt. Marking them stale takes them out of
    // the button query above, so a press on one does nothing in the meantime.
    if (heroes_changed) common::mark_rows_stale(commands, cards, names_a_hero);
}

// Redraws the list and the cost one run after the squads change. A change seen in one run only
// sets pending, and the next run rebuilds. This also covers edits made elsewhere, since it watches
// the resource and not the presses.
void handle_change_squad_edition(
    engine::Commands commands, engine::Res<common::SquadsResource> squads,
    std::optional<engine::Res<common::AssetsResource>> assets,
    engine::Query<engine::Entity, engine::With<SquadHeroContainer>> containers,
    engine::Query<engine::Mut<engine::Text>, const SquadEditionItem&> texts,
    engine::Query<engine::Mut<engine::BorderColor>, engine::With<ui::SquadCostCard>> cards,
    engine::Query<engine::Mut<engine::Node>, engine::Mut<engine::BackgroundColor>, engine::With<ui::SquadCostBar>> bars,
    engine::Local<bool> pending) {
    if (*pending) {
        auto container = containers.single();
        if (!container) util::stop_program("The squad edition screen needs exactly one hero list");
        const engine::Entity list = std::get<0>(*container);
        // Must come before the rebuild, which only appends; without it every change would add a
        // second set of cards.
        commands.entity(list).despawn_descendants();
        rebuild_squad_heroes(commands, *squads, common::menu_assets(assets), list);

        const SquadCostLook look = squad_cost_look(rules::squad_cost(edited_squad(*squads).squad));
        // The query matches any text node with an item, so the kind is checked before the cost is
        // written.
        for (auto [text, item] : texts) {
            if (item.kind != SquadEditionItem::Kind::CostText) continue;
            text->text = look.text;
            text->color = look.color;
        }
        for (auto [border] : cards) *border = engine::BorderColor::all(look.color);
        for (auto [node, background] : bars) {
            node->width = engine::percent(look.fill_percent);
            background->color = look.color;
        }
        *pending = false;
    }
    // Comes after the rebuild on purpose: moved above it, a change would be handled in the same
    // run. A change seen during a rebuild sets pending again and gives one more rebuild.
    if (squads.is_changed()) *pending = true;
}

// Scrolls the list and places the Add hero button: in the list while everything fits, in the
// footer once the list has to scroll. Deciding takes two runs, because the list must first be laid
// out with the slot in it. Without that memory the choice would flip: hiding the slot could make
// the list fit again, which would bring the slot back.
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
    engine::Local<CreatePlacementMemory> memory) {
    const float wheel = common::wheel_pixels(wheels);
    const float drag = common::drag_delta(motions);
    auto list = lists.single();
    auto thumb = thumbs.single();
    auto slot = slots.single();
    auto footer = footer_create.single();
    // During entry or a rebuild one of these nodes may not exist yet; the work then waits for a
    // later run.
    if (!list || !thumb || !slot || !footer) return;
    auto [scroll, computed, parent] = *list;
    const engine::ComputedNode* root = parents.get(parent.get());
    if (!root) return;
    auto [thumb_node, thumb_interaction] = *thumb;
    auto [slot_entity, slot_node, slot_visibility] = *slot;
    auto [footer_node] = *footer;

    const common::ListMeasure measure = common::measure_list(computed);
    // A pixel of rounding must not make the list scroll.
    const bool scrollable = common::list_scrollable(measure, 1.0f);
    for (auto [track] : tracks) common::set_display(track, scrollable);

    // The size is that of the list's parent, which follows the window. The list's own size changes
    // with the slot and would start the measuring over again.
    const float width = root->size.x;
    const float height = root->size.y;
    // A size of 0 means that there is no layout to judge by yet.
    if (width > 0.0f && height > 0.0f) {
        CreatePlacementMemory& placed = *memory;
        // A new slot entity means the cards were rebuilt, and a new size means the window changed;
        // either makes the earlier decision void. This run puts the slot into the layout but keeps
        // it hidden, so the button does not flash up in a place it may have to leave.
        if (!placed.slot || *placed.slot != slot_entity || placed.width != width || placed.height != height) {
            // Measure the list once with the slot in place before deciding.
            placed = CreatePlacementMemory{slot_entity, width, height, true};
            common::set_display(slot_node, true);
            if (slot_visibility.read() != engine::NodeVisibility::Hidden) *slot_visibility = engine::NodeVisibility::Hidden;
        } else if (placed.pending) {
            // The measure taken in this run includes the slot. If the list scrolls, the slot
            // leaves the layout and the footer button appears; if not, the slot becomes visible
            // and the footer button goes. Exactly one of the two is displayed, and it stays so
            // until the slot or the size changes.
            placed.pending = false;
            common::set_display(slot_node, !scrollable);
            *slot_visibility = engine::NodeVisibility::Inherited;
            common::set_display(footer_node, scrollable);
        }
    }
    // Called in each run that gets this far, also while the placement is pending, so the wheel and
    // a dragged thumb keep working.
    common::scroll_list(scroll, thumb_node, thumb_interaction == engine::Interaction::Pressed, scrollable, measure,
                        wheel, drag);
}

// Follows the window's width while the screen is open. The footer spawns both buttons at 10 px, so
// on a narrow window this system is what lifts them.
void position_footer_navigation(
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::Query<engine::Mut<engine::Node>, const SquadEditionItem&> buttons) {
    auto window = windows.single();
    if (!window) return;
    const engine::Val bottom = engine::px(footer_navigation_bottom(std::get<0>(*window).resolution.width()));
    for (auto [node, item] : buttons) {
        if (item.kind != SquadEditionItem::Kind::Back && item.kind != SquadEditionItem::Kind::Play) continue;
        // Written only when it differs, so an unchanged window does not touch the nodes in every
        // run.
        if (node.read().bottom != bottom) node->bottom = bottom;
    }
}

// The text input resource and its event are registered here because the interaction system takes
// both as parameters. The four update systems share one state condition, so their queries run only
// while this screen is the current state.
void SquadEditionPlugin::build(engine::App& app) const {
    app.init_resource<common::InputTextResource>();
    app.add_message<common::InputTextEvent>();
    app.add_systems(engine::OnEnter{GameState::SquadEdition},
                    engine::systems(engine::system<setup_squad_edition>(), engine::system<build_squad_edition>(),
                                    engine::system<build_footer>()));
    app.add_systems(engine::Update,
                    engine::systems(engine::system<handle_squad_edition_interaction>(),
                                    engine::system<handle_change_squad_edition>(),
                                    engine::system<handle_squad_edition_scroll>(),
                                    engine::system<position_footer_navigation>())
                        .run_if(engine::in_state(GameState::SquadEdition)));
    app.add_systems(engine::OnExit{GameState::SquadEdition}, remove_state);
}

}  // namespace velmorin::game_state::squad_edition

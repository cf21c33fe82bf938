/*
 * Runs the panel from which the current player summons a hero of their squad. One system spawns
 * the shell with an empty list or removes it, a second fills the list when it appears, a third
 * turns a card press into an AddHeroEvent, and a fourth scrolls; they find each other's entities
 * through marker components. The cooldowns live in a Local of the second system, keyed by player
 * id and squad index, and change with the server's answers and with the turn marker. Cards are a
 * snapshot, redrawn only for a new list or a cancelled cooldown.
 */
#include "game_state/playing/ui/add_hero.hpp"

#include "engine/log/log.hpp"
#include "game_state/common/clipped_line.hpp"
#include "game_state/common/hero_card_lines.hpp"
#include "game_state/common/list_scroll.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/characteristics.hpp"
#include "rules/costs.hpp"
#include "rules/texts.hpp"
#include "shell/button_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmorin::game_state::playing::ui::add_hero {

using namespace ui_component::panel_style;
using namespace ui_component::text;

namespace {

using engine::percent;
using engine::px;

constexpr std::string_view log_target = "velmorin::game_state::playing::ui::add_hero";

constexpr engine::Color above_color = engine::Color::srgb(0.35f, 0.85f, 0.4f, 1.0f);
constexpr engine::Color below_color = engine::Color::srgb(0.95f, 0.35f, 0.3f, 1.0f);
constexpr engine::Color cost_pill_color = common::gold_amount_color;

// Builds one card under the grid. The index is the hero's place in the squad: it is the key into
// the cooldown map and travels in the card's AddHeroEvent. A null map means this player has no
// recorded cooldowns.
void spawn_card(engine::ChildSpawner& grid, const model::Hero& hero, std::uint64_t index, std::uint32_t gold,
                const common::AssetsResource& assets, const std::map<std::uint64_t, std::uint64_t>* cooling) {
    const std::uint32_t cost = rules::hero_cost(hero);
    // Stays empty for a hero that is ready; count_down_turn erases entries that reach zero, so an
    // entry found here still has turns to go.
    std::optional<std::uint64_t> left;
    if (cooling) {
        const auto entry = cooling->find(index);
        if (entry != cooling->end()) left = entry->second;
    }
    const AddHeroCardState state = add_hero_card_state(cost, gold, left);

    engine::Node card = sized_node(percent(22.0f), engine::vh(40.0f));
    card.flex_direction = engine::FlexDirection::Column;
    card.row_gap = px(4.0f);
    card.min_width = px(200.0f);
    card.min_height = px(300.0f);
    card.max_width = px(340.0f);
    card.padding = engine::UiRect::all(px(6.0f));
    card.border = engine::UiRect::all(px(3.0f));
    // Cards keep their size when the window is low; the list scrolls instead of squeezing them.
    card.flex_shrink = 0.0f;
    card.overflow = engine::Overflow::clip();

    engine::Node header{.align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::SpaceBetween,
                        .padding = engine::UiRect::axes(px(6.0f), px(0.0f)),
                        .flex_shrink = 0.0f,
                        .column_gap = px(4.0f)};

    engine::Node pill{.height = px(24.0f),
                      .min_width = px(30.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center,
                      .padding = engine::UiRect::axes(px(8.0f), px(0.0f)),
                      .flex_shrink = 0.0f,  // a long name gives way, not the cost
                      .column_gap = px(3.0f)};
    engine::Node coin = sized_node(px(18.0f), px(18.0f));
    coin.flex_shrink = 0.0f;

    engine::Node stats{.padding = engine::UiRect::all(px(5.0f)),
                       .flex_wrap = engine::FlexWrap::Wrap,
                       .flex_shrink = 0.0f,
                       .column_gap = px(8.0f)};
    // Slightly under half the width, so that two statistics and the gap between them can share a
    // line before the wrap.
    engine::Node stat_row{.width = percent(47.0f),
                          .align_items = engine::AlignItems::Center,
                          .justify_content = engine::JustifyContent::SpaceBetween};

    // Absolute position lifts the veil out of the card's column: it lies over the whole card from
    // the top left corner and pushes none of the other parts aside.
    engine::Node veil = sized_node(percent(100.0f), percent(100.0f));
    veil.position_type = engine::PositionType::Absolute;
    veil.left = px(0.0f);
    veil.top = px(0.0f);
    veil.flex_direction = engine::FlexDirection::Column;
    veil.align_items = engine::AlignItems::Center;
    veil.justify_content = engine::JustifyContent::Center;
    engine::Node forbidden{.max_width = percent(60.0f), .max_height = percent(60.0f)};
    engine::Node progress{.align_items = engine::AlignItems::Center, .column_gap = px(2.0f)};
    engine::Node hourglass{.height = px(10.0f)};

    // The event itself is stored on the card as a component, with its own copy of the hero.
    // handle_ui_add_hero_action sends that component as the message, and show_ui_add_hero_panel
    // uses its presence to recognise a card.
    grid.spawn(card, engine::Button{}, button_style::StaticButton{}, AddHeroEvent{hero, index},
               engine::BackgroundColor{idle_color}, engine::BorderColor::all(gold_border_color),
               engine::BorderRadius::all(px(14.0f)),
               engine::BoxShadow{{engine::ShadowStyle{.x_offset = px(0.0f), .y_offset = px(4.0f), .spread_radius = px(0.0f),
                                                      .blur_radius = px(10.0f),
                                                      .color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.6f)}}})
        .with_children([&](engine::ChildSpawner& inside) {
            inside.spawn(header, engine::BackgroundColor{engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.05f)}, pass_through())
                .with_children([&](engine::ChildSpawner& top) {
                    top.spawn(common::clipped_leading_box(), pass_through()).with_children([&](engine::ChildSpawner& name) {
                        name.spawn(engine::Node{},
                                   common::one_line(panel_text(rules::hero_display_name(hero), 18.0f, assets.font)),
                                   pass_through());
                    });
                    top.spawn(pill, engine::BackgroundColor{cost_pill_color}, engine::BorderRadius::max(), pass_through())
                        .with_children([&](engine::ChildSpawner& price) {
                            price.spawn(coin, engine::UiImage{.image = assets.coins_image}, pass_through());
                            price.spawn(engine::Node{}, panel_text(std::to_string(cost), 14.0f, assets.font),
                                        pass_through());
                        });
                });
            inside.spawn(portrait_frame_node(2.0f), engine::BackgroundColor{dark_panel_color}, engine::BorderColor::all(portrait_border_color),
                         engine::BorderRadius::all(px(10.0f)), pass_through())
                .with_children([&](engine::ChildSpawner& framed) {
                    framed.spawn(portrait_node(), engine::UiImage{.image = common::class_skin_image(assets, hero.class_)},
                                 pass_through());
                });
            inside.spawn(stats, engine::BackgroundColor{dark_panel_color}, engine::BorderRadius::all(px(8.0f)), pass_through())
                .with_children([&](engine::ChildSpawner& panel) {
                    for (const AddHeroStatRow& row : add_hero_stat_rows(hero)) {
                        panel.spawn(stat_row, pass_through()).with_children([&](engine::ChildSpawner& line) {
                            // The label serves both as the first text shown and as the
                            // localization key; the number beside it has no key.
                            line.spawn(engine::Node{}, panel_text(std::string(row.label), 12.0f, assets.font, row.label_color),
                                       common::LocalizedText{.key = std::string(row.label)}, pass_through());
                            line.spawn(engine::Node{},
                                       panel_text(std::to_string(row.value), 14.0f, assets.font, row.value_color),
                                       pass_through());
                        });
                    }
                });
            // A hero that is affordable and not cooling gets no veil, which leaves the card open
            // to the pointer.
            if (!state.veiled) return;
            // The veil takes the pointer: a veiled card is never hovered nor pressed.
            inside.spawn(veil, engine::BackgroundColor{engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.85f)}, engine::Interaction::None,
                         engine::FocusPolicy::Block)
                .with_children([&](engine::ChildSpawner& cover) {
                    cover.spawn(forbidden, engine::UiImage{.image = assets.forbidden_image}, pass_through());
                    // A card veiled for lack of gold alone shows just the forbidden sign; the turn
                    // count and hourglass belong to a cooldown.
                    if (!state.cooling) return;
                    cover.spawn(progress, pass_through()).with_children([&](engine::ChildSpawner& count) {
                        count.spawn(engine::Node{},
                                    panel_text(std::to_string(state.progress) + "/" + std::to_string(summon_cooldown_turns),
                                               14.0f, assets.font, warning_red),
                                    pass_through());
                        count.spawn(hourglass, engine::UiImage{.image = assets.hourglass_ko_image}, pass_through());
                    });
                });
        });
}

}  // namespace

// Creates the player's map at their first summon. A further summon of the same hero overwrites the
// entry, so its count starts again in full.
void record_summon(HeroCooldowns& cooldowns, const std::string& player_id, std::uint64_t hero_index) {
    cooldowns.players[player_id][hero_index] = summon_cooldown_turns;
}

// Takes one turn off each of this player's cooldowns and leaves the other players' alone. An entry
// of 2 becomes 1 and stays; an entry of 1 becomes 0 and is erased in the same pass, so its hero is
// ready at once. A player without a map is ignored.
void count_down_turn(HeroCooldowns& cooldowns, const std::string& player_id) {
    const auto player = cooldowns.players.find(player_id);
    if (player == cooldowns.players.end()) return;
    for (auto entry = player->second.begin(); entry != player->second.end();) {
        // The count is unsigned, so decrementing a zero would wrap to a huge number of turns.
        if (entry->second > 0) --entry->second;
        // Erasing invalidates the current iterator, so the loop goes on from the one erase
        // returns; that is why the for header has no step.
        entry = entry->second == 0 ? player->second.erase(entry) : std::next(entry);
    }
}

// True only if an entry was really removed. build_ui_add_hero_list redraws the cards on that
// result, so cancelling a cooldown that does not exist causes no redraw.
bool cancel_cooldown(HeroCooldowns& cooldowns, const std::string& player_id, std::uint64_t hero_index) {
    const auto player = cooldowns.players.find(player_id);
    return player != cooldowns.players.end() && player->second.erase(hero_index) > 0;
}

// Forgets the cooldowns of players whose id is not in the list, such as those of an earlier match.
// An empty list forgets everyone.
void keep_players(HeroCooldowns& cooldowns, const std::vector<std::string>& player_ids) {
    std::erase_if(cooldowns.players, [&](const auto& entry) {
        return std::find(player_ids.begin(), player_ids.end(), entry.first) == player_ids.end();
    });
}

// Decides the card's look from plain values. Gold equal to the cost is enough: cost 5 with gold 5
// stays clear, cost 6 with gold 5 is veiled. A cooling hero is veiled however much gold there is.
AddHeroCardState add_hero_card_state(std::uint32_t cost, std::uint32_t gold, std::optional<std::uint64_t> turns_left) {
    AddHeroCardState state;
    state.cooling = turns_left.has_value();
    // Progress counts upwards, from 0 right after the summon. The comparison guards the unsigned
    // subtraction: more turns left than a full cooldown would wrap, so progress then keeps its
    // default.
    if (turns_left && *turns_left <= summon_cooldown_turns) state.progress = summon_cooldown_turns - *turns_left;
    state.veiled = cost > gold || state.cooling;
    return state;
}

std::vector<AddHeroStatRow> add_hero_stat_rows(const model::Hero& hero) {
    // The same lines as the hero editor's card, against the class's own values.
    std::vector<AddHeroStatRow> rows;
    for (const common::CardLine& line : common::hero_card_lines(hero)) {
        // Green above the class's base value, red below it, and the ordinary light text when the
        // two are equal.
        const engine::Color colour =
            line.value > line.base ? above_color : line.value < line.base ? below_color : light_text_color;
        // The class colours of PA, PM, PO and the purple stats sink into the dark panel.
        rows.push_back({line.label, line.value, legible_on(line.label_color, dark_panel_color), colour});
    }
    return rows;
}

// Fills the container with one card per squad member, in squad order. Without a player it adds
// nothing, so the list stays empty.
void spawn_add_hero_cards(engine::ChildSpawner& container, const common::PlayerComponent* player, std::uint32_t gold,
                          const common::AssetsResource& assets, const HeroCooldowns& cooldowns) {
    if (!player) return;
    const auto entry = cooldowns.players.find(player->player.id);
    // Points into the cooldown store rather than copying it, so the store must not change while
    // the cards are being built. It is null for a player who has no entry.
    const std::map<std::uint64_t, std::uint64_t>* cooling = entry == cooldowns.players.end() ? nullptr : &entry->second;
    engine::Node grid{.width = percent(100.0f),
                      .padding = {.left = px(0.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(20.0f)},
                      .flex_wrap = engine::FlexWrap::Wrap,
                      .flex_shrink = 0.0f,
                      .row_gap = px(20.0f),
                      .column_gap = px(20.0f)};
    container.spawn(grid, pass_through()).with_children([&](engine::ChildSpawner& cards) {
        const std::vector<model::Hero>& squad = player->player.squad;
        for (std::size_t index = 0; index < squad.size(); ++index)
            spawn_card(cards, squad[index], index, gold, assets, cooling);
    });
}

// Spawns the dimmed overlay, the panel, the scroll area and the footer, and returns the overlay's
// entity. The list is left empty: build_ui_add_hero_list sees the newly added HeroListContainer
// and puts the cards in.
engine::Entity spawn_add_hero_panel(engine::Commands& commands, const common::AssetsResource& assets) {
    engine::Node overlay = sized_node(percent(100.0f), percent(100.0f));
    overlay.align_items = engine::AlignItems::Center;
    overlay.justify_content = engine::JustifyContent::Center;

    // Size, minimum and maximum are all 85 percent, which pins the panel whatever it contains.
    // in_scroll_region repeats this share as 0.85, so the two must change together.
    engine::Node panel{.width = engine::vw(85.0f),
                       .height = engine::vh(85.0f),
                       .min_width = engine::vw(85.0f),
                       .min_height = engine::vh(85.0f),
                       .max_width = engine::vw(85.0f),
                       .max_height = engine::vh(85.0f),
                       .padding = engine::UiRect{engine::vw(4.0f), px(0.0f), engine::vh(3.0f), engine::vh(2.0f)},
                       .border = engine::UiRect::all(px(2.0f)),
                       .flex_direction = engine::FlexDirection::Column,
                       .flex_shrink = 0.0f};

    // A zero basis with growth gives the body the height the footer leaves over, and the zero
    // minimum lets it be lower than its cards. Otherwise a long squad would push the footer out of
    // the panel.
    engine::Node body{.width = percent(100.0f),
                      .min_height = px(0.0f),
                      .flex_grow = 1.0f,
                      .flex_shrink = 1.0f,
                      .flex_basis = px(0.0f)};

    engine::Node list{.overflow = engine::Overflow::scroll_y(),
                      .min_width = px(0.0f),
                      .align_items = engine::AlignItems::Start,
                      .flex_direction = engine::FlexDirection::Column,
                      .flex_grow = 1.0f,
                      .flex_shrink = 1.0f};

    engine::Node track{.width = px(8.0f), .margin = engine::UiRect{px(4.0f), px(6.0f), px(0.0f), px(10.0f)}};

    // Starts as tall as the track; handle_ui_add_hero_scroll then sets its top and height in
    // percent, which the absolute position makes relative to the track.
    engine::Node thumb = sized_node(percent(100.0f), percent(100.0f));
    thumb.position_type = engine::PositionType::Absolute;

    engine::Node footer{.width = percent(100.0f),
                        .justify_content = engine::JustifyContent::Center,
                        .margin = {.left = px(0.0f), .right = engine::vw(4.0f), .top = px(0.0f), .bottom = px(0.0f)},
                        .padding = {.left = px(0.0f), .right = px(0.0f), .top = engine::vh(2.0f), .bottom = px(0.0f)},
                        .flex_shrink = 0.0f};

    engine::Node close = sized_node(px(220.0f), px(40.0f));
    close.border = engine::UiRect::all(px(2.0f));
    close.align_items = engine::AlignItems::Center;
    close.justify_content = engine::JustifyContent::Center;

    // The overlay is itself a button covering the whole screen, so a press beside the panel can
    // close it.
    engine::EntityCommands root =
        commands.spawn(overlay, AddHeroContainer{}, engine::Button{}, button_style::StaticButton{},
                       engine::BackgroundColor{engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.7f)},
                       engine::GlobalZIndex{floating_layer});
    root.with_children([&](engine::ChildSpawner& dimmed) {
        // The panel holds the pointer, so a press on it never reaches the overlay.
        dimmed
            .spawn(panel, engine::BackgroundColor{engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.9f)},
                   engine::BorderColor::all(engine::Color::srgb(0.5f, 0.5f, 0.5f, 1.0f)), engine::Interaction::None,
                   engine::FocusPolicy::Block)
            .with_children([&](engine::ChildSpawner& inside) {
                inside.spawn(body, pass_through()).with_children([&](engine::ChildSpawner& row) {
                    row.spawn(list, HeroListContainer{}, engine::ScrollPosition{}, pass_through());
                    row.spawn(track, HeroListScrollTrack{}, engine::BorderRadius::all(px(4.0f)),
                              engine::BackgroundColor{engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.06f)}, pass_through())
                        .with_children([&](engine::ChildSpawner& bar) {
                            // The thumb carries an Interaction without being a Button: the scroll
                            // system reads its pressed state to know whether a drag is under way.
                            bar.spawn(thumb, HeroListScrollThumb{}, engine::BorderRadius::all(px(4.0f)),
                                      engine::BackgroundColor{engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.3f)},
                                      engine::Interaction::None);
                        });
                });
                inside.spawn(footer, pass_through()).with_children([&](engine::ChildSpawner& bottom) {
                    bottom
                        .spawn(close, AddHeroCloseButton{}, engine::Button{}, engine::BackgroundColor{idle_color},
                               engine::BorderColor::all(gold_border_color), engine::BorderRadius::all(px(8.0f)))
                        .with_children([&](engine::ChildSpawner& label) {
                            label.spawn(engine::Node{}, panel_text("Close", 18.0f, assets.font),
                                        common::LocalizedText{.key = "Close"}, pass_through());
                        });
                });
            });
    });
    return root.id();
}

// Tests the cursor against a centred rectangle of 85 percent of the window, edges included. In a
// window of 1000 by 800 that is x from 75 to 925 and y from 60 to 740. Both arguments must use the
// same units.
bool in_scroll_region(glm::vec2 cursor, glm::vec2 window) {
    return std::abs(cursor.x - window.x / 2.0f) <= 0.85f * window.x / 2.0f &&
           std::abs(cursor.y - window.y / 2.0f) <= 0.85f * window.y / 2.0f;
}

namespace {

// Opens (or replaces) the panel on the add-hero button's message; closes it on
// the overlay, Close, a hero card or the end of a turn.
void show_ui_add_hero_panel(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::MessageReader<three_d::UiPlayerEvent> opened,
    engine::MessageReader<network::NetworkServerResponseEvent> responses, PanelRoots roots,
    engine::Query<const engine::Interaction&, engine::With<AddHeroContainer>, engine::Changed<engine::Interaction>> overlays,
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<AddHeroCloseButton>,
                  engine::Changed<engine::Interaction>>
        close_buttons,
    engine::Query<const engine::Interaction&, engine::With<AddHeroEvent>, engine::Changed<engine::Interaction>> cards) {
    // Shared by every immediate way of closing. It covers all roots the query holds and does
    // nothing when no panel is open.
    auto despawn_all = [&] {
        for (auto [root] : roots) commands.entity(root).despawn();
    };
    // Only the message's arrival matters, not its content. The old panel goes first, so reopening
    // gives a fresh list instead of a second layer.
    for ([[maybe_unused]] const three_d::UiPlayerEvent& event : opened.read()) {
        engine::log::info(log_target, "Opening the add-hero panel");
        despawn_all();
        spawn_add_hero_panel(commands, *assets);
    }
    // The Changed filter lets a press through once, when the state switches, and not again in each
    // frame the button is held.
    for (auto [interaction] : overlays)
        if (interaction == engine::Interaction::Pressed) despawn_all();
    for (auto [interaction, background] : close_buttons) {
        if (interaction == engine::Interaction::Hovered) background->color = hovered_color;
        if (interaction == engine::Interaction::None) background->color = idle_color;
        if (interaction == engine::Interaction::Pressed) despawn_all();
    }
    // After a card press the panel stays until the deferred removal, so the board keeps ignoring presses.
    for (auto [interaction] : cards)
        if (interaction == engine::Interaction::Pressed)
            for (auto [root] : roots) commands.entity(root).insert(common::RemovedEntity{});
    // The panel belongs to the turn in which it was opened, so the server's end of turn removes it
    // whoever closed or pressed what.
    for (const network::NetworkServerResponseEvent& event : responses.read())
        if (event.response.is<model::NetworkServerResponse::EndTurn>()) despawn_all();
}

// Keeps the cooldowns and draws the cards, in a fixed order: cancelled cooldowns, redraw, new
// summons, turn countdown. Cancelling comes before the redraw so that the new cards already show
// the hero as ready. Summons and the countdown do not redraw by themselves; the next list built
// shows them.
void build_ui_add_hero_list(engine::Commands commands,
                            engine::MessageReader<network::NetworkServerResponseEvent> responses,
                            engine::Res<common::AssetsResource> assets,
                            engine::Query<engine::Entity, engine::With<HeroListContainer>> lists,
                            engine::Query<engine::Entity, engine::Added<HeroListContainer>> new_lists,
                            CurrentPlayers current, engine::Query<const common::PlayerComponent&> players,
                            engine::Local<HeroCooldowns> cooldowns) {
    // Stays null, with gold 0, while no player holds the turn; a redraw then clears the list and
    // adds no cards.
    const common::PlayerComponent* playing = nullptr;
    std::uint32_t gold = 0;
    for (auto [player, player_gold, marker] : current) {
        playing = &player;
        gold = player_gold.amount;
    }
    auto known_player = [&](const std::string& id) -> const common::PlayerComponent* {
        for (auto [player] : players)
            if (player.player.id == id) return &player;
        return nullptr;
    };

    // The reader hands out its messages once, but they are needed in two passes with the redraw
    // between them, so pointers to them are kept for the rest of this run.
    std::vector<const network::NetworkServerResponseEvent*> events;
    for (const network::NetworkServerResponseEvent& event : responses.read()) events.push_back(&event);

    bool cancelled = false;
    for (const network::NetworkServerResponseEvent* event : events) {
        const auto* cancel = event->response.get_if<model::NetworkServerResponse::HeroCooldownCancelled>();
        if (!cancel) continue;
        const common::PlayerComponent* player = known_player(cancel->player_id);
        // The player is looked up by the id in the message, as the cancelled cooldown may belong
        // to someone other than the current player. An index equal to the squad's size is already
        // out of range.
        if (!player || cancel->hero_index >= player->player.squad.size()) {
            engine::log::warn(log_target, "Skipping a cancelled cooldown for hero {} of unknown player or squad entry {}",
                              cancel->hero_index, cancel->player_id);
            continue;
        }
        // The call stands on the left of the || so that it runs for each event; on the right, an
        // earlier success would short-circuit it and leave the later cooldowns in place.
        cancelled = cancel_cooldown(*cooldowns, cancel->player_id, cancel->hero_index) || cancelled;
    }

    // Covers a panel that has just been opened and one that was open when a cooldown was lifted.
    // With no list present the cooldowns are still updated and only the drawing is skipped.
    if (!new_lists.is_empty() || cancelled) {
        std::optional<engine::Entity> list;
        for (auto [entity] : lists) list = entity;
        if (list) {
            // The old cards go before the new ones are added, or each hero would appear twice.
            commands.entity(*list).despawn_descendants();
            engine::ChildSpawner container(commands, *list);
            spawn_add_hero_cards(container, playing, gold, *assets, *cooldowns);
        }
    }

    for (const network::NetworkServerResponseEvent* event : events) {
        const auto* spawn = event->response.get_if<model::NetworkServerResponse::SpawnCharacter>();
        // The summon is booked on the player who holds the turn; without one there is nobody to
        // book it on, so it is skipped.
        if (!spawn || !playing) continue;
        if (spawn->hero_index >= playing->player.squad.size()) {
            engine::log::warn(log_target, "Skipping the summon of hero {}: the squad of {} has {} heroes", spawn->hero_index,
                              playing->player.id, playing->player.squad.size());
            continue;
        }
        // Each valid summon also drops the cooldowns of players who are no longer present, before
        // the new entry is written.
        std::vector<std::string> ids;
        for (auto [player] : players) ids.push_back(player.player.id);
        keep_players(*cooldowns, ids);
        record_summon(*cooldowns, playing->player.id, spawn->hero_index);
    }

    // The marker's change is counted, not its presence: frames in which it stays the same take
    // nothing off. Only the marked player's cooldowns go down, so they are measured in that
    // player's own turns.
    for (auto [player, player_gold, marker] : current)
        if (marker.is_changed()) count_down_turn(*cooldowns, player.player.id);
}

// Colours the cards under the pointer and sends the pressed card's event if the current player can
// pay. Just the cards whose interaction changed are visited, so holding the button sends one
// event.
void handle_ui_add_hero_action(
    engine::Query<const engine::Interaction&, const AddHeroEvent&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>>
        cards,
    engine::Query<const common::Gold&, engine::With<three_d::CurrentPlayingPlayer>> gold,
    engine::MessageWriter<AddHeroEvent> events) {
    for (auto [interaction, card, background] : cards) {
        switch (interaction) {
            case engine::Interaction::Hovered: background->color = hovered_color; break;
            case engine::Interaction::None: background->color = idle_color; break;
            case engine::Interaction::Pressed: {
                std::uint64_t total = 0;  // never wraps round to a small sum
                for (auto [player_gold] : gold) total += player_gold.amount;
                // The gold is compared again at the press because the veil shows the gold of the
                // moment the card was drawn, and it may have been spent since. An exact match is
                // enough.
                if (total >= rules::hero_cost(card.hero)) events.write(card);
                break;
            }
        }
    }
}

// Moves the list by wheel or by dragging the thumb, then fits the thumb to the new offset. All
// input is read before the checks for an open panel, so movement made while it is closed is not
// saved up and applied on opening.
void handle_ui_add_hero_scroll(
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::MessageReader<engine::MouseWheel> wheels, engine::MessageReader<engine::MouseMotion> motions,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<HeroListContainer>> lists,
    engine::Query<engine::Mut<engine::Node>, const engine::Interaction&, engine::With<HeroListScrollThumb>> thumbs,
    engine::Query<engine::Mut<engine::Node>, engine::With<HeroListScrollTrack>, engine::Without<HeroListScrollThumb>>
        tracks) {
    const auto window = windows.single();
    if (!window) {
        // The messages are read and dropped, otherwise they would arrive as one jump once a window
        // exists again.
        wheels.read();
        motions.read();
        return;
    }
    const engine::Window& primary = std::get<0>(*window);
    float wheel = common::wheel_pixels(wheels);
    const std::optional<glm::vec2> cursor = primary.cursor_position();
    // The wheel counts only over the panel. The drag has no such limit, so a thumb that is held
    // keeps following the pointer outside the region.
    if (!cursor || !in_scroll_region(*cursor, {primary.resolution.width(), primary.resolution.height()})) wheel = 0.0f;
    const float drag = common::drag_delta(motions);

    auto list = lists.single();
    auto thumb = thumbs.single();
    // The usual way out while the panel is closed, since neither the list nor the thumb exists
    // then.
    if (!list || !thumb) return;
    auto& [scroll, computed] = *list;
    auto& [thumb_node, thumb_interaction] = *thumb;
    const common::ListMeasure measure = common::measure_list(computed);
    const bool scrollable = common::list_scrollable(measure);
    // When all cards fit, the track and thumb are hidden and the offset is left alone.
    for (auto [track] : tracks) common::set_display(track, scrollable);
    common::set_display(thumb_node, scrollable);
    if (!scrollable) return;
    const float offset = common::scrolled_offset(scroll.read().offset_y, wheel, drag,
                                                 thumb_interaction == engine::Interaction::Pressed, measure);
    // Writes only on a real difference and compares through read(), so an idle frame does not mark
    // the component as changed. The thumb's height and top below follow the same rule.
    if (offset != scroll.read().offset_y) scroll->offset_y = offset;
    // Uses the offset just computed, so the thumb and the list move in the same frame.
    const common::ThumbGeometry geometry = common::thumb_geometry(offset, measure);
    if (thumb_node.read().height != percent(geometry.height_percent)) thumb_node->height = percent(geometry.height_percent);
    if (thumb_node.read().top != percent(geometry.top_percent)) thumb_node->top = percent(geometry.top_percent);
}

}  // namespace

// Registers the message that the card press writes and puts the four systems in the interface's
// Heroes phase.
void register_add_hero(engine::App& app) {
    using engine::system;
    app.add_message<AddHeroEvent>();
    app.add_systems(engine::Update,
                    interface_systems(PlayingUiPhase::Heroes, system<show_ui_add_hero_panel>(), system<build_ui_add_hero_list>(),
                                      system<handle_ui_add_hero_action>(), system<handle_ui_add_hero_scroll>()));
}

}  // namespace velmorin::game_state::playing::ui::add_hero

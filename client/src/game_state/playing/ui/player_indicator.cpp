/*
 * Spawns a card for each player in the header, with name, turn label, gold, add-hero button and
 * timer badge, and keeps the first four up to date. The build system reacts to newly added
 * players; the others run over the finished cards and find their player by comparing the player id
 * stored on the card's parts. Whose turn it is comes from the CurrentPlayingPlayer component, and
 * the enemy's side is told by the Enemy component. A press on the add-hero button leaves as a
 * UiPlayerEvent message, a type that also marks the button itself.
 */
#include "game_state/playing/ui/player_indicator.hpp"

#include "game_state/common/palette.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/timer.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace velmorin::game_state::playing::ui::player_indicator {

using namespace ui_component::text;
using timer::UiTimerBadge;
using timer::UiTimerText;

namespace {

constexpr engine::Color idle_button = engine::Color::srgb(0.13f, 0.14f, 0.16f, 1.0f);
constexpr engine::Color hovered_button = engine::Color::srgb(0.20f, 0.22f, 0.25f, 1.0f);
using common::battle_gold_color;

// Mirrors the enemy's card: the children are spawned in the same order on both sides, and the
// reversed row puts the enemy's text at the outer right edge.
engine::FlexDirection side_row(bool enemy) { return enemy ? engine::FlexDirection::RowReverse : engine::FlexDirection::Row; }

// Spawns the parts in their resting state, with the label and badge hidden and the gold at a
// placeholder. The id copied onto the card, label, gold text and badge is what later updates match
// on, so a part without it would never be refreshed.
void spawn_card(engine::ChildSpawner& column, const common::AssetsResource& assets, const model::Player& player,
                bool enemy) {
    const engine::Handle<engine::FontSource>& font = assets.font;

    engine::Node card{.align_items = engine::AlignItems::Center,
                      .align_self = enemy ? engine::AlignSelf::End : engine::AlignSelf::Start,
                      .margin = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(0.0f),
                                 .bottom = engine::px(10.0f)},
                      .padding = {engine::px(12.0f), engine::px(12.0f), engine::px(8.0f), engine::px(8.0f)},
                      .border = engine::UiRect::all(engine::px(2.0f)),
                      .flex_direction = side_row(enemy),
                      .column_gap = engine::px(12.0f)};

    engine::Node text_column{.align_items = enemy ? engine::AlignItems::End : engine::AlignItems::Start,
                             .flex_direction = engine::FlexDirection::Column,
                             .row_gap = engine::px(2.0f)};

    engine::Node name_row{.align_items = engine::AlignItems::Center,
                          .flex_direction = side_row(enemy),
                          .column_gap = engine::px(8.0f)};

    engine::Node gold_row = name_row;
    gold_row.column_gap = engine::px(6.0f);

    // No shrinking, so a long gold amount cannot squeeze the coin out of its square.
    engine::Node coin{.width = engine::px(24.0f), .height = engine::px(24.0f), .flex_shrink = 0.0f};

    engine::Node add_hero{.width = engine::px(35.0f),
                          .height = engine::px(35.0f),
                          .padding = {engine::px(7.0f), engine::px(5.0f), engine::px(2.0f), engine::px(4.0f)}};

    engine::Node icon{.width = engine::percent(100.0f), .height = engine::percent(100.0f)};

    // Hangs outside the card, on the side facing the middle of the screen: past the right edge for
    // the local player, past the left edge for the enemy, with a 20 px gap. The top at 50 percent
    // and the -20 px margin, half of the 40 px height, centre it vertically. Being absolute, it
    // takes no room in the card's row.
    engine::Node badge{.position_type = engine::PositionType::Absolute,
                       .overflow = engine::Overflow::clip(),
                       .left = enemy ? engine::auto_val() : engine::percent(100.0f),
                       .right = enemy ? engine::percent(100.0f) : engine::auto_val(),
                       .top = engine::percent(50.0f),
                       .width = engine::px(40.0f),
                       .height = engine::px(40.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .margin = {engine::px(20.0f), engine::px(20.0f), engine::px(-20.0f), engine::px(0.0f)},
                       .border = engine::UiRect::all(engine::px(2.0f))};

    const engine::Color name_color = enemy ? engine::Color::srgb(1.0f, 0.0f, 0.0f, 1.0f) : engine::Color::srgb(0.0f, 0.0f, 1.0f, 1.0f);
    const std::string& id = player.id;

    // The outline has its 3 px width from the start but is transparent; a turn change only
    // recolours it, so the width never needs to be touched.
    column
        .spawn(card, UiPlayerIndicatorContainer{id}, engine::BackgroundColor{card_background},
               engine::BorderColor::all(card_border), engine::BorderRadius::all(engine::px(12.0f)),
               engine::Outline{engine::px(3.0f), engine::px(0.0f), engine::Color::transparent()})
        .with_children([&](engine::ChildSpawner& c) {
            c.spawn(text_column).with_children([&](engine::ChildSpawner& texts) {
                texts.spawn(name_row).with_children([&](engine::ChildSpawner& row) {
                    row.spawn(ui_text(player.name, 18.0f, name_color, font));
                    row.spawn(ui_localized_text(ui_key("PLAYING"), 12.0f, enemy ? enemy_red : local_green, font),
                              UiPlayerTurnLabel{id}, engine::NodeVisibility::Hidden);
                });
                texts.spawn(gold_row).with_children([&](engine::ChildSpawner& row) {
                    row.spawn(coin, engine::UiImage{.image = assets.coins_image}, pass_through());
                    // The 0 lasts until set_ui_player_gold runs, which treats a newly spawned text
                    // as changed and fills in the real amount.
                    row.spawn(ui_text("0", 22.0f, battle_gold_color, font), UiPlayerGold{id});
                });
            });
            // The outline starts with zero width and so stays unseen until
            // pulse_ui_add_hero_button widens it.
            engine::EntityCommands button =
                c.spawn(add_hero, engine::Button{}, engine::Interaction::None, UiPlayerEvent{},
                        engine::BackgroundColor{idle_button}, engine::BorderRadius::all(engine::px(8.0f)),
                        engine::Outline{engine::px(0.0f), engine::px(2.0f), local_green}, engine::NodeVisibility::Inherited);
            // The enemy's card gets the button too, but this mark makes the visibility and pulse
            // systems keep it hidden and still.
            if (enemy) button.insert(common::Enemy{});
            button.with_children([&](engine::ChildSpawner& b) {
                b.spawn(icon, engine::UiImage{.image = assets.add_hero_image}, pass_through());
            });
            c.spawn(badge, UiTimerBadge{id}, engine::BackgroundColor{engine::Color::srgb(0.03f, 0.03f, 0.05f, 0.95f)},
                    engine::BorderColor::all(engine::Color::white()), engine::BorderRadius::max(), engine::UiTransform{},
                    engine::NodeVisibility::Hidden)
                .with_children([&](engine::ChildSpawner& b) {
                    b.spawn(ui_text("60", 16.5f, engine::Color::white(), font), UiTimerText{});
                });
        });
}

}  // namespace

// Returns the first player on the wanted side, or nothing when that side has no player yet. An
// absent Enemy component means local.
std::optional<common::PlayerComponent> find_player_by_side(PlayerSides& players, bool local) {
    for (auto [player, enemy] : players) {
        // For local = true, a player without Enemy gives false != true and is returned; one with
        // Enemy gives true != true and is skipped.
        if ((enemy != nullptr) != local) return player;
    }
    return std::nullopt;
}

// Picks the colours from the turn first and the side second: off turn, both sides look the same.
// The resting colours are those spawn_card uses, so a new card does not flicker when it is first
// updated.
CardLook card_look(bool turn, bool enemy) {
    if (!turn) return {card_background, card_border, engine::Color::transparent()};
    if (enemy)
        return {engine::Color::srgb(0.30f, 0.05f, 0.05f, 0.90f), enemy_red, engine::Color::srgb(0.95f, 0.20f, 0.20f, 0.25f)};
    return {engine::Color::srgb(0.05f, 0.25f, 0.10f, 0.90f), local_green, engine::Color::srgb(0.25f, 0.85f, 0.25f, 0.25f)};
}

// Takes the current outline and returns it with a new width and colour; the offset is kept. The
// result depends on the elapsed time alone, so no phase has to be stored between frames.
engine::Outline pulse_outline(engine::Outline outline, float elapsed_secs) {
    // Shifts the sine into 0 to 1, with a cycle of 2π / 5, about 1.26 seconds. At time 0 v is 0.5,
    // giving a width of 4 px and an alpha of 0.85; over a cycle the width swings between 2 and 6
    // px.
    const float v = 0.5f + 0.5f * std::sin(5.0f * elapsed_secs);
    outline.width = engine::px(2.0f + 4.0f * v);
    outline.color = engine::Color::srgb(0.5f, 0.5f, 0.1f, 0.4f + 0.9f * v);
    return outline;
}

// Runs its body in frames where a player was added. The header columns must exist by then: with no
// column on that side the loop spawns nothing, and the player will not count as added again later.
void build_ui_player_indicator(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<const common::PlayerComponent&, const common::Enemy*, engine::Added<common::PlayerComponent>> players,
    engine::Query<engine::Entity, engine::With<HeaderLeft>> left,
    engine::Query<engine::Entity, engine::With<HeaderRight>> right) {
    if (players.is_empty()) return;
    // Gathered once up front, as each added player picks one of the two lists by side: local to
    // the left, enemy to the right.
    std::vector<engine::Entity> local_columns, enemy_columns;
    for (auto [column] : left) local_columns.push_back(column);
    for (auto [column] : right) enemy_columns.push_back(column);
    for (auto [player, enemy] : players) {
        for (engine::Entity column : enemy ? enemy_columns : local_columns) {
            engine::ChildSpawner spawner(commands, column);
            spawn_card(spawner, *assets, player.player, enemy != nullptr);
        }
    }
}

namespace {

// Runs every frame without waiting for a change signal, so a turn's end, which removes or moves
// the current-player mark, shows up as well. To keep that cheap, values are compared first and
// written only where they differ.
void set_ui_current_player_indicator(
    engine::Query<const common::PlayerComponent&, const common::Enemy*, const three_d::CurrentPlayingPlayer*> players,
    engine::Query<const UiPlayerIndicatorContainer&, engine::Mut<engine::BackgroundColor>,
                  engine::Mut<engine::BorderColor>, engine::Mut<engine::Outline>>
        cards,
    engine::Query<const UiPlayerTurnLabel&, engine::Mut<engine::NodeVisibility>> labels) {
    for (auto [card, background, border, outline] : cards) {
        for (auto [player, enemy, current] : players) {
            if (player.player.id != card.player_id) continue;
            const CardLook look = card_look(current != nullptr, enemy != nullptr);
            background.set_if_neq(engine::BackgroundColor{look.background});
            // Comparing the top edge is enough, because the border is always set with the same
            // colour on all four sides.
            if (border.read().top != look.border) *border = engine::BorderColor::all(look.border);
            if (outline.read().color != look.outline) outline->color = look.outline;
            // Ids identify one player, so the first match settles the card. A card with no
            // matching player keeps its last look.
            break;
        }
    }
    for (auto [label, visibility] : labels) {
        // Starts from hidden, so a label whose player is gone or not playing ends up hidden.
        bool shown = false;
        for (auto [player, enemy, current] : players) {
            if (current && player.player.id == label.player_id) shown = true;
        }
        // Inherited and not Visible, so the label still disappears along with a hidden parent.
        visibility.set_if_neq(shown ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden);
    }
}

// Copies each player's gold into the text with the same player id, in whichever order the two come
// into being.
void set_ui_player_gold(engine::Query<const common::PlayerComponent&, engine::Ref<common::Gold>> players,
                        engine::Query<engine::Ref<UiPlayerGold>, engine::Mut<engine::Text>> texts) {
    for (auto [gold_text, text] : texts) {
        for (auto [player, gold] : players) {
            if (player.player.id != gold_text->player_id) continue;
            // Either side may trigger the write. The gold covers a new amount; the marker covers a
            // card spawned after the gold last changed, which would otherwise keep showing 0.
            if (!gold.is_changed() && !gold_text.is_changed()) continue;
            std::string shown = std::to_string(gold->amount);
            // An amount set again to the same number leaves the text untouched, which avoids
            // marking it as changed for nothing.
            if (text.read().text != shown) text->text = std::move(shown);
        }
    }
}

// Acts in frames where a player's CurrentPlayingPlayer mark was added or rewritten, and takes the
// side of that player as the side to play. In other frames the optional stays empty and the
// buttons keep their visibility.
void set_ui_add_hero_visibility(
    engine::Query<const common::Enemy*, engine::Changed<three_d::CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        players,
    engine::Query<engine::Mut<engine::NodeVisibility>, const common::Enemy*, engine::With<UiPlayerEvent>> buttons) {
    std::optional<bool> enemy_turn;
    for (auto [enemy] : players) enemy_turn = enemy != nullptr;
    if (!enemy_turn) return;
    // Of the four combinations just one shows the button: the local button on the local turn. The
    // enemy's button is hidden on both turns.
    for (auto [visibility, enemy_button] : buttons) {
        *visibility = (enemy_button || *enemy_turn) ? engine::NodeVisibility::Hidden : engine::NodeVisibility::Inherited;
    }
}

// Draws attention to the add-hero button while it is the local turn and the local side has no
// character in play. It runs each frame because the pulse follows the clock.
void pulse_ui_add_hero_button(
    engine::Res<engine::Time> time,
    engine::Query<const common::Enemy*, engine::With<three_d::CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        players,
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>, engine::Without<common::Enemy>> own,
    engine::Query<engine::Mut<engine::Outline>, const common::Enemy*, engine::With<UiPlayerEvent>> buttons) {
    bool local_turn = false;
    for (auto [enemy] : players) local_turn = local_turn || enemy == nullptr;
    // Adding the first character makes the query non-empty, and so ends the pulse on the next run.
    const bool pulse = local_turn && own.is_empty();
    for (auto [outline, enemy] : buttons) {
        if (enemy || !pulse) {
            // Zero width removes what the last pulse left behind; the colour may stay as it was,
            // since nothing of it is drawn.
            outline->width = engine::px(0.0f);
        } else {
            *outline = pulse_outline(outline.read(), time->elapsed_secs());
        }
    }
}

// Turns interaction changes into colours and messages. Because of the Changed filter, a button
// held down sends one message, not one per frame.
void handle_ui_player_action(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::With<UiPlayerEvent>>
        buttons,
    engine::MessageWriter<UiPlayerEvent> events) {
    for (auto [interaction, background] : buttons) {
        switch (interaction) {
            // Opening the add-hero panel is left to whoever reads the message. The colour is not
            // touched, so a pressed button keeps its hover shade.
            case engine::Interaction::Pressed: events.write(UiPlayerEvent{}); break;
            case engine::Interaction::Hovered: background->color = hovered_button; break;
            case engine::Interaction::None: background->color = idle_button; break;
        }
    }
}

}  // namespace

// The message type is registered before the system that writes it. The systems have no order among
// themselves: the look, label and pulse are worked out anew each frame, and the gold text catches
// up through its own change mark, so a card built late in a frame is corrected on the next one.
void register_player_indicator(engine::App& app) {
    using engine::system;
    app.add_message<UiPlayerEvent>();
    app.add_systems(engine::Update,
                    interface_systems(PlayingUiPhase::Turn, system<build_ui_player_indicator>(), system<set_ui_current_player_indicator>(),
                                      system<handle_ui_player_action>(), system<set_ui_add_hero_visibility>(),
                                      system<pulse_ui_add_hero_button>(), system<set_ui_player_gold>()));
}

}  // namespace velmorin::game_state::playing::ui::player_indicator

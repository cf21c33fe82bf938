/*
 * Draws the hero list of the squad edition screen: one card for each hero of the edited squad,
 * then an Add hero button in a slot of the same size. rebuild_squad_heroes is the way in; it calls
 * spawn_card with each hero's index and hangs the slot at the end. The index travels in the
 * SquadEditionItem of the card and of its remove button, so the cards fit only the squad they were
 * built from and must be rebuilt when it changes.
 */
#include "game_state/common/add_icon.hpp"
#include "game_state/common/clipped_line.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/trash_icon.hpp"
#include "game_state/squad_edition/plugin.hpp"
#include "rules/characteristics.hpp"
#include "rules/costs.hpp"
#include "rules/texts.hpp"
#include "shell/button_style.hpp"
#include "util/stop.hpp"

#include <limits>

namespace velmorin::game_state::squad_edition {

namespace {

using common::centred;
using common::dark_panel_color;
using common::gold_amount_color;
using common::gold_border_color;
using common::menu_button_rest_color;
using common::menu_text;
using common::with_alpha;
using ui::remove_color;

constexpr engine::Color name_bar_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.06f);
constexpr engine::Color card_shadow = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.55f);
constexpr engine::Color remove_border = engine::Color::srgb(1.0f, 0.55f, 0.5f, 0.6f);
constexpr engine::Color purple = engine::Color::srgb(0.4f, 0.1f, 0.8f, 1.0f);
// Shared by the hero cards, the list's create button and its slot, so that the button takes
// exactly the place of one more card.
constexpr float card_width = 160.0f;
constexpr float card_height = 298.0f;

// The card is itself the edit button and holds a second button, the remove bar. Both carry the
// same index and differ in the item's kind, which is how the press is told apart later.
void spawn_card(engine::ChildSpawner& list, const model::Hero& hero, std::size_t index,
                const common::AssetsResource& assets) {
    const engine::Handle<engine::FontSource>& font = assets.font;
    engine::Node card{.overflow = engine::Overflow::clip(),
                      .width = engine::px(card_width),
                      .height = engine::px(card_height),
                      .margin = engine::UiRect::all(engine::px(10.0f)),
                      .padding = engine::UiRect::all(engine::px(6.0f)),
                      .border = engine::UiRect::all(engine::px(3.0f)),
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = engine::px(5.0f)};

    engine::Node name_bar = centred({});
    name_bar.height = engine::px(24.0f);
    // Keeps the name clear of the cost badge, which is placed absolutely and so takes no room in
    // the column. The badge sits 4 px from the edge and grows with its number from 30 px, so a
    // wider badge needs a wider margin.
    name_bar.margin.right = engine::px(70.0f);
    name_bar.flex_shrink = 0.0f;
    name_bar = common::clipped_line_box(name_bar, common::KeptEnd::Start);

    // The frame is the one row that grows. With a basis of 0 and the other rows refusing to
    // shrink, it takes the height they leave, so a hero with more lines of chips gets a smaller
    // portrait and not a taller card. The minimum height of 0 lets it go below its picture's own
    // size.
    engine::Node frame = centred({});
    frame.flex_grow = 1.0f;
    frame.flex_basis = engine::px(0.0f);
    frame.min_height = engine::px(0.0f);
    frame.border = engine::UiRect::all(engine::px(2.0f));
    frame.overflow = engine::Overflow::clip();

    engine::Node picture{.height = engine::percent(92.0f), .max_width = engine::percent(92.0f)};

    engine::Node chips{.justify_content = engine::JustifyContent::Center,
                       .padding = engine::UiRect::all(engine::px(4.0f)),
                       .flex_wrap = engine::FlexWrap::Wrap,
                       .flex_shrink = 0.0f,
                       .row_gap = engine::px(3.0f),
                       .column_gap = engine::px(4.0f)};

    // The order is left, right, top, bottom: 5 px at the sides, 1 px above and below.
    engine::Node chip{.padding = engine::UiRect{engine::px(5.0f), engine::px(5.0f), engine::px(1.0f),
                                                engine::px(1.0f)}};

    engine::Node badge = centred({});
    badge.position_type = engine::PositionType::Absolute;
    badge.top = engine::px(4.0f);
    badge.right = engine::px(4.0f);
    badge.height = engine::px(24.0f);
    badge.min_width = engine::px(30.0f);
    badge.padding = engine::UiRect{engine::px(8.0f), engine::px(8.0f), engine::px(0.0f), engine::px(0.0f)};
    badge.column_gap = engine::px(3.0f);

    engine::Node coins{.width = engine::px(18.0f), .height = engine::px(18.0f), .flex_shrink = 0.0f};

    engine::Node remove = centred({});
    remove.width = engine::percent(100.0f);
    remove.height = engine::px(28.0f);
    remove.border = engine::UiRect::all(engine::px(1.5f));
    remove.flex_shrink = 0.0f;

    engine::BoxShadow shadow{{engine::ShadowStyle{engine::px(0.0f), engine::px(5.0f), engine::px(0.0f),
                                                  engine::px(10.0f), card_shadow}}};
    list.spawn(card, engine::Button{}, engine::Interaction::None, SquadEditionItem{SquadEditionItem::Kind::EditHero, index},
               engine::BackgroundColor{menu_button_rest_color}, engine::BorderColor::all(gold_border_color),
               engine::BorderRadius::all(engine::px(14.0f)), std::move(shadow))
        .with_children([&](engine::ChildSpawner& c) {
            c.spawn(name_bar, engine::BackgroundColor{name_bar_color}, engine::BorderRadius::all(engine::px(6.0f)))
                .with_children([&](engine::ChildSpawner& bar) {
                    bar.spawn(common::clipped_line(),
                              common::one_line(menu_text(rules::hero_display_name(hero), 14.0f, font)));
                });
            c.spawn(frame, engine::BackgroundColor{dark_panel_color}, engine::BorderColor::all(with_alpha(gold_border_color, 0.6f)),
                    engine::BorderRadius::all(engine::px(8.0f)))
                .with_children([&](engine::ChildSpawner& f) {
                    f.spawn(picture, engine::UiImage{common::class_skin_image(assets, hero.class_)});
                });
            c.spawn(chips, engine::BackgroundColor{dark_panel_color}, engine::BorderRadius::all(engine::px(6.0f)))
                .with_children([&](engine::ChildSpawner& box) {
                    // The returned list lives as long as the loop, so each text can be moved out
                    // of it. The colour is still read after the move, which is fine because only
                    // the string was moved.
                    for (HeroChip& shown : hero_chips(hero)) {
                        box.spawn(chip, engine::BackgroundColor{with_alpha(shown.color, 0.22f)},
                                  engine::BorderRadius::all(engine::px(4.0f)))
                            .with_children([&](engine::ChildSpawner& inside) {
                                engine::Text text{std::move(shown.text), font, 12.0f, shown.color};
                                // The row breaks between chips and not inside a label.
                                text.wrap = false;
                                inside.spawn(engine::Node{}, std::move(text));
                            });
                    }
                });
            c.spawn(badge, engine::BackgroundColor{gold_amount_color}, engine::BorderRadius::max())
                .with_children([&](engine::ChildSpawner& b) {
                    b.spawn(coins, engine::UiImage{assets.coins_image});
                    b.spawn(engine::Node{}, menu_text(std::to_string(rules::hero_cost(hero)), 14.0f, font));
                });
            // Kept in a variable because the trash icon is added to the button after it has been
            // spawned.
            engine::EntityCommands bin =
                c.spawn(remove, engine::Button{}, engine::Interaction::None, button_style::StaticButton{},
                        SquadEditionItem{SquadEditionItem::Kind::RemoveHero, index},
                        engine::BackgroundColor{remove_color}, engine::BorderColor::all(remove_border),
                        engine::BorderRadius::all(engine::px(8.0f)));
            common::spawn_trash_icon(bin);
        });
}

}  // namespace

// Gives the chips in the order of the table. PV, PA and PM appear even at 0; the other six appear
// when they are not 0, so a negative value shows too. Health 30, pa 6, pm 3 and power 2 with the
// rest at 0 give four chips: PV 30, PA 6, PM 3 and Pow 2.
std::vector<HeroChip> hero_chips(const model::Hero& hero) {
    const rules::Characteristics values = rules::base_characteristics(hero, {});
    struct Line {
        const char* label;
        std::int32_t value;
        engine::Color color;
        bool always;
    };
    const Line lines[] = {
        {"PV", values.health, engine::Color::srgb(1.0f, 0.27f, 0.0f, 1.0f), true},
        {"PA", values.pa, engine::Color::srgb(73.0f / 255.0f, 97.0f / 255.0f, 129.0f / 255.0f, 1.0f), true},
        {"PM", values.pm, engine::Color::srgb(0.1f, 0.25f, 0.1f, 1.0f), true},
        {"PO", values.po, engine::Color::srgb(0.25f, 0.25f, 0.6f, 1.0f), false},
        {"Pow", values.power, purple, false},
        {"Res", values.resistance, purple, false},
        {"Blk", values.blocking, purple, false},
        {"Dod", values.dodge, purple, false},
        {"Inv", values.invocation, purple, false},
    };
    std::vector<HeroChip> chips;
    for (const Line& line : lines) {
        if (line.always || line.value != 0)
            chips.push_back({std::string(line.label) + " " + std::to_string(line.value), line.color});
    }
    return chips;
}

// Variant 0 is the card-sized button of the list; any other value gives the 140 by 50 px footer
// button. The result has no parent and no SquadEditionItem: the caller must add both, or a press
// has nothing to act on.
engine::EntityCommands spawn_hero_create_button(engine::Commands& commands, const common::AssetsResource& assets,
                                                std::uint8_t variant) {
    engine::Node node = centred({});
    node.row_gap = engine::px(12.0f);
    node.column_gap = engine::px(8.0f);
    const bool in_list = variant == 0;
    if (in_list) {
        node.width = engine::px(card_width);
        node.height = engine::px(card_height);
        node.flex_direction = engine::FlexDirection::Column;
    } else {
        node.width = engine::px(140.0f);
        node.height = engine::px(50.0f);
        // Starts out of the layout. handle_squad_edition_scroll shows it once the list turns out
        // too long to hold its own button.
        node.display = engine::Display::None;
    }
    engine::EntityCommands created = commands.spawn(node, engine::Button{}, engine::Interaction::None,
                                                    engine::BackgroundColor{menu_button_rest_color});
    auto label = [&] {
        created.with_children([&](engine::ChildSpawner& b) {
            b.spawn(common::menu_localized_text("Add hero", 14.0f, assets.font));
        });
    };
    // Children are laid out in the order they are spawned: the icon above the label in the list,
    // the label before the icon in the footer.
    if (in_list) {
        common::spawn_add_icon(created, 32.0f);
        label();
    } else {
        label();
        common::spawn_add_icon(created, 16.0f);
    }
    return created;
}

// Appends to the container and never clears it, so the caller must pass an empty one:
// build_squad_edition has just spawned it, and handle_change_squad_edition despawns the old
// children first. An edited index past the end, as with no squads at all, stops the program.
void rebuild_squad_heroes(engine::Commands& commands, const common::SquadsResource& squads,
                          const common::AssetsResource& assets, engine::Entity container) {
    if (squads.edited >= squads.squads.size()) util::stop_program("Squad edition opened without a squad to edit");
    const model::Squad& squad = squads.squads[static_cast<std::size_t>(squads.edited)];
    engine::EntityCommands list = commands.entity(container);
    list.with_children([&](engine::ChildSpawner& cards) {
        for (std::size_t i = 0; i < squad.squad.size(); ++i) spawn_card(cards, squad.squad[i], i, assets);
    });
    const engine::Entity create =
        spawn_hero_create_button(commands, assets, 0)
            .insert(SquadEditionItem{SquadEditionItem::Kind::AddHero}, SquadEditionListCreateButton{})
            .id();
    // The slot has a card's size and margin, so a list measured with it shows whether one more
    // card would fit without scrolling.
    engine::Node slot = centred({});
    slot.width = engine::px(card_width);
    slot.height = engine::px(card_height);
    slot.margin = engine::UiRect::all(engine::px(10.0f));
    // Hidden until the scrolling has measured the list with it in place.
    engine::Entity slot_entity =
        commands.spawn(slot, SquadEditionCreateSlot{}, engine::NodeVisibility::Hidden).add_child(create).id();
    // Added after the cards, so it comes last. Each rebuild makes a new slot entity, and that is
    // what tells the scroll system to measure again; a reused slot would keep the earlier
    // decision.
    list.add_child(slot_entity);
}

}  // namespace velmorin::game_state::squad_edition

/*
 * Spawns the node tree of one character's card, stacked in a column: health bar, portrait, two
 * badges and the characteristic chips. Data flows one way: the character supplies the portrait and
 * the id, and the style supplies the font size and whether the chips show. Texts for health and
 * badges start empty and the health fill starts at zero width. The id copied into the markers is
 * the link by which other systems later find these nodes, so a part spawned without its marker
 * would stay blank.
 */
#include "game_state/playing/ui/ui_component/character_card.hpp"

#include "game_state/playing/ui/character_pa.hpp"
#include "game_state/playing/ui/character_pm.hpp"
#include "game_state/playing/ui/character_stats.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"

namespace velmorin::game_state::playing::ui::ui_component::character_card {

using namespace ui_component::panel_style;
using namespace ui_component::text;

namespace {

using engine::percent;
using engine::px;

constexpr engine::Color fill_color = engine::Color::srgb(1.0f, 0.27f, 0.0f, 1.0f);
constexpr engine::Color chip_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.08f);

// Both badges have the same grow factor, so they split the spare width of their row evenly and
// center their text in it.
engine::Node badge_node() {
    return engine::Node{.align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::Center,
                        .padding = engine::UiRect::axes(px(4.0f), px(1.0f)),
                        .flex_grow = 1.0f};
}

}  // namespace

engine::Handle<engine::Image> portrait_image(const common::AssetsResource& assets, const model::Hero& hero) {
    if (hero.invocation) {
        // A summon without an entry in the loaded assets is not an error: the search falls through
        // to the class image below.
        const auto entry = assets.invocation_assets.find(*hero.invocation);
        if (entry != assets.invocation_assets.end()) return entry->second.skin_image;
    }
    return common::class_skin_image(assets, hero.class_);
}

// The card fills its parent in both directions, so the caller decides its size through the parent
// node. The character is only read while spawning; later changes to it do not reach the portrait.
void spawn_ui_character_card(engine::ChildSpawner& parent, const common::AssetsResource& assets,
                             const three_d::CharacterComponent& character, CharacterCardStyle style) {
    const std::string& id = character.id;
    const engine::Handle<engine::FontSource>& font = assets.font;

    engine::Node root = sized_node(percent(100.0f), percent(100.0f));
    root.flex_direction = engine::FlexDirection::Column;
    root.row_gap = px(3.0f);

    // Clipping matters because the fill can be wider than the track: health_percentage has no
    // upper limit, so 150 health of 100 gives a width of 150%.
    engine::Node track{.overflow = engine::Overflow::clip(),
                       .width = percent(100.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .padding = engine::UiRect{px(0.0f), px(0.0f), px(1.0f), px(1.0f)}};

    // Absolute position takes the fill out of the flex layout. The health text is then the only
    // child the track lays out, so it stays centered however wide the fill is.
    engine::Node fill = sized_node(percent(0.0f), percent(100.0f));
    fill.position_type = engine::PositionType::Absolute;
    fill.left = px(0.0f);
    fill.top = px(0.0f);

    engine::Node badges{.column_gap = px(3.0f)};

    // The chips are spawned in both styles and only hidden when the card is not detailed. A
    // display of None also removes the row from the layout, so it leaves no empty space at the
    // bottom.
    engine::Node chips{.display = style.detailed ? engine::Display::Flex : engine::Display::None,
                       .flex_wrap = engine::FlexWrap::Wrap,
                       .row_gap = px(3.0f),
                       .column_gap = px(3.0f)};

    engine::Node chip{.padding = engine::UiRect::axes(px(4.0f), px(1.0f))};

    parent.spawn(root, character_card::UiCharacterCardContainer{}, pass_through())
        .with_children([&](engine::ChildSpawner& card) {
            card.spawn(track, engine::BackgroundColor{idle_color}, engine::BorderRadius::all(px(5.0f)), pass_through())
                .with_children([&](engine::ChildSpawner& bar) {
                    // The fill and the text have separate markers with the same id, because one
                    // system writes the width of the first and the string of the second.
                    bar.spawn(fill, engine::BackgroundColor{fill_color}, character_health_bar::UiCharacterHealthBar{id},
                              pass_through());
                    bar.spawn(engine::Node{}, panel_text("", style.font_size, font),
                              character_health_bar::UiCharacterHealthBarText{id}, pass_through());
                });
            card.spawn(portrait_frame_node(1.0f), engine::BackgroundColor{dark_panel_color}, engine::BorderColor::all(portrait_border_color),
                       engine::BorderRadius::all(px(6.0f)), pass_through())
                .with_children([&](engine::ChildSpawner& framed) {
                    framed.spawn(portrait_node(), engine::UiImage{.image = portrait_image(assets, character.hero)},
                                 UiCharacterCardImage{}, pass_through());
                });
            card.spawn(badges, pass_through()).with_children([&](engine::ChildSpawner& row) {
                row.spawn(badge_node(), engine::BackgroundColor{ability_blue}, engine::BorderRadius::all(px(5.0f)),
                          pass_through())
                    .with_children([&](engine::ChildSpawner& badge) {
                        badge.spawn(engine::Node{}, panel_text("", style.font_size, font), character_pa::UiPA{id},
                                    pass_through());
                    });
                row.spawn(badge_node(), engine::BackgroundColor{move_green}, engine::BorderRadius::all(px(5.0f)),
                          pass_through())
                    .with_children([&](engine::ChildSpawner& badge) {
                        badge.spawn(engine::Node{}, panel_text("", style.font_size, font), character_pm::UiPM{id},
                                    pass_through());
                    });
            });
            card.spawn(chips, pass_through()).with_children([&](engine::ChildSpawner& row) {
                // One chip for each kind in ui_stat_kinds, in that order. The marker needs the
                // kind besides the id, as the chips of one card share the id. Their text is 2
                // smaller than the rest, 10 at the default size of 12.
                for (const character_stats::UiStatKind kind : character_stats::ui_stat_kinds) {
                    row.spawn(chip, panel_text(std::string(character_stats::stat_label(kind)), style.font_size - 2.0f, font),
                              engine::BackgroundColor{chip_color}, engine::BorderRadius::all(px(4.0f)),
                              character_stats::UiStat{id, kind}, pass_through());
                }
            });
        });
}

}  // namespace velmorin::game_state::playing::ui::ui_component::character_card

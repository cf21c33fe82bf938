/*
 * Draws the hero card of the edition screen and fills and places its tooltip. The tooltip helpers
 * turn a list of lines into child entities and compute a position near the cursor that respects
 * the window's edges. The card is rebuilt from the edited hero whenever the squads resource
 * changes or a new container appears. The hover system runs apart from the filling: it shows,
 * hides and moves the tooltip, while the picker buttons' own handlers supply the contents.
 */
#include "game_state/hero_edition/card.hpp"

#include "game_state/common/clipped_line.hpp"
#include "rules/costs.hpp"
#include "rules/texts.hpp"

#include <algorithm>
#include <cmath>

namespace velmorin::game_state::hero_edition {

namespace {

using engine::px;

// Distance in logical pixels between the cursor and the tooltip, on either side.
constexpr float tooltip_gap = 18.0f;
// Smallest distance kept from the window's left, top and bottom edges.
constexpr float tooltip_margin = 8.0f;

}  // namespace

// The returned entity has no parent yet; refill_tooltip attaches it. The text is taken by value so
// that both its string and its localisation data can be moved into the child.
engine::Entity spawn_tooltip_line(engine::Commands& commands, const engine::Handle<engine::FontSource>& font,
                                  std::pair<std::string, common::LocalizedText> text) {
    engine::Node wrapper{.width = engine::percent(100.0f),
                         .margin = {.left = px(0.0f), .right = px(10.0f), .top = px(10.0f), .bottom = px(0.0f)},
                         .flex_wrap = engine::FlexWrap::Wrap};
    engine::Node line{.width = engine::percent(100.0f),
                      .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(3.0f), .bottom = px(0.0f)}};
    engine::EntityCommands entity = commands.spawn(wrapper);
    entity.with_children([&](engine::ChildSpawner& children) {
        children.spawn(line, edition_text(std::move(text.first), 14.0f, font), std::move(text.second));
    });
    return entity.id();
}

engine::Entity spawn_tooltip_cost_line(engine::Commands& commands, const common::AssetsResource& assets,
                                       std::uint16_t cost, engine::Color color) {
    engine::Node wrapper{.align_items = engine::AlignItems::Center,
                         .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(10.0f), .bottom = px(0.0f)},
                         .column_gap = px(4.0f)};
    engine::Node coins = sized_node(18.0f, 18.0f);
    // Keeps the coin at its full 18 px when the row is short of space.
    coins.flex_shrink = 0.0f;
    const std::string figure = std::to_string(cost);
    // The figure travels apart from the key, so one translation of "Cost: {value}" serves every
    // amount.
    common::LocalizedText localized{.key = "Cost: {value}", .value = figure};
    engine::EntityCommands entity = commands.spawn(wrapper);
    entity.with_children([&](engine::ChildSpawner& children) {
        children.spawn(engine::Node{}, edition_text("Cost: " + figure, 14.0f, assets.font, color),
                       std::move(localized), pass_pointer());
        children.spawn(coins, engine::UiImage{.image = assets.coins_image}, pass_pointer());
    });
    return entity.id();
}

// Replaces the contents and keeps the tooltip entity, so its position and visibility are
// untouched. Lines appear in the order of the vector, and an empty vector leaves the tooltip
// empty.
void refill_tooltip(engine::Commands& commands, engine::Entity tooltip, const common::AssetsResource& assets,
                    std::vector<TooltipLine> lines) {
    commands.entity(tooltip).despawn_descendants();
    for (TooltipLine& line : lines) {
        // A line that has a cost is drawn as a cost line and its text is ignored. The test is for
        // presence, so a cost of 0 still gets its coin line.
        const engine::Entity child = line.cost ? spawn_tooltip_cost_line(commands, assets, *line.cost, line.cost_color)
                                               : spawn_tooltip_line(commands, assets.font, std::move(line.text));
        commands.entity(tooltip).add_child(child);
    }
}

// All three arguments must share one unit, logical pixels here. With the cursor at (100, 100), a
// window of 800 by 600 and a tooltip of 200 by 300, the result is (118, 118).
glm::vec2 tooltip_position(glm::vec2 cursor, glm::vec2 window, glm::vec2 tooltip) {
    float left = cursor.x + tooltip_gap;
    // On overflow to the right the tooltip flips to the cursor's other side: with the cursor at x
    // 700 and a width of 200, 918 exceeds 800, so left becomes 482.
    if (window.x < cursor.x + tooltip_gap + tooltip.x) left = cursor.x - tooltip_gap - tooltip.x;
    // The flip can go past the left edge in a narrow window; the start of the text then takes
    // priority over the right edge.
    left = std::max(left, tooltip_margin);
    // Vertically it slides up instead of flipping: in a 600 px window a 300 px tooltip never
    // starts below 292.
    float top = std::min(cursor.y + tooltip_gap, window.y - tooltip.y - tooltip_margin);
    if (std::isnan(window.y - tooltip.y - tooltip_margin)) top = cursor.y + tooltip_gap;
    // Applied last, so a tooltip taller than the window keeps its top visible and overflows at the
    // bottom.
    top = std::max(top, tooltip_margin);
    return {left, top};
}

}  // namespace velmorin::game_state::hero_edition

namespace velmorin::game_state::hero_edition::card {

namespace {

using engine::px;

constexpr engine::Color card_color = engine::Color::srgb(0.085f, 0.09f, 0.11f, 1.0f);
constexpr engine::Color portrait_border_color = common::with_alpha(gold_border_color, 0.6f);
constexpr engine::Color class_bar_color = common::with_alpha(gold_border_color, 0.3f);
constexpr engine::Color header_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.05f);
constexpr engine::Color panel_color = common::dark_panel_color;
constexpr engine::Color above_color = engine::Color::srgb(0.35f, 0.85f, 0.4f, 1.0f);
constexpr engine::Color below_color = engine::Color::srgb(0.95f, 0.35f, 0.3f, 1.0f);
constexpr engine::Color shadow_color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.6f);

// Above the base is green, below is red and equal keeps the normal text colour: 12 against a base
// of 10 gives above_color.
engine::Color compare_color(std::int32_t value, std::int32_t base) {
    return value > base ? above_color : value < base ? below_color : light_text_color;
}

// Spawns the card from top to bottom: name and cost, portrait, class bar, then the characteristic
// lines. It only adds children, so the caller has to empty the container first.
void spawn_card(engine::ChildSpawner& container, const common::AssetsResource& assets, const model::Hero& hero) {
    const engine::Handle<engine::FontSource>& font = assets.font;
    // The height fills the container and the width follows from the ratio: 500 px high gives 340
    // px wide, with the container's width as the limit.
    engine::Node card{.overflow = engine::Overflow::clip(),
                      .height = engine::percent(100.0f),
                      .max_width = engine::percent(100.0f),
                      .aspect_ratio = 0.68f,
                      .padding = engine::UiRect::all(px(8.0f)),
                      .border = engine::UiRect::all(px(3.0f)),
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = px(6.0f)};
    engine::BoxShadow shadow{{engine::ShadowStyle{.y_offset = px(6.0f), .blur_radius = px(14.0f), .color = shadow_color}}};

    engine::Node header{.align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::SpaceBetween,
                        .padding = engine::UiRect{px(6.0f), px(6.0f), px(0.0f), px(0.0f)}};
    engine::Node badge{.height = px(26.0f),
                       .min_width = px(30.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .padding = engine::UiRect{px(8.0f), px(8.0f), px(0.0f), px(0.0f)},
                       .flex_shrink = 0.0f,  // a long name gives way, not the cost
                       .column_gap = px(3.0f)};
    // A zero basis with growth gives the portrait whatever height the other parts leave. The zero
    // minimum lets the frame shrink below its image, which would otherwise push the panel down.
    engine::Node frame{.overflow = engine::Overflow::clip(),
                       .min_height = px(0.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .border = engine::UiRect::all(px(2.0f)),
                       .flex_grow = 1.0f,
                       .flex_basis = px(0.0f)};
    // Sized in percent of the frame, so the picture scales with the space left and keeps a small
    // gap to the border.
    engine::Node portrait{.height = engine::percent(92.0f), .max_width = engine::percent(92.0f)};
    engine::Node class_bar{.justify_content = engine::JustifyContent::Center,
                           .padding = engine::UiRect::axes(px(0.0f), px(3.0f))};
    engine::Node panel{.padding = engine::UiRect::all(px(6.0f)),
                       .flex_direction = engine::FlexDirection::Column,
                       .row_gap = px(2.0f)};

    const std::string class_name(rules::class_name(hero.class_));
    container
        .spawn(card, engine::BackgroundColor{card_color}, engine::BorderColor::all(gold_border_color),
               engine::BorderRadius::all(px(16.0f)), std::move(shadow))
        .with_children([&](engine::ChildSpawner& parts) {
            parts.spawn(header, engine::BackgroundColor{header_color}).with_children([&](engine::ChildSpawner& top) {
                // The name sits in a clipped box on a single line, so a long one is cut and
                // neither wraps nor pushes the cost badge out of the header.
                top.spawn(common::clipped_leading_box()).with_children([&](engine::ChildSpawner& name) {
                    name.spawn(engine::Node{},
                               common::one_line(edition_text(rules::hero_display_name(hero), 18.0f, font)));
                });
                top.spawn(badge, engine::BackgroundColor{gold_amount_color}, engine::BorderRadius::max())
                    .with_children([&](engine::ChildSpawner& cost) {
                        cost.spawn(sized_node(18.0f, 18.0f), engine::UiImage{.image = assets.coins_image}, pass_pointer());
                        cost.spawn(engine::Node{}, edition_text(std::to_string(rules::hero_cost(hero)), 14.0f, font));
                    });
            });
            parts
                .spawn(frame, engine::BackgroundColor{panel_color}, engine::BorderColor::all(portrait_border_color),
                       engine::BorderRadius::all(px(10.0f)))
                .with_children([&](engine::ChildSpawner& inside) {
                    inside.spawn(portrait, engine::UiImage{.image = common::class_skin_image(assets, hero.class_)});
                });
            parts.spawn(class_bar, engine::BackgroundColor{class_bar_color}, engine::BorderRadius::all(px(6.0f)))
                .with_children([&](engine::ChildSpawner& bar) {
                    // The class name is both the first text shown and the localisation key,
                    // whereas the hero's name above is spawned without a key.
                    bar.spawn(engine::Node{}, edition_text(class_name, 14.0f, font),
                              common::LocalizedText{.key = class_name});
                });
            parts.spawn(panel, engine::BackgroundColor{panel_color}, engine::BorderRadius::all(px(8.0f)))
                .with_children([&](engine::ChildSpawner& lines) {
                    for (const CardLine& line : hero_card_lines(hero)) {
                        engine::Node row{.align_items = engine::AlignItems::Center,
                                         .justify_content = engine::JustifyContent::SpaceBetween};
                        engine::Node group{.align_items = engine::AlignItems::Center, .column_gap = px(6.0f)};
                        // An owned copy, because it is used twice below, as the displayed text and
                        // as the key.
                        const std::string label(line.label);
                        lines.spawn(row).with_children([&](engine::ChildSpawner& cells) {
                            cells.spawn(engine::Node{}, edition_text(label, 14.0f, font, line.label_color),
                                        common::LocalizedText{.key = label});
                            cells.spawn(group).with_children([&](engine::ChildSpawner& values) {
                                // One colour covers both the difference and the value, so the two
                                // always agree on whether the hero stands above or below the base.
                                const engine::Color colour = compare_color(line.value, line.base);
                                // The difference is optional; without one the row shows the value
                                // alone.
                                if (auto difference = difference_text(line.value, line.base)) {
                                    values.spawn(engine::Node{}, edition_text(*difference, 12.0f, font, colour));
                                }
                                values.spawn(engine::Node{}, edition_text(std::to_string(line.value), 14.0f, font, colour));
                            });
                        });
                    }
                });
        });
}

}  // namespace

// Rebuilds the whole card instead of updating parts of it, which keeps the card free of state of
// its own.
void handle_build_hero_card(engine::Commands commands, std::optional<engine::Res<common::SquadsResource>> squads,
                            std::optional<engine::Res<common::AssetsResource>> assets,
                            engine::Query<engine::Entity, engine::Ref<HeroCardContainer>> containers) {
    if (!squads || !assets) return;
    auto container = containers.single();
    // Without exactly one container the system simply does nothing, unlike the ability list, which
    // stops the program.
    if (!container) return;
    auto [entity, marker] = *container;
    // A container that has just been spawned is empty, so it must be filled even if the squads
    // have not changed since.
    if (!squads->is_changed() && !marker.is_added()) return;
    const model::Hero* hero = edited_hero(**squads);
    if (!hero) return;
    // Comes after the hero check, so when no hero is being edited the previous card stays instead
    // of leaving a blank.
    commands.entity(entity).despawn_descendants();
    engine::ChildSpawner spawner(commands, entity);
    spawn_card(spawner, **assets, *hero);
}

// Follows the cursor while a class, ability or equipment button is hovered, and hides the tooltip
// otherwise. It never touches the contents.
void handle_hero_tooltip(
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::Query<engine::Mut<engine::Node>, engine::Mut<engine::NodeVisibility>, const engine::ComputedNode*,
                  engine::With<HeroTooltip>>
        tooltips,
    engine::Query<const engine::Interaction&, engine::Or<engine::With<class_::ButtonClass>, engine::With<ability::ButtonAbility>,
                                                        engine::With<equipment::ButtonEquipment>>>
        buttons) {
    auto window_item = windows.single();
    if (!window_item) return;
    const engine::Window& window = std::get<0>(*window_item);
    auto first = tooltips.begin();
    if (first == tooltips.end()) return;
    auto [node, visibility, computed] = *first;

    bool wanted = false;
    for (auto [interaction] : buttons) wanted = wanted || interaction == engine::Interaction::Hovered;
    const auto& resolution = window.resolution;
    const auto physical = window.physical_cursor_position();
    // The bounds are half open, as pixel positions run from 0 to width - 1. A cursor reported
    // outside the window counts the same as none.
    const bool usable = physical && physical->x >= 0.0f && physical->y >= 0.0f &&
                        physical->x < float(resolution.physical_width) && physical->y < float(resolution.physical_height);
    // Returns before any placement, so a hidden tooltip keeps its last position.
    if (!wanted || !usable) {
        visibility.set_if_neq(engine::NodeVisibility::Hidden);
        return;
    }
    const float scale = resolution.scale();
    // Layout sizes are physical, so they are converted to logical pixels. With no computed size
    // yet, zero is used and the tooltip is placed as if it had no extent.
    const glm::vec2 size = computed ? computed->size * computed->inverse_scale_factor : glm::vec2{0.0f};
    const glm::vec2 place =
        tooltip_position(*physical / scale, {resolution.width(), resolution.height()}, size);
    // The new position is written to a copy and compared with the node, so a cursor at rest does
    // not mark the node as changed on every run.
    engine::Node moved = node.read();
    moved.left = px(place.x);
    moved.top = px(place.y);
    node.set_if_neq(moved);
    visibility.set_if_neq(engine::NodeVisibility::Inherited);
}

}  // namespace velmorin::game_state::hero_edition::card

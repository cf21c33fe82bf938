/*
 * Draws the equipment grid, puts pieces on and off the edited hero, and runs the grid's wheel and
 * scrollbar. A press changes the hero in SquadsResource; handle_build_equipment notices the new
 * number of worn pieces, or a changed filter, and respawns the buttons and the count. Scrolling is
 * separate: the wheel and the thumb both write the grid's ScrollPosition, and the scrollbar system
 * derives the thumb's size and place from it. The arithmetic functions mix physical sizes with
 * logical offsets, so inverse_scale appears where the two meet.
 */
#include "game_state/hero_edition/equipment.hpp"

#include "game_state/hero_edition/card.hpp"
#include "rules/characteristics.hpp"
#include "rules/costs.hpp"
#include "rules/texts.hpp"
#include "util/stop.hpp"

#include <algorithm>
#include <numeric>

namespace velmorin::game_state::hero_edition::equipment {

namespace {

using engine::px;

// Logical pixels for one wheel line, used when the device reports lines and not pixels.
constexpr float wheel_line_pixels = 40.0f;

// Stops the program when the piece has no icon, so the icon table must cover every piece the
// filter can let through.
void spawn_equipment_button(engine::ChildSpawner& grid, const common::AssetsResource& assets,
                            const common::EquipmentIcons& icons, model::EquipmentId equipment, bool worn) {
    engine::Node button{.width = px(110.0f),
                        .height = px(110.0f),
                        .margin = engine::UiRect{px(0.0f), px(10.0f), px(10.0f), px(0.0f)},
                        .padding = engine::UiRect::all(px(4.0f))};
    engine::Node panel{.min_width = engine::percent(100.0f),
                       .min_height = engine::percent(100.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::FlexStart,
                       .padding = engine::UiRect::all(px(3.0f)),
                       .flex_direction = engine::FlexDirection::Column,
                       .row_gap = px(4.0f)};
    engine::Node name{.max_width = px(110.0f)};
    engine::Node cost_row{.align_items = engine::AlignItems::Center,
                          .justify_content = engine::JustifyContent::Center,
                          .margin = {.left = px(0.0f), .right = px(0.0f), .top = engine::auto_val(),
                                     .bottom = px(0.0f)},
                          .column_gap = px(3.0f)};

    auto found = icons.icons.find(common::equipment_icon_key(equipment));
    if (found == icons.icons.end()) util::stop_program("An equipment icon key has no icon");
    std::string english;
    rules::equipment_name(equipment, english);
    auto [shown, localized] = common::make_localized_text(std::move(english));
    engine::Text name_text = edition_text(std::move(shown), 12.0f, assets.font);
    name_text.justify = engine::JustifyText::Center;

    spawn_picker_button(grid, button, ButtonEquipment{equipment}, worn).with_children([&](engine::ChildSpawner& inner) {
        inner.spawn(panel, engine::BackgroundColor{idle_color}, pass_pointer())
            .with_children([&](engine::ChildSpawner& content) {
                content.spawn(sized_node(34.0f, 34.0f), engine::UiImage{.image = found->second}, pass_pointer());
                content.spawn(name, std::move(name_text), std::move(localized), pass_pointer());
                content.spawn(cost_row).with_children([&](engine::ChildSpawner& row) {
                    row.spawn(engine::Node{},
                              edition_text(std::to_string(rules::equipment_gold_cost(equipment)), 12.0f, assets.font,
                                           gold_amount_color),
                              pass_pointer());
                    row.spawn(sized_node(13.0f, 13.0f), engine::UiImage{.image = assets.coins_image}, pass_pointer());
                });
            });
    });
}

}  // namespace

// Numbers every piece from its index, so the enum must run from zero without gaps. With costs 3,
// 1, 3, 1 the order of indices becomes 1, 3, 0, 2.
std::vector<model::EquipmentId> equipment_by_cost() {
    std::vector<model::EquipmentId> pieces(model::equipment_id_count);
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i] = static_cast<model::EquipmentId>(i);
    std::ranges::stable_sort(pieces, {}, [](model::EquipmentId id) { return rules::equipment_gold_cost(id); });
    return pieces;
}

// Five worn gives "5 / 6" in gold; six gives "6 / 6" in the over-limit colour, as the test is
// strict.
std::pair<std::string, engine::Color> count_text(std::size_t worn) {
    return {std::to_string(worn) + " / " + std::to_string(equipment_limit),
            worn < equipment_limit ? gold_amount_color : over_limit_color};
}

// The caller decides the direction through worn, and the list is not searched before adding, so a
// worn piece must come with true or a second copy is put on. Taking off a piece that is not in the
// list changes nothing and still returns true.
bool toggle_equipment(model::Hero& hero, model::EquipmentId equipment, bool worn) {
    if (worn) {
        auto found = std::ranges::find(hero.equipments, equipment);
        if (found != hero.equipments.end()) hero.equipments.erase(found);
        return true;
    }
    if (hero.equipments.size() >= equipment_limit) return false;
    hero.equipments.push_back(equipment);
    return true;
}

float wheel_step(const engine::MouseWheel& wheel) {
    return wheel.unit == engine::MouseScrollUnit::Line ? wheel.y * wheel_line_pixels : wheel.y;
}

// A positive step lowers the offset, moving towards the top. With visible 400, content 1000 and
// inverse_scale 0.5 the largest offset is 600 * 0.5 = 300, so 280 with a step of -40 stops at 300.
// Content shorter than the view gives a range of zero.
float wheel_offset(float offset, float step, const GridMeasure& grid) {
    const float largest = std::max(grid.content - grid.visible, 0.0f) * grid.inverse_scale;
    return std::clamp(offset - step, 0.0f, largest);
}

// Rejects a grid of zero height and so guards the divisions by visible and content in
// dragged_offset and thumb_geometry.
bool grid_scrollable(const GridMeasure& grid) { return grid.visible > 0.0f && grid.visible < grid.content; }

// Needs a scrollable grid: visible is a divisor, and clamp needs an upper bound that is not below
// zero. Multiplying by content / visible turns a thumb move into a content move: with 400, 1000
// and 0.5, a delta of 10 adds 10 * 0.5 * 2.5 = 12.5.
float dragged_offset(float offset, float delta, const GridMeasure& grid) {
    const float moved = offset + delta * grid.inverse_scale * grid.content / grid.visible;
    return std::clamp(moved, 0.0f, (grid.content - grid.visible) * grid.inverse_scale);
}

std::pair<float, float> thumb_geometry(float offset, const GridMeasure& grid) {
    return {grid.visible / grid.content * 100.0f, offset / grid.inverse_scale / grid.content * 100.0f};
}

void handle_build_equipment(
    engine::Commands commands, std::optional<engine::Res<common::SquadsResource>> squads,
    std::optional<engine::Res<common::AssetsResource>> assets,
    std::optional<engine::Res<common::EquipmentIcons>> icons,
    std::optional<engine::Res<equipment_filter::EquipmentFilter>> filter,
    engine::Query<engine::Entity, engine::Ref<EquipmentContainer>> containers,
    engine::Query<engine::Mut<engine::Text>, engine::With<EquipmentCountText>> counts,
    engine::Local<BuiltEquipment> built) {
    if (!squads || !assets || !icons || !filter) return;
    const model::Hero* hero = edited_hero(**squads);
    if (!hero) return;
    bool added = false;
    for (auto [entity, container] : containers) added = added || container.is_added();
    // A class press or a refused piece also marks the squads changed, but leaves the count alone
    // and so does not respawn the grid. Comparing counts is enough for a toggle, which adds or
    // removes one piece.
    const bool rebuild = added || (*filter).is_changed() ||
                         ((*squads).is_changed() && hero->equipments.size() != built->worn);
    if (!rebuild) return;

    built->worn = hero->equipments.size();
    auto [text, colour] = count_text(built->worn);
    for (auto [count] : counts) {
        count->text = text;
        count->color = colour;
    }
    auto grid = containers.single();
    if (!grid) util::stop_program("The hero edition screen has no single equipment grid");
    const engine::Entity grid_entity = std::get<0>(*grid);
    commands.entity(grid_entity).despawn_descendants();
    engine::ChildSpawner spawner(commands, grid_entity);
    for (model::EquipmentId equipment : equipment_by_cost()) {
        // Worn pieces pass whatever the filter holds, so they stay in the grid and can be taken
        // off.
        if (!equipment_filter::equipment_passes(equipment, **filter, *hero)) continue;
        const bool worn = std::ranges::find(hero->equipments, equipment) != hero->equipments.end();
        spawn_equipment_button(spawner, **assets, **icons, equipment, worn);
    }
}

void handle_equipment_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const ButtonEquipment&, const ButtonSelected*,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Entity, engine::With<DetailsContainer>> tooltips,
    std::optional<engine::Res<common::AssetsResource>> assets,
    std::optional<engine::ResMut<common::SquadsResource>> squads) {
    if (!assets || !squads) return;
    for (auto [interaction, button, selected] : buttons) {
        if (interaction == engine::Interaction::Pressed) {
            // Every press saves, even one the limit refuses.
            squads->set_changed();
            // set_changed has already marked the squads, so the hero is fetched past change
            // detection. ButtonSelected on the button decides between taking off and putting on.
            if (model::Hero* hero = edited_hero(squads->bypass_change_detection())) {
                toggle_equipment(*hero, button.equipment, selected != nullptr);
            }
        } else if (interaction == engine::Interaction::Hovered) {
            std::string name;
            rules::equipment_name(button.equipment, name);
            std::vector<TooltipLine> lines;
            lines.push_back({common::make_localized_text("Equipment: " + name)});
            lines.push_back({.cost = rules::equipment_gold_cost(button.equipment), .cost_color = gold_amount_color});
            for (const model::Characteristic& bonus : rules::equipment_modifiers(button.equipment)) {
                lines.push_back({common::make_localized_text(rules::characteristic_label(bonus))});
            }
            auto tooltip = tooltips.single();
            if (!tooltip) util::stop_program("The hero edition screen has no single tooltip");
            refill_tooltip(commands, std::get<0>(*tooltip), **assets, std::move(lines));
        }
    }
}

// Each wheel event is clamped before the next one is added, so turning past the end and back
// starts from the end at once.
void handle_equipment_scroll(engine::MessageReader<engine::MouseWheel> wheels,
                             engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&,
                                           engine::With<EquipmentContainer>>
                                 grids) {
    for (const engine::MouseWheel& wheel : wheels.read()) {
        const float step = wheel_step(wheel);
        for (auto [scroll, computed] : grids) {
            const GridMeasure grid{computed.size.y, computed.content_size.y, computed.inverse_scale_factor};
            scroll->offset_y = wheel_offset(scroll.read().offset_y, step, grid);
        }
    }
}

// With and Without keep the track and thumb queries apart, as both take Node for writing. Nothing
// happens unless there is exactly one grid and one thumb.
void handle_equipment_scrollbar(
    engine::MessageReader<engine::MouseMotion> motions,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<EquipmentContainer>>
        grids,
    engine::Query<engine::Mut<engine::Node>, engine::With<ScrollTrack>, engine::Without<ScrollThumb>> tracks,
    engine::Query<engine::Mut<engine::Node>, const engine::Interaction&, engine::With<ScrollThumb>,
                  engine::Without<ScrollTrack>>
        thumbs) {
    auto grid_item = grids.single();
    auto thumb_item = thumbs.single();
    if (!grid_item || !thumb_item) return;
    auto [scroll, computed] = *grid_item;
    auto [thumb, thumb_interaction] = *thumb_item;
    const GridMeasure grid{computed.size.y, computed.content_size.y, computed.inverse_scale_factor};
    const bool scrollable = grid_scrollable(grid);
    const engine::Display display = scrollable ? engine::Display::Flex : engine::Display::None;
    for (auto [track] : tracks) {
        if (track.read().display != display) track->display = display;
    }
    if (!scrollable) {
        if (thumb.read().display != engine::Display::None) thumb->display = engine::Display::None;
        // A grid that now fits, after a filter for instance, must not stay scrolled away.
        if (scroll.read().offset_y != 0.0f) scroll->offset_y = 0.0f;
        return;
    }
    float delta = 0.0f;
    // Motion is read before the press test, so movement made while the thumb is free is used up
    // and does not join a later drag.
    for (const engine::MouseMotion& motion : motions.read()) delta += motion.delta.y;
    float offset = scroll.read().offset_y;
    if (thumb_interaction == engine::Interaction::Pressed) {
        offset = dragged_offset(offset, delta, grid);
        if (offset != scroll.read().offset_y) scroll->offset_y = offset;
    }
    const auto [height, top] = thumb_geometry(offset, grid);
    engine::Node node = thumb.read();
    node.display = engine::Display::Flex;
    node.height = engine::percent(height);
    node.top = engine::percent(top);
    // Built on a copy and compared whole, so the thumb is written only when its size, place or
    // display differs.
    thumb.set_if_neq(node);
}

}  // namespace velmorin::game_state::hero_edition::equipment

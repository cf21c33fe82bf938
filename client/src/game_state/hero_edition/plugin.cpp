/*
 * Builds the hero edition screen and registers the systems that run it. On entry the camera,
 * header, body and footer are spawned, with the class, ability and equipment areas and the hero
 * card left empty behind marker components for the Update systems to fill. Edits go straight into
 * SquadsResource, and systems such as the header title and the class row learn of them through
 * change detection. edited_hero is the shared way to the hero under edit, and the other helpers
 * give common text and button behaviour.
 */
#include "game_state/hero_edition/plugin.hpp"

#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "game_state/common/menu_header.hpp"
#include "game_state/hero_edition/ability.hpp"
#include "game_state/hero_edition/card.hpp"
#include "game_state/hero_edition/class.hpp"
#include "game_state/hero_edition/equipment.hpp"
#include "game_state/hero_edition/equipment_filter.hpp"
#include "game_state/state_systems.hpp"
#include "rules/texts.hpp"

#include <utility>

namespace velmorin::game_state::hero_edition {

namespace {

constexpr engine::Color section_color = engine::Color::srgb(0.07f, 0.075f, 0.09f, 0.9f);
constexpr engine::Color section_border_color = engine::Color::srgb(0.26f, 0.28f, 0.34f, 1.0f);
constexpr engine::Color title_bar_color = engine::Color::srgb(0.12f, 0.13f, 0.17f, 1.0f);
constexpr engine::Color track_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.06f);
constexpr engine::Color thumb_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.3f);
// Same tint as section_color but nearly opaque, as the tooltip lies over other content.
constexpr engine::Color tooltip_color = engine::Color::srgb(0.07f, 0.075f, 0.09f, 0.97f);

using engine::px;

// flex_shrink 0 keeps a section at the height of its buttons, so a small window takes space from
// the lower row instead.
engine::Node section_box() {
    return engine::Node{.width = engine::percent(100.0f),
                        .min_height = px(0.0f),
                        .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(12.0f)},
                        .padding = engine::UiRect::all(px(10.0f)),
                        .border = engine::UiRect::all(px(1.0f)),
                        .flex_direction = engine::FlexDirection::Column,
                        .flex_shrink = 0.0f};
}

// Wraps its buttons onto new lines packed at the top left. The class buttons bring their own right
// and top gaps, so the area has no padding on those sides.
engine::Node button_area() {
    return engine::Node{.width = engine::percent(100.0f),
                        .align_content = engine::AlignContent::FlexStart,
                        .justify_content = engine::JustifyContent::FlexStart,
                        .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(4.0f)},
                        .padding = {.left = px(10.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(0.0f)},
                        .flex_wrap = engine::FlexWrap::Wrap};
}

// Returned as a tuple so it can be passed to spawn as one argument beside the node.
auto section_look() {
    return std::tuple{engine::BackgroundColor{section_color}, engine::BorderColor::all(section_border_color),
                      engine::BorderRadius::all(px(10.0f))};
}

}  // namespace

// Both indices are checked before use: with two squads, edited 2 gives null, and so does
// hero_edited 3 in a squad of three. The pointer leads into the squads' own vectors, so it must
// not be kept across a change to them.
const model::Hero* edited_hero(const common::SquadsResource& squads) {
    if (squads.edited >= squads.squads.size()) return nullptr;
    const model::Squad& squad = squads.squads[static_cast<std::size_t>(squads.edited)];
    if (squads.hero_edited >= squad.squad.size()) return nullptr;
    return &squad.squad[static_cast<std::size_t>(squads.hero_edited)];
}

// Runs the const lookup to keep one set of checks. The const can be cast away because the argument
// came in non-const.
model::Hero* edited_hero(common::SquadsResource& squads) {
    return const_cast<model::Hero*>(edited_hero(std::as_const(squads)));
}

// The key is the same for every hero and only the value varies; refresh_header_title relies on
// that to find the title.
common::LocalizedText hero_title(const model::Hero& hero) {
    return {.key = "Hero {value}", .value = rules::hero_display_name(hero)};
}

// Leaves the other fields of Text at their defaults; the equipment grid sets justify afterwards on
// the returned value.
engine::Text edition_text(std::string text, float size, const engine::Handle<engine::FontSource>& font,
                          engine::Color color) {
    engine::Text node_text;
    node_text.text = std::move(text);
    node_text.font = font;
    node_text.font_size = size;
    node_text.color = color;
    return node_text;
}

// Runs on each entry to the state, so each visit spawns its own camera.
void setup_hero_edition(engine::Commands commands) { commands.spawn(engine::camera_2d()); }

// With no hero there is no header, but the rest of the screen is still built; the class and
// equipment build systems then return early on the null hero.
void build_header(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                  engine::Res<common::AssetsResource> assets) {
    const model::Hero* hero = edited_hero(*squads);
    if (!hero) {
        // The squad edition screen names an existing hero before it comes here.
        engine::log::error(log_target, "No hero {} in squad {}", squads->hero_edited, squads->edited);
        return;
    }
    engine::log::info(log_target, "Hero edition of {} with {} abilities and {} equipments",
                      rules::hero_display_name(*hero), hero->abilities.size(), hero->equipments.size());
    common::spawn_menu_header(commands, assets->font, hero_title(*hero));
}

// Looks through every LocalizedText and picks the title by its key, since build_header keeps no
// entity for it.
void refresh_header_title(engine::Res<common::SquadsResource> squads,
                          engine::Query<engine::Mut<common::LocalizedText>> texts) {
    if (!squads.is_changed()) return;
    const model::Hero* hero = edited_hero(*squads);
    if (!hero) return;
    // An unnamed hero is titled by its class, which the class picker changes.
    common::LocalizedText title = hero_title(*hero);
    for (auto [text] : texts) {
        // Tested through read() so that an unchanged title is not written and marked changed.
        if (text.read().key == title.key && text.read() != title) *text = title;
    }
}

// The 70 pixel height equals the bottom inset of the root in build_hero_edition, so the two do not
// overlap; change both together.
void build_footer(engine::Commands commands, engine::Res<common::AssetsResource> assets) {
    engine::Node footer{.position_type = engine::PositionType::Absolute,
                        .left = px(0.0f),
                        .right = px(0.0f),
                        .bottom = px(0.0f),
                        .height = px(70.0f),
                        .align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::Center,
                        .padding = engine::UiRect::all(px(10.0f))};

    engine::Node back{.width = px(100.0f),
                      .height = px(50.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center};

    commands.spawn(footer).with_children([&](engine::ChildSpawner& bar) {
        bar.spawn(back, engine::Button{}, engine::Interaction::None, ButtonBack{},
                  engine::BackgroundColor{idle_color})
            .with_children([&](engine::ChildSpawner& button) {
                button.spawn(engine::Node{}, edition_text("Ok", 14.0f, assets->font, engine::Color::white()),
                             pass_pointer());
            });
    });
}

// Spawns one title bar without a parent and returns it for build_hero_edition to attach. The
// equipment title also gains the count text as a second child.
engine::Entity spawn_hero_edition_panels(engine::Commands& commands, const engine::Handle<engine::FontSource>& font,
                                         std::string title) {
    engine::Node bar{.align_items = engine::AlignItems::Center,
                     .align_self = engine::AlignSelf::FlexStart,
                     .margin = engine::UiRect{px(10.0f), px(0.0f), px(0.0f), px(8.0f)},
                     .padding = engine::UiRect{px(14.0f), px(14.0f), px(5.0f), px(5.0f)},
                     .border = engine::UiRect{px(4.0f), px(1.0f), px(1.0f), px(1.0f)}};
    engine::BorderColor border = engine::BorderColor::all(section_border_color);
    // The left border is four pixels wide against one elsewhere, and gold, which makes an accent
    // strip.
    border.left = gold_border_color;

    auto [shown, localized] = common::make_localized_text(std::move(title));
    // The flag goes on the stored text and the shown text is converted here, so both agree on
    // upper case.
    localized.uppercase = true;
    shown = common::uppercase_text(shown);
    engine::EntityCommands entity = commands.spawn(bar, engine::BackgroundColor{title_bar_color}, border,
                                                   engine::BorderRadius::all(px(6.0f)));
    entity.with_children([&](engine::ChildSpawner& children) {
        children.spawn(engine::Node{}, edition_text(std::move(shown), 18.0f, font), std::move(localized));
    });
    return entity.id();
}

// Spawns the larger parts loose and joins them near the end, so the add_child calls there give the
// tree and the order of siblings. Needs no hero, as the areas start empty.
void build_hero_edition(engine::Commands commands, engine::Res<common::AssetsResource> assets) {
    const engine::Handle<engine::FontSource>& font = assets->font;

    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .left = px(0.0f),
                      .right = px(0.0f),
                      .top = px(50.0f),
                      .bottom = px(70.0f),
                      .padding = engine::UiRect::all(px(10.0f)),
                      .flex_direction = engine::FlexDirection::Column};
    const engine::Entity body = commands.spawn(root).id();

    const engine::Entity class_title = spawn_hero_edition_panels(commands, font, "Class");
    const engine::Entity class_area = commands.spawn(button_area(), ClassContainer{}).id();
    const engine::Entity ability_title = spawn_hero_edition_panels(commands, font, "Abilities");
    const engine::Entity ability_area = commands.spawn(button_area(), AbilityContainer{}).id();

    const engine::Entity class_section = commands.spawn(section_box(), section_look()).id();
    const engine::Entity ability_section = commands.spawn(section_box(), section_look()).id();
    // Takes the height left by the two sections. min_height zero lets it shrink below its content,
    // which the scrolling grid inside depends on.
    engine::Node lower{.width = engine::percent(100.0f), .min_height = px(0.0f), .flex_grow = 1.0f};
    const engine::Entity lower_row = commands.spawn(lower).id();
    // The 66 percent here and the 34 percent of the card area together fill the row.
    engine::Node panel{.width = engine::percent(66.0f),
                       .min_height = px(0.0f),
                       .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(12.0f)},
                       .padding = engine::UiRect::all(px(10.0f)),
                       .border = engine::UiRect::all(px(1.0f)),
                       .flex_direction = engine::FlexDirection::Column};
    const engine::Entity equipment_panel = commands.spawn(panel, section_look()).id();

    const engine::Entity equipment_title = spawn_hero_edition_panels(commands, font, "Equipments");
    engine::Node count{.margin = {.left = px(10.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(0.0f)}};
    // Starting text only; handle_build_equipment replaces it and its colour when it first fills
    // the grid.
    commands.spawn(count, edition_text("0 / " + std::to_string(equipment::equipment_limit), 18.0f, font, gold_amount_color),
                   EquipmentCountText{})
        .set_parent(equipment_title);

    // A zero basis with growth sizes the grid from the space on offer and not from its buttons;
    // the surplus overflows and scrolls.
    engine::Node grid{.overflow = engine::Overflow::scroll_y(),
                      .min_height = px(0.0f),
                      .align_items = engine::AlignItems::FlexStart,
                      .align_content = engine::AlignContent::FlexStart,
                      .justify_content = engine::JustifyContent::FlexStart,
                      .padding = {.left = px(10.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(10.0f)},
                      .flex_wrap = engine::FlexWrap::Wrap,
                      .flex_grow = 1.0f,
                      .flex_basis = px(0.0f)};
    const engine::Entity equipment_grid = commands.spawn(grid, EquipmentContainer{}, engine::ScrollPosition{}).id();
    engine::Node row{.min_height = px(0.0f), .flex_grow = 1.0f, .flex_basis = px(0.0f)};
    const engine::Entity equipment_row = commands.spawn(row).id();
    engine::Node track{.width = px(8.0f), .margin = engine::UiRect{px(4.0f), px(6.0f), px(0.0f), px(10.0f)}};
    const engine::Entity scroll_track =
        commands.spawn(track, ScrollTrack{}, engine::BackgroundColor{track_color}, engine::BorderRadius::all(px(4.0f)))
            .id();
    // Absolute inside the track, so height and top in percent count against the track. It starts
    // at full height until handle_equipment_scrollbar sets both.
    engine::Node thumb{.position_type = engine::PositionType::Absolute,
                       .width = engine::percent(100.0f),
                       .height = engine::percent(100.0f)};
    // Has Interaction but no Button, so it reports a press for dragging while
    // handle_button_interaction leaves its colour alone.
    const engine::Entity scroll_thumb =
        commands.spawn(thumb, ScrollThumb{}, engine::Interaction::None, engine::BackgroundColor{thumb_color},
                       engine::BorderRadius::all(px(4.0f)))
            .id();
    engine::Node card_area{.width = engine::percent(34.0f),
                           .min_height = px(0.0f),
                           .align_items = engine::AlignItems::Center,
                           .padding = engine::UiRect{px(10.0f), px(10.0f), px(0.0f), px(12.0f)},
                           .flex_direction = engine::FlexDirection::Column};
    const engine::Entity card_container = commands.spawn(card_area, HeroCardContainer{}).id();

    engine::Node tooltip{.position_type = engine::PositionType::Absolute,
                         .width = px(280.0f),
                         .padding = engine::UiRect{px(14.0f), px(14.0f), px(4.0f), px(14.0f)},
                         .border = engine::UiRect::all(px(2.0f)),
                         .flex_direction = engine::FlexDirection::Column};
    // One entity carries both markers: DetailsContainer is what the class and equipment hovers
    // fill, HeroTooltip what handle_hero_tooltip works on. It is left without a parent and hidden,
    // with a global z index to lie above the panels.
    commands.spawn(tooltip, HeroTooltip{}, DetailsContainer{}, engine::BackgroundColor{tooltip_color},
                   engine::BorderColor::all(gold_border_color), engine::BorderRadius::all(px(10.0f)),
                   engine::GlobalZIndex{50}, engine::NodeVisibility::Hidden, pass_pointer());

    // Sibling order is layout order in these columns, so each title comes before its area and the
    // lower row comes last.
    commands.entity(class_section).add_child(class_title).add_child(class_area);
    commands.entity(ability_section).add_child(ability_title).add_child(ability_area);
    commands.entity(body).add_child(class_section).add_child(ability_section).add_child(lower_row);
    commands.entity(lower_row).add_child(equipment_panel).add_child(card_container);

    engine::Node filter_bar{.align_items = engine::AlignItems::Center,
                            .margin = engine::UiRect{px(10.0f), px(10.0f), px(0.0f), px(8.0f)},
                            .padding = engine::UiRect{px(10.0f), px(4.0f), px(0.0f), px(8.0f)},
                            .border = engine::UiRect::all(px(1.0f))};
    const engine::Entity filter_bar_entity =
        commands
            .spawn(filter_bar, engine::BackgroundColor{section_color}, engine::BorderColor::all(section_border_color),
                   engine::BorderRadius::all(px(8.0f)))
            .id();
    engine::Node icon{.align_items = engine::AlignItems::Center,
                      .margin = {.left = px(0.0f), .right = px(12.0f), .top = px(8.0f), .bottom = px(0.0f)},
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = px(3.0f)};
    const engine::Entity filter_icon = commands.spawn(icon).id();
    // Three centred bars of shrinking width draw the filter symbol without an image.
    for (float width : {22.0f, 14.0f, 6.0f}) {
        commands
            .spawn(sized_node(width, 4.0f), engine::BackgroundColor{gold_border_color}, engine::BorderRadius::all(px(2.0f)))
            .set_parent(filter_icon);
    }
    engine::Node filter_row{.flex_wrap = engine::FlexWrap::Wrap, .flex_grow = 1.0f};
    const engine::Entity filter_row_entity =
        commands.spawn(filter_row, equipment_filter::EquipmentFilterContainer{}).id();
    commands.entity(filter_bar_entity).add_child(filter_icon).add_child(filter_row_entity);

    // Buttons start idle and without ButtonSelected, which matches the filter emptied by
    // reset_equipment_filter on entry.
    for (const equipment_filter::FilterEntry& entry : equipment_filter::filter_entries) {
        engine::Node button{.margin = {.left = px(0.0f), .right = px(6.0f), .top = px(6.0f), .bottom = px(0.0f)},
                            .padding = engine::UiRect{px(8.0f), px(8.0f), px(3.0f), px(3.0f)}};
        engine::EntityCommands filter_button =
            commands.spawn(button, engine::Button{}, engine::Interaction::None,
                           equipment_filter::EquipmentFilterButton{entry.key}, engine::BackgroundColor{idle_color},
                           engine::BorderRadius::all(px(4.0f)));
        auto [shown, localized] = common::make_localized_text(std::string(entry.label));
        filter_button.with_children([&](engine::ChildSpawner& label) {
            label.spawn(engine::Node{}, edition_text(std::move(shown), 14.0f, font), std::move(localized),
                        pass_pointer());
        });
        filter_button.set_parent(filter_row_entity);
    }

    // The filter bar stands outside equipment_row, so it stays in place while the grid scrolls.
    commands.entity(equipment_panel).add_child(equipment_title).add_child(filter_bar_entity).add_child(equipment_row);
    commands.entity(equipment_row).add_child(equipment_grid).add_child(scroll_track);
    commands.entity(scroll_track).add_child(scroll_thumb);
}

// Leaving needs no commit step here, as the pickers have already written their edits into
// SquadsResource.
void handle_hero_edition_interaction(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<ButtonBack>,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::ResMut<engine::NextState<GameState>> next_state) {
    for (auto [interaction, background] : buttons) {
        switch (interaction) {
            case engine::Interaction::Pressed: next_state->set(GameState::SquadEdition); break;
            case engine::Interaction::Hovered: background->color = hovered_color; break;
            case engine::Interaction::None: background->color = idle_color; break;
        }
    }
}

// Handles colour only, for whatever carries Button, the back button included.
void handle_button_interaction(engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                                             const ButtonSelected*, engine::With<engine::Button>,
                                             engine::Changed<engine::Interaction>>
                                   buttons) {
    for (auto [interaction, background, selected] : buttons) {
        switch (interaction) {
            // A press is left to the button's own system, which knows whether it selects,
            // deselects or is refused.
            case engine::Interaction::Pressed: break;
            case engine::Interaction::Hovered:
                if (!selected) background->color = hovered_color;
                break;
            // Selected buttons regain their own colour when the pointer leaves; without the test
            // they would look idle.
            case engine::Interaction::None: background->color = selected ? selected_color : idle_color; break;
        }
    }
}

void HeroEditionPlugin::build(engine::App& app) const {
    // Created when the plugin is built, since reset_equipment_filter takes it as ResMut on entry.
    app.init_resource<equipment_filter::EquipmentFilter>();
    app.add_systems(engine::OnEnter{GameState::HeroEdition},
                    engine::systems(equipment_filter::reset_equipment_filter, setup_hero_edition, build_header,
                                    build_hero_edition, build_footer));
    // The state condition matters: off this screen a changed class would send handle_build_class
    // looking for its single area, and the lack of one stops the program.
    app.add_systems(engine::Update,
                    engine::systems(handle_hero_edition_interaction, refresh_header_title, class_::handle_build_class,
                                    class_::handle_class_interaction, handle_button_interaction,
                                    ability::handle_build_ability, ability::handle_ability_interaction,
                                    equipment::handle_build_equipment, equipment::handle_equipment_interaction,
                                    equipment_filter::handle_equipment_filter_interaction,
                                    equipment::handle_equipment_scroll, equipment::handle_equipment_scrollbar,
                                    card::handle_build_hero_card, card::handle_hero_tooltip)
                        .run_if(engine::in_state(GameState::HeroEdition)));
    app.add_systems(engine::OnExit{GameState::HeroEdition}, remove_state);
}

}  // namespace velmorin::game_state::hero_edition

/*
 * Shows the squads as a scrollable list in which one can be selected, edited, deleted, created or
 * played. Each button carries a SquadsEvent, and handle_squads_interaction turns a press into a
 * change of SquadsResource or of the game state. handle_change_squads notices the changed resource
 * and rebuilds the rows one run later; since rows hold plain indices, the old ones are marked
 * stale when the list changes. handle_squads_scroll moves the list and shows the create button in
 * the list or in the footer, depending on whether the list overflows. Creating a squad leaves for
 * the text input state and is finished here once the name arrives.
 */
#include "game_state/squads/plugin.hpp"

#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "game_state/common/add_icon.hpp"
#include "game_state/common/clipped_line.hpp"
#include "game_state/common/list_scroll.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/menu_header.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/squad_playable.hpp"
#include "game_state/common/trash_icon.hpp"
#include "game_state/state_systems.hpp"
#include "rules/costs.hpp"
#include "util/stop.hpp"

#include <string>

namespace velmorin::game_state::squads {

namespace {

using common::centred;
using common::gold_amount_color;
using common::gold_border_color;
using common::menu_button_hover_color;
using common::menu_button_rest_color;
using common::menu_text;
using common::over_limit_color;
using common::selected_color;

constexpr std::string_view log_target = "velmorin::game_state::squads";
constexpr engine::Color delete_color = engine::Color::srgb(0.75f, 0.12f, 0.12f, 1.0f);
constexpr engine::Color delete_hover_color = engine::Color::srgb(1.0f, 0.5f, 0.5f, 0.5f);
constexpr engine::Color badge_color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.45f);

engine::Node sized(float width, float height) {
    return engine::Node{.width = engine::px(width), .height = engine::px(height)};
}

// Bundles what handle_squads_interaction matches on: an Interaction, the event and a background it
// can recolour. A button lacking one of them is skipped there.
auto button(SquadsEvent event, engine::Node node, engine::Color background = menu_button_rest_color) {
    return std::tuple{std::move(node), engine::Button{}, engine::Interaction::None, event,
                      engine::BackgroundColor{background}};
}

// Shared by the create button and its placeholder so that both take the same room: at least 130 px
// plus 10 px of margin above and below, 150 in all. If they differed, swapping them would change
// the list's height and could flip the scrollable test back and forth.
engine::Node list_create_box() {
    return engine::Node{.width = engine::px(450.0f),
                        .min_height = engine::px(130.0f),
                        .margin = engine::UiRect::axes(engine::px(0.0f), engine::px(10.0f))};
}

// Takes up spare height. One at each end of the list centres short content, and both shrink to
// nothing once the rows overflow.
engine::Node spacer() {
    return engine::Node{.flex_grow = 1.0f};
}

// Writes index into the row's three buttons, so a row is right only while its squad keeps its
// place in the vector. After a removal the rows must be marked stale and rebuilt.
void spawn_row(engine::ChildSpawner& list, const model::Squad& squad, std::size_t index, bool selected,
               const common::AssetsResource& assets) {
    engine::Node row{.align_items = engine::AlignItems::Center,
                     .margin = engine::UiRect::axes(engine::px(0.0f), engine::px(10.0f))};

    // The padding is given as left, right, top, bottom: the 30 px at the top move the name down,
    // away from the cost badge in the corner.
    engine::Node card{.width = engine::px(450.0f),
                      .min_height = engine::px(130.0f),
                      .margin = engine::UiRect::axes(engine::px(10.0f), engine::px(0.0f)),
                      .padding = engine::UiRect{engine::px(10.0f), engine::px(10.0f), engine::px(30.0f),
                                                engine::px(8.0f)},
                      .flex_direction = engine::FlexDirection::Column};
    card = centred(card);

    // The 36 px at the sides keep the pictures off the delete button, which covers the strip from
    // 6 to 32 px off the card's right edge. Wrapping lets a large squad make the card taller than
    // its minimum.
    engine::Node classes{.width = engine::percent(100.0f),
                         .justify_content = engine::JustifyContent::Center,
                         .margin = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(6.0f),
                                    .bottom = engine::px(0.0f)},
                         .padding = engine::UiRect::axes(engine::px(36.0f), engine::px(0.0f)),
                         .flex_wrap = engine::FlexWrap::Wrap,
                         .row_gap = engine::px(4.0f),
                         .column_gap = engine::px(4.0f)};

    // Absolute placement takes the badge, and the delete button below, out of the card's column,
    // so they use no room meant for the name and the pictures.
    engine::Node badge{.position_type = engine::PositionType::Absolute,
                       .right = engine::px(8.0f),
                       .top = engine::px(6.0f),
                       .align_items = engine::AlignItems::Center,
                       .padding = engine::UiRect{engine::px(8.0f), engine::px(8.0f), engine::px(2.0f),
                                                 engine::px(2.0f)},
                       .border = engine::UiRect::all(engine::px(2.0f)),
                       .column_gap = engine::px(3.0f)};

    engine::Node remove = centred(sized(26.0f, 26.0f));
    remove.position_type = engine::PositionType::Absolute;
    remove.right = engine::px(6.0f);
    remove.bottom = engine::px(5.0f);

    engine::Node picture = sized(24.0f, 24.0f);
    picture.border = engine::UiRect::all(engine::px(1.0f));

    const std::uint32_t cost = rules::squad_cost(squad.squad);
    const engine::Handle<engine::FontSource>& font = assets.font;
    list.spawn(row).with_children([&](engine::ChildSpawner& wrapper) {
        wrapper.spawn(button({SquadsEvent::Kind::Select, index}, centred(sized(32.0f, 32.0f))))
            .with_children([&](engine::ChildSpawner& select) {
                // The dot exists in every row and is merely transparent when not selected, so the
                // selection does not affect the layout.
                select.spawn(sized(16.0f, 16.0f),
                             engine::BackgroundColor{selected ? selected_color : engine::Color::transparent()},
                             engine::BorderRadius::max());
            });
        wrapper.spawn(button({SquadsEvent::Kind::Edit, index}, card)).with_children([&](engine::ChildSpawner& c) {
            engine::Node name_box{.width = engine::percent(100.0f)};
            c.spawn(common::clipped_line_box(name_box, common::KeptEnd::Start))
                .with_children([&](engine::ChildSpawner& line) {
                    line.spawn(common::clipped_line(), common::one_line(menu_text(squad.name, 22.0f, font)));
                });
            c.spawn(classes).with_children([&](engine::ChildSpawner& row_of_classes) {
                for (const model::Hero& hero : squad.squad) {
                    row_of_classes.spawn(picture, engine::UiImage{common::class_skin_image(assets, hero.class_)},
                                         engine::BorderColor::all(gold_border_color),
                                         engine::BorderRadius::all(engine::px(4.0f)));
                }
            });
            c.spawn(badge, engine::BackgroundColor{badge_color}, engine::BorderColor::all(gold_amount_color),
                    engine::BorderRadius::max())
                .with_children([&](engine::ChildSpawner& b) {
                    b.spawn(sized(18.0f, 18.0f), engine::UiImage{assets.coins_image});
                    // The inserted Text takes the place of the one from menu_text, so that the
                    // number gets the colour that belongs to its cost.
                    b.spawn(engine::Node{}, menu_text(std::to_string(cost), 12.0f, font))
                        .insert(engine::Text{std::to_string(cost), font, 12.0f, squad_cost_color(cost)});
                });
            engine::EntityCommands bin =
                c.spawn(button({SquadsEvent::Kind::Delete, index}, remove, delete_color));
            common::spawn_trash_icon(bin);
        });
    });
}

}  // namespace

// A cost equal to the limit still counts as within it and stays gold; one point more changes the
// colour.
engine::Color squad_cost_color(std::uint32_t cost) {
    return cost > rules::squad_cost_limit ? over_limit_color : gold_amount_color;
}

// Takes the index from before the removal and the length after it. Removing an earlier squad
// shifts the selected one down: selected 3 and removed 1, with 4 left, gives 2. Removing the
// selected last squad moves to the new last: selected 4 and removed 4, with 4 left, gives 3.
// Removing a selected squad further up keeps the index, which now names its successor. An empty
// list gives 0, so a result of 0 does not prove that a squad exists.
std::uint64_t selected_after_delete(std::uint64_t selected, std::size_t removed, std::size_t length) {
    if (removed < selected) --selected;
    if (selected < length) return selected;
    // The test for 0 is needed because length is unsigned: 0 - 1 would wrap round to a huge index.
    return length == 0 ? 0 : length - 1;
}

// Returns the button without an event or a marker. The caller inserts both, since the interaction
// and scroll systems find the button by them. Any variant other than 0 gives the footer's form.
engine::EntityCommands spawn_squads_create_button(engine::Commands& commands, const common::AssetsResource& assets,
                                                  std::uint8_t variant) {
    engine::Node node;
    if (variant == 0) {
        node = list_create_box();
    } else {
        node.width = engine::px(140.0f);
        node.min_height = engine::px(50.0f);
        // Hidden until handle_squads_scroll has measured the list and found that it overflows.
        node.display = engine::Display::None;
    }
    node.column_gap = engine::px(8.0f);
    node = centred(node);
    engine::EntityCommands created =
        commands.spawn(node, engine::Button{}, engine::Interaction::None,
                       engine::BackgroundColor{menu_button_rest_color});
    created.with_children([&](engine::ChildSpawner& b) {
        b.spawn(common::menu_localized_text("Create squad", 14.0f, assets.font));
    });
    common::spawn_add_icon(created, 16.0f);
    return created;
}

// Appends to the container and clears nothing, so a refill has to despawn the old children first,
// as handle_change_squads does. The children end up as spacer, rows, create button, placeholder,
// spacer; the create button is spawned through commands and attached by hand, which is why
// with_children is called once before it and once after.
void rebuild_squad_list(engine::Commands& commands, const common::SquadsResource& squads,
                        const common::AssetsResource& assets, engine::Entity container) {
    engine::EntityCommands list = commands.entity(container);
    list.with_children([&](engine::ChildSpawner& children) {
        children.spawn(spacer());
        for (std::size_t i = 0; i < squads.squads.size(); ++i)
            spawn_row(children, squads.squads[i], i, i == squads.selected, assets);
    });
    engine::Entity create = spawn_squads_create_button(commands, assets, 0)
                                .insert(SquadsEvent{SquadsEvent::Kind::Create}, SquadsListCreateButton{})
                                .id();
    list.add_child(create);
    engine::Node placeholder = list_create_box();
    // Hidden at first because the real button is showing; handle_squads_scroll swaps the two when
    // the list overflows.
    placeholder.display = engine::Display::None;
    list.with_children([&](engine::ChildSpawner& children) {
        children.spawn(placeholder, SquadsCreateButtonPlaceholder{});
        children.spawn(spacer());
    });
}

void setup_squads(engine::Commands commands) { commands.spawn(engine::camera_2d()); }

void build_squads(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets,
                  engine::Res<common::SquadsResource> squads) {
    // menu_assets turns the optional resource into a plain reference, so the code below has no
    // case for absent assets.
    const common::AssetsResource& loaded = common::menu_assets(assets);
    common::spawn_menu_header(commands, loaded.font, common::LocalizedText{.key = "Squads"});

    // The list ends 70 px above the bottom edge, which is the height build_footer gives the
    // footer. Content is packed from the start rather than centred, because centred rows that
    // overflow would stick out above the top, where scrolling cannot reach; the spacers do the
    // centring instead.
    engine::Node list{.position_type = engine::PositionType::Absolute,
                      .overflow = engine::Overflow::scroll_y(),
                      .left = engine::px(0.0f),
                      .right = engine::px(0.0f),
                      .top = engine::px(50.0f),
                      .bottom = engine::px(70.0f),
                      .align_items = engine::AlignItems::Center,
                      .align_content = engine::AlignContent::Center,
                      .justify_content = engine::JustifyContent::FlexStart,
                      .flex_direction = engine::FlexDirection::Column};
    engine::Entity container = commands.spawn(list, engine::ScrollPosition{}, SquadsContainer{}).id();

    auto [track, thumb] = common::spawn_scroll_bar(commands, 60.0f, 80.0f);
    // The helper returns bare entities, and these markers are what handle_squads_scroll looks for.
    commands.entity(track).insert(SquadsScrollTrack{});
    commands.entity(thumb).insert(SquadsScrollThumb{});

    // Filled through the entity id, as the container is only queued at this point and a query
    // could not find it yet.
    rebuild_squad_list(commands, *squads, loaded, container);
    engine::log::info(log_target, "Squads screen with {} squads", squads->squads.size());
}

void build_footer(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets) {
    const common::AssetsResource& loaded = common::menu_assets(assets);
    // Back and Play are placed absolutely at the two ends, so the create button is the only child
    // in the flow and stays centred although its neighbours are 50 and 100 px wide. The height of
    // 70 is a 50 px button with 10 px above and below.
    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .left = engine::px(0.0f),
                      .right = engine::px(0.0f),
                      .bottom = engine::px(0.0f),
                      .height = engine::px(70.0f),
                      .padding = engine::UiRect::all(engine::px(10.0f))};
    root = centred(root);

    engine::Node back = centred(sized(50.0f, 50.0f));
    back.position_type = engine::PositionType::Absolute;
    back.left = engine::px(10.0f);
    back.bottom = engine::px(10.0f);
    engine::Node play = centred(sized(100.0f, 50.0f));
    play.position_type = engine::PositionType::Absolute;
    play.right = engine::px(10.0f);
    play.bottom = engine::px(10.0f);
    engine::Node icon{.width = engine::px(24.0f)};

    engine::EntityCommands footer = commands.spawn(root);
    engine::Entity back_button = commands.spawn(button({SquadsEvent::Kind::Back}, back))
                                     .with_children([&](engine::ChildSpawner& b) {
                                         // Pass lets the pointer through the picture, so hovering
                                         // or pressing the icon still counts for the button under
                                         // it.
                                         b.spawn(icon, engine::UiImage{loaded.back_image}, engine::FocusPolicy::Pass);
                                     })
                                     .id();
    engine::Entity create = spawn_squads_create_button(commands, loaded, 1)
                                .insert(SquadsEvent{SquadsEvent::Kind::Create}, SquadsFooterCreateButton{})
                                .id();
    engine::Entity play_button = commands.spawn(button({SquadsEvent::Kind::Play}, play))
                                     .with_children([&](engine::ChildSpawner& b) {
                                         b.spawn(common::menu_localized_text("Play", 14.0f, loaded.font));
                                     })
                                     .id();
    footer.add_child(back_button).add_child(create).add_child(play_button);
}

// First handles the buttons whose Interaction changed since the last run, so a button held down
// acts once and not every frame, then any name that has come in. Look-ups go through squads.read()
// and real writes through -> or *, because handle_change_squads rebuilds the list whenever the
// resource is reported as changed. creating is a Local and so survives the stay in the text input
// state.
void handle_squads_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const SquadsEvent&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::Without<common::StaleListRow>>
        buttons,
    engine::Query<engine::Entity, const SquadsEvent&> rows,
    engine::MessageReader<common::InputTextEvent> names, engine::ResMut<common::SquadsResource> squads,
    engine::ResMut<engine::NextState<GameState>> next_state, engine::ResMut<common::InputTextResource> request,
    engine::MessageWriter<toast::ToastEvent> toasts, engine::Local<bool> creating) {
    using Kind = SquadsEvent::Kind;
    // True for the kinds whose index points into the vector. Back, Create and Play depend on no
    // row and stay usable after the list has changed.
    const auto names_a_squad = [](const SquadsEvent& event) {
        return event.kind == Kind::Select || event.kind == Kind::Edit || event.kind == Kind::Delete;
    };
    bool list_changed = false;
    for (auto [interaction, event, background] : buttons) {
        // After a deletion in this loop the remaining row events still hold old indices. With four
        // squads and number 1 deleted, a press on row 2 would hit what used to be squad 3.
        if (list_changed && names_a_squad(event)) continue;
        // The selected squad's button keeps its look and does nothing.
        if (event.kind == Kind::Select && event.index == squads.read().selected) continue;
        const bool removing = event.kind == Kind::Delete;
        // Hover and rest recolour the button and go on to the next one. A press alone reaches the
        // second switch, whose breaks leave that switch and not the loop.
        switch (interaction) {
            case engine::Interaction::Hovered:
                background->color = removing ? delete_hover_color : menu_button_hover_color;
                continue;
            case engine::Interaction::None:
                background->color = removing ? delete_color : menu_button_rest_color;
                continue;
            case engine::Interaction::Pressed: break;
        }
        switch (event.kind) {
            case Kind::Select:
                // Tested before the write, so an index out of range neither alters selected nor
                // sets off a rebuild.
                if (event.index >= squads.read().squads.size()) break;
                squads->selected = event.index;
                break;
            case Kind::Back: next_state->set(GameState::Home); break;
            case Kind::Create:
                // The request names Squads as its state because this system, which reads the
                // answer, runs in no other.
                next_state->set(GameState::InputText);
                *request = common::InputTextResource{squad_name_limit, "Enter squad name", GameState::Squads};
                *creating = true;
                break;
            case Kind::Edit:
                if (event.index >= squads.read().squads.size()) break;
                // edited is kept apart from selected, so opening a squad does not make it the one
                // Play uses.
                squads->edited = event.index;
                next_state->set(GameState::SquadEdition);
                break;
            case Kind::Delete: {
                // A row of a list not rebuilt yet may name a squad that is gone.
                if (event.index >= squads.read().squads.size()) {
                    engine::log::warn(log_target, "Delete of squad {} ignored: the list has {}", event.index,
                                      squads.read().squads.size());
                    break;
                }
                common::SquadsResource& resource = *squads;
                // The erase comes first, as selected_after_delete expects the length after the
                // removal.
                resource.squads.erase(resource.squads.begin() + static_cast<std::ptrdiff_t>(event.index));
                resource.selected = selected_after_delete(resource.selected, event.index, resource.squads.size());
                list_changed = true;
                break;
            }
            case Kind::Play:
                // Gets the next state and the toast writer, so what follows a press of Play is
                // decided there and not in this switch.
                common::check_squad_playable(squads.read().squads, squads.read().selected, *next_state, toasts);
                break;
        }
    }
    // One press of Create makes one squad, however many names arrive.
    if (*creating) {
        for (const common::InputTextEvent& name : names.read()) {
            common::SquadsResource& resource = *squads;
            resource.squads.push_back(model::Squad{name.text, {}});
            // The new squad was appended, so its index is the size minus one: with three squads
            // before, edited becomes 3. The selection stays as it was.
            resource.edited = resource.squads.size() - 1;
            *creating = false;
            next_state->set(GameState::SquadEdition);
            list_changed = true;
            break;
        }
    }
    // Drops names that were not asked for, so an old one is not taken for the answer to a later
    // press of Create.
    names.clear();
    // The old rows stay on screen until the rebuild in a later run. The button query skips marked
    // rows, so a press in between cannot act on the wrong squad.
    if (list_changed) common::mark_rows_stale(commands, rows, names_a_squad);
}

// The flag is tested before it is set, so the rebuild comes one run after the change: run 1 sees
// the change and sets pending, run 2 clears and refills the list. A change reported in run 2 sets
// the flag again after its reset and is not lost.
void handle_change_squads(engine::Commands commands, engine::Res<common::SquadsResource> squads,
                          std::optional<engine::Res<common::AssetsResource>> assets,
                          engine::Query<engine::Entity, engine::With<SquadsContainer>> containers,
                          engine::Local<bool> pending) {
    if (*pending) {
        auto container = containers.single();
        if (!container) util::stop_program("The squads screen needs exactly one list");
        const engine::Entity list = std::get<0>(*container);
        // Removes the rows, the spacers, the create button and its placeholder, all of which
        // rebuild_squad_list spawns again. The container itself stays, and with it its
        // ScrollPosition.
        commands.entity(list).despawn_descendants();
        rebuild_squad_list(commands, *squads, common::menu_assets(assets), list);
        *pending = false;
    }
    if (squads.is_changed()) *pending = true;
}

void handle_squads_scroll(
    engine::MessageReader<engine::MouseWheel> wheels, engine::MessageReader<engine::MouseMotion> motions,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<SquadsContainer>>
        lists,
    engine::Query<engine::Mut<engine::Node>, const engine::Interaction&, engine::With<SquadsScrollThumb>> thumbs,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsScrollTrack>> tracks,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsListCreateButton>> list_create,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsCreateButtonPlaceholder>> placeholders,
    engine::Query<engine::Mut<engine::Node>, engine::With<SquadsFooterCreateButton>> footer_create) {
    // Worked out before the early return, so the amounts are simply dropped when there is no list
    // or thumb to move.
    const float wheel = common::wheel_pixels(wheels);
    const float drag = common::drag_delta(motions);
    auto list = lists.single();
    auto thumb = thumbs.single();
    // Unlike handle_change_squads, this system just waits when it does not find exactly one of
    // each.
    if (!list || !thumb) return;
    auto [scroll, computed] = *list;
    auto [thumb_node, thumb_interaction] = *thumb;
    const common::ListMeasure measure = common::measure_list(computed);
    const bool scrollable = common::list_scrollable(measure);

    // When the list overflows, the track, the placeholder and the footer's create button show;
    // otherwise the list's own button does. One create button is thus visible at a time, and the
    // placeholder keeps the measured height the same in both cases.
    for (auto [track] : tracks) common::set_display(track, scrollable);
    for (auto [node] : list_create) common::set_display(node, !scrollable);
    for (auto [node] : placeholders) common::set_display(node, scrollable);
    for (auto [node] : footer_create) common::set_display(node, scrollable);
    // The drag amount is passed whether or not the thumb is held; the pressed flag tells
    // scroll_list which case it is.
    common::scroll_list(scroll, thumb_node, thumb_interaction == engine::Interaction::Pressed, scrollable, measure,
                        wheel, drag);
}

void SquadsPlugin::build(engine::App& app) const {
    // The interaction system takes this resource and reads the message below, so both are
    // registered before any system is added.
    app.init_resource<common::InputTextResource>();
    app.add_message<common::InputTextEvent>();
    app.add_systems(engine::OnEnter{GameState::Squads},
                    engine::systems(engine::system<setup_squads>(), engine::system<build_squads>(),
                                    engine::system<build_footer>()));
    // The condition covers all three systems, which rely on entities that the OnEnter systems
    // spawn; outside this state handle_change_squads would find no list and stop the program.
    app.add_systems(engine::Update,
                    engine::systems(engine::system<handle_squads_interaction>(),
                                    engine::system<handle_change_squads>(), engine::system<handle_squads_scroll>())
                        .run_if(engine::in_state(GameState::Squads)));
    app.add_systems(engine::OnExit{GameState::Squads}, remove_state);
}

}  // namespace velmorin::game_state::squads

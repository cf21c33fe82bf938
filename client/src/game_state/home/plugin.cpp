/*
 * Draws the home screen and acts on its buttons. On entering the Home state it spawns a camera,
 * the menu and a corner tutorial button, each button carrying a `HomeEvent` component. While the
 * state lasts, the interaction handler reads that component back from a pressed button and changes
 * the game state, opens the settings panel, restarts the tutorial or closes the window. The shared
 * `Tutorial` resource holds the stage that decides how Play and Squads behave. Entry also arms a
 * frame countdown, after which free memory is handed back to the system once.
 */
#include "game_state/home/plugin.hpp"

#include "engine/log/log.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/camera.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/squad_playable.hpp"
#include "game_state/common/user_data/tutorial_file.hpp"
#include "game_state/state_systems.hpp"

#include <limits>
#include <string>
#include <utility>

namespace velmorin::game_state::home {

namespace {

using common::menu_button_rest_color;
using common::menu_localized_text;
using common::menu_text;
using common::Tutorial;
using common::tutorial_file;
using common::tutorial_pending;
namespace tutorial_stage = common::tutorial_stage;

constexpr engine::Color badge_color = engine::Color::srgb(0.25f, 0.85f, 0.25f, 1.0f);
constexpr engine::Color badge_border_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.35f);
constexpr engine::Color title_shadow_color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.5f);

// The rectangle's values run left, right, top, bottom, so the margin is 10 px above and below and
// none at the sides.
engine::Node menu_button_box() {
    engine::Node node = common::menu_centred_box(engine::px(250.0f), engine::px(100.0f));
    node.margin = engine::UiRect{engine::px(0.0f), engine::px(0.0f), engine::px(10.0f), engine::px(10.0f)};
    node.padding = engine::UiRect::all(engine::px(10.0f));
    return node;
}

// The event travels on the button entity itself, so `handle_home_interaction` can tell the buttons
// apart without keeping entity ids. A new button needs both its own event and a case in that
// switch.
auto menu_button(HomeEvent event) {
    return std::tuple{menu_button_box(), engine::Button{}, engine::Interaction::None, event,
                      engine::BackgroundColor{menu_button_rest_color}};
}

// The name is shown as it is in both languages; without a selected squad the
// button still stands, and pressing it says why nothing happens.
std::pair<std::string, common::LocalizedText> play_label(const common::SquadsResource& squads) {
    // This also covers an empty squad list: with size 0 and index 0, 0 >= 0 holds and the plain
    // label is used before anything is indexed.
    if (squads.selected >= squads.squads.size()) return common::make_localized_text("Play");
    const std::string& name = squads.squads[static_cast<std::size_t>(squads.selected)].name;
    // The key keeps its placeholder and the name is stored beside it, while the first half of the
    // pair is the text already filled in. A squad named "Wolves" gives "Play with Wolves" as the
    // shown string.
    common::LocalizedText localized{.key = "Play with {value}", .value = name};
    // Braced initialisers are evaluated left to right, so the key is read before `localized` is
    // moved from. Swapping the two halves would read a moved-from key.
    return {common::replace_placeholder(localized.key, "{value}", name), std::move(localized)};
}

}  // namespace

void setup_home(engine::Commands commands) { commands.spawn(engine::camera_2d()); }

void build_home(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets,
                engine::Res<common::SquadsResource> squads) {
    const engine::Handle<engine::FontSource>& font = common::menu_font(assets);

    engine::Node root = common::menu_screen_root();
    root.align_content = engine::AlignContent::Center;

    engine::Node title{.margin = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(0.0f),
                                  .bottom = engine::px(40.0f)}};
    engine::Text title_text = menu_text("VELMORIN", 96.0f, font);
    title_text.shadow = engine::TextShadow{.offset = {0.0f, 4.0f}, .color = title_shadow_color};

    // The negative offsets let the badge overhang the button's top right corner by 10 px. Minimum
    // width equals height, so a short count sits in a 28 px circle, and a longer one stretches it
    // into a pill, with 8 px of padding on each side.
    engine::Node badge{.position_type = engine::PositionType::Absolute,
                       .right = engine::px(-10.0f),
                       .top = engine::px(-10.0f),
                       .height = engine::px(28.0f),
                       .min_width = engine::px(28.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .padding = engine::UiRect{engine::px(8.0f), engine::px(8.0f), engine::px(0.0f),
                                                 engine::px(0.0f)},
                       .border = engine::UiRect::all(engine::px(2.0f))};

    // Both halves are local values that the Play button's closure moves out, so they can be used
    // only once below.
    auto [play_shown, play_localized] = play_label(*squads);
    engine::log::info(log_target, "Home screen with {} squads", squads->squads.size());
    const std::string squad_count = std::to_string(squads->squads.size());

    commands.spawn(root, HomeComponent{}).with_children([&](engine::ChildSpawner& menu) {
        menu.spawn(title, std::move(title_text));
        menu.spawn(menu_button(HomeEvent::Play)).with_children([&](engine::ChildSpawner& button) {
            button.spawn(engine::Node{}, menu_text(std::move(play_shown), 22.0f, font), std::move(play_localized));
        });
        menu.spawn(menu_button(HomeEvent::Squads)).with_children([&](engine::ChildSpawner& button) {
            button.spawn(menu_localized_text("Squads", 22.0f, font));
            // The badge lies over the button, so it passes focus on and ignores picking; otherwise
            // it would take presses on that corner away from Squads.
            button
                .spawn(badge, engine::BackgroundColor{badge_color}, engine::BorderColor::all(badge_border_color),
                       engine::BorderRadius::max(), engine::FocusPolicy::Pass, engine::Pickable::ignore())
                .with_children([&](engine::ChildSpawner& count) {
                    count.spawn(engine::Node{}, menu_text(squad_count, 14.0f, font), engine::FocusPolicy::Pass);
                });
        });
        menu.spawn(menu_button(HomeEvent::Settings)).with_children([&](engine::ChildSpawner& button) {
            button.spawn(menu_localized_text("Settings", 22.0f, font));
        });
        menu.spawn(menu_button(HomeEvent::Quit)).with_children([&](engine::ChildSpawner& button) {
            button.spawn(menu_localized_text("Quit", 22.0f, font));
        });
    });

    // Placed absolutely, 16 px from the left and bottom edges, and spawned apart from the menu
    // root, so it takes no part in the layout of the centred column.
    engine::Node tutorial{.position_type = engine::PositionType::Absolute,
                          .left = engine::px(16.0f),
                          .bottom = engine::px(16.0f),
                          .align_items = engine::AlignItems::Center,
                          .justify_content = engine::JustifyContent::Center,
                          .padding = engine::UiRect::axes(engine::px(14.0f), engine::px(10.0f))};
    commands
        .spawn(tutorial, engine::Button{}, engine::Interaction::None, HomeEvent::Tutorial,
               engine::BackgroundColor{menu_button_rest_color})
        .with_children([&](engine::ChildSpawner& button) {
            button.spawn(menu_localized_text("Tutorial", 14.0f, font), engine::FocusPolicy::Pass);
        });
}

// The `Changed` filter yields only buttons whose interaction has just changed, so holding a button
// down does not repeat its action every frame. `react_to_interaction` is given the background as
// well, and only a true result from it reaches the switch.
void handle_home_interaction(engine::Commands commands,
                             engine::Query<const engine::Interaction&, const HomeEvent&,
                                           engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>>
                                 buttons,
                             engine::ResMut<Tutorial> tutorial, engine::ResMut<engine::NextState<GameState>> next_state,
                             engine::MessageWriter<toast::ToastEvent> toasts,
                             engine::Res<common::SquadsResource> squads, engine::Res<common::SettingsResource> settings,
                             std::optional<engine::Res<common::AssetsResource>> assets,
                             engine::Res<common::UserDataWriterResource> writer,
                             engine::Query<engine::Entity, engine::With<common::SettingsPanel>> panels,
                             engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows) {
    for (auto [interaction, event, background] : buttons) {
        if (!common::react_to_interaction(interaction, background)) continue;
        switch (event) {
            case HomeEvent::Play:
                // `read()` looks at the stage without marking the resource as changed; the arrow
                // is kept for real writes. At this stage the playable check is skipped, so Play
                // works even with no squad selected.
                if (tutorial.read().stage == tutorial_stage::first_battle) {
                    // The practice battle brings its own squad.
                    tutorial->stage = tutorial_stage::practice_battle;
                    next_state->set(GameState::MatchMaking);
                } else {
                    // The check receives both the next state and the toast writer, so entering a
                    // battle or explaining a refusal is left to it.
                    common::check_squad_playable(squads->squads, squads->selected, *next_state, toasts);
                }
                break;
            case HomeEvent::Squads:
                // The stage moves on only from `build_squad`; at any other stage it is left alone,
                // and the squads screen opens either way.
                if (tutorial.read().stage == tutorial_stage::build_squad) tutorial->stage = tutorial_stage::your_squads;
                next_state->set(GameState::Squads);
                break;
            case HomeEvent::Settings: {
                // Assets are optional here, so an empty set is passed when there are none and the
                // panel can still be opened.
                const common::AssetsResource no_assets{};
                spawn_settings_panel(commands, assets ? **assets : no_assets, *settings, panels);
                break;
            }
            case HomeEvent::Tutorial:
                // The pending marker goes to the user data writer as well as the stage being reset
                // in memory, so the saved state and the running one both start over. The game
                // stays on the home screen.
                writer->writer->save(tutorial_file, std::string(tutorial_pending));
                tutorial->stage = tutorial_stage::welcome;
                break;
            case HomeEvent::Quit:
                // Closing the primary window ends the program.
                if (auto window = windows.single()) commands.entity(std::get<0>(*window)).despawn();
                break;
        }
    }
}

// Each entry sets the full count again, replacing whatever an earlier, interrupted visit left
// over.
void arm_memory_release(engine::ResMut<HomeMemoryRelease> release) {
    release->frames_left = frames_before_memory_release;
}

void release_memory_after_frames(engine::ResMut<HomeMemoryRelease> release) {
    // Read without marking: most frames there is nothing to count.
    if (!release.read().frames_left) return;
    // The count drops before the test: starting from 3, two frames return here with 2 and 1 left,
    // and the third reaches 0 and releases. The count must therefore start at 1 or more.
    if (--*release->frames_left > 0) return;
    // Emptying the optional makes the early return above apply from the next frame, so there is
    // one release per arming.
    release->frames_left.reset();
    ++release->releases;
    // Resident size is taken on both sides of the release purely for the log line, which is
    // skipped if either reading is unavailable.
    const auto before = engine::platform::resident_bytes();
    engine::platform::release_free_memory();
    const auto after = engine::platform::resident_bytes();
    constexpr double mib = 1024.0 * 1024.0;
    if (before && after)
        engine::log::debug(log_target, "Free memory handed back to the system: resident {:.1f} MiB, then {:.1f} MiB",
                           double(*before) / mib, double(*after) / mib);
}

void HomePlugin::build(engine::App& app) const {
    app.init_resource<Tutorial>();
    app.init_resource<HomeMemoryRelease>();
    app.init_resource<common::UserDataWriterResource>();
    app.add_systems(engine::OnEnter{GameState::Home},
                    engine::systems(engine::system<setup_home>(), engine::system<build_home>(),
                                    engine::system<arm_memory_release>()));
    // Both systems run only in Home, so leaving early also stops the countdown where it stands.
    app.add_systems(engine::Update,
                    engine::systems(engine::system<handle_home_interaction>(),
                                    engine::system<release_memory_after_frames>())
                        .run_if(engine::in_state(GameState::Home)));
    app.add_systems(engine::OnExit{GameState::Home}, remove_state);
}

}  // namespace velmorin::game_state::home

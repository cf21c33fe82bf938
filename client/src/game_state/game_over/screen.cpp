/*
 * Builds and animates the screen shown once a match is over. game_over_look picks texts, colours
 * and band mode from the state, and setup_game_over_screen spawns everything invisible with the
 * material handle and a clock kept on the root. Each update adds to that clock, and the three
 * small timing functions turn it into band progress, text alpha and the moment Quit appears.
 * Pressing Quit requests the Home state.
 */
#include "game_state/game_over/screen.hpp"

#include "engine/render/camera.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/ui_text.hpp"

#include <algorithm>

namespace velmorin::game_state::game_over {

namespace {

using common::ui_key;
using common::ui_localized_text;
using common::with_alpha;

constexpr engine::Color neutral_title = engine::Color::srgb(0.88f, 0.92f, 0.97f);
constexpr engine::Color neutral_shadow = engine::Color::srgb(0.2f, 0.3f, 0.45f, 0.95f);
constexpr engine::Color subtitle_color = common::menu_text_color;

}  // namespace

// The mode ends up in the band material's params.z. Titles and subtitles also serve as
// localisation keys, so rewording one changes the key that is looked up.
GameOverLook game_over_look(GameState state) {
    switch (state) {
        case GameState::GameOverVictory:
            return {"YOU WIN", "", 84.0f, engine::Color::srgb(1.0f, 0.95f, 0.7f),
                    engine::Color::srgb(0.9f, 0.6f, 0.05f, 0.95f), game_over_mode_victory};
        case GameState::GameOverAborted:
            return {"CONNECTION LOST", "Game aborted", 64.0f, neutral_title, neutral_shadow, game_over_mode_neutral};
        case GameState::ServerUnavailable:
            return {"SERVER UNAVAILABLE", "Server is under maintenance, some hard workers are on the case", 64.0f,
                    neutral_title, neutral_shadow, game_over_mode_neutral};
        default:
            return {"YOU LOSE", "", 84.0f, engine::Color::srgb(1.0f, 0.8f, 0.78f),
                    engine::Color::srgb(0.8f, 0.05f, 0.05f, 0.95f), game_over_mode_defeat};
    }
}

// Linear over 1.6 seconds, then held at 1: 0.8 s gives 0.5. There is no lower clamp, so elapsed is
// expected to be zero or more.
float banner_opening(float elapsed) { return std::min(elapsed / 1.6f, 1.0f); }
// Stays at 0 for the first half second and reaches 1 at 0.9 s; at 0.7 s it is 0.2 / 0.4 = 0.5.
float title_alpha(float elapsed) { return std::clamp((elapsed - 0.5f) / 0.4f, 0.0f, 1.0f); }
// Quit comes after the title is fully opaque at 0.9 s, while the band is still about two thirds
// open.
bool quit_shown(float elapsed) { return elapsed > 1.1f; }

// The filters would also match the root spawned by setup_game_over_screen, which has neither
// parent nor name, so this must run before that screen is built.
void clear_playing_ui(engine::Commands commands,
                      engine::Query<engine::Entity, engine::With<engine::Node>, engine::Without<engine::Parent>,
                                    engine::Without<engine::Name>>
                          roots) {
    for (auto [root] : roots) commands.entity(root).despawn();
}

void setup_game_over_screen(engine::Commands commands, std::optional<engine::Res<FinalDeathCinematic>> cinematic,
                            engine::Res<engine::State<GameState>> state, engine::Res<common::AssetsResource> assets,
                            engine::ResMut<engine::Assets<GameOverMaterial>> materials,
                            engine::Query<engine::Entity, engine::With<GameOverScreen>> screens) {
    // This system runs on every update of an end state. It waits as long as the cinematic resource
    // exists, and the query for an existing screen keeps it from building a second one.
    if (cinematic || !screens.is_empty()) return;
    const GameOverLook look = game_over_look(state->current);
    // Only the unreachable-server screen spawns a 2D camera of its own; the other three states add
    // none here.
    if (state->current == GameState::ServerUnavailable) commands.spawn(engine::camera_2d());
    // params holds opening progress in x, elapsed seconds in y and the mode in z. The animation
    // rewrites x and y each update and leaves z as set here.
    const engine::Handle<GameOverMaterial> material =
        materials->add(GameOverMaterial{glm::vec4{0.0f, 0.0f, look.mode, 0.0f}});

    engine::Node root{.width = engine::percent(100.0f),
                      .height = engine::percent(100.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center,
                      .flex_direction = engine::FlexDirection::Column};
    engine::Node content{.height = engine::px(240.0f),
                         .align_items = engine::AlignItems::Center,
                         .justify_content = engine::JustifyContent::Center,
                         .flex_direction = engine::FlexDirection::Column,
                         .row_gap = engine::px(12.0f)};
    engine::Node quit = common::menu_centred_box(engine::px(120.0f), engine::px(40.0f));
    quit.margin.top = engine::px(40.0f);

    commands
        .spawn(root, engine::UiMaterialNode::of(material), engine::GlobalZIndex{100},
               GameOverScreen{material, 0.0f})
        .with_children([&](engine::ChildSpawner& screen) {
            screen.spawn(content).with_children([&](engine::ChildSpawner& column) {
                // Text starts at alpha 0, while GameOverTitle keeps the full colours, so the fade
                // is computed from fixed targets and not from the colour currently on screen.
                auto title = ui_localized_text(ui_key(std::string(look.title)), look.title_size,
                                               with_alpha(look.title_color, 0.0f), assets->font);
                // The shadow has to exist from the start, because the animation recolours a shadow
                // already present and never adds one.
                std::get<engine::Text>(title).shadow =
                    engine::TextShadow{{0.0f, 4.0f}, with_alpha(look.shadow_color, 0.0f)};
                column.spawn(std::move(title), GameOverTitle{look.title_color, look.shadow_color});
                if (!look.subtitle.empty()) {
                    column.spawn(ui_localized_text(ui_key(std::string(look.subtitle)), 22.0f,
                                                   with_alpha(subtitle_color, 0.0f), assets->font),
                                 GameOverTitle{subtitle_color, std::nullopt});
                }
            });
            // Quit is a child of the root and not of the content column, so it sits below the
            // fixed 240 px box whether or not there is a subtitle. It stays hidden until
            // animate_game_over_screen reveals it.
            screen
                .spawn(quit, engine::Button{}, engine::Interaction::None, GameOverButton{},
                       engine::BackgroundColor{common::menu_button_rest_color}, engine::NodeVisibility::Hidden)
                .with_children([&](engine::ChildSpawner& button) {
                    button.spawn(ui_localized_text(ui_key("Quit"), 20.0f, engine::Color::white(), assets->font));
                });
        });
}

void animate_game_over_screen(engine::Res<engine::Time> time, engine::ResMut<engine::Assets<GameOverMaterial>> materials,
                              engine::Query<engine::Mut<GameOverScreen>> screens,
                              engine::Query<const GameOverTitle&, engine::Mut<engine::Text>> titles,
                              engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<GameOverButton>> buttons) {
    for (auto [screen] : screens) {
        screen->elapsed += time->delta_secs();
        const float elapsed = screen.read().elapsed;
        // The handle is looked up anew each update; if the material is gone, the texts still fade
        // in and Quit still appears.
        if (GameOverMaterial* material = materials->get_mut(screen.read().material)) {
            material->params.x = banner_opening(elapsed);
            material->params.y = elapsed;
        }
        const float alpha = title_alpha(elapsed);
        for (auto [title, text] : titles) {
            text->color = with_alpha(title.color, alpha);
            // The shadow's own alpha is scaled by the fade, so a shadow of 0.95 stands at 0.475
            // halfway and stops at 0.95, never fully opaque.
            if (title.shadow && text.read().shadow) text->shadow->color = with_alpha(*title.shadow, title.shadow->a * alpha);
        }
        if (quit_shown(elapsed)) {
            // The condition stays true for the rest of the screen's life, so the comparison avoids
            // writing the same visibility on every update.
            for (auto [visibility] : buttons) visibility.set_if_neq(engine::NodeVisibility::Inherited);
        }
    }
}

void handle_game_over_interactions(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::With<GameOverButton>>
        buttons,
    engine::ResMut<engine::NextState<GameState>> next_state) {
    // The query yields a button only when its interaction changed, so one press requests the state
    // change once instead of on every update it is held.
    for (auto [interaction, background] : buttons) {
        switch (interaction) {
            case engine::Interaction::Pressed: next_state->set(GameState::Home); break;
            case engine::Interaction::Hovered: background->color = common::menu_button_hover_color; break;
            case engine::Interaction::None: background->color = common::menu_button_rest_color; break;
        }
    }
}

}  // namespace velmorin::game_state::game_over

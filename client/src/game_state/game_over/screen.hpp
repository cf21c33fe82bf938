#pragma once
// The screen that closes a match, or a match that could not be found: a band
// drawn by its own material opens, the title fades in, then Quit shows.
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/game_over/banner.hpp"
#include "game_state/game_over/cinematic.hpp"
#include "game_state/game_state.hpp"

#include <optional>
#include <string_view>

namespace velmorin::game_state::game_over {

struct GameOverScreen {
    engine::Handle<GameOverMaterial> material;
    float elapsed = 0.0f;  // virtual seconds since the screen was built
};
// The colours its fade-in leads to; the shadow fades with its text.
struct GameOverTitle {
    engine::Color color;
    std::optional<engine::Color> shadow;
};
struct GameOverButton {};

struct GameOverLook {
    std::string_view title;
    std::string_view subtitle;  // empty: none
    float title_size = 84.0f;
    engine::Color title_color;
    engine::Color shadow_color;
    float mode = game_over_mode_defeat;
};
// Any state but victory and the two neutral ones reads as a defeat.
GameOverLook game_over_look(GameState state);

// Band opening progress, title alpha and whether Quit shows, after `elapsed` seconds.
float banner_opening(float elapsed);
float title_alpha(float elapsed);
bool quit_shown(float elapsed);

// The battle interface's roots go; named roots (the backdrop, the toasts) outlive every screen, as the
// clean-up on leaving a screen spares them.
void clear_playing_ui(engine::Commands commands,
                      engine::Query<engine::Entity, engine::With<engine::Node>, engine::Without<engine::Parent>,
                                    engine::Without<engine::Name>>
                          roots);

void setup_game_over_screen(engine::Commands commands, std::optional<engine::Res<FinalDeathCinematic>> cinematic,
                            engine::Res<engine::State<GameState>> state, engine::Res<common::AssetsResource> assets,
                            engine::ResMut<engine::Assets<GameOverMaterial>> materials,
                            engine::Query<engine::Entity, engine::With<GameOverScreen>> screens);

void animate_game_over_screen(engine::Res<engine::Time> time, engine::ResMut<engine::Assets<GameOverMaterial>> materials,
                              engine::Query<engine::Mut<GameOverScreen>> screens,
                              engine::Query<const GameOverTitle&, engine::Mut<engine::Text>> titles,
                              engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<GameOverButton>> buttons);

void handle_game_over_interactions(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::With<GameOverButton>>
        buttons,
    engine::ResMut<engine::NextState<GameState>> next_state);

}  // namespace velmorin::game_state::game_over

#pragma once
// The animated 2D backdrop behind every screen: a gradient, drifting orbs and
// rising sparks, drawn by the interface below everything else.

#include "engine/ecs/ecs.hpp"
#include "engine/render/color.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/game_state.hpp"

#include <glm/vec2.hpp>

namespace velmorin::menu_background {

struct MenuBackground {};
struct MenuBackgroundBase {};

struct Orb {
    engine::Color tint;
    float drift_phase = 0.0f;
};

struct Spark {
    float seed = 0.0f;  // in [0, 100)
};

inline constexpr int orb_count = 9;
inline constexpr int spark_count = 40;

// A repeatable value in [0, 1) for a whole number and a key.
float background_hash(float n, float k);

float orb_size(int i);
float orb_drift_phase(int i);
engine::Color orb_tint(int i);
float spark_size(int j);
float spark_seed(int j);

// Left and top offsets in percent of the window.
glm::vec2 orb_offsets(float drift_phase, float t);
float orb_alpha(const Orb& orb, float t);
glm::vec2 spark_offsets(float seed, float t);
float spark_alpha(float seed, float t);

// Whether the whole backdrop, and its opaque gradient, show in a state.
bool background_shown(GameState state);
bool gradient_shown(GameState state);

void spawn_background(engine::Commands commands);
void animate_background(engine::Res<engine::Time> time,
                        engine::Query<const Orb&, engine::Mut<engine::Node>, engine::Mut<engine::Gradient>> orbs,
                        engine::Query<const Spark&, engine::Mut<engine::Node>, engine::Mut<engine::BackgroundColor>,
                                      engine::Without<Orb>>
                            sparks);
void toggle_background(
    engine::Res<engine::State<GameState>> state,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<MenuBackground>> roots,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<MenuBackgroundBase>, engine::Without<MenuBackground>>
        bases);

}  // namespace velmorin::menu_background

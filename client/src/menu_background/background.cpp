/*
 * Builds the menu backdrop once, then moves, fades and hides it. Sizes, phases and seeds come from
 * background_hash, so the layout is the same on every run. Positions and opacities are computed
 * afresh from the elapsed time and the phase or seed kept in each Orb or Spark, so nothing
 * accumulates between frames. Visibility follows a table indexed by the game state, apart from the
 * animation.
 */
#include "menu_background/background.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace velmorin::menu_background {

namespace {
using engine::Color;

// The alpha here is an orb's peak opacity, which orb_alpha scales down. With nine orbs the first
// tint is used three times and the others twice.
constexpr std::array<Color, 4> orb_palette = {
    Color::srgb(0.30f, 0.34f, 0.42f, 0.28f),
    Color::srgb(0.22f, 0.26f, 0.32f, 0.30f),
    Color::srgb(0.36f, 0.30f, 0.26f, 0.20f),
    Color::srgb(0.26f, 0.32f, 0.30f, 0.22f),
};

constexpr Color spark_color = Color::srgb(0.75f, 0.78f, 0.82f, 0.3f);

float fraction(float x) { return x - std::trunc(x); }

engine::Node full_cover() {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .width = engine::percent(100.0f),
                        .height = engine::percent(100.0f)};
}

engine::Node square(float size) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .width = engine::px(size),
                        .height = engine::px(size)};
}
}  // namespace

// The large factor turns small changes of the sine into unrelated fractions. trunc keeps the sign,
// so fabs is needed to bring negative results into [0, 1). Each use has its own k, from 1 to 4, so
// that an orb's size and phase do not follow each other.
float background_hash(float n, float k) {
    const float f = std::sin(12.9898f * n + 78.233f * k) * 43758.5453f;
    return std::fabs(f - std::trunc(f));
}

// From 220 up to 600 pixels.
float orb_size(int i) { return 220.0f + 380.0f * background_hash(float(i), 1.0f); }
float orb_drift_phase(int i) { return 1.7f * float(i) + 6.0f * background_hash(float(i), 2.0f); }
Color orb_tint(int i) { return orb_palette[std::size_t(i % 4)]; }
float spark_size(int j) { return 2.0f + 4.0f * background_hash(float(j), 3.0f); }
float spark_seed(int j) { return 100.0f * background_hash(float(j), 4.0f); }

// Each axis swings by at most 45 + 15 around 50, so an orb's centre stays between -10 and 110
// percent and may drift slightly out of view. The differing speeds keep the path from being a
// simple loop.
glm::vec2 orb_offsets(float p, float t) {
    return {50.0f + 45.0f * std::sin(0.07f * t + p) + 15.0f * std::cos(2.0f * p + 0.13f * t),
            50.0f + 45.0f * std::cos(1.3f * p + 0.05f * t) + 15.0f * std::sin(0.11f * t + p)};
}

// The factor runs from 0.5 to 1: a tint alpha of 0.28 pulses between 0.14 and 0.28.
float orb_alpha(const Orb& orb, float t) {
    return orb.tint.a * (0.75f + 0.25f * std::sin(orb.drift_phase + 0.6f * t));
}

// u climbs from 0 to 1 in 25 seconds, taking the spark from 105 percent, below the window, to -5,
// above it, so the jump back happens out of view. For s = 12.5 at t = 0, u is 0.5 and top is 50,
// while left is 75 plus a sway of at most 3.
glm::vec2 spark_offsets(float s, float t) {
    const float u = fraction(0.04f * t + s);
    return {100.0f * fraction(37.1f * s) + 3.0f * std::sin(t + s), 105.0f - 110.0f * u};
}

// Uses the same fraction as the height in spark_offsets, so a spark is transparent at both ends of
// its climb and reaches 0.35 halfway. The two expressions must change together.
float spark_alpha(float s, float t) {
    return 0.35f * std::sin(std::numbers::pi_v<float> * fraction(0.04f * t + s));
}

namespace {
// The root carries the orbs and sparks as well as the gradient, so gradient matters only where
// root is true.
struct Layers {
    bool root;
    bool gradient;
};
// By `GameState` value. The battle stands behind a match's end as it does while it is played, and the
// backdrop would cover it; the menu scene stands behind the menus, under the orbs and sparks.
constexpr std::array<Layers, game_state::game_state_count> layers_by_state = {{
    {true, true},    // Loading
    {true, true},    // Updating
    {false, false},  // Playing
    {false, true},   // GameOverVictory
    {false, true},   // GameOverDefeat
    {false, true},   // GameOverAborted
    {true, true},    // ServerUnavailable
    {true, false},   // MatchMaking
    {true, false},   // Home
    {true, false},   // Squads
    {true, false},   // SquadEdition
    {true, true},    // InputText
    {true, false},   // HeroEdition
    {true, true},    // KeyBoardSettingsEdition
}};
}  // namespace

// The state's value is the index, with no bounds check: the table's rows must keep the order of
// GameState.
bool background_shown(GameState state) { return layers_by_state[std::size_t(state)].root; }
bool gradient_shown(GameState state) { return layers_by_state[std::size_t(state)].gradient; }

void spawn_background(engine::Commands commands) {
    engine::Node root = full_cover();
    // Orbs and sparks travel past the window's edges, and the root cuts them off there.
    root.overflow = engine::Overflow::clip();
    commands
        .spawn(engine::Name{"menu_background"}, MenuBackground{}, root, engine::GlobalZIndex{-100},
               engine::NodeVisibility::Inherited)
        .with_children([](engine::ChildSpawner& children) {
            engine::LinearGradient linear;
            linear.angle_degrees = 160.0f;
            linear.stops = {
                {Color::srgb(0.055f, 0.06f, 0.07f), engine::percent(0.0f), 0.5f},
                {Color::srgb(0.085f, 0.09f, 0.105f), engine::percent(55.0f), 0.5f},
                {Color::srgb(0.05f, 0.055f, 0.065f), engine::percent(100.0f), 0.5f},
            };
            children.spawn(engine::Name{"menu_background_base"}, MenuBackgroundBase{}, full_cover(),
                           engine::Gradient{linear, std::nullopt}, engine::NodeVisibility::Inherited);

            for (int i = 0; i < orb_count; ++i) {
                const float size = orb_size(i);
                engine::Node node = square(size);
                // Shifts the square back by half its size, so that left and top place its centre:
                // a 400 pixel orb gets a margin of -200.
                node.margin = engine::UiRect::all(engine::px(-size / 2.0f));
                const Color tint = orb_tint(i);
                // Keeps the tint's red, green and blue, so the orb fades out without shifting
                // towards another colour.
                Color clear = tint;
                clear.a = 0.0f;
                engine::RadialGradient radial;
                // The gradient's radius reaches the square's corners: fading out at its
                // sides keeps the orb round instead of showing the square's edges.
                radial.stops = {{tint, engine::percent(0.0f), 0.5f},
                                {clear, engine::percent(100.0f * std::numbers::sqrt2_v<float> / 2.0f), 0.5f}};
                // Orbs and sparks get no position here; animate_background sets it. The Orb keeps
                // the unscaled tint because the gradient's own centre colour is overwritten as it
                // pulses.
                children.spawn(engine::Name{"menu_background_orb"}, Orb{tint, orb_drift_phase(i)}, node,
                               engine::Gradient{std::nullopt, radial});
            }
            for (int j = 0; j < spark_count; ++j) {
                children.spawn(engine::Name{"menu_background_spark"}, Spark{spark_seed(j)}, square(spark_size(j)),
                               engine::BorderRadius::max(), engine::BackgroundColor{spark_color});
            }
        });
}

// Both queries write Node, and Without<Orb> on the sparks keeps them from ever reaching the same
// entity.
void animate_background(engine::Res<engine::Time> time,
                        engine::Query<const Orb&, engine::Mut<engine::Node>, engine::Mut<engine::Gradient>> orbs,
                        engine::Query<const Spark&, engine::Mut<engine::Node>, engine::Mut<engine::BackgroundColor>,
                                      engine::Without<Orb>>
                            sparks) {
    const float t = time->elapsed_secs();
    for (auto [orb, node, gradient] : orbs) {
        const glm::vec2 offsets = orb_offsets(orb.drift_phase, t);
        node->left = engine::percent(offsets.x);
        node->top = engine::percent(offsets.y);
        // Guards the optional and the call to front(). Only the centre stop pulses; the outer one
        // stays transparent.
        if (gradient.read().radial && !gradient.read().radial->stops.empty()) {
            Color centre = orb.tint;
            centre.a = orb_alpha(orb, t);
            gradient->radial->stops.front().color = centre;
        }
    }
    for (auto [spark, node, background] : sparks) {
        const glm::vec2 offsets = spark_offsets(spark.seed, t);
        node->left = engine::percent(offsets.x);
        node->top = engine::percent(offsets.y);
        // Replaces the whole colour, so red, green and blue must match spark_color, whose own
        // alpha lasts only until the first animation.
        background->color = Color::srgb(0.75f, 0.78f, 0.82f, spark_alpha(spark.seed, t));
    }
}

// Runs on each update but writes a visibility only when it differs, so unchanged nodes are left
// alone. Hiding uses the nodes already spawned, so nothing is rebuilt when a menu returns.
void toggle_background(
    engine::Res<engine::State<GameState>> state,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<MenuBackground>> roots,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<MenuBackgroundBase>, engine::Without<MenuBackground>>
        bases) {
    const auto wanted = [](bool shown) { return shown ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden; };
    for (auto [visibility] : roots) visibility.set_if_neq(wanted(background_shown(state->current)));
    for (auto [visibility] : bases) visibility.set_if_neq(wanted(gradient_shown(state->current)));
}

}  // namespace velmorin::menu_background

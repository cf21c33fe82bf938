/*
 * Works out the numbers that the stage's systems apply. enter_scene takes a preset from stage_for
 * and a cast from shuffle_classes; blend_stage and sway_camera turn frame time and window shape
 * into colours and a camera position. Results depend on the arguments alone, except for the random
 * draws, which advance the generator they are given. menu_scene_rng holds the only state that
 * lasts between calls.
 */
#include "menu_scene/stage.hpp"

#include <algorithm>
#include <cmath>

namespace velmorin::menu_scene {

namespace {
using engine::Color;

MenuStage make_stage(std::array<CastSlot, 4> slots, Color background, Color light, Color accent, Color floor,
                     glm::vec3 camera) {
    return MenuStage{slots, background, light, accent, floor, camera};
}
}  // namespace

MenuStage stage_for(GameState state) {
    switch (state) {
        case GameState::Home:
            // Each slot is x, z, yaw. The two on the left have a positive yaw and the two on the
            // right its negative, so all four turn inward.
            return make_stage({{{-4.4f, 0.0f, 0.5f}, {-2.8f, -1.8f, 0.3f}, {4.4f, 0.0f, -0.5f}, {2.8f, -1.8f, -0.3f}}},
                              Color::srgb(0.035f, 0.04f, 0.055f), Color::srgb(0.85f, 0.78f, 0.7f),
                              Color::srgb(0.6f, 0.4f, 0.25f), Color::srgb(0.07f, 0.07f, 0.08f), {0.0f, 2.4f, 9.0f});
        case GameState::Squads:
            return make_stage({{{-4.6f, 0.0f, 0.5f}, {-2.9f, -1.6f, 0.3f}, {4.6f, 0.0f, -0.5f}, {2.9f, -1.6f, -0.3f}}},
                              Color::srgb(0.03f, 0.05f, 0.05f), Color::srgb(0.72f, 0.82f, 0.78f),
                              Color::srgb(0.3f, 0.5f, 0.42f), Color::srgb(0.05f, 0.08f, 0.08f), {0.0f, 3.2f, 9.0f});
        case GameState::SquadEdition:
            return make_stage({{{-4.5f, 0.0f, 0.5f}, {-2.7f, -2.0f, 0.3f}, {4.5f, 0.0f, -0.5f}, {2.7f, -2.0f, -0.3f}}},
                              Color::srgb(0.055f, 0.04f, 0.035f), Color::srgb(0.85f, 0.8f, 0.68f),
                              Color::srgb(0.58f, 0.48f, 0.28f), Color::srgb(0.09f, 0.075f, 0.06f), {0.0f, 2.0f, 8.0f});
        case GameState::HeroEdition:
            return make_stage({{{-4.5f, 0.0f, 0.5f}, {-2.7f, -1.8f, 0.3f}, {4.5f, 0.0f, -0.5f}, {2.7f, -1.8f, -0.3f}}},
                              Color::srgb(0.04f, 0.035f, 0.06f), Color::srgb(0.74f, 0.7f, 0.82f),
                              Color::srgb(0.42f, 0.34f, 0.58f), Color::srgb(0.065f, 0.055f, 0.09f),
                              {0.0f, 1.6f, 7.5f});
        default:
            return make_stage({{{-3.4f, 0.0f, -0.6f}, {3.4f, 0.0f, 0.6f}, {-5.2f, -2.0f, -0.3f}, {5.2f, -2.0f, 0.3f}}},
                              Color::srgb(0.06f, 0.03f, 0.035f), Color::srgb(0.82f, 0.7f, 0.68f),
                              Color::srgb(0.55f, 0.28f, 0.28f), Color::srgb(0.085f, 0.05f, 0.055f),
                              {0.0f, 2.6f, 9.5f});
    }
}

bool is_menu_scene_state(GameState state) {
    // Relies on the numeric order of GameState, so moving or inserting enumerators changes the
    // result. InputText is excluded here but not in is_outside_menu_scene: where it lies between
    // the bounds neither holds, and the stage stands still without being removed.
    return state >= GameState::MatchMaking && state <= GameState::HeroEdition && state != GameState::InputText;
}

bool is_outside_menu_scene(GameState state) {
    return state < GameState::MatchMaking || state > GameState::HeroEdition;
}

float stage_half_width(const MenuStage& stage) {
    // For Home the widest slot is at 4.4, which gives 4.4 + 1.6 = 6.0.
    float widest = 0.0f;
    for (const CastSlot& slot : stage.cast_slots) widest = std::max(widest, std::abs(slot.x));
    return widest + 1.6f;
}

// Exponential decay makes the pace independent of frame rate: two steps of half the time leave the
// same remainder as one full step. A dt of 0 gives 0, and one second closes about 80 percent.
float blend_fraction(float dt) { return 1.0f - std::exp(-1.6f * dt); }

float blend_value(float current, float target, float a) { return current + (target - current) * a; }

Color blend_color(const Color& current, const Color& target, float a) {
    // Both colours must be in the same space before channels are mixed. The target is converted,
    // not the current one, so a stored colour keeps its space from frame to frame.
    const glm::vec4 to = current.space == Color::Space::Linear ? engine::to_linear(target) : engine::to_srgb(target);
    Color out = current;
    out.r = blend_value(current.r, to.r, a);
    out.g = blend_value(current.g, to.g, a);
    out.b = blend_value(current.b, to.b, a);
    out.a = blend_value(current.a, to.a, a);
    return out;
}

glm::vec4 glow_emissive(const Color& base) {
    const glm::vec4 linear = engine::to_linear(base);
    return {linear.r * 0.5f, linear.g * 0.5f, linear.b * 0.5f, 1.0f};
}

float window_aspect(float logical_width, float logical_height) {
    // A height of 0 is treated as 1 to avoid dividing by it, and the floor of 0.1 keeps the result
    // positive, since framing_distance divides by it.
    return std::max(logical_width / std::max(logical_height, 1.0f), 0.1f);
}

float framing_distance(float half_width, float vertical_fov, float aspect) {
    // Half the view's width at distance d is d * tan(fov / 2) * aspect, solved here for d. With
    // 6.0, 40 degrees and a square window it is 6.0 / 0.364, about 16.5.
    return half_width / (std::tan(vertical_fov / 2.0f) * aspect);
}

glm::vec3 camera_placement(const MenuCamera& camera, float vertical_fov, float aspect, float t) {
    // The two periods differ, about 42 s sideways and 57 s up and down, so the path does not
    // visibly repeat.
    const float sx = 0.4f * std::sin(0.15f * t);
    const float sy = 0.25f * std::sin(0.11f * t);
    const float needed = framing_distance(camera.half_width, vertical_fov, aspect);
    // The camera only ever backs off from its preset z, never moves in. For Home in a square
    // window z goes from 9 to about 16.5, and the last line raises it by 0.15 * 7.5, about 1.1. A
    // NaN distance leaves z alone.
    const float z = std::isnan(needed) ? camera.position.z : std::max(camera.position.z, needed);
    return {camera.position.x + sx, camera.position.y + sy + 0.15f * (z - camera.position.z), z};
}

std::array<model::HeroClass, model::hero_class_count> shuffle_classes(std::mt19937& rng) {
    std::array<model::HeroClass, model::hero_class_count> classes{};
    // Needs the enumerators of HeroClass to run from 0 without gaps.
    for (std::size_t i = 0; i < classes.size(); ++i) classes[i] = static_cast<model::HeroClass>(i);
    // Position i may be swapped with itself, which an even shuffle requires. Stopping at 1 also
    // keeps the unsigned index from wrapping below zero.
    for (std::size_t i = classes.size() - 1; i >= 1; --i) {
        std::uniform_int_distribution<std::size_t> pick(0, i);
        std::swap(classes[i], classes[pick(rng)]);
    }
    return classes;
}

float uniform_float(std::mt19937& rng, float low, float high) {
    // Computed in double from 32 random bits and narrowed once at the end. Expects low < high.
    const double u = std::generate_canonical<double, 32>(rng);
    const float value = static_cast<float>(low + (double(high) - double(low)) * u);
    // Rounding to float can land on the open end.
    return value < high ? value : std::nextafter(high, low);
}

std::mt19937& menu_scene_rng() {
    // Seeded on a thread's first call only. Later calls carry on the same sequence, so successive
    // casts are new draws.
    thread_local std::mt19937 rng{std::random_device{}()};
    return rng;
}

bool is_february_utc(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_mon counts from 0, so 1 is February.
    return utc.tm_mon == 1;
}

Floater floater_for(int slot_index, int j, const CastSlot& slot) {
    // Numbers the floaters through the whole cast, 0 to 19, so no two share an angle. Slot 1, j =
    // 2 gives k = 7, an angle of 9.1 and a height of 1.5. The angle also serves as the phase in
    // animate_floaters.
    const int k = 5 * slot_index + j;
    const float theta = 1.3f * float(k);
    return {{slot.x + 1.3f * std::cos(theta), 0.6f + 0.45f * float(j), slot.z + 1.3f * std::sin(theta)}, theta};
}

float grow_scale(float progress) {
    // Clamping holds negative progress, the waiting time, at scale 0. Progress 0.25 gives about
    // 0.16 and 0.5 gives 0.5.
    const float p = std::clamp(progress, 0.0f, 1.0f);
    return p * p * (3.0f - 2.0f * p);
}

}  // namespace velmorin::menu_scene

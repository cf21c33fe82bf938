#pragma once
// The stage's arithmetic, free of the world: presets, the cast draw, blending
// and framing.

#include "game_state/game_state.hpp"
#include "menu_scene/components.hpp"
#include "model/identifiers.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <ctime>
#include <random>

namespace velmorin::menu_scene {

inline constexpr float camera_fov = 0.6981317f;  // 40 degrees, vertical
inline constexpr glm::vec3 stage_look_target{0.0f, 1.2f, 0.0f};
inline constexpr float hero_scale = 2.2f;
inline constexpr float start_delay = 0.4f;
inline constexpr float grow_seconds = 0.8f;
inline constexpr float hero_leave_seconds = 2.2f;
inline constexpr float member_leave_seconds = 0.5f;
inline constexpr int decoration_count = 40;

// The preset of the state being entered; every state but the four editing and
// home screens gets the match-making one.
MenuStage stage_for(GameState state);

bool is_menu_scene_state(GameState state);
bool is_outside_menu_scene(GameState state);

// Largest |x| of the cast plus a margin: what the camera frames on each side.
float stage_half_width(const MenuStage& stage);

// The part of the remaining difference a frame of `dt` seconds closes.
float blend_fraction(float dt);
float blend_value(float current, float target, float a);
// Channel by channel, in the space the current colour is held in.
engine::Color blend_color(const engine::Color& current, const engine::Color& target, float a);
// The glow's emission: half its base colour, in linear light.
glm::vec4 glow_emissive(const engine::Color& base);

float window_aspect(float logical_width, float logical_height);
// The distance from which `half_width` fills half of the view horizontally.
float framing_distance(float half_width, float vertical_fov, float aspect);
// Where the camera stands at time `t`: swayed, and backed off (and raised)
// when the window is too narrow for the cast.
glm::vec3 camera_placement(const MenuCamera& camera, float vertical_fov, float aspect, float t);

// The 14 classes shuffled from the last position down; the first four are a cast.
std::array<model::HeroClass, model::hero_class_count> shuffle_classes(std::mt19937& rng);

// Uniform in [low, high), never `high` itself.
float uniform_float(std::mt19937& rng, float low, float high);

// The generator of the current thread, seeded by the operating system.
std::mt19937& menu_scene_rng();

bool is_february_utc(std::time_t now);

// Floater j of the hero in slot h: its base position and angle.
Floater floater_for(int slot_index, int j, const CastSlot& slot);

// Scale of a growing member: smoothstep of its clamped progress.
float grow_scale(float progress);

}  // namespace velmorin::menu_scene

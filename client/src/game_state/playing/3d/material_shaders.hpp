#pragma once
// The custom materials' colours computed on the CPU from the very source their fragment shaders
// include (assets/shaders/lib): what a fragment should show, for tests and tools.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace velmorin::game_state::playing::three_d {

glm::vec4 line_material_color(glm::vec4 color);
// uv: the tile's texture coordinates; t: the global time.
glm::vec4 stars_color(glm::vec2 uv, float t);
// p: world (x, z).
glm::vec4 board_terrain_color(glm::vec2 p, float t);
glm::vec4 background_fog_color(glm::vec2 uv, glm::vec4 params, float t);
// The bank's fade at distorted distance d from the board box.
float background_fog_envelope(float d);
// world: world (x, z); local: the offset from the halo's cell centre; premultiplied.
glm::vec4 placement_fire_color(glm::vec2 world, glm::vec2 local, glm::vec4 params, float t);

// Interface materials: uv from the node's top left, size in logical pixels; straight alpha.
glm::vec4 your_turn_color(glm::vec2 uv, glm::vec2 size, glm::vec4 params);
glm::vec4 game_over_color(glm::vec2 uv, glm::vec2 size, glm::vec4 params);
// Straight-alpha `src` over `dst`, as the game-over shader composes its layers.
glm::vec4 game_over_over(glm::vec4 dst, glm::vec4 src);
// The game-over shader's particle layers alone (blood for a defeat, fireworks for a victory).
glm::vec4 game_over_blood(glm::vec2 p, glm::vec2 size, float time);
glm::vec4 game_over_fireworks(glm::vec2 p, glm::vec2 size, float time);
float game_over_band_half(float t);

}  // namespace velmorin::game_state::playing::three_d

/*
 * Compiles the GLSL libraries as C++ by letting glm supply the vector types and built-in
 * functions, then exposes them as ordinary functions that forward their arguments. The glm headers
 * must come before the namespaces, or their declarations would land inside one. The noise library
 * is included once in each namespace that needs it, so an include guard in it would leave the
 * later ones without its helpers.
 */
#include "game_state/playing/3d/material_shaders.hpp"

#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

// Each shader body keeps its own helpers; a namespace apiece keeps them apart here.
namespace line_src {
using namespace glm;
#include "lib/line_material.glsl"
}  // namespace line_src
namespace stars_src {
using namespace glm;
#include "lib/stars.glsl"
}  // namespace stars_src
namespace terrain_src {
using namespace glm;
#include "lib/value_noise.glsl"
#include "lib/board_terrain.glsl"
}  // namespace terrain_src
namespace fog_src {
using namespace glm;
#include "lib/value_noise.glsl"
#include "lib/background_fog.glsl"
}  // namespace fog_src
namespace fire_src {
using namespace glm;
#include "lib/value_noise.glsl"
#include "lib/placement_fire.glsl"
}  // namespace fire_src
namespace turn_src {
using namespace glm;
#include "lib/your_turn.glsl"
}  // namespace turn_src
namespace over_src {
using namespace glm;
#include "lib/game_over.glsl"
}  // namespace over_src

namespace velmorin::game_state::playing::three_d {

// The namespace prefix is essential in these forwarders: where the names match, an unqualified
// call would find the wrapper itself and recurse without end. A changed parameter list in a shader
// library shows up here as a compile error.
glm::vec4 line_material_color(glm::vec4 color) { return line_src::line_material_color(color); }
glm::vec4 stars_color(glm::vec2 uv, float t) { return stars_src::stars_color(uv, t); }
glm::vec4 board_terrain_color(glm::vec2 p, float t) { return terrain_src::board_terrain_color(p, t); }
glm::vec4 background_fog_color(glm::vec2 uv, glm::vec4 params, float t) {
    return fog_src::background_fog_color(uv, params, t);
}
float background_fog_envelope(float d) { return fog_src::fog_envelope(d); }
glm::vec4 placement_fire_color(glm::vec2 world, glm::vec2 local, glm::vec4 params, float t) {
    return fire_src::placement_fire_color(world, local, params, t);
}
glm::vec4 your_turn_color(glm::vec2 uv, glm::vec2 size, glm::vec4 params) {
    return turn_src::your_turn_color(uv, size, params);
}
glm::vec4 game_over_color(glm::vec2 uv, glm::vec2 size, glm::vec4 params) {
    return over_src::game_over_color(uv, size, params);
}
// The shader's own function is just called over; the longer name here says whose layering it is
// once outside the namespace.
glm::vec4 game_over_over(glm::vec4 dst, glm::vec4 src) { return over_src::over(dst, src); }
glm::vec4 game_over_blood(glm::vec2 p, glm::vec2 size, float time) { return over_src::over_blood(p, size, time); }
glm::vec4 game_over_fireworks(glm::vec2 p, glm::vec2 size, float time) {
    return over_src::over_fireworks(p, size, time);
}
float game_over_band_half(float t) { return over_src::over_band_half(t); }

}  // namespace velmorin::game_state::playing::three_d

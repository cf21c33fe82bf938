#pragma once
// The braziers outside three corners of the board: a neutral one opposite the camera, the local
// side's green and the opponent's red, each on a stone pad with arms along the board's edges.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/player_turn.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace velmorin::game_state::playing::three_d {

struct Ember {
    float phase = 0.0f;   // 0..1
    float speed = 0.0f;   // cycles per second
    float radius = 0.0f;  // spiral radius scale
    float angle = 0.0f;   // starting angle, radians
};
struct Flame {
    float phase = 0.0f;  // radians
    float speed = 0.0f;  // radians per second
    std::uint8_t side = 0;
};
struct FireLight {
    float base_intensity = 0.0f;
    std::uint8_t side = 0;
};

// Who a brazier burns for: the local player, the opponent, or nobody (it never reacts to the turn).
inline constexpr std::uint8_t brazier_side_local = 0;
inline constexpr std::uint8_t brazier_side_opponent = 1;
inline constexpr std::uint8_t brazier_side_neutral = 2;

struct BrazierLayout {
    float pad;
    float arm_length;
    float arm_width;
    float main_scale;
    float main_light;
    float small_scale;
    bool plinth;
    std::vector<float> small_distances;
};
BrazierLayout large_brazier_layout();
BrazierLayout side_brazier_layout();

struct BrazierColors {
    engine::Color light;
    glm::vec3 outer;  // outer flame, coals, embers
    glm::vec3 core;
    std::uint8_t side;
};

struct BrazierCorner {
    glm::vec2 point;      // the board's outer corner (x, z)
    glm::vec2 outward;    // (dx, dz)
    bool large;
    BrazierColors colors;
};
// In build order: the neutral corner opposite the camera, then the local side's, then the opponent's.
std::array<BrazierCorner, 3> brazier_corners(std::uint64_t local_order);

// The materials one corner's braziers share.
struct BrazierMaterials {
    engine::Handle<engine::StandardMaterial> brass;
    engine::Handle<engine::StandardMaterial> coal_glow;
    engine::Handle<engine::StandardMaterial> outer_flame;
    engine::Handle<engine::StandardMaterial> flame_core;
    engine::Color light_color;
    std::uint8_t side = brazier_side_neutral;
};

// A box of the full size whose texture repeats every 1.6 units on every face, whatever its size.
engine::Mesh brazier_box_mesh(glm::vec3 size);
engine::Handle<engine::Mesh> build_brazier_box_mesh(engine::Assets<engine::Mesh>& meshes, glm::vec3 size);

// The eight embers' constants of brazier `index`, from a fixed hash, so no two braziers rise alike.
Ember ember_seed(std::uint32_t brazier_index, std::uint32_t ember);

void spawn_brazier(engine::ChildSpawner& corner, engine::Assets<engine::Mesh>& meshes,
                   const BrazierMaterials& materials, glm::vec3 position, float scale, std::uint32_t index,
                   float light_intensity);

// Each side's activation, 0 at rest, 2 at full strength; kept across matches.
struct BrazierActivation {
    float local = 0.0f;
    float opponent = 0.0f;
};
// Moves both activations toward the turn owner's side: `turn` is a side or neutral for nobody.
void step_brazier_activation(BrazierActivation& activation, std::uint8_t turn, float dt);

struct FlamePose {
    glm::vec3 scale;
    float roll;  // about the node's z axis, radians
};
FlamePose flame_pose(const Flame& flame, const BrazierActivation& activation, float t);
float fire_light_intensity(const FireLight& light, const BrazierActivation& activation, float t);
struct EmberPose {
    glm::vec3 translation;
    float scale;
};
EmberPose ember_pose(const Ember& ember, float t);

// The braziers: set on entering the match, burning outside the world's set.
void register_brazier(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d

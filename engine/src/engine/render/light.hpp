#pragma once
#include "engine/render/color.hpp"

#include <array>
#include <cstdint>

namespace engine {

// Shines along its entity's local -Z axis.
struct DirectionalLight {
    Color color = Color::white();
    float illuminance = 10000.0f;  // lux
    bool shadows_enabled = false;
    bool contact_shadows_enabled = false;
    float shadow_depth_bias = 0.02f;
    float shadow_normal_bias = 1.8f;
};

struct PointLight {
    Color color = Color::white();
    float intensity = 1'000'000.0f;  // lumens
    float range = 20.0f;
    float radius = 0.0f;
    bool shadows_enabled = false;
    float shadow_depth_bias = 0.08f;
    float shadow_normal_bias = 0.6f;
    float shadow_map_near_z = 0.1f;
};

// Global (as a resource) or per camera (as a component on it).
struct AmbientLight {
    Color color = Color::white();
    float brightness = 80.0f;  // cd/m^2
};

inline constexpr std::uint32_t max_cascades = 4;

// On a directional light entity: how its shadow map is split along the view.
// Without it, a shadowed light uses `build_cascade_config(4, 0.1, 150, 10, 0.2)`.
struct CascadeShadowConfig {
    std::uint32_t num_cascades = 4;
    float minimum_distance = 0.1f;
    std::array<float, max_cascades> far_bounds{};
    float overlap_proportion = 0.2f;
};

// Size in texels of each cascade of the directional light's shadow map (a resource).
struct DirectionalLightShadowMap {
    std::uint32_t size = 2048;
};

// Far bounds in geometric progression from `first_far` to `maximum`;
// the count is clamped to 1..max_cascades.
CascadeShadowConfig build_cascade_config(std::uint32_t num_cascades, float minimum_distance, float maximum_distance,
                                         float first_cascade_far_bound, float overlap_proportion);

enum class FogFalloffKind : std::uint8_t { Linear };

// Per-camera distance fog (a component on the camera).
struct DistanceFog {
    Color color = Color::white();
    Color directional_light_color = Color::transparent();
    float directional_light_exponent = 8.0f;
    FogFalloffKind falloff = FogFalloffKind::Linear;
    float start = 0.0f;
    float end = 100.0f;
};

}  // namespace engine

#pragma once
#include "engine/asset/assets.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"

#include <glm/vec4.hpp>

#include <cstdint>

namespace engine {

enum class AlphaMode : std::uint8_t {
    Opaque,
    Blend,  // straight alpha over what is behind
    Add,    // colour times alpha added to what is behind
};

// The standard physically based material.
struct StandardMaterial {
    Color base_color = Color::white();
    Handle<Image> base_color_texture;  // invalid: none
    Handle<Image> normal_map_texture;  // invalid: none
    float perceptual_roughness = 0.5f;
    float metallic = 0.0f;
    float reflectance = 0.5f;
    glm::vec4 emissive{0.0f, 0.0f, 0.0f, 1.0f};  // linear, may exceed 1
    bool unlit = false;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    bool double_sided = false;  // also turns culling off
    bool cull_back_faces = true;
    // In depth-buffer steps; positive draws in front of coplanar surfaces.
    float depth_bias = 0.0f;
    bool fog_enabled = true;
};

// A material made from a colour alone: blended when the colour is see-through.
inline StandardMaterial material_from_color(Color color) {
    StandardMaterial material;
    material.base_color = color;
    if (color.a < 1.0f) material.alpha_mode = AlphaMode::Blend;
    return material;
}

}  // namespace engine

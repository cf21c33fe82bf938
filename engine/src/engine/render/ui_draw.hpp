#pragma once
// What the interface pass draws: one instanced quad per box, shadow, outline, gradient, image or glyph, in
// list order, grouped into batches that share a clip rectangle and an image. The interface module fills it
// from its paint list; the renderer only draws it. Window pixels, origin at the top left.
//
// Colours are linear with straight alpha; the shader premultiplies and blends premultiplied.
#include "engine/asset/assets.hpp"
#include "engine/render/image.hpp"

#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace engine {

enum class UiShape : std::uint32_t { Rect, Shadow, Outline, LinearGradient, RadialGradient, Image, Glyph };

// Mirrors `UiInstance` in assets/shaders/engine/ui.glsl (std430).
struct UiInstance {
    glm::vec4 axes{1, 0, 0, 1};    // local x and y axes in window px
    glm::vec4 origin{0.0f};        // xy: where local (0, 0) lands
    glm::vec4 quad{0.0f};          // local rectangle covered (min.xy, max.xy)
    glm::vec4 box{0.0f};           // local rectangle of the shape (min.xy, max.xy)
    glm::vec4 radii{0.0f};         // top left, top right, bottom right, bottom left
    glm::vec4 border{0.0f};        // widths: left, top, right, bottom
    glm::vec4 color{0.0f};         // fill, tint, shadow, outline or glyph colour
    glm::vec4 border_colors[4]{};  // left, top, right, bottom
    glm::vec4 uv{0.0f};            // glyph: atlas texels (x0, y0, x1, y1)
    glm::vec4 params{0.0f};        // shadow: blur sigma; outline: width, offset; linear: direction, length;
                                   // radial: centre, radius
    glm::uvec4 info{0u};           // shape, first stop, stop count
};
static_assert(sizeof(UiInstance) == 224);

// A gradient stop: linear colour, then (position 0..1, midpoint hint 0..1).
struct UiStop {
    glm::vec4 color{0.0f};
    glm::vec4 position_hint{0.0f, 0.5f, 0.0f, 0.0f};
};

struct UiBatch {
    std::uint32_t first = 0, count = 0;
    glm::vec4 clip{-1e30f, -1e30f, 1e30f, 1e30f};  // window px (min.xy, max.xy); scissor
    Handle<Image> image{};                         // invalid: the batch samples no image
    // An interface material: its type (`Renderer::register_material_type`) and uniform; one instance.
    std::int32_t material_type = -1;
    glm::vec4 material_uniform{0.0f};
};

// The glyph atlas as the text engine holds it: one coverage byte per texel.
struct UiAtlasView {
    std::uint32_t width = 0, height = 0, generation = 0;
    const std::uint8_t* pixels = nullptr;  // valid for the frame it is handed over in
    std::uint32_t dirty_x0 = 0, dirty_y0 = 0, dirty_x1 = 0, dirty_y1 = 0;
};

struct UiDrawList {
    std::vector<UiInstance> instances;
    std::vector<UiStop> stops;
    std::vector<UiBatch> batches;
    UiAtlasView atlas;

    void clear() {
        instances.clear();
        stops.clear();
        batches.clear();
        atlas.pixels = nullptr;
        atlas.dirty_x0 = atlas.dirty_y0 = atlas.dirty_x1 = atlas.dirty_y1 = 0;
    }
};

// Appends an instance, joining the last batch when the clip matches and the image does not conflict.
inline void push_ui_instance(UiDrawList& list, const UiInstance& instance, const glm::vec4& clip,
                             Handle<Image> image = {}) {
    const auto index = static_cast<std::uint32_t>(list.instances.size());
    list.instances.push_back(instance);
    if (!list.batches.empty()) {
        UiBatch& last = list.batches.back();
        const bool image_fits = !image.is_valid() || !last.image.is_valid() || last.image == image;
        if (last.clip == clip && image_fits && last.material_type < 0 && last.first + last.count == index) {
            if (image.is_valid()) last.image = image;
            ++last.count;
            return;
        }
    }
    list.batches.push_back({index, 1, clip, image});
}

// Appends an interface material's quad as a batch of its own.
inline void push_ui_material(UiDrawList& list, const UiInstance& instance, const glm::vec4& clip, std::int32_t type,
                             const glm::vec4& uniform) {
    const auto index = static_cast<std::uint32_t>(list.instances.size());
    list.instances.push_back(instance);
    UiBatch batch{index, 1, clip, {}};
    batch.material_type = type;
    batch.material_uniform = uniform;
    list.batches.push_back(batch);
}

}  // namespace engine

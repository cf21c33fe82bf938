#pragma once
// Extruded 3D text: glyph outlines flattened, triangulated by the GLU tessellator and given side walls.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/result.hpp"
#include "engine/text/text_engine.hpp"

namespace engine {

struct TextMeshOptions {
    float em_size = 1.0f;          // world units per em
    float depth = 0.08f;           // extrusion along z, centred on z = 0
    uint32_t curve_segments = 20;  // straight pieces per outline curve
};

struct TextMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    glm::vec3 min{0.0f}, max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
};

// The text is laid out left-justified on lines and anchored at the centre of its layout box; +y is up,
// the front faces +z. Missing glyphs and spaces add no geometry.
Result<TextMesh> build_text_mesh(TextEngine& engine, std::string_view text, FontId font, const TextMeshOptions& options = {});

}  // namespace engine

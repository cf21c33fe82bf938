#pragma once
// Extruded 3D text on entities. `Text3d` names the text, its font and the mesh settings; a worker thread builds
// the mesh, and the entity then gains `Mesh3d` and `Text3dBounds` (detectable with `Added<Text3dBounds>`).
// Entities asking for the same text, font and settings share one mesh, built once.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/asset/assets.hpp"
#include "engine/text/font_source.hpp"
#include "engine/text/text_mesh.hpp"

namespace engine {

class App;

// One em is one world unit: a board cell is one unit wide, so a capital stands about 0.7 high and a
// two-digit number fits over a cell at the scales texts are shown with.
inline constexpr float kText3dEmSize = 1.0f;

struct Text3d {
    std::string text;
    Handle<FontSource> font{};  // invalid: the built-in font; a font that is not a font draws with it too
    TextMeshOptions mesh{kText3dEmSize, 0.08f, 20};
    bool operator==(const Text3d& o) const {
        return text == o.text && font == o.font && mesh.em_size == o.mesh.em_size && mesh.depth == o.mesh.depth &&
               mesh.curve_segments == o.mesh.curve_segments;
    }
};

// The built mesh's box in the entity's local space; inserted with the mesh, updated when the text changes.
struct Text3dBounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    bool operator==(const Text3dBounds&) const = default;
};

struct Text3dState;  // text3d.cpp: the worker, the shared meshes and who holds them

struct Text3dMeshesResource {
    std::shared_ptr<Text3dState> state;
    size_t meshes() const;   // meshes in the mesh store that texts hold
    size_t building() const; // builds asked for and not yet back
};

// Hands changed texts to the worker (post-update) and attaches the meshes that came back (pre-update, so
// update systems see the bounds arrive). Meshes of despawned texts leave the mesh store.
struct Text3dPlugin {
    void build(App& app) const;
};

}  // namespace engine

#pragma once
// The paint list turned into the renderer's interface draw list.
#include "engine/render/ui_draw.hpp"
#include "engine/text/glyph_atlas.hpp"
#include "engine/ui/paint.hpp"

#include <functional>
#include <optional>

namespace engine {

// What the renderer draws an interface material node with: its type and its value's uniform.
struct ResolvedUiMaterial {
    std::int32_t type = -1;
    glm::vec4 uniform{0.0f};
};
using UiMaterialResolver = std::function<std::optional<ResolvedUiMaterial>(const UiMaterialNode&)>;

// Fills `out` (cleared first). `atlas` is the text engine's glyph atlas the glyph items refer to; its dirty
// rectangle is handed over as it stands. Material nodes are drawn only with a resolver that knows them.
void build_ui_draw_list(const PaintList& paint, const GlyphAtlas* atlas, UiDrawList& out,
                        const UiMaterialResolver* materials = nullptr);

}  // namespace engine

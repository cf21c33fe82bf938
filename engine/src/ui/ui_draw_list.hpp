#pragma once
// The paint list turned into the renderer's interface draw list.
#include "render/ui_draw.hpp"
#include "text/glyph_atlas.hpp"
#include "ui/paint.hpp"

namespace engine {

// Fills `out` (cleared first). `atlas` is the text engine's glyph atlas the glyph items refer to; its dirty
// rectangle is handed over as it stands.
void build_ui_draw_list(const PaintList& paint, const GlyphAtlas* atlas, UiDrawList& out);

}  // namespace engine

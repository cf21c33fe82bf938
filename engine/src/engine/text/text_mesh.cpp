/*
 * Builds an extruded, triangulated solid from text. The engine lays the text out at the em size,
 * FreeType hands each glyph's outline to the callbacks here, and these flatten it into contours in
 * world units, gathered over the whole text. GLU then triangulates all contours as one polygon for
 * the front and back faces, and the same contours give the side walls. A builder and a
 * tessellation record travel through the C callbacks as user pointers, so both must outlive the
 * calls that fill them.
 */
#include "engine/text/text_mesh.hpp"

#include <GL/glu.h>

#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/text/text_engine_impl.hpp"
#include FT_OUTLINE_H

namespace engine {

struct TextMeshBuilder {
    using Contour = std::vector<glm::dvec2>;
    std::vector<Contour> contours;
    glm::dvec2 pen{0.0};      // current point while decomposing
    glm::dvec2 origin{0.0};   // glyph origin in world units
    double scale = 1.0;       // font units to world units
    uint32_t segments = 20;

    glm::dvec2 to_world(const FT_Vector* v) const { return origin + glm::dvec2(v->x, v->y) * scale; }
};

namespace {

// FreeType opens each contour with this call, so `contours.back()` is valid in the other
// callbacks. Returning 0 lets the decomposition go on.
int move_to(const FT_Vector* to, void* user) {
    auto* b = static_cast<TextMeshBuilder*>(user);
    b->contours.emplace_back();
    b->pen = b->to_world(to);
    b->contours.back().push_back(b->pen);
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    auto* b = static_cast<TextMeshBuilder*>(user);
    b->pen = b->to_world(to);
    b->contours.back().push_back(b->pen);
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* b = static_cast<TextMeshBuilder*>(user);
    const glm::dvec2 p0 = b->pen, p1 = b->to_world(control), p2 = b->to_world(to);
    // Starts at 1 because the pen's point is already in the contour; the last step has t = 1 and
    // lands on `p2`. With two segments the midpoint is p0/4 + p1/2 + p2/4.
    for (uint32_t i = 1; i <= b->segments; ++i) {
        const double t = static_cast<double>(i) / b->segments, u = 1.0 - t;
        b->contours.back().push_back(u * u * p0 + 2.0 * u * t * p1 + t * t * p2);
    }
    b->pen = p2;
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* b = static_cast<TextMeshBuilder*>(user);
    const glm::dvec2 p0 = b->pen, p1 = b->to_world(c1), p2 = b->to_world(c2), p3 = b->to_world(to);
    // Same stepping with cubic weights: 1/8, 3/8, 3/8 and 1/8 at t = 0.5.
    for (uint32_t i = 1; i <= b->segments; ++i) {
        const double t = static_cast<double>(i) / b->segments, u = 1.0 - t;
        b->contours.back().push_back(u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3);
    }
    b->pen = p3;
    return 0;
}

// Collects the tessellator's triangles; the edge-flag callback makes it emit plain triangles only.
struct Tessellation {
    std::vector<glm::dvec2> vertices;
    std::vector<uint32_t> triangles;
    // Held by pointer because GLU keeps the addresses, which must not move when the vector grows.
    std::vector<std::unique_ptr<glm::dvec3>> extra;  // points the tessellator creates at crossings
    bool failed = false;
};

void GLAPIENTRY on_vertex(void* data, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    const auto* p = static_cast<const GLdouble*>(data);
    // Vertices arrive in threes and are not shared, so the index is simply the running count.
    t->triangles.push_back(static_cast<uint32_t>(t->vertices.size()));
    t->vertices.emplace_back(p[0], p[1]);
}
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}
void GLAPIENTRY on_begin(GLenum, void*) {}
void GLAPIENTRY on_end(void*) {}
void GLAPIENTRY on_error(GLenum, void* user) { static_cast<Tessellation*>(user)->failed = true; }
// GLU needs this wherever contours cross; the new point's address becomes the data that
// `on_vertex` later receives. The weights are unused, as position is all a vertex has.
void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    t->extra.push_back(std::make_unique<glm::dvec3>(coords[0], coords[1], coords[2]));
    *out = &t->extra.back()->x;
}

}  // namespace

Result<TextMesh> build_text_mesh(TextEngine& engine, std::string_view text, FontId font_id, const TextMeshOptions& options) {
    // Zero segments would lose each curve's end point, and the negated test also rejects NaN.
    if (!(options.em_size > 0.0f) || options.curve_segments == 0)
        return unexpected(std::string("a text mesh needs a positive size and at least one segment per curve"));
    TextEngine::Impl& impl = *engine.impl_;
    font_id = impl.resolve(font_id);
    Font& font = impl.font_or_default(font_id);
    const TextLayout layout = engine.layout(text, font_id, options.em_size, std::nullopt, TextJustify::Left);

    TextMeshBuilder builder;
    builder.scale = options.em_size / font.units_per_em;
    builder.segments = options.curve_segments;
    // Anchored at the centre of the layout box; layout runs downwards, the world upwards.
    const glm::dvec2 anchor(layout.size.x * 0.5, -layout.size.y * 0.5);
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    bool postscript_orientation = false;
    for (const LaidGlyph& glyph : layout.glyphs) {
        // Skipped glyphs leave their gap, since the pens come from the layout.
        if (glyph.glyph == kFallbackGlyph) continue;
        // Unscaled loading gives font units and does not depend on the size `rasterise` last set
        // on this shared face.
        if (FT_Load_Glyph(font.face, glyph.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) continue;
        if (font.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        FT_Outline& outline = font.face->glyph->outline;
        postscript_orientation = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT;
        // A 4 by 1 layout has its anchor at (2, -0.5), so a pen at (0, 0.8) starts the glyph at
        // (-2, -0.3).
        builder.origin = glm::dvec2(glyph.pen.x, -glyph.pen.y) - anchor;
        FT_Outline_Decompose(&outline, &funcs, &builder);
    }

    // Drop the closing point that repeats the first, and degenerate contours.
    std::vector<TextMeshBuilder::Contour> contours;
    for (auto& contour : builder.contours) {
        if (contour.size() > 1 && glm::distance(contour.front(), contour.back()) < 1e-9) contour.pop_back();
        if (contour.size() >= 3) contours.push_back(std::move(contour));
    }

    Tessellation tess;
    GLUtesselator* tesselator = gluNewTess();
    if (!tesselator) return unexpected(std::string("the GLU tessellator is unavailable"));
    // Counters wind against their outer contour, so the two sum to zero and leave a hole, while
    // overlaps in the same direction stay filled.
    gluTessProperty(tesselator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tesselator, 0.0, 0.0, 1.0);
    gluTessCallback(tesselator, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(on_begin));
    gluTessCallback(tesselator, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(on_vertex));
    gluTessCallback(tesselator, GLU_TESS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(on_end));
    gluTessCallback(tesselator, GLU_TESS_ERROR_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(on_error));
    gluTessCallback(tesselator, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(on_combine));
    gluTessCallback(tesselator, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(on_edge_flag));
    // GLU reads the coordinates until the polygon ends, so they must stay put: the outer vector is
    // sized now and each inner one reserved before filling.
    std::vector<std::vector<glm::dvec3>> points(contours.size());
    gluTessBeginPolygon(tesselator, &tess);
    for (size_t c = 0; c < contours.size(); ++c) {
        points[c].reserve(contours[c].size());
        gluTessBeginContour(tesselator);
        for (const glm::dvec2& p : contours[c]) {
            points[c].emplace_back(p.x, p.y, 0.0);
            gluTessVertex(tesselator, &points[c].back().x, &points[c].back().x);
        }
        gluTessEndContour(tesselator);
    }
    gluTessEndPolygon(tesselator);
    gluDeleteTess(tesselator);
    if (tess.failed) return unexpected(std::string("the glyph outlines could not be triangulated"));

    TextMesh mesh;
    const float front = options.depth * 0.5f, back = -options.depth * 0.5f;
    // Appends without sharing, because a corner needs a different normal on each face that meets
    // there.
    auto add = [&](glm::dvec2 p, float z, glm::vec3 normal) {
        mesh.positions.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), z);
        mesh.normals.push_back(normal);
        return static_cast<uint32_t>(mesh.positions.size() - 1);
    };
    for (size_t i = 0; i + 2 < tess.triangles.size(); i += 3) {
        const glm::dvec2 a = tess.vertices[tess.triangles[i]], b = tess.vertices[tess.triangles[i + 1]],
                         c = tess.vertices[tess.triangles[i + 2]];
        // The tessellator's winding follows the normal given above; keep the front counter-clockwise.
        const bool ccw = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0.0;
        // For a = (0, 0), b = (0, 1), c = (1, 0) the cross product is -1, so b and c swap.
        const glm::dvec2 p0 = a, p1 = ccw ? b : c, p2 = ccw ? c : b;
        const uint32_t f0 = add(p0, front, {0, 0, 1}), f1 = add(p1, front, {0, 0, 1}), f2 = add(p2, front, {0, 0, 1});
        mesh.indices.insert(mesh.indices.end(), {f0, f1, f2});
        const uint32_t b0 = add(p0, back, {0, 0, -1}), b1 = add(p1, back, {0, 0, -1}), b2 = add(p2, back, {0, 0, -1});
        // Reversed order, so the back face looks towards -z.
        mesh.indices.insert(mesh.indices.end(), {b0, b2, b1});
    }
    // Side walls: filled area lies right of each TrueType contour's direction, left of a PostScript one's.
    const double outward = postscript_orientation ? -1.0 : 1.0;
    for (const auto& contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            // The modulo closes the loop from the last point to the first, whose repeat was
            // dropped above.
            const glm::dvec2 p = contour[i], q = contour[(i + 1) % contour.size()];
            const glm::dvec2 d = q - p;
            const double length = glm::length(d);
            if (length < 1e-12) continue;
            // (-d.y, d.x) points left of the edge: going up, d = (0, 1) gives (-1, 0), the outside
            // of a clockwise contour. The factor turns it round for the other orientation.
            const glm::vec3 n(static_cast<float>(-d.y / length * outward), static_cast<float>(d.x / length * outward), 0.0f);
            const uint32_t a0 = add(p, front, n), a1 = add(q, front, n), a2 = add(q, back, n), a3 = add(p, back, n);
            // The two orders mirror each other so that, for a positive depth, the wall's winding
            // agrees with its normal.
            if (outward > 0.0) mesh.indices.insert(mesh.indices.end(), {a0, a1, a2, a0, a2, a3});
            else mesh.indices.insert(mesh.indices.end(), {a0, a2, a1, a0, a3, a2});
        }
    }
    if (!mesh.positions.empty()) {
        mesh.min = mesh.max = mesh.positions.front();
        for (const glm::vec3& p : mesh.positions) {
            mesh.min = glm::min(mesh.min, p);
            mesh.max = glm::max(mesh.max, p);
        }
    }
    return mesh;
}

}  // namespace engine

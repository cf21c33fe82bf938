/*
 * Follows text from font bytes to things that can be drawn. A TextEngine loads fonts, measure and
 * layout turn strings into sizes and placed glyphs, and quads rasterises those glyphs into the
 * engine's GlyphAtlas and yields a rectangle for each one that shows. build_text_mesh takes the
 * same fonts to extruded triangles. The atlas keeps its entries and its dirty rectangle between
 * calls, so tests that count entries depend on the calls before them. Bad fonts, bitmaps and bytes
 * must end in a refusal, a fallback or nothing drawn.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/log/log.hpp"
#include "engine/text/case.hpp"
#include "engine/text/font_loader.hpp"
#include "engine/text/text_mesh.hpp"
#include "engine/text/text_engine.hpp"

namespace engine {
namespace {

// These are absolute paths to installed fonts, so the tests that read them fail on a machine
// without those packages.
const char* kLato = "/usr/share/fonts/truetype/lato/Lato-Medium.ttf";
const char* kFiraCode = "/usr/share/fonts/truetype/firacode/FiraCode-Medium.ttf";

// A file that cannot be opened gives an empty vector and no error, so the caller has to notice.
// Binary mode keeps the bytes free of newline translation.
std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The test framework builds a new fixture for each test, so each one starts with its own engine
// and atlas. A failed ASSERT in SetUp skips the test body, which therefore can rely on a loaded
// font.
class TextEngineTest : public ::testing::Test {
protected:
    TextEngine engine;
    FontId lato = 0;
    void SetUp() override {
        auto loaded = engine.load_font(read_file(kLato));
        ASSERT_TRUE(loaded) << loaded.error();
        lato = *loaded;
    }
    // MaxContent keeps the text on one line, so this is the unwrapped width that other tests use
    // as their yardstick.
    float width(std::string_view text, float size = 20) { return engine.measure(text, lato, size, {TextWidthKind::MaxContent}).x; }
};

TEST_F(TextEngineTest, MinContentIsTheLongestWordAndMaxContentOneLine) {
    const float hello = width("Hello"), world = width("wonderful"), both = width("Hello wonderful");
    EXPECT_GT(both, hello + world) << "the space counts inside a line";
    const glm::vec2 max = engine.measure("Hello wonderful", lato, 20, {TextWidthKind::MaxContent});
    const glm::vec2 min = engine.measure("Hello wonderful", lato, 20, {TextWidthKind::MinContent});
    EXPECT_FLOAT_EQ(max.x, both);
    // MinContent breaks at the space, so the box is as wide as the longer word and two lines high.
    EXPECT_FLOAT_EQ(min.x, std::max(hello, world));
    EXPECT_FLOAT_EQ(min.y, 2 * max.y);
    EXPECT_GT(max.y, 20.0f) << "a line is taller than the font size";
    EXPECT_NEAR(width("Hello", 40), 2 * hello, 0.5f) << "any size, scaled";
}

TEST_F(TextEngineTest, WrapsWithinAWidthAndBreaksOnNewlines) {
    const float line = engine.layout("x", lato, 20, std::nullopt).line_height;
    // Trailing spaces do not count: a width exactly one word wide keeps the word whole.
    TextLayout wrapped = engine.layout("Hello wonderful world", lato, 20, width("Hello wonderful"));
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_FLOAT_EQ(wrapped.lines[0].width, width("Hello wonderful"));
    EXPECT_FLOAT_EQ(wrapped.lines[1].width, width("world"));
    EXPECT_FLOAT_EQ(wrapped.size.y, 2 * line);

    // Two newlines in a row make an empty middle line. It holds no glyphs but still takes a full
    // line height.
    TextLayout breaks = engine.layout("one\n\nthree", lato, 20, std::nullopt);
    ASSERT_EQ(breaks.lines.size(), 3u);
    EXPECT_EQ(breaks.lines[1].glyph_count, 0u);
    EXPECT_FLOAT_EQ(breaks.size.y, 3 * line);
    // The last "e" is byte 9: three letters, two newlines, then "three" on bytes 5 to 9. An offset
    // counted from the start of its line would be 4.
    EXPECT_EQ(breaks.glyphs.back().cluster, 9u) << "clusters are byte offsets into the whole text";

    TextLayout narrow = engine.layout("unbreakable", lato, 20, 5.0f);
    EXPECT_EQ(narrow.lines.size(), 1u) << "a word wider than the box overflows rather than vanish";
}

// Layout measures sizes on one path and the paint list lays glyphs out on another: they must agree.
TEST_F(TextEngineTest, MeasureAgreesWithLayout) {
    // The samples cover an empty line, accented letters of two bytes, a double space and leading
    // spaces, where two ways of summing widths could drift apart.
    const char* texts[] = {"Hello wonderful world", "a\n\nb c", "Résistance  Blocage Esquive", "x", "   lead"};
    for (const char* t : texts) {
        for (float w : {0.0f, 40.0f, 120.0f, 1000.0f}) {
            const glm::vec2 m = engine.measure(t, lato, 20, {TextWidthKind::Definite, w});
            // The comparison is exact, with no tolerance, so both paths must agree to the last bit
            // even at a width of 0.
            EXPECT_EQ(m, engine.layout(t, lato, 20, w).size) << t << " in " << w;
        }
        EXPECT_EQ(engine.measure(t, lato, 20, {TextWidthKind::MaxContent}), engine.layout(t, lato, 20, std::nullopt).size) << t;
    }
}

TEST_F(TextEngineTest, JustificationPlacesEachLine) {
    const float box = 300;
    struct Case { TextJustify justify; float factor; };
    for (Case c : {Case{TextJustify::Left, 0.0f}, Case{TextJustify::Center, 0.5f}, Case{TextJustify::Right, 1.0f}}) {
        TextLayout l = engine.layout("short\nrather longer line", lato, 20, box, c.justify);
        ASSERT_EQ(l.lines.size(), 2u);
        for (const TextLine& line : l.lines) EXPECT_NEAR(line.x, (box - line.width) * c.factor, 1e-3f);
        // Pen positions already include the line's offset. Adding line.x to them again would shift
        // the text twice.
        EXPECT_NEAR(l.glyphs[0].pen.x, l.lines[0].x, 2.0f);
    }
}

TEST_F(TextEngineTest, FrenchLettersAreCoveredByBothFonts) {
    const std::u32string french = U"àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ’«»";
    // A U literal holds whole code points, so each step of the loop is one letter and not one
    // UTF-8 byte.
    for (char32_t c : french) {
        EXPECT_TRUE(engine.has_glyph(lato, c)) << "interface font lacks U+" << std::hex << static_cast<uint32_t>(c);
        EXPECT_TRUE(engine.has_glyph(kDefaultFont, c)) << "default font lacks U+" << std::hex << static_cast<uint32_t>(c);
    }
    TextLayout l = engine.layout("Œuvre à l’été", lato, 20, std::nullopt);
    for (const LaidGlyph& g : l.glyphs) EXPECT_NE(g.glyph, kFallbackGlyph);
}

TEST_F(TextEngineTest, AMissingGlyphDrawsAFallbackBox) {
    // The literal is split before the b because a hex escape takes as many hex digits as follow,
    // and b is one of them.
    TextLayout l = engine.layout("a\xE4\xB8\xAD" "b", lato, 20, std::nullopt);  // a, U+4E2D, b
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_EQ(l.glyphs[1].glyph, kFallbackGlyph);
    EXPECT_GT(l.glyphs[2].pen.x, l.glyphs[1].pen.x) << "the box takes room";
    std::vector<GlyphQuad> quads;
    engine.quads(l, 20, quads);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_GT(quads[1].size.x, 0.0f);
    // Broken UTF-8 from a typed name is drawn, never a failure.
    TextLayout broken = engine.layout("ok\xFF\xFE", lato, 20, std::nullopt);
    // Only the two good letters are certain. How many glyphs the bad bytes turn into is left open.
    EXPECT_GE(broken.glyphs.size(), 2u);
}

TEST_F(TextEngineTest, TheDefaultFontShapesWithLigaturesOff) {
    auto with_ligatures = engine.load_font(read_file(kFiraCode));
    ASSERT_TRUE(with_ligatures);
    // Returns the glyph ids after shaping. Ligatures show up here as ids that differ from those of
    // the single characters.
    auto glyphs = [&](FontId font, std::string_view text) {
        std::vector<uint32_t> out;
        for (const LaidGlyph& g : engine.layout(text, font, 20, std::nullopt).glyphs) out.push_back(g.glyph);
        return out;
    };
    const uint32_t hyphen = glyphs(kDefaultFont, "-")[0], greater = glyphs(kDefaultFont, ">")[0];
    EXPECT_EQ(glyphs(kDefaultFont, "->"), (std::vector<uint32_t>{hyphen, greater}));
    EXPECT_NE(glyphs(*with_ligatures, "->"), (std::vector<uint32_t>{hyphen, greater})) << "the font's own default joins them";
}

TEST_F(TextEngineTest, GlyphsAreRasterisedOnceIntoTheAtlas) {
    TextLayout l = engine.layout("Velvet", lato, 24, std::nullopt);
    std::vector<GlyphQuad> quads;
    engine.quads(l, 24, quads);
    EXPECT_EQ(quads.size(), 6u);
    const size_t count = engine.atlas().glyph_count();
    // "Velvet" has six letters but five different ones, since V and v are separate glyphs.
    EXPECT_EQ(count, 5u) << "the two e share one entry";
    const DirtyRect dirty = engine.atlas().dirty();
    EXPECT_FALSE(dirty.empty());
    for (const GlyphQuad& q : quads) {
        // The uv values are in atlas pixels like the dirty rectangle, with the left edge in x and
        // the right edge in z. A quad outside that rectangle would show pixels that were not
        // marked for upload.
        EXPECT_GE(q.uv.x, dirty.x0);
        EXPECT_LE(q.uv.z, dirty.x1);
        EXPECT_EQ(q.position, glm::round(q.position)) << "pixel-snapped";
    }
    // With the mark cleared, the second call for the same layout must leave it empty, which shows
    // that the glyphs came from the atlas and were not rasterised again.
    engine.atlas().clear_dirty();
    quads.clear();
    engine.quads(l, 24, quads);
    EXPECT_EQ(engine.atlas().glyph_count(), count);
    EXPECT_TRUE(engine.atlas().dirty().empty());
    engine.quads(engine.layout("V", lato, 16.5f, std::nullopt), 16.5f, quads);
    EXPECT_EQ(engine.atlas().glyph_count(), count + 1) << "another size is another glyph";
}

TEST(GlyphAtlas, GrowsWhenFullAndKeepsWhatItHeld) {
    // The atlas starts at 16 x 16 and may grow to 64. Two bitmaps 10 wide need 20, so the second
    // cannot sit beside the first, and the height doubles to 32.
    GlyphAtlas atlas(16, 16, 64);
    std::vector<uint8_t> bitmap(10 * 10, 0);
    // The first and last pixels, (0, 0) and (9, 9), are marked so that a copy with a wrong offset
    // or row length shows up.
    bitmap[0] = 200;
    bitmap[99] = 100;
    auto first = atlas.insert({1, 1, 80}, 10, 10, bitmap.data(), 10, {0, -10});
    ASSERT_TRUE(first);
    auto second = atlas.insert({1, 2, 80}, 10, 10, bitmap.data(), 10, {0, -10});
    ASSERT_TRUE(second);
    EXPECT_EQ(atlas.generation(), 1u);
    EXPECT_EQ(atlas.height(), 32u);
    EXPECT_EQ(atlas.dirty().x1, atlas.width()) << "after growing, everything is uploaded again";
    // Rows are atlas.width() apart, not the glyph's width. The pixels are fetched anew on each
    // call, so the lookup still holds after the atlas has grown.
    const auto at = [&](AtlasRect r, uint32_t x, uint32_t y) { return atlas.pixels()[(r.y + y) * atlas.width() + r.x + x]; };
    EXPECT_EQ(at(first->rect, 0, 0), 200);
    EXPECT_EQ(at(first->rect, 9, 9), 100);
    EXPECT_EQ(at(second->rect, 9, 9), 100);
    // The refusal has to come before any copy, because the bitmap holds just 100 bytes and a glyph
    // of 100 x 10 would need 1000.
    EXPECT_FALSE(atlas.insert({1, 3, 80}, 100, 10, bitmap.data(), 10, {0, 0})) << "wider than the largest atlas";
    EXPECT_EQ(atlas.generation(), 1u) << "refused before growing";
}

TEST(GlyphAtlas, EmptyAndBrokenBitmapsAreNeverCopied) {
    struct Case {
        const char* name;
        uint32_t width, height;
        bool null_pixels;
        uint32_t pitch;
        bool kept;  // stored (as an empty rectangle for an empty bitmap)
    };
    // A bitmap without area is kept even when its buffer is null, since there is nothing to read.
    // Once there is an area, a null buffer, a short pitch or too great a height is refused.
    const Case cases[] = {
        {"no width, null buffer", 0, 10, true, 0, true},
        {"no rows, null buffer", 10, 0, true, 10, true},
        {"null buffer", 10, 10, true, 10, false},
        {"pitch shorter than a row", 10, 10, false, 5, false},
        {"taller than the largest atlas", 4, 100, false, 4, false},
    };
    // The buffer has 400 bytes, enough for the tallest case of 4 x 100.
    const std::vector<uint8_t> bitmap(4 * 100, 255);
    for (const Case& c : cases) {
        // A new atlas per case lets the counts below start from zero.
        GlyphAtlas atlas(16, 16, 64);
        auto glyph = atlas.insert({1, 1, 80}, c.width, c.height, c.null_pixels ? nullptr : bitmap.data(), c.pitch, {0, 0});
        EXPECT_EQ(glyph.has_value(), c.kept) << c.name;
        if (glyph) {
            EXPECT_EQ(glyph->rect.width * glyph->rect.height, 0u) << c.name;
        }
        EXPECT_EQ(atlas.glyph_count(), c.kept ? 1u : 0u) << c.name;
        EXPECT_TRUE(atlas.dirty().empty()) << c.name;
        EXPECT_EQ(atlas.generation(), 0u) << c.name;
    }
}

// Fonts made to hurt the rasteriser.
std::vector<uint8_t> broken_font(const char* name) {
    const std::string path = std::string(VELMORIN_BROKEN_DIR) + "/" + name;
    std::vector<uint8_t> bytes = read_file(path.c_str());
    // ASSERT cannot be used in a function that returns a value, so an absent file is reported here
    // and the empty vector still goes back to the caller.
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << path;
    return bytes;
}

TEST(TextBrokenFonts, AGlyphWithAnEmptyNullBitmapDrawsAsNothing) {
    // Its "0" renders to a 1 x 0 bitmap below 8 px, and to 0 x 1 at these
    // larger sizes, with no buffer either way.
    TextEngine engine;
    auto font = engine.load_font(broken_font("10-font-empty-glyph-bitmap.ttf"));
    ASSERT_TRUE(font) << font.error();
    for (float size : {4.0f, 24.0f, 37.75f, 61.75f, 85.75f}) {
        const TextLayout layout = engine.layout("000", *font, size, std::nullopt);
        // Layout still places three glyphs. They drop out later, when quads finds that they have
        // no area.
        ASSERT_EQ(layout.glyphs.size(), 3u);
        std::vector<GlyphQuad> quads;
        engine.quads(layout, size, quads);
        EXPECT_TRUE(quads.empty()) << size;
    }
    // The three zeros of a string share one entry, so the five sizes make five. Without these
    // empty entries, each draw would render the glyph again.
    EXPECT_EQ(engine.atlas().glyph_count(), 5u) << "one empty entry per size, not rasterised again";
    EXPECT_TRUE(engine.atlas().dirty().empty());
}

TEST(TextBrokenFonts, AHugeGlyphIsCappedBeforeItReachesTheAtlas) {
    // Its combining acute renders 1430 x 880 px at 16 px and 5717 x 3516 at 64.
    log::CaptureLogs logs;
    TextEngine engine;
    auto font = engine.load_font(broken_font("12-font-huge-glyph-bitmap.ttf"));
    ASSERT_TRUE(font) << font.error();
    // The area check further down squares this width, so it relies on the atlas starting out
    // square.
    const uint32_t side = engine.atlas().width();
    for (float size : {16.0f, 64.0f}) {
        const TextLayout layout = engine.layout("\u0301", *font, size, std::nullopt);
        ASSERT_EQ(layout.glyphs.size(), 1u);
        std::vector<GlyphQuad> quads;
        engine.quads(layout, size, quads);
        EXPECT_TRUE(quads.empty()) << size;
    }
    EXPECT_EQ(engine.atlas().generation(), 0u);
    EXPECT_EQ(size_t(engine.atlas().width()) * engine.atlas().height(), size_t(side) * side) << "the atlas never grew";
    // One warning for each of the two sizes.
    EXPECT_EQ(logs.count(log::Level::Warn, "drawn as nothing"), 2u);

    // The shipped fonts' widest glyphs stay under the cap, at small and large sizes.
    auto lato = engine.load_font(read_file(kLato));
    ASSERT_TRUE(lato);
    // Three characters must give three quads, so a cap set too low would show up here as a missing
    // one.
    for (float size : {10.0f, 200.0f}) {
        std::vector<GlyphQuad> quads;
        engine.quads(engine.layout("W@%", *lato, size, std::nullopt), size, quads);
        EXPECT_EQ(quads.size(), 3u) << size;
    }
}

TEST(TextFonts, BytesThatAreNoFontAreRefusedAndLogged) {
    log::CaptureLogs logs;
    TextEngine engine;
    const std::vector<uint8_t> junk(64, 0x42);
    EXPECT_FALSE(engine.load_font(junk));
    EXPECT_FALSE(engine.load_font({}));
    EXPECT_TRUE(logs.contains("Ignoring a font"));
    // A refused font must not take up an id.
    EXPECT_FALSE(engine.has_font(1));
    EXPECT_GT(engine.measure("fallback", 7, 20, {}).x, 0.0f) << "an unknown font draws with the default font";
}

TEST(UnicodeCase, UpperCasingHandlesOneToManyAndFrench) {
    struct Case { const char* in; const char* out; };
    // The result can have more characters than the input: "ß" becomes "SS" and the single
    // character "ﬁ" becomes "FI". Accents have to survive the change, and an empty string stays
    // empty.
    for (Case c : {Case{"Straße", "STRASSE"}, Case{"compétences", "COMPÉTENCES"}, Case{"équipements", "ÉQUIPEMENTS"},
                   Case{"œuvre à l’été", "ŒUVRE À L’ÉTÉ"}, Case{"ﬁn", "FIN"}, Case{"Class", "CLASS"}, Case{"", ""}}) {
        EXPECT_EQ(to_upper_unicode(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Tells whether a point lies in a front triangle of the mesh, seen along z. side() is positive
// when p is left of the edge from u to v: for (0, 0) to (1, 0) and p = (0, 1) it gives 1. A
// counter-clockwise triangle holds p when no side is negative, so points on an edge count as
// covered.
bool covered(const TextMesh& mesh, glm::vec2 p) {
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]], c = mesh.positions[mesh.indices[i + 2]];
        // The back and the side walls have to be left out, as they would otherwise be tested as
        // flat triangles too.
        if (mesh.normals[mesh.indices[i]].z < 0.5f) continue;  // front faces only
        auto side = [&](glm::vec3 u, glm::vec3 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
        if (side(a, b) >= 0 && side(b, c) >= 0 && side(c, a) >= 0) return true;
    }
    return false;
}

TEST_F(TextEngineTest, ExtrudedMeshIsCentredDeepAndKeepsHoles) {
    auto mesh = build_text_mesh(engine, "O", lato);
    ASSERT_TRUE(mesh) << mesh.error();
    // No options are passed, so 0.08 is the default depth.
    EXPECT_NEAR(mesh->max.z - mesh->min.z, 0.08f, 1e-5f);
    EXPECT_NEAR(mesh->center().x, 0.0f, 0.1f);
    EXPECT_LT(mesh->max.y - mesh->min.y, 1.0f) << "a capital is shorter than the em";
    EXPECT_FALSE(covered(*mesh, {mesh->center().x, mesh->center().y})) << "the counter of the O stays open";
    // A point just inside the left edge at mid height falls in the stroke. Without this check, a
    // mesh with no front faces would pass the one above.
    EXPECT_TRUE(covered(*mesh, {mesh->min.x + 0.02f, mesh->center().y}));
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const glm::vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]], c = mesh->positions[mesh->indices[i + 2]];
        // The cross product points to the side from which the corners run counter-clockwise, so
        // its dot product with the stored normal is positive when winding and normal agree.
        // Slivers with almost no area give no usable direction and are skipped.
        const glm::vec3 n = glm::cross(b - a, c - a);
        if (glm::length(n) < 1e-9f) continue;
        EXPECT_GT(glm::dot(n, mesh->normals[mesh->indices[i]]), 0.0f) << "triangle " << i / 3 << " faces its normal";
    }

    auto damage = build_text_mesh(engine, "- 12", lato);
    ASSERT_TRUE(damage);
    EXPECT_GT(damage->max.x - damage->min.x, mesh->max.x - mesh->min.x);
    // One capital stays below a height of 1, so passing 1 shows that the second line was set below
    // the first. The block is centred as a whole, not by its first line.
    auto two_lines = build_text_mesh(engine, "12\n34", lato);
    ASSERT_TRUE(two_lines);
    EXPECT_GT(two_lines->max.y - two_lines->min.y, 1.0f);
    EXPECT_NEAR(two_lines->center().y, 0.0f, 0.2f);

    // Text with nothing to draw is a success with an empty mesh, while an option of 0 is an error.
    // Callers have to handle both.
    auto blank = build_text_mesh(engine, "  ", lato);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->positions.empty());
    EXPECT_FALSE(build_text_mesh(engine, "x", lato, TextMeshOptions{0.0f}));
}

}  // namespace

TEST(FontLoader, OnlyTrueTypeAndOpenTypeFilesAreFonts) {
    // The bytes 00 01 00 00 are the TrueType version tag. The rest stays zero and still passes, so
    // check_font accepting a file does not mean that the engine can load it.
    std::vector<std::byte> font(16, std::byte{0});
    font[1] = std::byte{1};
    EXPECT_TRUE(check_font(font).has_value());
    font[1] = std::byte{2};
    EXPECT_FALSE(check_font(font).has_value());
    EXPECT_FALSE(check_font(std::span(font).first(8)).has_value());
}

}  // namespace engine

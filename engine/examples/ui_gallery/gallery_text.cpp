// Tiles of text: sizes, wrapping and justification, accented letters and Unicode upper-casing.
#include <string>

#include "engine/text/case.hpp"
#include "tiles.hpp"

namespace gallery {
namespace {

void sizes(World& world, Entity grid) {
    const Entity t = tile(world, grid, "text sizes");
    // A zero gap replaces the helper's default of 4 px, so the labels' spacing comes from their
    // own line heights.
    Node c = column(0.0f);
    const Entity col = child(world, t, c);
    for (float size : {10.0f, 12.0f, 16.5f, 24.0f, 40.0f}) {
        std::string value = "Ag " + std::to_string(int(size));
        // int(size) cuts the fraction off: 16.5 gives "Ag 16", then ".5" is added. The suffix is
        // fixed, so a size added to the list must be whole or end in .5 to be labelled correctly.
        if (size != float(int(size))) value += ".5";
        label(world, col, value, size, Color::srgb(0.92f, 0.92f, 0.95f));
    }
}

void paragraphs(World& world, Entity grid) {
    const Entity t = tile(world, grid, "wrap / justify");
    // The node takes the tile's full width, which leaves short lines spare room in which the
    // justification can show. The background marks the edges that the text is aligned to.
    auto paragraph = [&](const char* value, JustifyText justify, Color background) {
        Text p = text(value, 10.0f);
        p.justify = justify;
        Node n;
        n.width = percent(100);
        return child(world, t, n, p, BackgroundColor{background});
    };
    paragraph("Left: the quick brown fox jumps over the lazy dog.", JustifyText::Left, kStripColor);
    paragraph("Centre: the quick brown fox jumps over the dog.", JustifyText::Center, Color::srgb(0.14f, 0.16f, 0.24f));
    paragraph("Right: the quick brown fox jumps over the dog.", JustifyText::Right, kStripColor);
    paragraph("Line one\nline two, after \"\\n\"", JustifyText::Left, Color::srgb(0.14f, 0.16f, 0.24f));
    // Without wrapping the line runs on, cut by its clipping parent.
    Node clipped = strip(14);
    clipped.overflow = Overflow::clip();
    const Entity box = block(world, t, clipped, Color::srgb(0.3f, 0.1f, 0.1f));
    Text one_line = text("wrap off: this line runs on past the edge of its box", 10.0f);
    one_line.wrap = false;
    Node free;
    // With shrinking off, the flex layout can't squeeze the text's node down to the box's width,
    // so the line stays long and the box's overflow setting does the cutting.
    free.flex_shrink = 0.0f;
    child(world, box, free, one_line);
}

void languages(World& world, Entity grid) {
    const Entity t = tile(world, grid, "français / upper case");
    Node n;
    n.width = percent(100);
    child(world, t, n, text("Où êtes-vous ? À l’école, près de la forêt ; déjà Noël, garçon ! « L’œuvre » est là.", 11.0f));
    child(world, t, n, text("ÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ àâæçéèêëîïôœùûüÿ", 11.0f, Color::srgb(0.98f, 0.85f, 0.55f)));
    const std::string word = "Straße";
    // In Unicode's full case mapping ß becomes SS, so upper-casing this word can change its number
    // of letters, which a byte-by-byte conversion could not do.
    child(world, t, n, text(word + " → " + to_upper_unicode(word), 14.0f, Color::srgb(0.6f, 0.9f, 1.0f)));
    child(world, t, n, text("Missing: 漢 ☃", 11.0f, Color::srgb(0.8f, 0.8f, 0.85f)));
}

}  // namespace

void text_tiles(World& world, Entity grid) {
    sizes(world, grid);
    paragraphs(world, grid);
    languages(world, grid);
}

}  // namespace gallery

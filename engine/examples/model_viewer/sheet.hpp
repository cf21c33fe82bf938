#pragma once
// The contact sheet: every character model of an embedded table, one row
// each, its clips at a few moments across, drawn headless into one PNG with a
// text file beside it naming rows and columns.
#include <cstdint>
#include <string>

#include "engine/asset/embedded.hpp"

namespace viewer {

struct SheetLayout {
    static constexpr std::uint32_t cell = 128;            // px per drawn cell
    static constexpr std::uint32_t clips = 6;
    static constexpr std::uint32_t moments = 3;           // per clip
    static constexpr std::uint32_t label_width = 112;     // model names on the left
    static constexpr std::uint32_t header_height = 32;    // clip names and moments on top
    static constexpr std::uint32_t columns = clips * moments;

    static constexpr std::uint32_t width() { return label_width + columns * cell; }
    static constexpr std::uint32_t height(std::uint32_t rows) { return header_height + rows * cell; }
};

// "sheet.png" -> "sheet.txt"; any other name gets ".txt" appended.
inline std::string sheet_text_path(const std::string& png_path) {
    if (png_path.size() > 4 && png_path.ends_with(".png")) return png_path.substr(0, png_path.size() - 4) + ".txt";
    return png_path + ".txt";
}

// Renders the sheet of `table` into `png_path`; 0 on success, otherwise an
// exit code with the reason printed.
int render_sheet(const engine::EmbeddedTable& table, const std::string& png_path);

}  // namespace viewer

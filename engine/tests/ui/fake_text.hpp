#pragma once
// A fixed-advance font for layout tests: every character is half the font size wide, every line is one font
// size high, words break at spaces and "\n" ends a line.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/layout.hpp"

namespace engine::test {

class FixedAdvanceMeasure final : public TextMeasure {
public:
    int calls = 0;
    glm::vec2 measure(const Text& text, float size, AvailableSpace width) override {
        ++calls;
        const float advance = size * 0.5f;
        float widest = 0;
        int lines = 0;
        std::stringstream paragraphs(text.text);
        std::string paragraph;
        while (std::getline(paragraphs, paragraph, '\n')) {
            std::vector<std::string> words;
            std::stringstream in(paragraph);
            for (std::string w; in >> w;) words.push_back(w);
            if (words.empty()) { ++lines; continue; }
            if (width.kind == SpaceKind::MaxContent) {
                widest = std::max(widest, static_cast<float>(paragraph.size()) * advance);
                ++lines;
                continue;
            }
            const float limit = width.kind == SpaceKind::MinContent ? 0.0f : width.value;
            float line = -1;
            for (const std::string& w : words) {
                const float ww = static_cast<float>(w.size()) * advance;
                if (line < 0) { line = ww; ++lines; }
                else if (line + advance + ww <= limit) line += advance + ww;
                else { widest = std::max(widest, line); line = ww; ++lines; }
            }
            widest = std::max(widest, line);
        }
        return {widest, static_cast<float>(lines) * size};
    }
};

}  // namespace engine::test

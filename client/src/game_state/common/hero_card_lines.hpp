#pragma once
// The characteristic lines of a hero's card, against its class's own values:
// the hero editor's card and the battle's add-hero cards show the same ones.
#include "engine/render/color.hpp"
#include "model/hero.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin::game_state::common {

struct CardLine {
    std::string_view label;
    std::int32_t value;
    std::int32_t base;
    engine::Color label_color;
};

// The lines shown, in order; a kind whose value and base are both 0 has none,
// except Health, PA and PM.
std::vector<CardLine> hero_card_lines(const model::Hero& hero);

// "(+10)" or "(-5)"; nothing for no difference.
std::optional<std::string> difference_text(std::int32_t value, std::int32_t base);

}  // namespace velmorin::game_state::common

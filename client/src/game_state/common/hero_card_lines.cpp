/*
 * Builds the characteristic lines of a hero card by asking the rules twice, once for the hero and
 * once for a bare hero of the same class. A fixed table sets the order, labels and colours, and
 * each line carries both numbers so that their difference can be written beside the value.
 */
#include "game_state/common/hero_card_lines.hpp"

#include "rules/characteristics.hpp"

#include <array>

namespace velmorin::game_state::common {

namespace {

constexpr engine::Color magic_color = engine::Color::srgb(0.4f, 0.1f, 0.8f, 1.0f);

struct LineKind {
    std::string_view label;
    model::CharacteristicKind kind;
    bool always;
    engine::Color colour;
};

constexpr std::array<LineKind, 10> line_kinds = {{
    {"PV", model::CharacteristicKind::Health, true, engine::Color::srgb(1.0f, 0.27f, 0.0f, 1.0f)},
    {"PA", model::CharacteristicKind::PA, true, engine::Color::srgb(73.0f / 255.0f, 97.0f / 255.0f, 129.0f / 255.0f, 1.0f)},
    {"PM", model::CharacteristicKind::PM, true, engine::Color::srgb(0.1f, 0.25f, 0.1f, 1.0f)},
    {"PO", model::CharacteristicKind::PO, false, engine::Color::srgb(0.25f, 0.25f, 0.6f, 1.0f)},
    {"Power", model::CharacteristicKind::Power, false, magic_color},
    {"Healing", model::CharacteristicKind::Healing, false, engine::Color::srgb(1.0f, 0.08f, 0.58f, 1.0f)},
    {"Resistance", model::CharacteristicKind::Resistance, false, magic_color},
    {"Blocking", model::CharacteristicKind::Blocking, false, magic_color},
    {"Dodge", model::CharacteristicKind::Dodge, false, magic_color},
    {"Invocation", model::CharacteristicKind::Invocation, false, magic_color},
}};

}  // namespace

std::vector<CardLine> hero_card_lines(const model::Hero& hero) {
    const rules::Characteristics values = rules::base_characteristics(hero, {});
    // Only the class is set; all other fields keep their defaults, which gives the figures to
    // compare with.
    const rules::Characteristics bases = rules::base_characteristics(model::Hero{.class_ = hero.class_}, {});
    std::vector<CardLine> lines;
    for (const LineKind& kind : line_kinds) {
        const std::int32_t value = rules::characteristic_value(values, kind.kind);
        const std::int32_t base = rules::characteristic_value(bases, kind.kind);
        // An optional kind that fell to 0 from a base of 3 still gets its line; only 0 against 0
        // is dropped.
        if (!kind.always && value == 0 && base == 0) continue;
        lines.push_back({kind.label, value, base, kind.colour});
    }
    return lines;
}

std::optional<std::string> difference_text(std::int32_t value, std::int32_t base) {
    // Widened before subtracting, as 2147483647 against -1 would overflow 32 bits. A negative
    // number brings its own minus sign, so only the plus is added below.
    const std::int64_t difference = std::int64_t(value) - base;
    if (difference == 0) return std::nullopt;
    return "(" + std::string(difference > 0 ? "+" : "") + std::to_string(difference) + ")";
}

}  // namespace velmorin::game_state::common

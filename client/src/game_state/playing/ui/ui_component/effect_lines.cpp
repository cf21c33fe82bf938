/*
 * Turns an ability effect into text nodes under a given parent. Most effects become one line; a
 * gold effect becomes a row of text, coin image and optional trigger condition. Each line carries
 * its visible string together with a LocalizedText that keeps the key and the prefix apart.
 */
#include "game_state/playing/ui/ui_component/effect_lines.hpp"

#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/texts.hpp"

namespace velmorin::game_state::playing::ui::ui_component::effect_lines {

using namespace ui_component::panel_style;
using namespace ui_component::text;

namespace {

void spawn_line(engine::ChildSpawner& parent, std::pair<std::string, common::LocalizedText> line,
                const engine::Handle<engine::FontSource>& font) {
    parent.spawn(engine::Node{}, panel_text(std::move(line.first), effect_line_size, font), std::move(line.second));
}

}  // namespace

std::pair<std::string, common::LocalizedText> localized_text_with_prefix(std::string text, std::string_view prefix) {
    // The visible string is built first because the next line moves the text away into the key.
    // With the prefix "- ", "Gain 5" shows as "- Gain 5" while the key stays "Gain 5".
    std::string shown = std::string(prefix) + text;
    return {std::move(shown), common::LocalizedText{.key = std::move(text), .prefix = std::string(prefix), .effect = true}};
}

void spawn_effect_lines(engine::ChildSpawner& parent, const model::AbilityEffect& effect,
                        const engine::Handle<engine::FontSource>& font, const engine::Handle<engine::Image>& coin,
                        std::string_view prefix) {
    const auto* gold = effect.get_if<model::AbilityEffect::AddGold>();
    if (!gold) {
        spawn_line(parent, localized_text_with_prefix(rules::effect_description(effect), prefix), font);
        return;
    }
    engine::Node row{.align_items = engine::AlignItems::Center,
                     .flex_wrap = engine::FlexWrap::Wrap,
                     .column_gap = engine::px(3.0f)};
    engine::Node icon = sized_node(engine::px(16.0f), engine::px(16.0f));
    // Without this a narrow row could squeeze the coin below 16 px; the row wraps instead.
    icon.flex_shrink = 0.0f;
    const std::string condition = rules::trigger_description(gold->trigger);
    parent.spawn(row).with_children([&](engine::ChildSpawner& line) {
        spawn_line(line, localized_text_with_prefix("Gain " + std::to_string(gold->gold), prefix), font);
        line.spawn(icon, engine::UiImage{.image = coin}, pass_through());
        // An empty condition would add a blank item and its gap to the row. The prefix is empty
        // here because the row already begins with it.
        if (!condition.empty()) spawn_line(line, localized_text_with_prefix(condition, ""), font);
    });
}

}  // namespace velmorin::game_state::playing::ui::ui_component::effect_lines

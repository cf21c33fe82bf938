/*
 * Turns a character's live characteristics into short labelled texts such as "Res 3" and writes
 * them to the UiStat nodes. Each node names a character id and a kind; the kind picks both the
 * label and the value, and the value alone picks the colour.
 */
#include "game_state/playing/ui/character_stats.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/live_values.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"

namespace velmorin::game_state::playing::ui::character_stats {

using namespace ui_component::panel_style;

std::string_view stat_label(UiStatKind kind) {
    // The order must follow the numeric values of UiStatKind, since the kind is the index: Blk is
    // 3 and finds "Blk". The modulo keeps an out-of-range kind inside the array.
    static constexpr std::array<std::string_view, 6> labels = {"PO", "Pow", "Res", "Blk", "Dod", "Inv"};
    return labels[std::size_t(kind) % labels.size()];
}

std::int32_t stat_value(const rules::Characteristics& values, UiStatKind kind) {
    switch (kind) {
        case UiStatKind::PO: return values.po;
        case UiStatKind::Pow: return values.power;
        case UiStatKind::Res: return values.resistance;
        case UiStatKind::Blk: return values.blocking;
        case UiStatKind::Dod: return values.dodge;
        case UiStatKind::Inv: return values.invocation;
    }
    return 0;
}

std::string stat_text(UiStatKind kind, std::int32_t value) {
    return std::string(stat_label(kind)) + " " + std::to_string(value);
}

engine::Color stat_color(std::int32_t value) {
    engine::Color color = light_text_color;
    // Only an exact 0 is dimmed; a negative value keeps the full colour.
    if (value == 0) color.a = 0.35f;
    return color;
}

namespace {

void handle_ui_character_stats(engine::Query<const UiStat&, engine::Mut<engine::Text>> nodes,
                               live_values::LiveCharacters characters) {
    // No change filter here: each run recomputes the chips, so text and colour are compared first
    // and written only when they differ. A chip whose id matches no character keeps its last text.
    for (auto [stat, node] : nodes) {
        for (auto [character, received, done] : characters) {
            if (character.id != stat.id) continue;
            const std::int32_t value = stat_value(live_values::live_characteristics(character, received, done), stat.kind);
            std::string text = stat_text(stat.kind, value);
            if (node.read().text != text) node->text = std::move(text);
            const engine::Color color = stat_color(value);
            if (node.read().color != color) node->color = color;
            break;
        }
    }
}

}  // namespace

void register_character_stats(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Heroes, engine::system<handle_ui_character_stats>()));
}

}  // namespace velmorin::game_state::playing::ui::character_stats

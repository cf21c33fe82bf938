#pragma once
// The six characteristic chips of a detailed card, kept current; a value of
// 0 is dimmed.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/playing/ui/character_pa.hpp"
#include "rules/characteristics.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmorin::game_state::playing::ui::character_stats {

enum class UiStatKind : std::uint8_t { PO = 0, Pow = 1, Res = 2, Blk = 3, Dod = 4, Inv = 5 };
inline constexpr std::array<UiStatKind, 6> ui_stat_kinds = {UiStatKind::PO,  UiStatKind::Pow, UiStatKind::Res,
                                                            UiStatKind::Blk, UiStatKind::Dod, UiStatKind::Inv};

struct UiStat {
    std::string id;
    UiStatKind kind = UiStatKind::PO;
};

std::string_view stat_label(UiStatKind kind);
std::int32_t stat_value(const rules::Characteristics& values, UiStatKind kind);
// "Res 3": the label, one space, the value.
std::string stat_text(UiStatKind kind, std::int32_t value);
engine::Color stat_color(std::int32_t value);

// The characteristics on the current hero's card.
void register_character_stats(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_stats

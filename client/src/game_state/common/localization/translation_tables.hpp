#pragma once

#include <span>
#include <string_view>

namespace velmorin::game_state::common {

struct TranslationEntry {
    std::string_view english;
    std::string_view french;
};

// The compiled-in English-to-French tables, in their source order.
std::span<const TranslationEntry> interface_table_entries();
std::span<const TranslationEntry> effect_table_entries();

}  // namespace velmorin::game_state::common

#pragma once

#include "game_state/common/localization/language.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmorin::game_state::common {

// Keeps a text node in the current language.
struct LocalizedText {
    std::string key;     // English text, "{value}" template, or (with `effect`) an effect description
    std::string prefix;  // shown before the text, never translated nor upper-cased
    std::optional<std::string> value;  // replaces every "{value}" of the key
    bool uppercase = false;
    bool translate_value = false;  // the value is itself a key of the same table
    bool effect = false;           // in French, rendered by translate_effect_text

    bool operator==(const LocalizedText&) const = default;
};

// Table lookups; nothing when the key has no entry.
std::optional<std::string_view> french_interface_text(std::string_view key);
std::optional<std::string_view> french_effect_text(std::string_view key);
// The split form of an interface key, only for keys whose split differs.
std::optional<std::string_view> english_display_text(std::string_view key);
std::size_t english_display_table_size();

// "MagicDial" -> "Magic Dial", "ABCdef" -> "AB Cdef"; Unicode letter classes.
std::string split_camel_case(std::string_view text);

// Full Unicode upper-casing ("é" -> "É", "ß" -> "SS").
std::string uppercase_text(std::string_view text);

// Every occurrence of the placeholder replaced by the value, left to right.
std::string replace_placeholder(std::string_view text, std::string_view placeholder, std::string_view value);

// The text to show at once (the English text) and the component that keeps it
// translated, recognising texts built from an interface template.
std::pair<std::string, LocalizedText> make_localized_text(std::string text);

// The node text for a localized text in a language.
std::string render_localized_text(const LocalizedText& text, Language language);

}  // namespace velmorin::game_state::common

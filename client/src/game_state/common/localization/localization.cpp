/*
 * Turns English interface text into what a node shows in the current language. The compiled-in
 * entries become hash tables and a template list, each built once on first use and unchanged
 * afterwards, so views and pointers into them stay valid. make_localized_text runs when a node is
 * made and works out which key, and perhaps which value, a finished English string came from.
 * render_localized_text goes the other way, from that key and value to the text for a language. A
 * key without an entry is shown as it is.
 */
#include "game_state/common/localization/localization.hpp"

#include "game_state/common/localization/effect_translation.hpp"
#include "game_state/common/localization/translation_tables.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmorin::game_state::common {
namespace {

constexpr std::string_view value_placeholder = "{value}";

using FrenchTable = std::unordered_map<std::string_view, std::string_view>;

// The map holds views, not copies, so the entries' characters must outlive it. emplace keeps the
// first entry when an English key occurs twice.
FrenchTable build_table(std::span<const TranslationEntry> entries) {
    FrenchTable table;
    table.reserve(entries.size());
    for (const TranslationEntry& entry : entries) table.emplace(entry.english, entry.french);
    return table;
}

const FrenchTable& interface_table() {
    static const FrenchTable table = build_table(interface_table_entries());
    return table;
}

const FrenchTable& effect_table() {
    static const FrenchTable table = build_table(effect_table_entries());
    return table;
}

// Holds only the keys that splitting changes. A key such as "Settings" gets no entry, and the
// caller falls back to the key itself.
const std::unordered_map<std::string_view, std::string>& english_display_table() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string> split;
        for (const auto& [key, french] : interface_table()) {
            std::string words = split_camel_case(key);
            if (words != key) split.emplace(key, std::move(words));
        }
        return split;
    }();
    return table;
}

// An interface key P + "{value}" + S usable for matching.
struct InterfaceTemplate {
    std::string_view key;
    std::string_view prefix;
    std::string_view suffix;
};

// Splits each one-placeholder key around the placeholder: "Squad {value}" gives the prefix "Squad
// " and an empty suffix. In "Deals {value} damage" the placeholder is at 6 and is 7 long, so the
// suffix starts at 13.
const std::vector<InterfaceTemplate>& interface_templates() {
    static const auto templates = [] {
        std::vector<InterfaceTemplate> list;
        for (const TranslationEntry& entry : interface_table_entries()) {
            std::size_t at = entry.english.find(value_placeholder);
            if (at == std::string_view::npos) continue;
            std::string_view suffix = entry.english.substr(at + value_placeholder.size());
            // A second placeholder would leave a literal "{value}" in the matched text.
            if (suffix.find(value_placeholder) != std::string_view::npos) continue;
            list.push_back({entry.english, entry.english.substr(0, at), suffix});
        }
        return list;
    }();
    return templates;
}

std::optional<std::string_view> find(const FrenchTable& table, std::string_view key) {
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::vector<UChar32> code_points(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<UChar32> points;
    for (int32_t i = 0; i < unicode.length();) {
        UChar32 c = unicode.char32At(i);
        points.push_back(c);
        // A character outside the basic plane takes two UTF-16 units, so the step is 1 or 2; a
        // fixed step of 1 would read its second half as another character.
        i += U16_LENGTH(c);
    }
    return points;
}

bool is_upper(UChar32 c) { return u_isUUppercase(c) != 0; }
bool is_lower(UChar32 c) { return u_isULowercase(c) != 0; }
bool is_digit(UChar32 c) { return u_isdigit(c) != 0; }

// The values of these three templates are looked up in the table as well. For other recognised
// templates the value is shown as typed, so a name that happens to equal a table key is left
// alone.
bool is_translated_value_key(std::string_view key) {
    return key == "Class: {value}" || key == "Ability: {value}" || key == "Equipment: {value}";
}

}  // namespace

std::optional<std::string_view> french_interface_text(std::string_view key) { return find(interface_table(), key); }

std::optional<std::string_view> french_effect_text(std::string_view key) { return find(effect_table(), key); }

std::optional<std::string_view> english_display_text(std::string_view key) {
    const auto& table = english_display_table();
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    // The view points into the static table's own string, not into a temporary, so it stays valid
    // after the return.
    return std::string_view(found->second);
}

std::size_t english_display_table_size() { return english_display_table().size(); }

std::string split_camel_case(std::string_view text) {
    std::vector<UChar32> points = code_points(text);
    icu::UnicodeString result;
    for (std::size_t i = 0; i < points.size(); ++i) {
        UChar32 c = points[i];
        if (i > 0 && is_upper(c)) {
            UChar32 before = points[i - 1];
            // Finds the last capital of a run, which starts the next word. "HPMax2Gold" becomes
            // "HP Max2 Gold": M follows P but has a lower-case letter after it, and G follows a
            // digit. A capital after a space matches no case, so text that is already split gains
            // no second space.
            bool next_is_lower = i + 1 < points.size() && is_lower(points[i + 1]);
            if (is_lower(before) || is_digit(before) || (is_upper(before) && next_is_lower)) result.append(' ');
        }
        result.append(c);
    }
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::string uppercase_text(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result the same on every machine; under a Turkish locale "i" would
    // become a dotted capital.
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string replace_placeholder(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string out;
    out.reserve(text.size());
    for (;;) {
        std::size_t at = text.find(placeholder);
        if (at == std::string_view::npos) break;
        out.append(text.substr(0, at));
        out.append(value);
        // The search goes on behind the placeholder just replaced, so a value that itself contains
        // the placeholder is inserted as it is and not expanded again.
        text.remove_prefix(at + placeholder.size());
    }
    out.append(text);
    return out;
}

// An exact key wins over any template. Otherwise the template with the most fixed text wins, as it
// is the most specific, and equal scores go to the greater key so that the result does not depend
// on table order. Text that matches nothing becomes its own key.
std::pair<std::string, LocalizedText> make_localized_text(std::string text) {
    if (interface_table().contains(text)) {
        // The key is copied before text is moved into the pair.
        LocalizedText localized{.key = text};
        return {std::move(text), std::move(localized)};
    }
    const InterfaceTemplate* best = nullptr;
    for (const InterfaceTemplate& candidate : interface_templates()) {
        // Prefix and suffix may not overlap in the text. With prefix "ab" and suffix "ba", "aba"
        // passes both tests below, but 3 is less than 4; without this check the length of the
        // value would wrap around.
        if (text.size() < candidate.prefix.size() + candidate.suffix.size()) continue;
        if (!std::string_view(text).starts_with(candidate.prefix) ||
            !std::string_view(text).ends_with(candidate.suffix)) {
            continue;
        }
        std::size_t score = candidate.prefix.size() + candidate.suffix.size();
        std::size_t best_score = best ? best->prefix.size() + best->suffix.size() : 0;
        // The test for no best yet lets even a bare "{value}" template, whose score is 0, be
        // chosen.
        if (!best || score > best_score || (score == best_score && candidate.key > best->key)) best = &candidate;
    }
    if (best == nullptr) {
        LocalizedText localized{.key = text};
        return {std::move(text), std::move(localized)};
    }
    // What lies between prefix and suffix; it is empty when the text is exactly the two joined.
    std::string value = text.substr(best->prefix.size(), text.size() - best->prefix.size() - best->suffix.size());
    LocalizedText localized{.key = std::string(best->key),
                            .value = std::move(value),
                            .translate_value = is_translated_value_key(best->key)};
    return {std::move(text), std::move(localized)};
}

std::string render_localized_text(const LocalizedText& text, Language language) {
    std::string body;
    // This branch uses the key and the prefix alone; the value and the upper-case flag play no
    // part in it.
    if (language == Language::French && text.effect) {
        body = translate_effect_text(text.key);
    } else {
        auto lookup = [language](std::string_view key) -> std::string_view {
            auto found = language == Language::French ? french_interface_text(key) : english_display_text(key);
            // The fallback is a view of the key passed in, which belongs to the localized text and
            // so outlives its use here.
            return found.value_or(key);
        };
        std::string_view base = lookup(text.key);
        if (text.value) {
            std::string_view value = text.translate_value ? lookup(*text.value) : std::string_view(*text.value);
            body = replace_placeholder(base, value_placeholder, value);
        } else {
            body = base;
        }
        // Upper-casing comes after the value is filled in, so it covers the value too, and it
        // would spoil the placeholder if done first. The prefix is added last and keeps its case.
        if (text.uppercase) body = uppercase_text(body);
    }
    return text.prefix + body;
}

}  // namespace velmorin::game_state::common

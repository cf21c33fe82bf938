/*
 * Turns an English effect sentence into French by trying one reading after another: the exact
 * effect table, a closing duration, a closing "forever", a template with values, and last the
 * interface table. The middle three cut the sentence up and send the pieces through the same chain
 * again, so a value may itself be a phrase. Text that no step knows comes back in English, and the
 * duration and "forever" steps use that to tell that their left part is unknown.
 */
#include "game_state/common/localization/effect_translation.hpp"

#include "game_state/common/localization/localization.hpp"
#include "game_state/common/localization/translation_tables.hpp"

#include <optional>
#include <vector>

namespace velmorin::game_state::common {
namespace {

// The closing brace keeps a search for this one from stopping at "{value2}".
constexpr std::string_view value_placeholder = "{value}";
constexpr std::string_view value2_placeholder = "{value2}";

// An effect key P + "{value}" + S, or P + "{value}" + M + "{value2}" + S.
struct EffectTemplate {
    // The views point into the table's text, which must outlive the list kept below until the
    // program ends.
    std::string_view key;
    std::string_view french;
    std::string_view prefix;
    std::optional<std::string_view> middle;
    std::string_view suffix;
};

const std::vector<EffectTemplate>& effect_templates() {
    static const auto templates = [] {
        std::vector<EffectTemplate> list;
        for (const TranslationEntry& entry : effect_table_entries()) {
            std::size_t at = entry.english.find(value_placeholder);
            // Entries without a value are left to the exact lookup.
            if (at == std::string_view::npos) continue;
            EffectTemplate parsed{entry.english, entry.french, entry.english.substr(0, at), std::nullopt, {}};
            std::string_view rest = entry.english.substr(at + value_placeholder.size());
            std::size_t second = rest.find(value2_placeholder);
            if (second == std::string_view::npos) {
                parsed.suffix = rest;
            } else {
                if (second == 0) continue;  // two placeholders side by side cannot be told apart
                parsed.middle = rest.substr(0, second);
                parsed.suffix = rest.substr(second + value2_placeholder.size());
            }
            list.push_back(parsed);
        }
        return list;
    }();
    return templates;
}

// One optional plus, then digits only: "3" and "+3" pass, while "-1", "1.5" and a lone "+" do not.
bool is_turn_count(std::string_view number) {
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return false;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool is_one(std::string_view number) {
    if (number.starts_with('+')) number.remove_prefix(1);
    // Leading zeros are skipped, so "1", "+1" and "01" take the singular, while "0" and "10" take
    // the plural.
    std::size_t first = number.find_first_not_of('0');
    return first != std::string_view::npos && number.substr(first) == "1";
}

std::string_view without_trailing_comma(std::string_view text) {
    if (text.ends_with(',')) text.remove_suffix(1);
    return text;
}

std::optional<std::string> translate_duration(std::string_view body, std::string_view dot) {
    constexpr std::string_view separator = " for ";
    constexpr std::string_view turns = " turns";
    // The last " for " is the one before the duration; an earlier one stays in the left part. The
    // number is copied as written, so "for 2 turns" ends as "pendant 2 tours".
    std::size_t at = body.rfind(separator);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = body.substr(at + separator.size());
    if (!rest.ends_with(turns)) return std::nullopt;
    std::string_view number = rest.substr(0, rest.size() - turns.size());
    if (!is_turn_count(number)) return std::nullopt;
    std::string_view left = without_trailing_comma(body.substr(0, at));
    std::string french = translate_effect_text(left);
    // Giving up here avoids a half-translated sentence and lets the later steps try the whole
    // text. A French text equal to the English counts as unknown too.
    if (french == left) return std::nullopt;
    french += " pendant ";
    french += number;
    french += is_one(number) ? " tour" : " tours";
    french += dot;
    return french;
}

std::optional<std::string> translate_forever(std::string_view body, std::string_view dot) {
    constexpr std::string_view forever = " forever";
    // Equal sizes would leave nothing before the word to translate.
    if (!body.ends_with(forever) || body.size() == forever.size()) return std::nullopt;
    std::string_view left = without_trailing_comma(body.substr(0, body.size() - forever.size()));
    std::string french = translate_effect_text(left);
    if (french == left) return std::nullopt;
    french += " pour toujours";
    french += dot;
    return french;
}

struct TemplateMatch {
    const EffectTemplate* entry = nullptr;
    std::string_view value;
    std::optional<std::string_view> value2;
    std::size_t score = 0;
};

std::optional<TemplateMatch> match(const EffectTemplate& entry, std::string_view text) {
    // Without this, prefix "ab" and suffix "bc" would both match "abc" by sharing a letter, and
    // the length computed below would wrap round to a huge number.
    if (text.size() < entry.prefix.size() + entry.suffix.size()) return std::nullopt;
    if (!text.starts_with(entry.prefix) || !text.ends_with(entry.suffix)) return std::nullopt;
    std::string_view between =
        text.substr(entry.prefix.size(), text.size() - entry.prefix.size() - entry.suffix.size());
    // The score is the number of fixed characters matched, so the template that explains most of
    // the text wins.
    TemplateMatch found{&entry, between, std::nullopt, entry.prefix.size() + entry.suffix.size()};
    if (entry.middle) {
        // Cutting at the first occurrence gives the first value the shortest text possible and
        // leaves the rest to the second.
        std::size_t at = between.find(*entry.middle);
        if (at == std::string_view::npos) return std::nullopt;
        found.value = between.substr(0, at);
        found.value2 = between.substr(at + entry.middle->size());
        found.score += entry.middle->size();
        if (found.value2->empty()) return std::nullopt;
    }
    // A template that is nothing but its placeholder would hand the same text back to the chain
    // without end. With this test each piece is shorter than the text it came from, so the
    // recursion stops.
    if (found.value.empty() || found.value == text) return std::nullopt;
    return found;
}

std::optional<std::string> translate_template(std::string_view text) {
    std::optional<TemplateMatch> best;
    for (const EffectTemplate& entry : effect_templates()) {
        std::optional<TemplateMatch> found = match(entry, text);
        if (!found) continue;
        // For "Gains 5 power", a template "Gains {value} power" scores 12 and beats "Gains
        // {value}" with 6. On a tie the greater key wins, so the choice does not hang on the order
        // of the table.
        if (!best || found->score > best->score || (found->score == best->score && entry.key > best->entry->key)) {
            best = found;
        }
    }
    if (!best) return std::nullopt;
    std::string french =
        replace_placeholder(best->entry->french, value_placeholder, translate_effect_text(best->value));
    if (best->value2) french = replace_placeholder(french, value2_placeholder, translate_effect_text(*best->value2));
    return french;
}

}  // namespace

std::string translate_effect_text(std::string_view english) {
    if (auto french = french_effect_text(english)) return std::string(*french);

    std::string_view body = english;
    std::string_view dot;
    if (body.ends_with('.')) {
        body.remove_suffix(1);
        dot = ".";
    }
    if (auto french = translate_duration(body, dot)) return *french;
    if (auto french = translate_forever(body, dot)) return *french;
    // Gets the text with its full stop, since a template's suffix must match to the very end and
    // may contain it.
    if (auto french = translate_template(english)) return *french;
    if (auto french = french_interface_text(english)) return std::string(*french);
    return std::string(english);
}

}  // namespace velmorin::game_state::common

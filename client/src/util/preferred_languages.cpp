/*
 * Lists the user's interface languages in order of preference, leaving the names in the platform's
 * own form. On Windows they come from the system's list, converted from UTF-16; elsewhere the
 * environment is read and passed to preferred_languages_from, which works on its argument alone
 * and can be called with made-up values.
 */
#include "util/preferred_languages.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmorin::util {
namespace {

// An empty variable counts as unset.
bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

#ifdef _WIN32
std::optional<std::string> to_utf8(std::wstring_view wide) {
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminating null is counted. Invalid UTF-16 makes the measuring call return 0, and the name
    // is dropped.
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                   nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), text.data(),
                        size, nullptr, nullptr);
    return text;
}
#endif

}  // namespace

std::vector<std::string> preferred_languages_from(const LocaleEnvironment& environment) {
    std::vector<std::string> names;
    if (is_set(environment.language)) {
        std::string_view list(environment.language);
        while (!list.empty()) {
            std::size_t colon = list.find(':');
            std::string_view entry = list.substr(0, colon);
            // Empty entries are skipped: "de::en" gives "de" and "en".
            if (!entry.empty()) names.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
        // A list of nothing but colons names no language and falls through to the variables below.
        if (!names.empty()) return names;
    }
    // These are alternatives, not a list: the first usable one ends the search.
    for (const char* value : {environment.lc_all, environment.lc_messages, environment.lang}) {
        if (is_set(value)) {
            names.emplace_back(value);
            break;
        }
    }
    return names;
}

std::vector<std::string> preferred_ui_languages() {
#ifdef _WIN32
    ULONG count = 0;
    ULONG size = 0;
    // With a null buffer the call only reports the needed size in wide characters, terminators
    // included.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
    std::wstring buffer(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
    std::vector<std::string> names;
    // The buffer holds null-terminated names with one more null at the end: "de-DE", null,
    // "en-US", null, null. Splitting at the nulls leaves empty pieces, which are skipped.
    std::wstring_view rest(buffer.data(), buffer.size());
    while (!rest.empty()) {
        std::size_t end = rest.find(L'\0');
        std::wstring_view piece = rest.substr(0, end);
        if (!piece.empty()) {
            if (auto name = to_utf8(piece)) names.push_back(std::move(*name));
        }
        if (end == std::wstring_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return names;
#else
    return preferred_languages_from(LocaleEnvironment{std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                      std::getenv("LC_MESSAGES"), std::getenv("LANG")});
#endif
}

}  // namespace velmorin::util

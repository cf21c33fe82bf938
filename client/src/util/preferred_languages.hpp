#pragma once

#include <string>
#include <vector>

namespace velmorin::util {

// The locale variables of a POSIX environment (null when unset).
struct LocaleEnvironment {
    const char* language = nullptr;     // LANGUAGE
    const char* lc_all = nullptr;       // LC_ALL
    const char* lc_messages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;         // LANG
};

// The user's preferred interface languages, most preferred first: the non-empty
// entries of LANGUAGE, else the first set and non-empty of LC_ALL, LC_MESSAGES, LANG.
std::vector<std::string> preferred_languages_from(const LocaleEnvironment& environment);

// The preferred interface languages of the running user; empty when the
// platform names none.
std::vector<std::string> preferred_ui_languages();

}  // namespace velmorin::util

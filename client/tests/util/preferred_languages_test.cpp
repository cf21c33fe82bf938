/*
 * Checks how a set of locale variables becomes an ordered list of preferred languages.
 */
#include "util/preferred_languages.hpp"

#include <gtest/gtest.h>

namespace velmorin::util {
namespace {

TEST(PreferredLanguages, FromLocaleVariables) {
    struct Case {
        LocaleEnvironment environment;
        std::vector<std::string> expected;
    };
    // A language list is split at colons and beats the other fields; if it yields no entry, as
    // with ":", the first usable field after it gives the single result, encoding suffix included.
    const Case cases[] = {
        {{}, {}},
        {{"fr_CA:en_US", "de_DE.UTF-8", nullptr, "en_GB.UTF-8"}, {"fr_CA", "en_US"}},
        {{":fr::en:", nullptr, nullptr, nullptr}, {"fr", "en"}},
        {{"", nullptr, nullptr, "fr_FR.UTF-8"}, {"fr_FR.UTF-8"}},
        {{":", nullptr, nullptr, "fr_FR.UTF-8"}, {"fr_FR.UTF-8"}},
        {{nullptr, "C", "fr_FR", "fr_FR"}, {"C"}},
        {{nullptr, "", "fr_BE", "en_US"}, {"fr_BE"}},
        {{nullptr, nullptr, "", "POSIX"}, {"POSIX"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preferred_languages_from(c.environment), c.expected)
            << (c.environment.language ? c.environment.language : "<unset>");
    }
}

}  // namespace
}  // namespace velmorin::util

#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace rules::detail {

// Identifiers are closed enumerations: the data model never makes a value past
// the end of one. Meeting one is a broken invariant, not an input error.
template <typename Id>
constexpr std::size_t checked_index(Id id, std::size_t count, const char* table) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= count) {
        std::fprintf(stderr, "rules: identifier %zu is outside the %s table\n", index, table);
        std::abort();
    }
    return index;
}

}  // namespace rules::detail

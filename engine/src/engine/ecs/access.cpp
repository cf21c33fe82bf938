/*
 * Merges what a system touches into a list with one entry per type name, and backs the bit set
 * that spares CommandWrites repeated searches of that list.
 */
#include "engine/ecs/access.hpp"

#include <algorithm>

namespace engine {

void add_access(std::vector<Access>& accesses, std::string_view type, AccessMode mode) {
    auto same = std::find_if(accesses.begin(), accesses.end(), [&](const Access& a) { return a.type == type; });
    if (same == accesses.end()) {
        accesses.push_back(Access{std::string(type), mode});
    } else if (mode == AccessMode::Write) {
        same->mode = AccessMode::Write;
    }
}

void CommandWrites::first_note(TypeId id, std::string_view type) const {
    add_access(*accesses_, type, AccessMode::Write);
    const std::size_t word = id / 64;
    // Grows to reach the id's word, with new bits clear: id 70 needs word 1, bit 6.
    if (word >= noted_->size()) noted_->resize(word + 1, 0);
    (*noted_)[word] |= std::uint64_t{1} << (id % 64);
}

}  // namespace engine

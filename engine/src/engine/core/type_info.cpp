/*
 * Hands out type ids from one atomic counter and shortens qualified type names.
 */
#include "engine/core/type_info.hpp"

#include <atomic>

namespace engine {

namespace detail {
TypeId next_type_id() {
    static std::atomic<TypeId> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

std::string_view short_type_name(std::string_view full) {
    std::size_t angle = full.find('<');
    // Searching before the first '<' keeps a "::" inside template arguments from being taken for
    // the type's own qualifier.
    std::string_view head = full.substr(0, angle);
    std::size_t colon = head.rfind("::");
    if (colon == std::string_view::npos) return full;
    return full.substr(colon + 2);
}

}  // namespace engine

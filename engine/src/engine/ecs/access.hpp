#pragma once
// What a system reads and writes: component, resource and message types, by
// their readable names. Schedules report it so that a caller can check that
// two systems touching the same type in opposite ways are ordered.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/type_info.hpp"

namespace engine {

enum class AccessMode : std::uint8_t { Read, Write };

struct Access {
    std::string type;  // type_name<T>(), as schedules name types elsewhere
    AccessMode mode;
    bool operator==(const Access&) const = default;
};

// Adds `type` to `accesses` unless it is there: each type appears once, in
// the order first seen, and a write replaces a read of the same type.
void add_access(std::vector<Access>& accesses, std::string_view type, AccessMode mode);

template <class T>
void add_access(std::vector<Access>& accesses, AccessMode mode) {
    add_access(accesses, type_name<T>(), mode);
}

// Where a system's commands note the types they write as they are queued.
// The first note of a type adds it to the system's accesses; later ones cost
// a bit test and allocate nothing. Null pointers (commands made outside a
// system) note nothing.
class CommandWrites {
public:
    CommandWrites() = default;
    CommandWrites(std::vector<Access>* accesses, std::vector<std::uint64_t>* noted)
        : accesses_(accesses), noted_(noted) {}

    template <class T>
    void note() const {
        if (!noted_) return;
        const TypeId id = type_id<T>();
        const std::size_t word = id / 64;
        if (word < noted_->size() && ((*noted_)[word] >> (id % 64) & 1u)) [[likely]] return;
        first_note(id, type_name<T>());
    }

private:
    [[gnu::cold, gnu::noinline]] void first_note(TypeId id, std::string_view type) const;

    std::vector<Access>* accesses_ = nullptr;
    std::vector<std::uint64_t>* noted_ = nullptr;
};

}  // namespace engine

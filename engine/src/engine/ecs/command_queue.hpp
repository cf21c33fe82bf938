#pragma once
// A queue of deferred world changes, stored in reusable arena blocks so that a
// frame's commands cost no allocation once the blocks exist.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/ecs/ecs_fwd.hpp"

namespace engine {

class CommandQueue {
public:
    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    CommandQueue(CommandQueue&&) noexcept = default;
    CommandQueue& operator=(CommandQueue&&) noexcept = default;
    ~CommandQueue() { discard(); }

    template <class F>
    void push(F&& f) {
        using Fn = std::decay_t<F>;
        void* place = allocate(sizeof(Fn), alignof(Fn));
        new (place) Fn(std::forward<F>(f));
        commands_.push_back({place, +[](void* self, World* world) {
                                 Fn* fn = static_cast<Fn*>(self);
                                 if (world) (*fn)(*world);
                                 fn->~Fn();
                             }});
    }

    bool empty() const { return commands_.empty(); }
    std::size_t size() const { return commands_.size(); }

    // Applies every command in issue order. Commands queued meanwhile (by
    // observers writing into this same queue) are applied after them.
    void apply(World& world);
    void discard();

private:
    struct Command {
        void* object;
        void (*call)(void*, World*);
    };
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    void* allocate(std::size_t size, std::size_t align);

    std::vector<Command> commands_;
    std::vector<Block> blocks_;
    std::size_t current_block_ = 0;
};

}  // namespace engine

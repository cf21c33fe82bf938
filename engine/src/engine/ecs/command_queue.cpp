/*
 * Packs queued closures into byte blocks, then runs or drops them in issue order. Commands point
 * into the blocks, so a block is rewound only after its closures were called; a null world
 * destroys a closure without running it.
 */
#include "engine/ecs/command_queue.hpp"

#include <algorithm>

namespace engine {

void* CommandQueue::allocate(std::size_t size, std::size_t align) {
    constexpr std::size_t block_size = 16 * 1024;
    while (true) {
        if (current_block_ < blocks_.size()) {
            Block& b = blocks_[current_block_];
            // Rounds up to `align`, a power of two: used 5, align 8 gives (5 + 7) & ~7 = 8.
            std::size_t start = (b.used + align - 1) & ~(align - 1);
            if (start + size <= b.size) {
                b.used = start + size;
                return b.bytes.get() + start;
            }
            ++current_block_;
            continue;
        }
        std::size_t bytes = std::max(block_size, size + align);
        blocks_.push_back(Block{std::make_unique<std::byte[]>(bytes), bytes, 0});
        current_block_ = blocks_.size() - 1;
    }
}

void CommandQueue::apply(World& world) {
    // Swap out first: a command may queue more into this queue (an observer
    // triggered by the same system), which then runs after the current batch.
    while (!commands_.empty()) {
        std::vector<Command> batch;
        batch.swap(commands_);
        std::vector<Block> blocks;
        // The blocks leave with their commands, so closures queued during the batch land elsewhere
        // and survive the rewind below.
        blocks.swap(blocks_);
        current_block_ = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                batch[i].call(batch[i].object, &world);
            } catch (...) {
                // Later closures are destroyed unrun before their blocks are freed; commands
                // queued during the batch stay in `commands_`.
                for (std::size_t j = i + 1; j < batch.size(); ++j) batch[j].call(batch[j].object, nullptr);
                throw;
            }
        }
        // Keep the blocks for the next frame.
        for (Block& b : blocks) b.used = 0;
        if (blocks_.empty()) {
            blocks_ = std::move(blocks);
        } else {
            for (Block& b : blocks) blocks_.push_back(std::move(b));
        }
    }
}

void CommandQueue::discard() {
    for (Command& c : commands_) c.call(c.object, nullptr);
    commands_.clear();
    for (Block& b : blocks_) b.used = 0;
    current_block_ = 0;
}

}  // namespace engine

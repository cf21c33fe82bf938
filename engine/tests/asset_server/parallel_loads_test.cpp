// Two files load at the same time: neither waits for the other's decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/asset_server/server.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace {

struct Gate {
    int value = 0;
};

// Each load waits until both are inside the loader, for at most two seconds.
std::mutex gate_mutex;
std::condition_variable gate_changed;
int inside = 0;

Result<Gate> load_gate(std::span<const std::byte>, LoadContext&) {
    std::unique_lock lock(gate_mutex);
    ++inside;
    gate_changed.notify_all();
    if (!gate_changed.wait_for(lock, std::chrono::seconds(2), [] { return inside >= 2; }))
        return unexpected(std::string("loaded alone"));
    return Gate{1};
}

constexpr std::byte no_bytes[1] = {};
const EmbeddedFile gate_files[] = {{"a.gate", no_bytes}, {"b.gate", no_bytes}};

TEST(AssetServer, LoadsTwoFilesSideBySide) {
    App app;
    app.add_plugin(MinimalPlugins{});
    app.insert_resource(EmbeddedSource{{EmbeddedTable{gate_files}}});
    app.add_plugin(AssetPlugin{});
    AssetServer& server = app.world().resource<AssetServer>();
    server.register_loader<Gate>({".gate"}, load_gate);
    const Handle<Gate> a = server.load<Gate>("a.gate");
    const Handle<Gate> b = server.load<Gate>("b.gate");
    server.wait_for_all(app.world());
    EXPECT_EQ(server.load_state(a), LoadState::Loaded);
    EXPECT_EQ(server.load_state(b), LoadState::Loaded);
}

}  // namespace

#pragma once
// The renderer as a plugin: each frame, in the Render schedule, cameras,
// lights and visible meshes are extracted from the world and drawn.
#include "engine/asset/assets.hpp"
#include "engine/core/result.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/render/light.hpp"
#include "engine/render/renderer.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class App;

struct RenderContext {
    std::shared_ptr<void> windows;  // keeps the video subsystem up while the renderer lives
    Entity surface_window = Entity::placeholder();  // the window the renderer presents to
    std::shared_ptr<Renderer> renderer;  // null until the first frame (or when it failed)
    RenderFrame frame;                   // reused from frame to frame
    FrameStatus last_status = FrameStatus::Skipped;
    std::uint64_t frames_drawn = 0;
    bool failed = false;
    // Other modules' parts of the frame (the interface), run right before each draw.
    std::vector<std::function<void(World&, RenderFrame&)>> extractors;
    // Run once the renderer is made, before its first frame is drawn: pipelines asked for here in the
    // background are made while that frame is.
    std::vector<std::function<void(Renderer&)>> on_renderer_made;
};

// Runs in the Render schedule.
void render_system(World& world);

struct RenderPlugin {
    bool headless = false;  // draw into an offscreen image instead of the primary window
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool validation = false;
    bool vsync = true;
    std::string pipeline_cache_file;  // where the driver's pipeline cache is kept between runs; empty: nowhere
    void build(App& app) const;
};

// Reads the last drawn frame back and writes it as a PNG.
Result<void> save_screenshot(RenderContext& context, const std::string& path);

// Updates a headless app for `frames` frames (or until it exits), checks that
// something was drawn, and saves the last frame to `screenshot` if given.
// Returns the process exit code; failures are written to standard error.
int run_headless(App& app, long frames, const std::string& screenshot);

// Plugin settings kept for the render system.
struct RenderSettings {
    RenderPlugin plugin;
};

}  // namespace engine

/*
 * Turns a hand-built scene into pixels that a test can measure. `Scene` owns the asset stores and
 * a frame whose draws name meshes and materials by handle, so assets are added first, then draws
 * and cameras. `draw` passes both to the shared renderer and returns the picture it reads back,
 * which the helpers at the end sample and compare. The renderer outlives each scene, so a test
 * that wants its statistics reads them right after its own `draw`.
 */
#pragma once
// One lavapipe device per test binary, with validation on: any validation
// message fails the test that caused it.
#include "engine/app/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/time.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <ostream>

namespace render_test {

// Headless on the software device, with validation.
inline engine::RendererSettings test_renderer_settings() {
    engine::RendererSettings settings;
    settings.headless = true;
    settings.width = 64;
    settings.height = 64;
    settings.validation = true;
    settings.prefer_cpu = true;
    return settings;
}

// The static is built on the first call only, so `force_staging` counts only then; later calls
// return the same device whatever they pass.
inline engine::Renderer& renderer(bool force_staging = false) {
    static std::unique_ptr<engine::Renderer> instance = [&] {
        engine::RendererSettings settings = test_renderer_settings();
        settings.force_staging = force_staging;
        auto made = engine::Renderer::create(settings);
        if (!made) {
            ADD_FAILURE() << "no renderer: " << made.error();
            // `ADD_FAILURE` records the failure but does not stop, and without a renderer there is
            // nothing to return a reference to.
            std::abort();
        }
        return std::move(*made);
    }();
    return *instance;
}

// An app drawing headless, with validation, at `width` x `height` (its own device, not the shared one).
inline void add_headless_rendering(engine::App& app, std::uint32_t width, std::uint32_t height) {
    app.add_plugin(engine::MinimalPlugins{});
    engine::RenderPlugin plugin;
    plugin.headless = true;
    plugin.width = width;
    plugin.height = height;
    plugin.validation = true;
    app.add_plugin(plugin);
}

struct Scene {
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> materials;
    engine::Assets<engine::Image> images;
    engine::RenderFrame frame;

    Scene() {
        // With no ambient light, a lit surface that no light reaches comes out black, so tests can
        // tell light from shadow.
        frame.ambient.brightness = 0.0f;
        frame.clear_color = engine::Color::black();
    }
    engine::RenderAssets assets() const { return {meshes, materials, images}; }

    engine::Handle<engine::StandardMaterial> unlit(engine::Color color) {
        engine::StandardMaterial material;
        material.base_color = color;
        material.unlit = true;
        return materials.add(material);
    }
    void draw(engine::Handle<engine::Mesh> mesh, engine::Handle<engine::StandardMaterial> material,
              glm::mat4 world = glm::mat4(1.0f)) {
        frame.draws.push_back({world, mesh, material});
    }
    // The reference points into `frame.cameras`: adding another camera may reallocate the vector,
    // so finish with it before the next call.
    engine::CameraItem& camera_at(glm::vec3 eye, glm::vec3 target = glm::vec3(0), engine::Projection projection = engine::PerspectiveProjection{}) {
        engine::CameraItem camera;
        camera.world = engine::look_at_world(eye, target, {0, 1, 0});
        camera.camera.projection = projection;
        camera.tonemapping = engine::Tonemapping::None;  // colours as they are, unless a test asks
        frame.cameras.push_back(camera);
        return frame.cameras.back();
    }
};

// Draws the scene (twice, so both frames in flight have seen it) and reads it back.
inline engine::RgbaImage draw(const Scene& scene, std::uint32_t width = 64, std::uint32_t height = 64) {
    engine::Renderer& r = renderer();
    // The renderer is shared, so the size an earlier draw asked for must be replaced.
    r.set_headless_size(width, height);
    EXPECT_EQ(r.render(scene.frame, scene.assets()), engine::FrameStatus::Drawn);
    auto image = r.read_back();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    EXPECT_EQ(r.validation_messages(), 0u);
    // The checks above do not return, so a failed read-back ends here with an empty image.
    return image ? std::move(*image) : engine::RgbaImage{};
}

struct Rgba {
    int v[4];
    int operator[](int i) const { return v[i]; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ")";
}

inline Rgba pixel(const engine::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Compares red, green and blue, each within `tolerance` inclusive, and ignores alpha: at 3, 188
// matches 185 but not 184.
inline bool near(Rgba a, Rgba b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// Pixels that differ between two pictures of one size.
inline std::size_t differing_pixels(const engine::RgbaImage& a, const engine::RgbaImage& b) {
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    std::size_t n = 0;
    // Steps by whole four-byte pixels, so one that differs in several channels counts once; alpha
    // counts too.
    for (std::size_t i = 0; i + 3 < std::min(a.pixels.size(), b.pixels.size()); i += 4)
        n += !std::equal(&a.pixels[i], &a.pixels[i + 4], &b.pixels[i]);
    return n;
}

// Weights the stored bytes without decoding them, so results run from 0 to 255: full green gives
// about 182, full blue about 18.
inline float luminance(Rgba c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

}  // namespace render_test

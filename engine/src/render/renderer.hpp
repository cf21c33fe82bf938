#pragma once
// The renderer core, behind a plain C++ interface: the render plugin feeds it
// one RenderFrame per frame, extracted from the world.
//
// Every camera draws into an offscreen HDR colour + depth target of its render
// target; the target is then composed onto its output (the swapchain image,
// the headless RGBA8 image, or the camera's target image). The headless path
// is the same code minus the swapchain.
#include "asset/assets.hpp"
#include "core/result.hpp"
#include "render/camera.hpp"
#include "render/image.hpp"
#include "render/light.hpp"
#include "render/material.hpp"
#include "render/mesh.hpp"
#include "render/ui_draw.hpp"

#include <vulkan/vulkan.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

struct RendererSettings {
    bool headless = true;
    std::uint32_t width = 1280;  // headless output size
    std::uint32_t height = 720;
    bool validation = false;
    bool prefer_cpu = false;
    bool force_staging = false;  // upload through staging buffers even where memory is mappable
    bool vsync = true;
    // Window mode: the instance extensions the window needs and how to make its surface.
    std::vector<const char*> instance_extensions;
    std::function<VkSurfaceKHR(VkInstance)> create_surface;
};

struct DrawItem {
    glm::mat4 world{1.0f};
    Handle<Mesh> mesh;
    Handle<StandardMaterial> material;
    // Skinned: a range of `RenderFrame::joint_matrices` (count 0: not skinned).
    std::uint32_t first_joint = 0, joint_count = 0;
};

struct CameraItem {
    Camera camera;
    glm::mat4 world{1.0f};
    std::optional<DistanceFog> fog;
    std::optional<AmbientLight> ambient;  // overrides the global one
};

struct DirectionalLightItem {
    DirectionalLight light;
    glm::vec3 direction{0.0f, 0.0f, -1.0f};  // world direction the light travels
};

struct PointLightItem {
    PointLight light;
    glm::vec3 position{0.0f};
};

struct RenderFrame {
    std::vector<CameraItem> cameras;
    std::vector<DrawItem> draws;  // visible ones only
    std::vector<glm::mat4> joint_matrices;  // skinned draws' joints, each inverse(mesh) x joint x inverse bind
    std::vector<DirectionalLightItem> directional_lights;
    std::vector<PointLightItem> point_lights;
    AmbientLight ambient;
    Color clear_color = ClearColor{}.color;
    float time = 0.0f;
    UiDrawList ui;  // drawn over the window's (or the headless output's) scene
};

struct RenderAssets {
    const Assets<Mesh>& meshes;
    const Assets<StandardMaterial>& materials;
    const Assets<Image>& images;
};

enum class FrameStatus {
    Drawn,
    Skipped,  // 0 x 0 drawable or a swapchain being rebuilt: nothing presented
};

struct RenderStats {
    std::uint32_t draw_calls = 0;
    std::uint32_t instances = 0;
    std::uint32_t cameras = 0;
    std::size_t pipelines = 0;
    std::uint32_t uploads = 0;  // meshes and images sent to the GPU this frame
    std::uint32_t ui_draw_calls = 0;
    std::uint32_t ui_atlas_uploads = 0;  // 1 when the glyph atlas (or part of it) went up this frame
};

// Exposure applied to physical light units (EV100 9.7).
inline constexpr float default_exposure = 1.0f / (1.2f * 831.7f);

class Renderer {
public:
    static Result<std::unique_ptr<Renderer>> create(const RendererSettings& settings);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // `drawable` is the window's size in pixels (ignored when headless).
    FrameStatus render(const RenderFrame& frame, const RenderAssets& assets, VkExtent2D drawable = {});

    // The last frame's headless output, RGBA8 sRGB, rows from the top.
    Result<RgbaImage> read_back();
    void set_headless_size(std::uint32_t width, std::uint32_t height);

    // Builds the pipeline a material needs ahead of its first draw.
    void prepare_material(const StandardMaterial& material, PrimitiveTopology topology);

    const RenderStats& stats() const;
    std::uint32_t validation_messages() const;
    bool uploads_go_through_staging() const;
    void wait_idle();

    struct State;

private:
    Renderer() = default;
    std::unique_ptr<State> state_;
};

}  // namespace engine

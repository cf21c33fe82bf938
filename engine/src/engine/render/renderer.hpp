#pragma once
// The renderer core, behind a plain C++ interface: the render plugin feeds it
// one RenderFrame per frame, extracted from the world.
//
// Every camera draws into an offscreen HDR colour + depth target of its render
// target; the target is then composed onto its output (the swapchain image,
// the headless RGBA8 image, or the camera's target image). The headless path
// is the same code minus the swapchain.
#include "engine/asset/assets.hpp"
#include "engine/core/result.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/ui_draw.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Vulkan stays out of this header (game code includes it): the two handles it names are declared here as
// the Vulkan headers declare them on 64-bit targets.
struct VkInstance_T;
struct VkSurfaceKHR_T;

namespace engine {

// A size in pixels.
struct PixelExtent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelExtent&, const PixelExtent&) = default;
};

inline constexpr int pipeline_threads_auto = -1;

struct RendererSettings {
    bool headless = true;
    std::uint32_t width = 1280;  // headless output size
    std::uint32_t height = 720;
    bool validation = false;
    bool prefer_cpu = false;
    bool force_staging = false;  // upload through staging buffers even where memory is mappable
    bool vsync = true;
    // Opaque standard materials get pipelines made for their switches (unlit, fog, normal map, two sides):
    // the software device runs both sides of every branch for every pixel otherwise.
    bool specialise_materials = true;
    // Where the driver's pipeline cache is kept between runs; empty: nowhere.
    std::string pipeline_cache_file;
    // Threads that make the pipelines asked for ahead of their draws; `pipeline_threads_auto`: as suits the
    // machine (at most 4); 0: none, each is made when asked for.
    int pipeline_threads = pipeline_threads_auto;
    // Window mode: the instance extensions the window needs and how to make its surface.
    std::vector<const char*> instance_extensions;
    std::function<VkSurfaceKHR_T*(VkInstance_T*)> create_surface;
};

// The first layer (`RenderLayers`): every mesh and camera is on it unless told otherwise.
inline constexpr std::uint32_t default_render_layers = 1;

struct DrawItem {
    glm::mat4 world{1.0f};
    Handle<Mesh> mesh;                  // weak handles: the stores keep the assets
    Handle<StandardMaterial> material;  // ignored when `custom_type` is set
    // Skinned: a range of `RenderFrame::joint_matrices` (count 0: not skinned).
    std::uint32_t first_joint = 0, joint_count = 0;
    // A custom material: the type `Renderer::register_material_type` returned, and the value's uniform.
    std::int32_t custom_type = -1;
    glm::vec4 custom_uniform{0.0f};
    bool casts_shadows = true;
    bool receives_shadows = true;
    std::uint32_t layers = default_render_layers;  // drawn by the cameras sharing one of them
};

struct CameraItem {
    Camera camera;
    glm::mat4 world{1.0f};
    std::optional<DistanceFog> fog;
    std::optional<AmbientLight> ambient;  // overrides the global one
    Tonemapping tonemapping = Tonemapping::Filmic;
    std::optional<Bloom> bloom;
    std::uint8_t msaa_samples = 1;  // 1 or 4
    ShadowFilteringMethod shadow_filtering = ShadowFilteringMethod::Gaussian;
    bool draws_meshes = true;  // false for a 2D camera: it only clears and carries the interface
    bool default_ui = false;   // carries `IsDefaultUiCamera`
    std::uint32_t layers = default_render_layers;  // the layers of the meshes it draws
};

struct DirectionalLightItem {
    DirectionalLight light;
    glm::vec3 direction{0.0f, 0.0f, -1.0f};  // world direction the light travels
    CascadeShadowConfig cascades = build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f);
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
    float time = 0.0f;  // seconds, the global time custom shaders see
    std::uint32_t shadow_map_size = DirectionalLightShadowMap{}.size;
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

// A custom material type as the renderer sees it.
enum class MaterialKind : std::uint8_t {
    Mesh,       // drawn on meshes with the standard vertex stage
    Interface,  // drawn over an interface node's rectangle
};

enum class MaterialBlend : std::uint8_t {
    Opaque,         // the shader's alpha has no effect
    Alpha,          // src x src.a + dst x (1 - src.a)
    Premultiplied,  // src + dst x (1 - src.a): additive with premultiplied alpha
    Add,            // src x src.a + dst
};

struct MaterialTypeDesc {
    std::string name;  // labels its layouts and sets
    MaterialKind kind = MaterialKind::Mesh;
    MaterialBlend blend = MaterialBlend::Opaque;
    float sort_bias = 0.0f;      // added to a blended mesh's distance; -1000 sorts it first
    bool depth_write = true;     // blended meshes never write depth
    bool line_polygon_mode = false;
    bool double_sided = false;
    bool has_uniform = false;    // 16 bytes at binding 0 of set 1
};

// A step of a frame's device work as `Renderer::time_passes` times it apart.
struct PassTime {
    std::string_view name;  // "uploads", "shadows", "scene", each post-process pass's own, "interface"
    double cpu_ms = 0.0;
};

struct RenderStats {
    std::uint32_t draw_calls = 0;
    std::uint32_t instances = 0;
    std::uint32_t cameras = 0;
    std::size_t pipelines = 0;
    std::uint32_t uploads = 0;  // meshes and images sent to the GPU this frame
    std::uint32_t ui_draw_calls = 0;
    std::uint32_t ui_atlas_uploads = 0;  // 1 when the glyph atlas (or part of it) went up this frame
    std::uint32_t shadow_draw_calls = 0;
    std::uint32_t shadow_passes = 0;  // cascades cleared and drawn; those nothing casts into are skipped
    std::uint32_t shadow_passes_kept = 0;  // cascades whose map an earlier frame drew, used again as it was
    std::uint32_t shadow_still_passes = 0;  // cascades with moving casters whose still ones were drawn anew
    std::uint32_t shadow_copies = 0;  // cascades whose rectangles under the moving casters were put back
    std::uint32_t bloom_passes = 0;
    std::uint32_t swapchain_builds = 0;  // 1 when the window's swapchain was (re)built this frame
    // Milliseconds of the frame thread in each step of `render`: waiting for the frame in flight's fence
    // (the device's work two frames back), acquiring the window's image, recording, submitting, presenting.
    double fence_wait_ms = 0.0, acquire_ms = 0.0, record_ms = 0.0, submit_ms = 0.0, present_ms = 0.0;
    // While passes are timed: the process's CPU time (every thread, the device's own included) in each step,
    // in a frame's order, summed over the frame's cameras.
    std::vector<PassTime> pass_cpu_ms;
};

// What a frame sent to the GPU (with the store versions sent), so that CPU
// copies nobody reads again can go.
struct UploadedAssets {
    std::vector<std::pair<Handle<Mesh>, std::uint64_t>> meshes;
    std::vector<std::pair<Handle<Image>, std::uint64_t>> images;  // render targets left out
};

// How a pipeline asked for ahead of its first draw is made: at once, or by the renderer's worker threads
// while frames go on (a draw that needs it first waits for it).
enum class PipelineBuild : std::uint8_t { Now, InBackground };

// Exposure applied to physical light units (EV100 9.7).
inline constexpr float default_exposure = 1.0f / (1.2f * 831.7f);

class Renderer {
public:
    static Result<std::unique_ptr<Renderer>> create(const RendererSettings& settings);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // `drawable` is the window's size in pixels (ignored when headless).
    FrameStatus render(const RenderFrame& frame, const RenderAssets& assets, PixelExtent drawable = {});

    // The last frame's headless output, RGBA8 sRGB, rows from the top.
    Result<RgbaImage> read_back();
    void set_headless_size(std::uint32_t width, std::uint32_t height);

    // Builds the pipeline a material needs ahead of its first draw.
    void prepare_material(const StandardMaterial& material, PrimitiveTopology topology, std::uint8_t samples = 1,
                          PipelineBuild build = PipelineBuild::Now);

    // Custom materials: a type is registered once and drawn once its fragment shader is set.
    std::uint32_t register_material_type(const MaterialTypeDesc& desc);
    // SPIR-V words of the type's fragment stage; false (and logged) when they do not make a module.
    bool set_material_shader(std::uint32_t type, std::span<const std::uint32_t> spirv);
    bool material_shader_ready(std::uint32_t type) const;
    std::size_t material_type_count() const;
    // Builds the pipelines of a custom type ahead of its first draw.
    // False while the pipeline cannot be made yet (an interface type before the window has a format).
    bool prepare_custom_material(std::uint32_t type, PrimitiveTopology topology, std::uint8_t samples = 1,
                                 PipelineBuild build = PipelineBuild::Now);
    // Until every pipeline asked for in the background is made (this thread makes those not yet started);
    // returns how many were unfinished when called.
    std::size_t wait_for_pipelines();
    std::size_t pipelines_unfinished() const;

    // Pipelines built after the mark, each told by what it draws: once the
    // warm-up is over, every one of them is a first-use stall.
    void mark_pipelines();
    std::vector<std::string> pipelines_since_mark() const;

    const RenderStats& stats() const;
    // Benchmarks only, headless only: each pass of a frame is submitted alone and waited for, and the
    // process's CPU time around it goes to `RenderStats::pass_cpu_ms` (the software device's timestamps
    // do not tell passes apart). The frame is drawn alike, but serialised: never in the program.
    void time_passes(bool on);
    const UploadedAssets& uploaded() const;
    // Device memory held by live buffers and images (freed ones count until
    // their frames are done).
    std::uint64_t device_bytes_in_use() const;
    std::uint32_t validation_messages() const;
    bool uploads_go_through_staging() const;
    void wait_idle();
    // Lets go of the window before it is destroyed: waits for the GPU, then frees the swapchain and the
    // surface. Later frames are skipped.
    void release_surface();
    bool has_surface() const;

    struct State;

private:
    Renderer() = default;
    std::unique_ptr<State> state_;
};

}  // namespace engine

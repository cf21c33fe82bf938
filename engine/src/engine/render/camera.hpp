#pragma once
#include "engine/asset/assets.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>

namespace engine {

struct PerspectiveProjection {
    float fov = 0.7853982f;  // vertical, radians
    float near = 0.1f;
    float far = 1000.0f;
};

// How an orthographic camera turns the target's size into world units.
struct ScalingMode {
    enum class Kind : std::uint8_t {
        WindowSize,       // `a` pixels per world unit
        Fixed,            // exactly a x b, aspect ignored
        AutoMin,          // keeps the aspect; never narrower than a nor lower than b
        AutoMax,          // keeps the aspect; never wider than a nor higher than b
        FixedVertical,    // height a
        FixedHorizontal,  // width a
    };
    Kind kind = Kind::WindowSize;
    float a = 1.0f;
    float b = 1.0f;

    static ScalingMode window_size(float pixels_per_unit) { return {Kind::WindowSize, pixels_per_unit, 0}; }
    static ScalingMode fixed(float width, float height) { return {Kind::Fixed, width, height}; }
    static ScalingMode auto_min(float min_width, float min_height) { return {Kind::AutoMin, min_width, min_height}; }
    static ScalingMode auto_max(float max_width, float max_height) { return {Kind::AutoMax, max_width, max_height}; }
    static ScalingMode fixed_vertical(float height) { return {Kind::FixedVertical, height, 0}; }
    static ScalingMode fixed_horizontal(float width) { return {Kind::FixedHorizontal, width, 0}; }
};

struct OrthographicProjection {
    float near = 0.0f;
    float far = 1000.0f;
    glm::vec2 viewport_origin{0.5f, 0.5f};  // (0, 0) bottom left, (1, 1) top right
    ScalingMode scaling_mode;
    float scale = 1.0f;
};

using Projection = std::variant<PerspectiveProjection, OrthographicProjection>;

struct ClearColorConfig {
    enum class Kind : std::uint8_t { Default, None, Custom };
    Kind kind = Kind::Default;  // Default: the app's ClearColor resource
    Color color = Color::black();

    static ClearColorConfig none() { return {Kind::None, {}}; }
    static ClearColorConfig custom(Color c) { return {Kind::Custom, c}; }
};

// The app-wide clear colour (a resource).
struct ClearColor {
    Color color = Color::srgb(0.168627f, 0.168627f, 0.168627f);
};

struct RenderTarget {
    enum class Kind : std::uint8_t { Window, Image };
    Kind kind = Kind::Window;
    Handle<Image> image;

    static RenderTarget window() { return {}; }
    static RenderTarget to_image(Handle<Image> image) { return {Kind::Image, image}; }
};

struct Camera {
    std::int32_t order = 0;  // lower draws first
    bool is_active = true;
    ClearColorConfig clear_color;
    RenderTarget target;
    Projection projection = PerspectiveProjection{};
};

// Marks a 2D camera: it draws no meshes, only its clear and, when it is the interface's camera, the
// interface. Its projection and placement are not used.
struct Camera2d {};

// The camera the interface is drawn on, right after that camera (cameras of a higher order draw over it).
// Without a marked camera the interface goes on the last camera that draws to the window (the battle's
// interface over the battle camera's image), and over the clear colour when no camera draws there. Of
// several marked cameras the one drawn last wins; only cameras drawing to the window count.
struct IsDefaultUiCamera {};

// A 2D camera with default settings (order 0, clears to the app's colour), as one bundle to spawn.
inline std::tuple<Camera, Camera2d> camera_2d(Camera camera = {}) {
    camera.projection = OrthographicProjection{};
    return {camera, Camera2d{}};
}

// Per-camera effects: components on the camera entity, copied into its `CameraItem`.

// How a camera's HDR colours become displayable ones.
enum class Tonemapping : std::uint8_t {
    None,    // clamped as they are
    Filmic,  // analytic filmic curve: soft shoulder, highlights roll off to white
};

struct Bloom {
    enum class CompositeMode : std::uint8_t { EnergyConserving, Additive };
    float intensity = 0.08f;
    float low_frequency_boost = 0.7f;
    float low_frequency_boost_curvature = 0.95f;
    float high_pass_frequency = 1.0f;
    float threshold = 0.0f;  // prefilter; 0 keeps every colour
    float threshold_softness = 0.0f;
    CompositeMode composite_mode = CompositeMode::EnergyConserving;
    std::uint32_t max_mip_dimension = 512;
    glm::vec2 scale{1.0f, 1.0f};
};

// Samples per pixel of a camera's 3D pass (1 or 4); a camera without it draws with one.
struct Msaa {
    std::uint8_t samples = 4;
};

enum class ShadowFilteringMethod : std::uint8_t {
    Hardware2x2,
    Gaussian,  // soft, the default
};

// Visible width and height in world units (before `scale`'s effect is left
// out: the result includes it).
glm::vec2 orthographic_area(const OrthographicProjection& projection, glm::vec2 target_size);

// Clip-space projection for a target of `target_size` pixels. Depth is
// reversed (near 1, far 0) and y points up; the renderer flips the viewport.
glm::mat4 projection_matrix(const Projection& projection, glm::vec2 target_size);

// Logical pixels from the top-left corner of a target of `logical_size`, or
// nothing when the point lies before the near or beyond the far plane.
std::optional<glm::vec2> world_to_viewport(const glm::mat4& camera_world, const Projection& projection,
                                           glm::vec2 logical_size, glm::vec3 world_point);

// Rotation that makes -Z point from `eye` towards `target` (+Y kept up as
// far as possible); returned as a full world matrix.
glm::mat4 look_at_world(glm::vec3 eye, glm::vec3 target, glm::vec3 up);

}  // namespace engine

/*
 * Connects the world to the renderer: the plugin registers the settings, asset stores and systems,
 * and each run of the render system then refills one reused frame description from the entities
 * and hands it to the renderer. The renderer is made lazily, on the first run that finds what it
 * needs, because a windowed one must have a native window for its Vulkan surface. The shared
 * context carries the renderer, the frame, the last status and a failure flag that stops further
 * attempts. Screenshots and the headless runner read that same context after the updates.
 */
#include "engine/render/render_plugin.hpp"

#include <cstdio>

#include "engine/asset_server/stores.hpp"
#include "engine/render/cpu_copies.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/png.hpp"

#include "engine/app/app.hpp"
#include "engine/app/frame_phases.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

#include <glm/matrix.hpp>

#include <SDL2/SDL_vulkan.h>

namespace engine {
namespace {

constexpr const char* target = "engine::render";

// Needs both components: an entity marked as primary but without a `Window` is passed over, and
// among several the first in storage order wins.
std::optional<Entity> primary_window(World& world) {
    for (Entity e : world.storage<PrimaryWindow>().entities())
        if (world.has<Window>(e)) return e;
    return std::nullopt;
}

// A false result has two meanings, told apart by `context.failed`: unset, the native window is not
// there yet and the next frame tries again; set, there will be no further attempt.
bool create_renderer(World& world, RenderContext& context, const RenderPlugin& plugin) {
    RendererSettings settings;
    settings.headless = plugin.headless;
    settings.width = plugin.width;
    settings.height = plugin.height;
    settings.validation = plugin.validation;
    settings.vsync = plugin.vsync;
    settings.pipeline_cache_file = plugin.pipeline_cache_file;
    if (!plugin.headless) {
        const auto window = primary_window(world);
        NativeWindows* native = world.get_resource<NativeWindows>();
        SDL_Window* sdl = window && native ? native_window(*native, *window) : nullptr;
        if (!sdl) return false;  // the window is made in PreUpdate; try again next frame
        context.windows = native->entries;
        // Remembered so that `release_window_surface` acts when this window goes and ignores the
        // others.
        context.surface_window = *window;
        unsigned count = 0;
        // SDL is asked twice: with a null list it only reports the count, which sizes the array
        // that the second call fills.
        SDL_Vulkan_GetInstanceExtensions(sdl, &count, nullptr);
        std::vector<const char*> extensions(count);
        if (!SDL_Vulkan_GetInstanceExtensions(sdl, &count, extensions.data())) {
            log::error(target, "the window offers no Vulkan instance extensions: {}", SDL_GetError());
            context.failed = true;
            return false;
        }
        settings.instance_extensions = extensions;
        // A surface needs an instance, which does not exist yet, so the making of it is handed
        // over as a callback. A failure is logged here and comes back as a null handle.
        settings.create_surface = [sdl](VkInstance instance) {
            VkSurfaceKHR surface = nullptr;
            if (!SDL_Vulkan_CreateSurface(sdl, instance, &surface)) {
                log::error(target, "cannot make a Vulkan surface: {}", SDL_GetError());
                return VkSurfaceKHR(nullptr);
            }
            return surface;
        };
    }
    auto renderer = Renderer::create(settings);
    if (!renderer) {
        log::error(target, "no renderer: {}", renderer.error());
        context.failed = true;
        return false;
    }
    context.renderer = std::move(*renderer);
    for (const auto& made : context.on_renderer_made) made(*context.renderer);
    return true;
}

// Rebuilds the whole frame from the world's components. An entity lacking a required component is
// left out, while an optional component replaces the item's default only when present.
void extract(World& world, RenderFrame& frame) {
    frame.cameras.clear();
    frame.draws.clear();
    frame.directional_lights.clear();
    frame.point_lights.clear();
    frame.joint_matrices.clear();
    for (Entity e : world.storage<Camera>().entities()) {
        CameraItem item;
        item.draws_meshes = !world.has<Camera2d>(e);
        item.default_ui = world.has<IsDefaultUiCamera>(e);
        const GlobalTransform* transform = world.get<GlobalTransform>(e);
        if (!transform && item.draws_meshes) continue;  // a 2D camera is not placed
        item.camera = *world.get<Camera>(e);
        if (transform) item.world = transform->matrix;
        if (const DistanceFog* fog = world.get<DistanceFog>(e)) item.fog = *fog;
        if (const AmbientLight* ambient = world.get<AmbientLight>(e)) item.ambient = *ambient;
        if (const Tonemapping* tonemapping = world.get<Tonemapping>(e)) item.tonemapping = *tonemapping;
        if (const Bloom* bloom = world.get<Bloom>(e)) item.bloom = *bloom;
        if (const Msaa* msaa = world.get<Msaa>(e)) item.msaa_samples = msaa->samples;
        if (const ShadowFilteringMethod* filter = world.get<ShadowFilteringMethod>(e)) item.shadow_filtering = *filter;
        if (const RenderLayers* layers = world.get<RenderLayers>(e)) item.layers = layers->mask;
        frame.cameras.push_back(item);
    }
    for (Entity e : world.storage<Mesh3d>().entities()) {
        const MeshMaterial3d<>* material = world.get<MeshMaterial3d<>>(e);
        const GlobalTransform* transform = world.get<GlobalTransform>(e);
        if (!material || !transform) continue;
        // Hiding has to be stated: an entity without `InheritedVisibility` counts as visible. The
        // lights below follow the same rule.
        if (const InheritedVisibility* visibility = world.get<InheritedVisibility>(e); visibility && !visibility->visible)
            continue;
        // Weak: the frame kept for the next one must not keep its assets.
        DrawItem draw{transform->matrix, world.get<Mesh3d>(e)->handle.weak(), material->handle.weak()};
        draw.casts_shadows = !world.has<NotShadowCaster>(e);
        draw.receives_shadows = !world.has<NotShadowReceiver>(e);
        if (const RenderLayers* layers = world.get<RenderLayers>(e)) draw.layers = layers->mask;
        if (const MeshSkin* skin = world.get<MeshSkin>(e); skin && !skin->joints.empty()) {
            // Joint space to the mesh's own space; the instance's model matrix does the rest.
            const glm::mat4 to_mesh = glm::inverse(transform->matrix);
            // All skins share one matrix array and each takes a run of it: with 40 matrices
            // already there, a skin of 3 joints gets 40 to 42 and the next skin starts at 43.
            draw.first_joint = static_cast<std::uint32_t>(frame.joint_matrices.size());
            draw.joint_count = static_cast<std::uint32_t>(skin->joints.size());
            for (std::size_t i = 0; i < skin->joints.size(); ++i) {
                // A joint entity may be gone or have no transform. It still gets an entry, the
                // identity, because leaving it out would shift the later joints away from the
                // indices stored in the mesh.
                const GlobalTransform* joint = world.is_alive(skin->joints[i]) ? world.get<GlobalTransform>(skin->joints[i])
                                                                               : nullptr;
                // A list of inverse bind matrices shorter than the joints is filled up with
                // identities.
                const glm::mat4 inverse_bind =
                    i < skin->inverse_bind_matrices.size() ? skin->inverse_bind_matrices[i] : glm::mat4(1.0f);
                // Applied from right to left: the bind pose into joint space, joint space into the
                // world, then the world back into the mesh's own space.
                frame.joint_matrices.push_back(joint ? to_mesh * joint->matrix * inverse_bind : glm::mat4(1.0f));
            }
        }
        frame.draws.push_back(draw);
    }
    for (Entity e : world.storage<DirectionalLight>().entities()) {
        const GlobalTransform* transform = world.get<GlobalTransform>(e);
        if (!transform) continue;
        if (const InheritedVisibility* v = world.get<InheritedVisibility>(e); v && !v->visible) continue;
        DirectionalLightItem light{*world.get<DirectionalLight>(e), transform->forward()};
        if (const CascadeShadowConfig* cascades = world.get<CascadeShadowConfig>(e)) light.cascades = *cascades;
        frame.directional_lights.push_back(light);
    }
    for (Entity e : world.storage<PointLight>().entities()) {
        const GlobalTransform* transform = world.get<GlobalTransform>(e);
        if (!transform) continue;
        if (const InheritedVisibility* v = world.get<InheritedVisibility>(e); v && !v->visible) continue;
        frame.point_lights.push_back({*world.get<PointLight>(e), transform->translation()});
    }
    // An absent resource gives the type's own defaults, so the reused frame does not carry on with
    // an earlier value.
    frame.ambient = world.get_resource<AmbientLight>() ? world.resource<AmbientLight>() : AmbientLight{};
    frame.clear_color = world.get_resource<ClearColor>() ? world.resource<ClearColor>().color : ClearColor{}.color;
    // Shaders follow the game clock, so slowing it slows them too.
    if (const Time* time = world.get_resource<Time>()) frame.time = time->elapsed_secs();
    else frame.time = world.get_resource<RealTime>() ? world.resource<RealTime>().elapsed_secs() : 0.0f;
    frame.shadow_map_size = world.get_resource<DirectionalLightShadowMap>()
                                ? world.resource<DirectionalLightShadowMap>().size
                                : DirectionalLightShadowMap{}.size;
    if (auto* registry = world.get_resource<CustomMaterialsResource>())
        for (const CustomMaterialType& type : registry->types)
            if (type.renderer_index >= 0 && type.shader_set) type.extract(world, frame, type.renderer_index);
}

// The swapchain and surface go before the window they live on.
void release_window_surface(World& world, Entity window) {
    RenderContext* context = world.get_resource<RenderContext>();
    if (!context || !context->renderer || context->surface_window != window) return;
    context->renderer->release_surface();
    // Forgets the window, so a second call for the same entity does nothing.
    context->surface_window = Entity::placeholder();
}

}  // namespace

// One frame: makes the renderer if there is none, extracts, lets other modules add their parts,
// draws, then frees CPU copies. When creation fails for good, the app is asked once to exit with
// code 1 and later calls return at the top.
void render_system(World& world) {
    RenderContext& context = world.resource<RenderContext>();
    if (context.failed) return;
    const RenderPlugin& plugin = world.resource<RenderSettings>().plugin;
    if (!context.renderer && !create_renderer(world, context, plugin)) {
        if (context.failed) world.write_message(AppExit::error(1));
        return;
    }
    // The clock is read only for an open frame log.
    const bool timed = world.has_resource<FrameLog>();
    double mark = timed ? monotonic_ms() : 0.0;
    // Charges the time since the last mark to `name` and moves the mark, so phases follow each
    // other without overlap: marks at 10, 12 and 19 ms give 2 and 7 ms.
    const auto phase = [&](std::string_view name) {
        if (!timed) return;
        const double now = monotonic_ms();
        if (FramePhases* phases = world.get_resource<FramePhases>()) phases->add(name, now - mark);
        mark = now;
    };
    // Has to come before `extract`, which passes over custom types that have no renderer index.
    sync_custom_materials(world, *context.renderer);
    extract(world, context.frame);
    // Stays zero for a window with an empty drawable, which makes the renderer skip the frame. A
    // headless renderer goes by the size in its settings instead.
    PixelExtent drawable{};
    std::optional<Entity> window;
    if (!plugin.headless) {
        window = primary_window(world);
        if (!window) return;
        const Window& w = *world.get<Window>(*window);
        if (!w.is_drawable_empty()) drawable = {w.resolution.physical_width, w.resolution.physical_height};
    }
    const RenderAssets assets{world.resource<Assets<Mesh>>(), world.resource<Assets<StandardMaterial>>(),
                              world.resource<Assets<Image>>()};
    // Has to follow `extract`, whose clearing would wipe out draws or lights added earlier.
    for (const auto& extractor : context.extractors) extractor(world, context.frame);
    phase("render.extract");
    context.last_status = context.renderer->render(context.frame, assets, drawable);
    FramePhases* phases = timed ? world.get_resource<FramePhases>() : nullptr;
    // A skipped frame returns with its timings only partly filled in, so they are reported for
    // drawn frames alone. They are parts of the `render.frame` phase below and must not be added
    // to it.
    if (phases && context.last_status == FrameStatus::Drawn) {
        const RenderStats& stats = context.renderer->stats();
        phases->add("render.fence", stats.fence_wait_ms);
        phases->add("render.acquire", stats.acquire_ms);
        phases->add("render.record", stats.record_ms);
        phases->add("render.submit", stats.submit_ms);
        phases->add("render.present", stats.present_ms);
    }
    phase("render.frame");
    // Comes after the draw because the upload happens inside `render` and still reads the CPU
    // data.
    release_uploaded_cpu_copies(world, *context.renderer);
    phase("render.release");
    if (context.last_status == FrameStatus::Drawn) {
        ++context.frames_drawn;
        // Waits for a drawn frame, so the window has a picture by the time it is shown.
        if (window) show_native_window(world.resource<NativeWindows>(), *window);
    }
}

void RenderPlugin::build(App& app) const {
    // The render system reads the settings again on each run, so a copy of the plugin goes into
    // the world.
    app.insert_resource(RenderSettings{*this});
    app.init_resource<RenderContext>();
    init_asset_store<Mesh>(app);
    init_asset_store<StandardMaterial>(app);
    init_asset_store<Image>(app);
    app.init_resource<ClearColor>();
    app.init_resource<AmbientLight>();
    app.init_resource<DirectionalLightShadowMap>();
    init_asset_store<ShaderSource>(app);
    app.init_resource<CustomMaterialsResource>();
    if (!headless) {
        NativeWindows& native = app.world().init_resource<NativeWindows>();
        native.renderer_shows_windows = true;
        native.before_destroy.push_back(release_window_surface);
    }
    // Extraction reads global transforms and inherited visibility, so the plugins for them come
    // along unless the app has added them already.
    if (!app.is_plugin_added<TransformPlugin>()) app.add_plugin(TransformPlugin{});
    if (!app.is_plugin_added<VisibilityPlugin>()) app.add_plugin(VisibilityPlugin{});
    app.init_resource<MeshBoundsResource>();
    app.add_systems(PostUpdate, system<update_mesh_bounds>());
    app.add_systems(Render, system<render_system>());
}

// Works with a headless renderer only, since `read_back` refuses a windowed one; that error is
// passed on as it is.
Result<void> save_screenshot(RenderContext& context, const std::string& path) {
    if (!context.renderer) return unexpected(std::string("no renderer"));
    auto image = context.renderer->read_back();
    if (!image) return unexpected(image.error());
    return write_png(path, *image);
}

int run_headless(App& app, long frames, const std::string& screenshot) {
    for (long i = 0; i < frames && !app.should_exit(); ++i) app.update();
    auto& context = app.world().resource<RenderContext>();
    // Goes by drawn frames, not updates: 60 updates that were all skipped still end in exit code
    // 1.
    if (!context.renderer || context.frames_drawn == 0) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }
    if (!screenshot.empty()) {
        if (auto saved = save_screenshot(context, screenshot); !saved) {
            std::fprintf(stderr, "%s\n", saved.error().c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace engine

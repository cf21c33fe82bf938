// Shows one glTF model playing one of its clips, in a window or, with
// `--headless --screenshot FILE`, drawn offscreen into a PNG. Left and right
// arrows step through the clips. Skinned meshes are deformed on the CPU here,
// a stand-in until the renderer skins on the GPU.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "animation/player.hpp"
#include "app/app.hpp"
#include "ecs/hierarchy.hpp"
#include "gltf/spawn.hpp"
#include "input/input.hpp"
#include "log/log.hpp"
#include "render/png.hpp"
#include "render/render_plugin.hpp"
#include "scene/transform.hpp"
#include "scene/visibility.hpp"
#include "time/time.hpp"
#include "window/window.hpp"

using namespace engine;

namespace {

// The clips of the shown model, one graph node each.
struct ViewerClips {
    Entity player = Entity::placeholder();
    std::vector<AnimationNodeIndex> nodes;
    std::vector<std::string> names;
    std::size_t current = 0;
};

// Bind-pose copy of a skinned primitive, to deform from each frame.
struct CpuSkin {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
};

void play_clip(AnimationPlayer& player, const ViewerClips& clips) {
    player.stop_all();
    if (clips.current < clips.nodes.size()) player.play(clips.nodes[clips.current]).repeat_forever();
}

void switch_clip(Res<ButtonInput<KeyCode>> keys, ResMut<ViewerClips> clips, Query<Mut<AnimationPlayer>> players,
                 MessageWriter<AppExit> exit) {
    if (keys->just_pressed(KeyCode::Escape)) exit.write(AppExit::success());
    if (clips.read().nodes.empty()) return;
    const std::size_t n = clips.read().nodes.size();
    std::size_t next = clips.read().current;
    if (keys->just_pressed(KeyCode::ArrowRight)) next = (next + 1) % n;
    if (keys->just_pressed(KeyCode::ArrowLeft)) next = (next + n - 1) % n;
    if (next == clips.read().current) return;
    clips->current = next;
    if (auto player = players.get(clips.read().player)) play_clip(**player, clips.read());
    log::info("model_viewer", "Clip {}: {}", next, clips.read().names[next]);
}

void skin_on_cpu(World& world) {
    auto& meshes = world.resource<Assets<Mesh>>();
    for (Entity e : world.storage<CpuSkin>().entities()) {
        const CpuSkin& bind = *world.get<CpuSkin>(e);
        const SkinJoints* skin = world.get<SkinJoints>(e);
        const GlobalTransform* self = world.get<GlobalTransform>(e);
        const Mesh3d* mesh3d = world.get<Mesh3d>(e);
        if (!skin || !self || !mesh3d) continue;
        std::vector<glm::mat4> joint_matrices;
        const glm::mat4 to_mesh = glm::inverse(self->matrix);
        for (std::size_t j = 0; j < skin->joints.size(); ++j) {
            const GlobalTransform* joint = world.get<GlobalTransform>(skin->joints[j]);
            joint_matrices.push_back(joint ? to_mesh * joint->matrix * skin->inverse_bind_matrices[j] : glm::mat4(1.0f));
        }
        Mesh* mesh = meshes.get_mut(mesh3d->handle);
        if (!mesh) continue;
        for (std::size_t v = 0; v < bind.positions.size(); ++v) {
            glm::mat4 m(0.0f);
            for (int k = 0; k < 4; ++k)
                if (bind.joints[v][k] < joint_matrices.size()) m += joint_matrices[bind.joints[v][k]] * bind.weights[v][k];
            mesh->positions[v] = glm::vec3(m * glm::vec4(bind.positions[v], 1.0f));
            if (v < bind.normals.size()) mesh->normals[v] = glm::normalize(glm::vec3(m * glm::vec4(bind.normals[v], 0.0f)));
        }
    }
}

// World-space bounds of the model's meshes in its rest pose.
void model_bounds(const gltf::GltfModel& model, glm::vec3& lo, glm::vec3& hi) {
    lo = glm::vec3(std::numeric_limits<float>::max());
    hi = -lo;
    for (std::uint32_t n = 0; n < model.nodes.size(); ++n) {
        if (!model.nodes[n].mesh) continue;
        glm::mat4 world = gltf::node_local_matrix(model.nodes[n]);
        for (auto p = model.nodes[n].parent; p; p = model.nodes[*p].parent) world = gltf::node_local_matrix(model.nodes[*p]) * world;
        for (const gltf::GltfPrimitive& prim : model.meshes[*model.nodes[n].mesh].primitives)
            for (const glm::vec3& v : prim.positions) {
                const glm::vec3 w = glm::vec3(world * glm::vec4(v, 1.0f));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
    }
    if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
}

int usage() {
    std::fprintf(stderr,
                 "usage: model_viewer FILE.glb|FILE.gltf [--animation N] [--headless --screenshot FILE] [--frames N] "
                 "[--windowed]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    log::init_from_env();
    std::string path, screenshot;
    bool headless = false, windowed = false;
    long frames = -1, animation = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--headless") headless = true;
        else if (arg == "--windowed") windowed = true;
        else if (arg == "--screenshot") {
            const char* v = value();
            if (!v) return usage();
            screenshot = v;
        } else if (arg == "--frames" || arg == "--animation") {
            const char* v = value();
            char* end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : -1;
            if (!v || *end || n < 0 || n > 1'000'000) return usage();
            (arg == "--frames" ? frames : animation) = n;
        } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    if (!screenshot.empty() && !headless) {
        std::fprintf(stderr, "--screenshot needs --headless\n");
        return 2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto model = gltf::load_gltf(bytes, path);
    if (!model) {
        std::fprintf(stderr, "%s\n", model.error().c_str());
        return 1;
    }
    if (model->scenes.empty()) {
        std::fprintf(stderr, "%s has no scene\n", path.c_str());
        return 1;
    }

    App app;
    app.add_plugin(MinimalPlugins{});
    app.add_plugin(InputPlugin{});
    if (!headless) {
        WindowPlugin window;
        window.primary_window->title = "Velmorin model viewer";
        window.primary_window->mode = windowed ? WindowMode::Windowed : WindowMode::BorderlessFullscreen;
        app.add_plugin(window);
    }
    RenderPlugin render;
    render.headless = headless;
    app.add_plugin(render);
    if (!app.is_plugin_added<TransformPlugin>()) app.add_plugin(TransformPlugin{});
    if (!app.is_plugin_added<VisibilityPlugin>()) app.add_plugin(VisibilityPlugin{});
    app.add_plugin(AnimationPlugin{});
    app.init_resource<ViewerClips>();
    app.add_systems(Update, switch_clip);
    // After the pose has reached the world transforms.
    app.add_systems(PostUpdate, system<skin_on_cpu>().after(TransformSet::Propagate));

    World& world = app.world();
    world.insert_resource(ClearColor{Color::srgb(0.08f, 0.09f, 0.12f)});
    world.insert_resource(AmbientLight{Color::srgb(0.8f, 0.85f, 1.0f), 300.0f});
    const GltfRenderAssets assets = add_gltf_render_assets(*model, world.resource<Assets<Mesh>>(),
                                                           world.resource<Assets<StandardMaterial>>(),
                                                           world.resource<Assets<Image>>());
    const Entity root = world.spawn(Transform{}, Visibility::Inherited);
    const std::uint32_t scene = model->default_scene.value_or(0);
    if (auto spawned = spawn_gltf_scene(world, root, *model, assets, scene); !spawned) {
        std::fprintf(stderr, "%s\n", spawned.error().c_str());
        return 1;
    }
    // Deform skinned primitives from a copy of their bind pose.
    for (Entity e : world.storage<SkinJoints>().entities()) {
        const Mesh* mesh = world.resource<Assets<Mesh>>().get(world.get<Mesh3d>(e)->handle);
        for (std::uint32_t n = 0; n < model->nodes.size() && mesh; ++n) {
            if (!model->nodes[n].mesh) continue;
            for (const gltf::GltfPrimitive& p : model->meshes[*model->nodes[n].mesh].primitives)
                if (p.positions == mesh->positions && !p.joints.empty()) {
                    world.insert(e, CpuSkin{p.positions, p.normals, p.joints, p.weights});
                    n = std::uint32_t(model->nodes.size());
                    break;
                }
        }
    }

    // Clips: one graph of all of them, the asked one playing.
    ViewerClips clips;
    AnimationGraph graph;
    for (std::uint32_t a = 0; a < model->animations.size(); ++a) {
        auto clip = clip_from_gltf(*model, a);
        if (!clip) {
            std::fprintf(stderr, "%s\n", clip.error().c_str());
            continue;
        }
        clips.nodes.push_back(graph.add_clip(world.resource<Assets<AnimationClip>>().add(std::move(*clip))));
        clips.names.push_back(model->animations[a].name);
    }
    const GltfSceneInstance& instance = *world.get<GltfSceneInstance>(root);
    if (auto r = model->animations.empty() ? std::nullopt : gltf_animation_root(*model, 0); r && instance.nodes[*r] != Entity::placeholder()) {
        clips.player = instance.nodes[*r];
        world.insert(clips.player, AnimationGraphHandle{world.resource<Assets<AnimationGraph>>().add(std::move(graph))});
        clips.current = std::min<std::size_t>(std::size_t(animation), clips.nodes.empty() ? 0 : clips.nodes.size() - 1);
        play_clip(*world.get_mut<AnimationPlayer>(clips.player), clips);
    }
    world.insert_resource(std::move(clips));

    // Framing: the camera looks at the model's front (-Z) from a little above.
    glm::vec3 lo, hi;
    model_bounds(*model, lo, hi);
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.1f);
    const glm::vec3 eye = centre + glm::vec3(radius * 0.8f, radius * 0.6f, -radius * 2.4f);
    world.spawn(Camera{}, Camera3d{}, Transform::from_translation(eye).looking_at(centre, {0, 1, 0}));
    world.spawn(DirectionalLight{Color::white(), 8000.0f},
                Transform::from_xyz(0, 0, 0).looking_to(glm::vec3(0.4f, -1.0f, 0.6f), {0, 1, 0}));

    if (headless) {
        const long count = frames > 0 ? frames : 20;
        for (long i = 0; i < count && !app.should_exit(); ++i) app.update();
        auto& context = app.world().resource<RenderContext>();
        if (!context.renderer || context.frames_drawn == 0) {
            std::fprintf(stderr, "nothing was drawn\n");
            return 1;
        }
        if (!screenshot.empty()) {
            auto image = context.renderer->read_back();
            if (!image) {
                std::fprintf(stderr, "%s\n", image.error().c_str());
                return 1;
            }
            if (auto written = write_png(screenshot, *image); !written) {
                std::fprintf(stderr, "%s\n", written.error().c_str());
                return 1;
            }
        }
        return 0;
    }
    if (frames > 0) return run_frames(app, std::uint64_t(frames)) == 0 ? 0 : 1;
    return app.run();
}

// Shows one glTF model playing one of its clips, in a window or, with
// `--headless --screenshot FILE`, drawn offscreen into a PNG. Left and right
// arrows step through the clips. `--sheet FILE` draws instead every character
// model of the game's embedded assets, each clip at a few moments, into one PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gltf/animation_import.hpp"
#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/gltf/spawn.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "viewer_assets_embedded.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "bounds.hpp"
#include "sheet.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

using namespace engine;

namespace {

// The clips of the shown model, one graph node each.
struct ViewerClips {
    // Stays the placeholder when the model has no animation or its animation root was not spawned.
    Entity player = Entity::placeholder();
    // Runs parallel to names. A clip that fails to convert is in neither, so an index here can be
    // lower than the clip's index in the file.
    std::vector<AnimationNodeIndex> nodes;
    std::vector<std::string> names;
    std::size_t current = 0;
};

// Stops whatever is playing first, so that the old clip does not go on beside the new one. With no
// clips, current is not below the size and the player is simply left stopped.
void play_clip(AnimationPlayer& player, const ViewerClips& clips) {
    player.stop_all();
    if (clips.current < clips.nodes.size()) player.play(clips.nodes[clips.current]).repeat_forever();
}

void switch_clip(Res<ButtonInput<KeyCode>> keys, ResMut<ViewerClips> clips, Query<Mut<AnimationPlayer>> players,
                 MessageWriter<AppExit> exit) {
    if (keys->just_pressed(KeyCode::Escape)) exit.write(AppExit::success());
    // Leaves before the modulo below, which would otherwise divide by zero.
    if (clips.read().nodes.empty()) return;
    const std::size_t n = clips.read().nodes.size();
    std::size_t next = clips.read().current;
    if (keys->just_pressed(KeyCode::ArrowRight)) next = (next + 1) % n;
    // Adding n - 1 steps back without going below zero in unsigned arithmetic: with 5 clips, index
    // 0 becomes (0 + 4) % 5 = 4.
    if (keys->just_pressed(KeyCode::ArrowLeft)) next = (next + n - 1) % n;
    // Also taken when there is a single clip, or when both arrows are pressed in one frame and
    // cancel out, so the running clip is not restarted.
    if (next == clips.read().current) return;
    clips->current = next;
    if (auto player = players.get(clips.read().player)) play_clip(**player, clips.read());
    log::info("model_viewer", "Clip {}: {}", next, clips.read().names[next]);
}

// Returns 2 for a wrong command line; main returns 1 when a file cannot be read, parsed or
// spawned.
int usage() {
    std::fprintf(stderr,
                 "usage: model_viewer FILE.glb|FILE.gltf [--animation N] [--headless --screenshot FILE] [--frames N] "
                 "[--windowed]\n"
                 "       model_viewer --sheet FILE.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    log::init_from_env();
    std::string path, screenshot, sheet;
    bool headless = false, windowed = false;
    long frames = -1, animation = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing the loop's own index, so the loop does not see
        // it again as an option. Gives null at the end of the line.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--headless") headless = true;
        else if (arg == "--windowed") windowed = true;
        else if (arg == "--screenshot" || arg == "--sheet") {
            const char* v = value();
            if (!v || !*v) return usage();
            (arg == "--sheet" ? sheet : screenshot) = v;
        } else if (arg == "--frames" || arg == "--animation") {
            const char* v = value();
            char* end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : -1;
            // The null test comes first because end is set only when strtol ran. A non-zero *end
            // means trailing text, as in "12x"; a missing value was already turned into -1.
            if (!v || *end || n < 0 || n > 1'000'000) return usage();
            (arg == "--frames" ? frames : animation) = n;
        } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (!sheet.empty()) {
        // Frames start at -1, so even an explicit `--frames 0` counts as given and is refused
        // here.
        if (!path.empty() || !screenshot.empty() || frames >= 0 || windowed) return usage();
        return viewer::render_sheet(viewer_assets_embedded_table(), sheet);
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
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto model = gltf::load_gltf(bytes, path);
    if (!model) {
        std::fprintf(stderr, "%s\n", model.error().c_str());
        return 1;
    }
    // Checked early because scene 0 is the fallback further down when the file names no default
    // scene.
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
    // Another plugin may already have brought this one in, so it is added only if absent.
    if (!app.is_plugin_added<TransformPlugin>()) app.add_plugin(TransformPlugin{});
    if (!app.is_plugin_added<VisibilityPlugin>()) app.add_plugin(VisibilityPlugin{});
    app.add_plugin(AnimationPlugin{});
    app.init_resource<ViewerClips>();
    app.add_systems(Update, switch_clip);
    // After the pose has reached the world transforms.

    World& world = app.world();
    world.insert_resource(ClearColor{Color::srgb(0.08f, 0.09f, 0.12f)});
    world.insert_resource(AmbientLight{Color::srgb(0.8f, 0.85f, 1.0f), 300.0f});
    const GltfRenderAssets assets = add_gltf_render_assets(*model, world.resource<Assets<Mesh>>(),
                                                           world.resource<Assets<StandardMaterial>>(),
                                                           world.resource<Assets<Image>>());
    // The parent of everything the model spawns; the GltfSceneInstance read below, which maps glTF
    // node indices to entities, sits on it.
    const Entity root = world.spawn(Transform{}, Visibility::Inherited);
    const std::uint32_t scene = model->default_scene.value_or(0);
    if (auto spawned = spawn_gltf_scene(world, root, *model, assets, scene); !spawned) {
        std::fprintf(stderr, "%s\n", spawned.error().c_str());
        return 1;
    }

    // Clips: one graph of all of them, the asked one playing.
    ViewerClips clips;
    AnimationGraph graph;
    for (std::uint32_t a = 0; a < model->animations.size(); ++a) {
        auto clip = clip_from_gltf(*model, a);
        if (!clip) {
            std::fprintf(stderr, "%s\n", clip.error().c_str());
            // A clip that does not convert is reported and left out; the others stay playable.
            continue;
        }
        clips.nodes.push_back(graph.add_clip(world.resource<Assets<AnimationClip>>().add(std::move(*clip))));
        clips.names.push_back(model->animations[a].name);
    }
    const GltfSceneInstance& instance = *world.get<GltfSceneInstance>(root);
    // The root is looked up for animation 0 only, and all clips then play through the one player
    // on that node. The lookup is skipped when there are no animations.
    if (auto r = model->animations.empty() ? std::nullopt : gltf_animation_root(*model, 0); r && instance.nodes[*r] != Entity::placeholder()) {
        clips.player = instance.nodes[*r];
        world.insert(clips.player, AnimationGraphHandle{world.resource<Assets<AnimationGraph>>().add(std::move(graph))});
        // Clamps the requested number to the last converted clip: `--animation 9` with 6 clips
        // starts clip 5. With none it stays 0, which play_clip ignores.
        clips.current = std::min<std::size_t>(std::size_t(animation), clips.nodes.empty() ? 0 : clips.nodes.size() - 1);
        play_clip(*world.get_mut<AnimationPlayer>(clips.player), clips);
    }
    // Replaces the empty default resource that was registered with the systems. It has to come
    // last, since clips is moved from here.
    world.insert_resource(std::move(clips));

    // Framing: the camera looks at the model's front (-Z) from a little above.
    glm::vec3 lo, hi;
    viewer::model_bounds(*model, lo, hi);
    const glm::vec3 centre = (lo + hi) * 0.5f;
    // Half the box diagonal. The floor of 0.1 keeps the eye away from the centre when the model is
    // empty or tiny, as looking_at needs a direction.
    const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.1f);
    // The offset is 2.6 radii long, since 0.64 + 0.36 + 5.76 = 6.76 = 2.6 squared, so the eye
    // stays outside the model's bounding sphere at any size.
    const glm::vec3 eye = centre + glm::vec3(radius * 0.8f, radius * 0.6f, -radius * 2.4f);
    world.spawn(Camera{}, Camera3d{}, Transform::from_translation(eye).looking_at(centre, {0, 1, 0}));
    // The light travels downward and toward +Z, so it falls on the -Z side that the camera sees.
    world.spawn(DirectionalLight{Color::white(), 8000.0f},
                Transform::from_xyz(0, 0, 0).looking_to(glm::vec3(0.4f, -1.0f, 0.6f), {0, 1, 0}));

    // Headless always ends: 20 frames unless a positive count was given. With a window, no count
    // or a count of 0 runs until the app exits.
    if (headless) return run_headless(app, frames > 0 ? frames : 20, screenshot);
    if (frames > 0) return run_frames(app, std::uint64_t(frames)) == 0 ? 0 : 1;
    return app.run();
}

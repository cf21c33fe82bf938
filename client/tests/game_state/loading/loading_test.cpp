// The loading queue and screen against the real asset server: the tasks'
// requests, the bar, the three phases, and the whole way to Home with the
// program's own files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/animation/clip.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/audio/audio.hpp"
#include "engine/defaults/file_loaders.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/render/light.hpp"
#include "engine/scene/transform.hpp"
#include "engine/text/font_source.hpp"
#include "engine/time/time.hpp"
#include "game_assets_embedded.hpp"
#include "game_state/common/user_data/keyboard_bindings.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/loading/loading_screen.hpp"
#include "game_state/loading/loading_tasks.hpp"
#include "game_state/loading/plugin.hpp"
#include "game_state/loading/warmup.hpp"
#include "front_end_testing.hpp"

using namespace engine;
using velmorin::testing::entities_with;
using namespace velmorin;
using namespace velmorin::game_state;
using namespace velmorin::game_state::loading;
using common::SquadsResource;
using model::HeroClass;
using model::InvocationKind;

namespace {

// A file kind of the tests' own, whose load waits while its bytes say "wait"
// and the gate is closed.
struct Probe {
    int value = 0;
};
// Atomic because the loader polls it while the test's thread opens and closes it. It starts open,
// so a test that does not care about it is not held up.
std::atomic<bool> probe_gate{true};

// A file reading "wait" keeps its loader asleep in steps of a millisecond until the gate opens;
// other contents finish at once. Whoever closes the gate has to open it again, or that load does
// not end.
Result<Probe> load_probe(std::span<const std::byte> bytes, LoadContext&) {
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text == "wait")
        while (!probe_gate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Probe{1};
}

// A view without a copy. The table below is built from string literals, which live as long as the
// program, so its spans stay valid.
std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

const EmbeddedFile probe_files[] = {
    {"a.probe", bytes_of("ok")},
    {"b.probe", bytes_of("ok")},
    {"slow.probe", bytes_of("wait")},
    {"fonts/broken.ttf", bytes_of("these bytes are no font")},
};

// An app with the real asset server and its loaders, fed from whatever embedded source the test
// hands in: nothing, the probe files or the program's own.
struct AssetApp {
    App app;
    explicit AssetApp(EmbeddedSource source) {
        app.add_plugin(MinimalPlugins{});
        // Each update advances the clock by exactly 0.125 s, a value floats hold without rounding,
        // so the fade's alphas can be foretold whatever the machine's speed.
        app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(125)));
        app.insert_resource(std::move(source));
        app.add_plugin(AssetPlugin{});
        app.add_plugin(AudioPlugin{});
        app.add_plugin(FileLoadersPlugin{});
        app.add_plugin(GltfPlugin{});
        // Files ending in `.probe` go to the test's loader, which is how a test decides when a
        // load ends.
        server().register_loader<Probe>({".probe"}, load_probe);
    }
    World& world() { return app.world(); }
    AssetServer& server() { return world().resource<AssetServer>(); }
};

// The screen as `manage_loading` sees it: its step, its bar and the title.
struct ScreenApp : AssetApp {
    Entity screen, fill, title;
    // No loading plugin here: `manage_loading` is the one game system added, and the entities it
    // works on are spawned by hand. A test can therefore set the phase, the timer or the handles
    // without another system changing them. The squads count as read, so they hold nothing back
    // unless a test says otherwise.
    ScreenApp() : AssetApp(EmbeddedSource{{EmbeddedTable{probe_files}}}) {
        app.init_state(GameState::Loading);
        app.insert_resource(SquadsResource{.is_loaded = true});
        app.init_resource<AssetsLoading>();
        app.add_systems(Update, manage_loading);
        screen = world().spawn(LoadingStep{});
        fill = world().spawn(Node{}, LoadingBarFill{});
        title = world().spawn(Node{}, Text{.text = "Velmorin"});
    }
    AssetsLoading& loading() { return world().resource<AssetsLoading>(); }
    // Returns once every load under way has ended. A file waiting at a closed gate must not come
    // through here, nor be under way when this is called, or the wait would not return.
    void track(std::string_view path) {
        loading().handles.push_back(TrackedHandle::of(server().load<Probe>(path)));
        server().wait_for_all(world());
    }
    const LoadingStep& step() { return *world().get<LoadingStep>(screen); }
    Val bar() { return world().get<Node>(fill)->width; }
};

// Rebuilds the list of paths by hand and compares it with the tracked handles one by one, so a
// file that is missing, added or moved shows up at its index.
TEST(LoadingTasks, AskForEveryFileInTheirOrder) {
    // No files at all: the requests and their handles are what counts here.
    AssetApp f(EmbeddedSource{});
    AssetsLoading loading;
    AssetsResource assets;
    std::vector<AssetLoadTask> tasks = build_loading_tasks();
    ASSERT_EQ(tasks.size(), 42u);
    loading.tasks.assign(std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
    // Runs every task at once. A handle is given out when a file is asked for, so the list fills
    // up although the source has no file to load.
    drain_loading_queue(loading, assets, f.server());
    EXPECT_TRUE(loading.tasks.empty());

    std::vector<std::string> expected = {"fonts/Lato-Medium.ttf"};
    for (const char* scene : {"cactus.glb", "christmas_tree.gltf", "death_trap.gltf", "zone_trap.gltf", "surgical_trap.gltf"})
        expected.push_back(std::string("3d_model/") + scene + "#Scene0");
    for (const char* image : {"cogwheel", "add_hero", "timer", "back", "coins", "move", "hourglass_ok", "hourglass_ko",
                              "forbidden"})
        expected.push_back(std::string(image) + ".png");
    for (const char* sound : {"battle_sound", "welcome_sound", "walk", "click"})
        expected.push_back(std::string("sound/") + sound + ".mp3");
    for (int block = 1; block <= 8; ++block)
        expected.push_back("3d_model/board/block_" + std::to_string(block) + ".glb#Scene0");
    // The last part of the folder is also the file's name: "3d_model/warrior" gives
    // "3d_model/warrior/warrior". Each character adds eight paths: the scene, the skin image and
    // animations 0 to 5.
    const auto character = [&](const std::string& folder) {
        const std::string base = folder + "/" + folder.substr(folder.rfind('/') + 1);
        expected.push_back(base + ".glb#Scene0");
        expected.push_back(base + ".png");
        for (int clip = 0; clip < 6; ++clip) expected.push_back(base + ".glb#Animation" + std::to_string(clip));
    };
    for (const char* hero : {"warrior", "bowman", "wizard", "necromancer", "ghost", "doctor", "scientist", "troll",
                             "dwarf", "druid", "robot", "mermaid", "thief", "medium"})
        character(std::string("3d_model/") + hero);
    for (const char* summon : {"apprentice", "magic_dial", "diciple", "dragon_robot", "workbench", "tree", "sincere", "greed"})
        character(std::string("3d_model/invocation/") + summon);
    // One font, 5 props, 9 images, 4 sounds and 8 blocks make 27; 14 classes and 8 summons at
    // eight paths each make 176; together 203. This guards the list itself before the handles are
    // held against it.
    ASSERT_EQ(expected.size(), 203u);

    ASSERT_EQ(loading.handles.size(), 203u);
    // A count by asset type, since a path alone does not tell which type was asked for. Scenes are
    // 5 + 8 + 22 = 35, images 9 + 22 = 31, clips 22 times 6 = 132.
    std::map<TypeId, int> kinds;
    for (std::size_t i = 0; i < loading.handles.size(); ++i) {
        // A tracked handle has to keep its asset alive, not just name it.
        EXPECT_TRUE(loading.handles[i].is_strong()) << i;
        EXPECT_EQ(f.server().path_of(loading.handles[i].id), expected[i]) << i;
        ++kinds[loading.handles[i].id.type];
    }
    EXPECT_EQ(kinds[type_id<Scene>()], 35);
    EXPECT_EQ(kinds[type_id<Image>()], 31);
    EXPECT_EQ(kinds[type_id<AnimationClip>()], 132);
    EXPECT_EQ(kinds[type_id<AudioSource>()], 4);
    EXPECT_EQ(kinds[type_id<FontSource>()], 1);

    // The fields hold what was tracked: the font first, a class in its own
    // record whatever the record order, and every summon but `Double`.
    EXPECT_EQ(loading.handles[0].id, AssetId::of(assets.font));
    EXPECT_EQ(f.server().path_of(AssetId::of(common::class_scene(assets, HeroClass::Thief))),
              "3d_model/thief/thief.glb#Scene0");
    EXPECT_EQ(f.server().path_of(AssetId::of(common::class_skin_image(assets, HeroClass::Ghost))),
              "3d_model/ghost/ghost.png");
    EXPECT_EQ(f.server().path_of(AssetId::of(assets.warrior_assets.animation5_clip)),
              "3d_model/warrior/warrior.glb#Animation5");
    EXPECT_EQ(assets.invocation_assets.size(), 8u);
    EXPECT_FALSE(assets.invocation_assets.count(InvocationKind::Double));
    EXPECT_EQ(f.server().path_of(AssetId::of(assets.invocation_assets.at(InvocationKind::DragonRobot).skin_image)),
              "3d_model/invocation/dragon_robot/dragon_robot.png");
    // The blocks follow the font (0), the props (1 to 5), the images (6 to 14) and the sounds (15
    // to 18), so they take 19 to 26 and the eighth is the last.
    EXPECT_EQ(AssetId::of(assets.block_8_scene), loading.handles[26].id);
}

// Each half is a share of 50: tasks already run over all tasks, and handles loaded over handles
// tracked. With 21 of 42 tasks still queued and nothing loaded that is 25 + 0; with no task at all
// and 1 of 4 handles loaded it is 50 + 12.5.
TEST(LoadingProgress, HalfForTheQueueHalfForTheHandles) {
    struct Case {
        std::uint64_t queued, total;
        std::size_t loaded, tracked;
        float percent;
    };
    const Case cases[] = {
        {0, 42, 0, 203, 50.0f},   // the first frame: the queue is drained on entry
        {0, 42, 203, 203, 100.0f},
        {0, 0, 1, 4, 62.5f},      // no task ever queued counts as all run
        {21, 42, 0, 10, 25.0f},
        {42, 42, 5, 10, 25.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(loading_progress(c.queued, c.total, c.loaded, c.tracked), c.percent)
            << c.queued << " " << c.total << " " << c.loaded << " " << c.tracked;
}

// The phase moves on when the queue is empty, the squads are read and no handle is still loading.
// A handle the server does not know is logged but holds nothing back; one that is a bare id does
// hold the phase, without a log line.
TEST(ManageLoading, LeavesTheAssetsPhaseOnceNothingHoldsItBack) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // "" for a handle the server never heard of
        bool id_only = false;
        bool queued_task = false;
        bool squads_loaded = true;
        std::uint32_t phase;
        std::optional<float> bar;        // none: left as it was
        std::size_t not_loaded_lines;    // over the two frames: every frame while in the assets phase
    };
    // With the queue empty the bar starts from 50. One loaded handle of two gives 75, one of three
    // gives 50 + 50/3. The lone unknown handle is logged once, as the first frame leaves the
    // phase; beside a load still going, the phase stays and both frames log it.
    const Case cases[] = {
        {"everything loaded", {"a.probe", "b.probe"}, false, false, true, 1, 100.0f, 0},
        {"a handle unknown to the server", {"a.probe", ""}, false, false, true, 1, 75.0f, 1},
        {"a load still going", {"a.probe", "slow.probe"}, false, false, true, 0, 75.0f, 0},
        {"an unknown handle and a load going", {"a.probe", "", "slow.probe"}, false, false, true, 0, 50.0f + 50.0f / 3, 2},
        {"an id-only handle", {"a.probe"}, true, false, true, 0, 75.0f, 0},
        {"squads not read yet", {"a.probe"}, false, false, false, 0, 100.0f, 0},
        {"nothing tracked, nothing queued", {}, false, false, true, 1, std::nullopt, 0},
        {"nothing tracked, a task queued", {}, false, true, true, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closed before a file is asked for, so the slow one cannot slip through early.
        probe_gate = false;
        ScreenApp f;
        f.world().resource<SquadsResource>().is_loaded = c.squads_loaded;
        for (const char* file : c.files) {
            if (std::string_view(file) == "slow.probe") {
                // Pushed without waiting, unlike the other files, because this load is meant to be
                // unfinished during both frames.
                f.loading().handles.push_back(TrackedHandle::of(f.server().load<Probe>(file)));
            } else if (*file) {
                f.track(file);
            } else {
                // An id the server did not give out, with a dummy pointer as its keeper so that
                // the handle still counts as strong. The id-only handle further down has a null
                // keeper, and that is the whole difference between the two cases.
                f.loading().handles.push_back({AssetId{type_id<Probe>(), 999, 0}, std::make_shared<int>(0)});
            }
        }
        if (c.id_only) f.loading().handles.push_back({AssetId{type_id<Probe>(), 998, 0}, nullptr});
        // An empty task, there just to keep the queue from being empty.
        if (c.queued_task) f.loading().tasks.push_back({});
        // With a total of one and an empty queue, the queue's half of the bar is full.
        f.loading().total = 1;
        // A width the bar would not get from progress, in another unit, so a bar left untouched
        // can be told from one that was written.
        f.world().get_mut<Node>(f.fill)->width = px(7.0f);

        // Capturing starts after the setup, so the count covers the two frames below and nothing
        // before them.
        log::CaptureLogs logs;
        f.app.update();
        f.app.update();
        EXPECT_EQ(f.step().phase, c.phase);
        const Val expected_bar = c.bar ? percent(*c.bar) : px(7.0f);
        EXPECT_EQ(f.bar().unit, expected_bar.unit);
        EXPECT_NEAR(f.bar().value, expected_bar.value, 1e-4);
        EXPECT_EQ(logs.count(log::Level::Error, "NotLoaded"), c.not_loaded_lines);
        // Opened while the app still stands, so the waiting load can end before the app is torn
        // down. The checks above do not return early, so this line is reached even when one fails.
        probe_gate = true;
    }
}

TEST(ManageLoading, FadesEveryTextThenAsksForHome) {
    ScreenApp f;
    // A text outside the loading screen's own, with a colour of its own: the fade has to reach it
    // and change its alpha alone.
    Entity other = f.world().spawn(Text{.text = "another text", .color = Color::srgb(0.1f, 0.2f, 0.3f)});
    f.world().get_mut<LoadingStep>(f.screen)->phase = loading_phase_closing;
    f.world().get_mut<LoadingStep>(f.screen)->timer = 1.0f;
    f.app.update();  // the first frame's time step
    // Set again because the first update's time step need not be the fixed one; from here on each
    // frame counts a full 0.125 s.
    f.world().get_mut<LoadingStep>(f.screen)->timer = 1.0f;
    // The timer falls at twice the clock's pace, 0.25 a frame, and the alpha follows it.
    for (float alpha : {0.75f, 0.5f, 0.25f, 0.0f}) {
        f.app.update();
        EXPECT_FLOAT_EQ(f.world().get<Text>(f.title)->color.a, alpha);
        EXPECT_FLOAT_EQ(f.world().get<Text>(other)->color.a, alpha);
        EXPECT_FLOAT_EQ(f.world().get<Text>(other)->color.r, 0.1f);
        // At alpha 0 the timer stands at exactly zero, which is not yet enough: Home is asked for
        // once it is below zero, one frame later.
        EXPECT_FALSE(f.world().resource<NextState<GameState>>().is_pending()) << alpha;
    }
    f.app.update();
    EXPECT_FLOAT_EQ(f.step().timer, -0.25f);
    // The timer has gone to -0.25, but the alpha stops at zero.
    EXPECT_FLOAT_EQ(f.world().get<Text>(f.title)->color.a, 0.0f);
    EXPECT_EQ(f.world().resource<NextState<GameState>>().pending, GameState::Home);
    f.app.update();
    EXPECT_EQ(f.world().resource<State<GameState>>().current, GameState::Home);
}

TEST(ManageLoadingDeathTest, AFailedLoadStopsTheProgram) {
    // This style runs the test program afresh for the child instead of carrying on from a plain
    // fork, which matters where threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The app is built inside the statement, so all of it lives and dies in the child process. The
    // wait before the update makes sure the font has already failed when the screen looks at it,
    // and the pattern escapes the dots to match them literally.
    EXPECT_DEATH(
        {
            ScreenApp f;
            f.track("a.probe");
            f.loading().handles.push_back(TrackedHandle::of(f.server().load<FontSource>("fonts/broken.ttf")));
            f.server().wait_for_all(f.world());
            f.app.update();
        },
        "Assets did not load correctly\\.\\.\\.");
}

// The way a player takes, with the program's own files: Loading to Home.
TEST(LoadingPlugin, LoadsTheProgramsFilesWarmsUpAndLeavesNothingBehindInHome) {
    // An array and not a pointer to a literal, since `mkdtemp` writes the folder's final name over
    // the X's.
    char folder[] = "/tmp/velmorin-loading-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Points the user's configuration at an empty folder, so the run neither depends on nor
    // touches the settings of whoever starts the tests.
    setenv("XDG_CONFIG_HOME", folder, 1);
    {
        AssetApp f(EmbeddedSource{{game_assets_embedded_table()}});
        f.app.init_state(GameState::Loading);
        f.app.init_resource<SquadsResource>();
        f.app.init_resource<common::KeyboardBindingsResource>();
        f.app.init_resource<common::SettingsResource>();
        f.app.add_plugin(LoadingPlugin{});
        World& w = f.world();

        // Entering the state already runs the whole queue, so all 203 handles are there after one
        // frame, with the total still telling how many tasks there were.
        f.app.update();
        const auto* assets = &w.resource<AssetsResource>();
        const AssetsLoading& loading = w.resource<AssetsLoading>();
        EXPECT_EQ(loading.handles.size(), 203u);
        EXPECT_EQ(loading.total, 42u);
        // Searches the world anew on each call, because the title disappears along with the
        // screen.
        auto titles = [&] {
            std::vector<std::pair<Handle<FontSource>, NodeVisibility>> found;
            for (Entity e : entities_with<UiLoadingTitle>(w)) found.push_back({w.get<Text>(e)->font, *w.get<NodeVisibility>(e)});
            return found;
        };
        ASSERT_EQ(titles().size(), 1u);
        // The title names the loaded font, never the built-in one.
        EXPECT_EQ(titles()[0].first, assets->font);

        std::vector<std::uint32_t> phases;
        bool title_before_font = false;
        // Generous: the sanitizer builds decode slowly.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline &&
               w.resource<State<GameState>>().current == GameState::Loading) {
            // Sampled before each update: a visible title whose font is not loaded yet sets the
            // flag for good.
            if (titles().size() == 1 && titles()[0].second == NodeVisibility::Visible &&
                w.resource<AssetServer>().load_state(assets->font) != LoadState::Loaded)
                title_before_font = true;
            for (Entity e : entities_with<LoadingStep>(w)) {
                const std::uint32_t phase = w.get<LoadingStep>(e)->phase;
                // Noted on change only, so the many frames of a phase leave one entry, while a
                // phase entered twice would leave two.
                if (phases.empty() || phases.back() != phase) phases.push_back(phase);
            }
            // The assets phase waits for files, so a short sleep leaves the loaders time. The
            // later phases advance by frames and need no pause.
            if (phases.back() == loading_phase_assets) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            f.app.update();
        }
        EXPECT_FALSE(title_before_font);
        // Assets, warm-up and closing, each once and in this order.
        EXPECT_EQ(phases, (std::vector<std::uint32_t>{0, 1, 2}));
        ASSERT_EQ(w.resource<State<GameState>>().current, GameState::Home);
        for (const TrackedHandle& h : loading.handles) EXPECT_EQ(w.resource<AssetServer>().load_state(h.id), LoadState::Loaded);

        // The screen, its camera and every warm-up entity went with Loading.
        EXPECT_TRUE(entities_with<Camera>(w).empty());
        EXPECT_TRUE(entities_with<SceneRoot>(w).empty());
        EXPECT_TRUE(entities_with<Mesh3d>(w).empty());
        EXPECT_TRUE(entities_with<PointLight>(w).empty());
        EXPECT_TRUE(entities_with<DirectionalLight>(w).empty());
        EXPECT_TRUE(entities_with<Node>(w).empty());
        EXPECT_TRUE(entities_with<Transform>(w).empty());
        // The handles stay behind on purpose of the check: being strong, they keep the loaded
        // files available in Home after the screen is gone.
        EXPECT_EQ(w.resource<AssetsLoading>().handles.size(), 203u);
    }
    // The app went with the block above, so nothing uses the folder any more when it is removed.
    std::filesystem::remove_all(folder);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

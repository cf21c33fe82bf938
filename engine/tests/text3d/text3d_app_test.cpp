/*
 * Runs the 3D text plugin in a minimal app on a manual 16 ms clock and checks which meshes and
 * bounds its text entities end up with. The tests spawn, change or despawn texts, run frames, then
 * read the components on the entities and the shared mesh assets. Meshes are built off the frame,
 * so results may be read only after settling; a single update shows the state while a build is
 * still pending. A small system records entities whose bounds were newly added, which lets the
 * tests tell an added component from a changed one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/components.hpp"
#include "engine/text3d/text3d.hpp"
#include "engine/time/time.hpp"

namespace engine {
namespace {

// Keeps repeats on purpose: an entity whose bounds were added twice would be listed twice, and the
// tests look for that.
struct AddedBounds {
    std::vector<Entity> entities;
};

// The Added filter passes an entity when the component is inserted, not when an existing one is
// overwritten, so rebuilt texts leave no entry here.
void count_added_bounds(ResMut<AddedBounds> added, Query<Entity, Added<Text3dBounds>> fresh) {
    for (auto [entity] : fresh) added->entities.push_back(entity);
}

struct Fixture {
    App app;
    Fixture() {
        app.add_plugin(MinimalPlugins{});
        app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
        app.add_plugin(Text3dPlugin{});
        app.init_resource<AddedBounds>();
        app.add_systems(Update, count_added_bounds);
    }
    World& world() { return app.world(); }
    const Text3dMeshesResource& texts() { return world().resource<Text3dMeshesResource>(); }
    // Frames until the worker has nothing left and its results are attached.
    int settle() {
        // Up to 400 frames with a 5 ms sleep after each gives the worker at least 2 seconds before
        // the test gives up.
        for (int frame = 1; frame <= 400; ++frame) {
            app.update();
            // Asked only after an update, because a text spawned just before has not been handed
            // over yet and would not be counted as building.
            if (texts().building() == 0) {
                // One more frame attaches what the worker finished last. It is not part of the
                // returned frame count.
                app.update();
                return frame;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // ADD_FAILURE records the failure without leaving the function; the -1 then makes the
        // caller's ASSERT_GT(..., 0) end the test.
        ADD_FAILURE() << "the 3D text worker never finished";
        return -1;
    }
};

Text3d text(std::string s) {
    Text3d t;
    t.text = std::move(s);
    return t;
}

// A floating text is thirteen layers of the same string; three of them and a lone label in one frame.
TEST(Text3d, SeveralTextsInOneFrameGainMeshesAndBoundsOnce) {
    Fixture f;
    std::vector<std::vector<Entity>> floating(3);
    // Three strings here and the label below make four distinct texts, spread over 3 * 13 + 1 = 40
    // entities.
    const char* strings[] = {"- 12", "+8", "-1 PA"};
    for (int t = 0; t < 3; ++t)
        for (int layer = 0; layer < 13; ++layer) floating[t].push_back(f.world().spawn(text(strings[t])));
    const Entity label = f.world().spawn(text("Ready\nset"));
    f.app.update();
    EXPECT_EQ(f.world().get<Text3dBounds>(label), nullptr) << "built off the frame, not in it";
    ASSERT_GT(f.settle(), 0);

    const auto& meshes = f.world().resource<Assets<Mesh>>();
    EXPECT_EQ(meshes.size(), 4u) << "one mesh per distinct text";
    EXPECT_EQ(f.texts().meshes(), 4u);
    // Each layer is compared with the first of its group, so equal handles prove that all thirteen
    // use one mesh.
    for (const auto& layers : floating) {
        const Mesh3d* first = f.world().get<Mesh3d>(layers.front());
        ASSERT_NE(first, nullptr);
        for (Entity layer : layers) {
            const Mesh3d* mesh = f.world().get<Mesh3d>(layer);
            const Text3dBounds* bounds = f.world().get<Text3dBounds>(layer);
            ASSERT_NE(mesh, nullptr);
            ASSERT_NE(bounds, nullptr);
            EXPECT_EQ(mesh->handle, first->handle) << "the layers share their mesh";
            const Mesh* m = meshes.get(mesh->handle);
            ASSERT_NE(m, nullptr);
            EXPECT_FALSE(m->indices.empty());
            EXPECT_EQ(m->normals.size(), m->positions.size());
            // validate_mesh gives back a printable description of what is wrong, empty for a valid
            // mesh, so it serves as both check and message.
            EXPECT_TRUE(validate_mesh(*m).empty()) << validate_mesh(*m);
            // Anchored at the text's centre and extruded 0.08 about z = 0.
            EXPECT_NEAR(bounds->min.z, -0.04f, 1e-5f);
            EXPECT_NEAR(bounds->max.z, 0.04f, 1e-5f);
            EXPECT_LT(std::abs(bounds->center().x), 0.25f);
            EXPECT_LT(std::abs(bounds->center().y), 0.25f);
        }
    }
    // One em is one world unit: a line of digits stands well under one unit and two lines over one.
    const Text3dBounds& one_line = *f.world().get<Text3dBounds>(floating[0].front());
    EXPECT_GT(one_line.max.y - one_line.min.y, 0.5f);
    EXPECT_LT(one_line.max.y - one_line.min.y, 1.0f);
    const Text3dBounds& two_lines = *f.world().get<Text3dBounds>(label);
    EXPECT_GT(two_lines.max.y - two_lines.min.y, 1.5f);
    // Both texts are centred on x = 0, so the wider one has the smaller, more negative min.x.
    EXPECT_LT(two_lines.min.x, one_line.min.x) << "the longer line reaches further out from the centre";

    std::vector<Entity> added = f.world().resource<AddedBounds>().entities;
    // adjacent_find sees only neighbouring duplicates, hence the sort first.
    std::sort(added.begin(), added.end());
    EXPECT_EQ(std::adjacent_find(added.begin(), added.end()), added.end()) << "each text's bounds are added once";
    EXPECT_EQ(added.size(), 40u);
}

// Covers despawning at different stages of a build: in flight, before hand-over, after the mesh
// arrived, and with the whole app going away.
TEST(Text3d, DespawnedTextsNeitherCrashNorKeepTheirMeshes) {
    Fixture f;
    // Gone before its mesh is back: the build is dropped when it lands.
    const Entity early = f.world().spawn(text("gone early"));
    // This frame hands the text to the worker; without it the despawn below would repeat the
    // never-queued case.
    f.app.update();
    f.world().despawn(early);
    // Gone in the frame it was spawned, before it was even handed over.
    f.world().despawn(f.world().spawn(text("never queued")));
    // Two layers of one text, gone after their shared mesh arrived.
    const Entity a = f.world().spawn(text("- 3"));
    const Entity b = f.world().spawn(text("- 3"));
    ASSERT_GT(f.settle(), 0);
    const auto& meshes = f.world().resource<Assets<Mesh>>();
    // Only the mesh of "- 3" is left. A mesh from either of the two earlier texts would raise the
    // count.
    EXPECT_EQ(meshes.size(), 1u);
    ASSERT_NE(f.world().get<Mesh3d>(a), nullptr);
    // Copied out, since the component it is read from goes away with the entity.
    const Handle<Mesh> shared = f.world().get<Mesh3d>(a)->handle;

    f.world().despawn(a);
    f.app.update();
    EXPECT_TRUE(meshes.contains(shared)) << "the other layer still draws it";
    f.world().despawn(b);
    f.app.update();
    EXPECT_EQ(meshes.size(), 0u);
    EXPECT_EQ(f.texts().meshes(), 0u);

    // Many spawned and despawned at once while the worker is busy; the app then shuts down mid-build.
    for (int i = 0; i < 50; ++i) {
        const Entity e = f.world().spawn(text("burst " + std::to_string(i)));
        // Odd numbers go at once, so 25 of the 50 texts are still alive when the frame below runs.
        if (i % 2) f.world().despawn(e);
    }
    // There is no settling here: the fixture is destroyed right after this frame, while builds may
    // be pending.
    f.app.update();
}

TEST(Text3d, AChangedTextGetsANewMeshAndTheOldOneGoes) {
    Fixture f;
    const Entity e = f.world().spawn(text("- 5"));
    ASSERT_GT(f.settle(), 0);
    const Handle<Mesh> before = f.world().get<Mesh3d>(e)->handle;
    // Taken by value, because the rebuild replaces the bounds on the same entity.
    const Text3dBounds old_bounds = *f.world().get<Text3dBounds>(e);
    // Forgets the first insertion, so an entry found later can only come from the rebuild.
    f.world().resource_mut<AddedBounds>()->entities.clear();

    f.world().get_mut<Text3d>(e)->text = "- 5000";
    f.app.update();
    const auto& meshes = f.world().resource<Assets<Mesh>>();
    EXPECT_EQ(f.world().get<Mesh3d>(e)->handle, before) << "the old mesh shows until the new one is there";
    EXPECT_TRUE(meshes.contains(before));
    ASSERT_GT(f.settle(), 0);
    const Handle<Mesh> after = f.world().get<Mesh3d>(e)->handle;
    EXPECT_NE(after, before);
    EXPECT_FALSE(meshes.contains(before));
    EXPECT_EQ(meshes.size(), 1u);
    EXPECT_GT(f.world().get<Text3dBounds>(e)->max.x - f.world().get<Text3dBounds>(e)->min.x, old_bounds.max.x - old_bounds.min.x);
    // The bounds must be replaced in place. Removing and inserting them again would trigger the
    // Added filter.
    EXPECT_TRUE(f.world().resource<AddedBounds>().entities.empty()) << "changed, not added again";

    // Removing the component takes the mesh away.
    f.world().remove<Text3d>(e);
    f.app.update();
    f.app.update();
    EXPECT_EQ(f.world().get<Mesh3d>(e), nullptr);
    EXPECT_EQ(meshes.size(), 0u);
}

// Yields an empty vector if the file cannot be opened, which the caller has to check.
std::vector<std::byte> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

TEST(Text3d, AFontHandleWaitsForItsBytesAndABrokenFontFallsBack) {
    Fixture f;
    // Static storage makes both byte buffers outlive the fixture and the worker that is shut down
    // with it.
    static const std::vector<std::byte> font = read_file(VELMORIN_TEST_FONT);
    static const std::vector<std::byte> junk(64, std::byte{0x42});
    ASSERT_FALSE(font.empty());
    auto& sources = f.world().init_resource<Assets<FontSource>>();
    Text3d later = text("- 7");
    later.font = Handle<FontSource>{7, 0};  // a font whose load has not landed
    Text3d broken = text("- 7");
    broken.font = sources.add(FontSource{junk});
    Text3d builtin = text("- 7");
    const Entity waiting = f.world().spawn(later);
    const Entity fallback = f.world().spawn(broken);
    const Entity plain = f.world().spawn(builtin);
    // Has to exist before the frames run, since the message about the broken font is logged during
    // them.
    log::CaptureLogs logs;
    // This succeeds although one text never gets its mesh, so a text waiting for its font must not
    // count as building.
    ASSERT_GT(f.settle(), 0);
    EXPECT_EQ(f.world().get<Text3dBounds>(waiting), nullptr);
    ASSERT_NE(f.world().get<Text3dBounds>(fallback), nullptr);
    // The same string in the same font gives the same bounds, so equality with the plain text
    // shows which font was used.
    EXPECT_EQ(*f.world().get<Text3dBounds>(fallback), *f.world().get<Text3dBounds>(plain)) << "drawn with the built-in font";
    EXPECT_TRUE(logs.contains("not a font"));

    // The font arrives: a text naming it is built with it.
    Text3d loaded = text("- 7");
    loaded.font = f.world().resource_mut<Assets<FontSource>>()->add(FontSource{font});
    const Entity with_font = f.world().spawn(loaded);
    ASSERT_GT(f.settle(), 0);
    ASSERT_NE(f.world().get<Text3dBounds>(with_font), nullptr);
}

}  // namespace
}  // namespace engine

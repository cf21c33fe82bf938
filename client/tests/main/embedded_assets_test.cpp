// The program's embedded files, each read by the loader the game uses for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/animation/clip.hpp"
#include "engine/defaults/file_loaders.hpp"
#include "engine/text/font_source.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/audio/audio.hpp"
#include "game_assets_embedded.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace {
// The size test must come first: with a longer suffix the unsigned subtraction would wrap and
// substr would throw.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Each test builds its own app, with the embedded table as asset source, so no load state carries
// over between them.
struct Fixture {
    App app;
    Fixture() {
        app.add_plugin(MinimalPlugins{});
        app.insert_resource(EmbeddedSource{{game_assets_embedded_table()}});
        app.add_plugin(AssetPlugin{});
        app.add_plugin(AudioPlugin{});
        app.add_plugin(FileLoadersPlugin{});
        app.add_plugin(GltfPlugin{});
    }
    AssetServer& server() { return app.world().resource<AssetServer>(); }
};
}  // namespace

// The extension picks the asset type. All loads are requested first, then waited for together, and
// only then checked one by one.
TEST(EmbeddedAssets, EveryFileLoadsWithItsLoader) {
    Fixture f;
    std::vector<std::pair<std::string, AssetId>> loads;
    std::size_t carried_only = 0;
    for (const EmbeddedFile& file : game_assets_embedded_table().files) {
        std::string path(file.path);
        if (ends_with(path, ".glb") || ends_with(path, ".gltf")) {
            // Handles differ in type by asset, so each is turned into an AssetId to let all kinds
            // share one list.
            loads.push_back({path, AssetId::of(f.server().load<GltfAsset>(path))});
        } else if (ends_with(path, ".png")) {
            loads.push_back({path, AssetId::of(f.server().load<Image>(path))});
        } else if (ends_with(path, ".ttf")) {
            loads.push_back({path, AssetId::of(f.server().load<FontSource>(path))});
        } else if (ends_with(path, ".mp3")) {
            loads.push_back({path, AssetId::of(f.server().load<AudioSource>(path))});
        } else {
            // Carried in the table but never loaded (model sources, the icon).
            EXPECT_FALSE(file.bytes.empty()) << path;
            ++carried_only;
        }
    }
    f.server().wait_for_all(f.app.world());
    for (const auto& [path, id] : loads) EXPECT_EQ(f.server().load_state(id), LoadState::Loaded) << path;
    // The sum is 75 and only the total is compared. Embedding or removing a file with one of the
    // loaded extensions means updating it.
    EXPECT_EQ(loads.size(), 35u + 22u + 9u + 5u + 4u);
    EXPECT_GT(carried_only, 0u);
}

TEST(EmbeddedAssets, CharactersHaveASceneAndSixClips) {
    Fixture f;
    // The filter wants at least two slashes, so "3d_model/a/a.glb" is taken and "3d_model/a.glb"
    // is not; anything under a board folder is left out.
    std::vector<std::string> models;
    for (const EmbeddedFile& file : game_assets_embedded_table().files) {
        std::string path(file.path);
        // Characters live in a folder of their own: "3d_model/<name>/<name>.glb".
        if (ends_with(path, ".glb") && path.find("/board/") == std::string::npos &&
            std::count(path.begin(), path.end(), '/') >= 2)
            models.push_back(path);
    }
    // Stops here on a wrong count, because with an empty list the loops below would pass without
    // checking anything.
    ASSERT_EQ(models.size(), 22u);
    std::vector<std::pair<std::string, Handle<AnimationClip>>> clips;
    std::vector<std::pair<std::string, Handle<Scene>>> scenes;
    for (const std::string& model : models) {
        // The part after # names one piece inside the model file. Each model asks for Scene0 and
        // Animation0 to Animation5, which makes 22 scenes and 132 clips.
        scenes.push_back({model, f.server().load<Scene>(model + "#Scene0")});
        for (int i = 0; i < 6; ++i)
            clips.push_back({model, f.server().load<AnimationClip>(model + "#Animation" + std::to_string(i))});
    }
    f.server().wait_for_all(f.app.world());
    for (const auto& [model, scene] : scenes) EXPECT_EQ(f.server().load_state(scene), LoadState::Loaded) << model;
    for (const auto& [model, clip] : clips) {
        // The clip is looked up only once its state is Loaded, and the null check then guards the
        // read of its duration.
        ASSERT_EQ(f.server().load_state(clip), LoadState::Loaded) << model;
        const AnimationClip* c = f.app.world().resource<Assets<AnimationClip>>().get(clip);
        ASSERT_NE(c, nullptr);
        EXPECT_GT(c->duration, 0.0f) << model;
    }
}

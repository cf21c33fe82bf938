// The stage drawn headless at 1280 x 720 with the program's own models: a lit
// floor under fog, four heroes and the rings' glow.
#include "menu_background/plugin.hpp"
#include "menu_scene/plugin.hpp"
#include "menu_scene/stage.hpp"

#include "engine/defaults/default_plugins.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "game_assets_embedded.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>

namespace velmorin::menu_scene {
namespace {

using engine::Entity;

std::string class_path(model::HeroClass hero_class) {
    std::string d(model::hero_class_names[std::size_t(hero_class)]);
    for (char& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
    return "3d_model/" + d + "/" + d + ".glb";
}

// The models the stage reads, loaded the way the loading screen does.
game_state::common::AssetsResource load_stage_assets(engine::AssetServer& server) {
    game_state::common::AssetsResource assets;
    for (std::size_t c = 0; c < model::hero_class_count; ++c) {
        const auto hero_class = model::HeroClass(c);
        const std::string model = class_path(hero_class);
        auto& record = game_state::common::class_assets_mut(assets, hero_class);
        record.scene = server.load<engine::Scene>(model + "#Scene0");
        record.animation1_clip = server.load<engine::AnimationClip>(model + "#Animation1");
        record.animation4_clip = server.load<engine::AnimationClip>(model + "#Animation4");
        record.animation5_clip = server.load<engine::AnimationClip>(model + "#Animation5");
    }
    assets.cactus_scene = server.load<engine::Scene>("3d_model/cactus.glb#Scene0");
    assets.christmas_tree_scene = server.load<engine::Scene>("3d_model/christmas_tree.gltf#Scene0");
    return assets;
}

struct Rgb {
    int r, g, b;
    int luma() const { return (r * 2 + g * 7 + b) / 10; }
};

Rgb pixel(const engine::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.at(std::uint32_t(x), std::uint32_t(y));
    return {p[0], p[1], p[2]};
}

int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

TEST(MenuSceneRender, HomeShowsFourLitHeroesOnGlowingRingsUnderFog) {
    engine::App app;
    engine::DefaultPlugins defaults;
    defaults.primary_window = std::nullopt;  // headless, 1280 x 720
    defaults.render_validation = true;
    defaults.embedded = engine::EmbeddedSource{{game_assets_embedded_table()}};
    app.add_plugin(defaults);
    app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(100)));
    app.init_state(GameState::Loading);
    app.add_plugin(menu_background::MenuBackgroundPlugin{});
    app.add_plugin(MenuScenePlugin{});
    engine::World& w = app.world();
    app.insert_resource(load_stage_assets(w.resource<engine::AssetServer>()));
    w.resource<engine::AssetServer>().wait_for_all(w);
    app.update();

    menu_scene_rng().seed(20240611);
    w.resource_mut<engine::NextState<GameState>>()->set(GameState::Home);
    // A screen's own interface camera, as every menu screen brings.
    w.spawn(engine::camera_2d());
    // Spawned, revealed, grown in: 1.5 s of the stage.
    for (int i = 0; i < 15; ++i) app.update();

    auto& context = w.resource<engine::RenderContext>();
    ASSERT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto shot = context.renderer->read_back();
    ASSERT_TRUE(shot) << shot.error();
    ASSERT_TRUE(engine::write_png(VELMORIN_RENDER_OUT "/menu_scene_home.png", *shot));
    ASSERT_EQ(shot->width, 1280u);

    Entity camera_entity = Entity::placeholder();
    for (Entity e : w.entities())
        if (w.has<MenuCamera>(e)) camera_entity = e;
    const glm::mat4 camera_world = w.get<engine::GlobalTransform>(camera_entity)->matrix;
    const engine::Projection projection = w.get<engine::Camera>(camera_entity)->projection;
    auto at = [&](glm::vec3 p) {
        auto screen = engine::world_to_viewport(camera_world, projection, {1280.0f, 720.0f}, p);
        EXPECT_TRUE(screen);
        return screen ? glm::ivec2(*screen) : glm::ivec2(0);
    };

    // Far away the floor is all fog, the stage's own background colour.
    const Rgb fog = pixel(*shot, 640, 5);
    EXPECT_LT(fog.luma(), 30);
    EXPECT_GT(fog.b, fog.r);
    const glm::ivec2 far_floor = at({0.0f, 0.0f, -40.0f});
    EXPECT_LE(distance(pixel(*shot, far_floor.x, far_floor.y), fog), 6);
    // Near the camera the floor is lit and clear of the fog.
    const glm::ivec2 near_floor = at({0.0f, 0.0f, 3.0f});
    EXPECT_GE(distance(pixel(*shot, near_floor.x, near_floor.y), fog), 8);

    const MenuStage stage = stage_for(GameState::Home);
    int heroes_seen = 0;
    for (const CastSlot& slot : stage.cast_slots) {
        // The hero: bright, coloured pixels around its body, well above the floor's.
        const glm::ivec2 body = at({slot.x, 1.0f, slot.z});
        int lit = 0;
        for (int dy = -40; dy <= 40; dy += 4)
            for (int dx = -20; dx <= 20; dx += 4)
                if (pixel(*shot, body.x + dx, body.y + dy).luma() > 45) ++lit;
        if (lit >= 8) ++heroes_seen;
        EXPECT_GE(lit, 8) << "hero at x " << slot.x;

        // The ring's front edge glows in the accent colour.
        const glm::ivec2 front = at({slot.x, 0.02f, slot.z + 0.965f});
        Rgb best{0, 0, 0};
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const Rgb c = pixel(*shot, front.x + dx, front.y + dy);
                if (c.r - c.b > best.r - best.b) best = c;
            }
        EXPECT_GT(best.r, 90) << "ring at x " << slot.x;
        EXPECT_GT(best.r, best.g);
        EXPECT_GT(best.g, best.b);
    }
    EXPECT_EQ(heroes_seen, 4);
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
}

}  // namespace
}  // namespace velmorin::menu_scene

// The stage drawn headless at 1280 x 720 with the program's own models: a lit
// floor under fog, four heroes and the rings' glow.
#include "../game_state/render_app.hpp"
#include "menu_background/plugin.hpp"
#include "menu_scene/plugin.hpp"
#include "menu_scene/stage.hpp"
#include "stage_assets.hpp"

#include "engine/defaults/default_plugins.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/assets_resource.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "game_assets_embedded.hpp"
#include "game_state/game_over/plugin.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/state_systems.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>

namespace velmorin::menu_scene {
namespace {

using engine::Entity;

using testing::load_stage_assets;

struct Rgb {
    int r, g, b;
    int luma() const { return (r * 2 + g * 7 + b) / 10; }
};

Rgb pixel(const engine::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.at(std::uint32_t(x), std::uint32_t(y));
    return {p[0], p[1], p[2]};
}

int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

struct HomeShot {
    engine::RgbaImage image;
    glm::mat4 camera_world{1.0f};
    engine::Projection projection;
};

void enter(engine::App& app, GameState state, int frames) {
    app.world().resource_mut<engine::NextState<GameState>>()->set(state);
    if (state == GameState::Home) {
        menu_scene_rng().seed(20240611);  // the same cast and decorations in every shot
        // A screen's own interface camera, as every menu screen brings.
        app.world().spawn(engine::camera_2d());
    }
    for (int i = 0; i < frames; ++i) app.update();
}

// Home after 1.5 s (spawned, revealed, grown in), with or without the backdrop over it; after a match
// lost, when asked, with the real screens of a match's end and their clean-ups.
HomeShot render_home(bool with_background, const char* png, bool after_match = false) {
    engine::App app;
    velmorin::testing::add_headless_render_defaults(app, game_assets_embedded_table(), std::chrono::milliseconds(100));
    app.init_state(GameState::Loading);
    if (with_background) app.add_plugin(menu_background::MenuBackgroundPlugin{});
    app.add_plugin(MenuScenePlugin{});
    if (after_match) {
        app.configure_sets(engine::Update, engine::chain(game_state::playing::three_d::Playing3dSet::First,
                                                         game_state::playing::three_d::Playing3dSet::Last));
        app.add_plugin(game_state::game_over::GameOverPlugin{});
        app.add_systems(engine::OnExit{GameState::Home}, game_state::remove_state);
    }
    engine::World& w = app.world();
    app.insert_resource(load_stage_assets(w.resource<engine::AssetServer>()));
    w.resource<engine::AssetServer>().wait_for_all(w);
    app.update();

    if (after_match) {
        enter(app, GameState::Home, 5);
        enter(app, GameState::MatchMaking, 5);
        enter(app, GameState::Playing, 3);
        enter(app, GameState::GameOverDefeat, 5);
    }
    enter(app, GameState::Home, 15);

    HomeShot shot;
    auto& context = w.resource<engine::RenderContext>();
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    if (!image) return shot;
    shot.image = std::move(*image);
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/") + png, shot.image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
    for (Entity e : w.entities())
        if (w.has<MenuCamera>(e)) {
            shot.camera_world = w.get<engine::GlobalTransform>(e)->matrix;
            shot.projection = w.get<engine::Camera>(e)->projection;
        }
    return shot;
}

TEST(MenuSceneRender, HomeShowsFourLitHeroesOnGlowingRingsUnderFog) {
    const HomeShot shot = render_home(false, "menu_scene_home.png");
    ASSERT_EQ(shot.image.width, 1280u);
    const engine::RgbaImage& image = shot.image;
    auto at = [&](glm::vec3 p) {
        auto screen = engine::world_to_viewport(shot.camera_world, shot.projection, {1280.0f, 720.0f}, p);
        EXPECT_TRUE(screen);
        return screen ? glm::ivec2(*screen) : glm::ivec2(0);
    };

    // Above the stage the camera's clear colour, the same as the fog's.
    const Rgb sky = pixel(image, 640, 5);
    EXPECT_LT(sky.luma(), 20);
    EXPECT_GT(sky.b, sky.r);
    // Far away the floor is all fog; near the camera it is lit and clear of it.
    const glm::ivec2 far_floor = at({0.0f, 0.0f, -40.0f});
    EXPECT_LE(distance(pixel(image, far_floor.x, far_floor.y), sky), 6);
    const glm::ivec2 near_floor = at({0.0f, 0.0f, 3.0f});
    EXPECT_GE(distance(pixel(image, near_floor.x, near_floor.y), sky), 8);

    int heroes_seen = 0;
    for (const CastSlot& slot : stage_for(GameState::Home).cast_slots) {
        // The hero: bright pixels around its body, well above the dark floor's.
        const glm::ivec2 body = at({slot.x, 1.0f, slot.z});
        int lit = 0;
        for (int dy = -40; dy <= 40; dy += 4)
            for (int dx = -20; dx <= 20; dx += 4)
                if (pixel(image, body.x + dx, body.y + dy).luma() > 45) ++lit;
        if (lit >= 8) ++heroes_seen;
        EXPECT_GE(lit, 8) << "hero at x " << slot.x;

        // The ring's front edge glows in the accent colour.
        const glm::ivec2 front = at({slot.x, 0.02f, slot.z + 0.965f});
        Rgb best{0, 0, 0};
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const Rgb c = pixel(image, front.x + dx, front.y + dy);
                if (c.r - c.b > best.r - best.b) best = c;
            }
        EXPECT_GT(best.r, 90) << "ring at x " << slot.x;
        EXPECT_GT(best.r, best.g);
        EXPECT_GT(best.g, best.b);
    }
    EXPECT_EQ(heroes_seen, 4);
}

// The orbs lighten wide soft areas; the opaque gradient would have covered the heroes.
void expect_orbs_over_the_stage(const HomeShot& bare, const HomeShot& layered) {
    ASSERT_EQ(layered.image.width, 1280u);
    ASSERT_EQ(bare.image.width, 1280u);
    int lighter = 0, same = 0, total = 0;
    for (std::uint32_t y = 0; y < 720; y += 8)
        for (std::uint32_t x = 0; x < 1280; x += 8) {
            const Rgb a = pixel(bare.image, int(x), int(y));
            const Rgb b = pixel(layered.image, int(x), int(y));
            ++total;
            if (b.luma() > a.luma() + 2) ++lighter;
            if (distance(a, b) <= 6) ++same;
        }
    EXPECT_GT(lighter, total / 20);
    EXPECT_GT(same, total / 4);
}

TEST(MenuSceneRender, TheBackdropsOrbsFloatOverTheStageWithoutItsGradient) {
    expect_orbs_over_the_stage(render_home(false, "menu_scene_home_bare.png"),
                               render_home(true, "menu_scene_home_with_background.png"));
}

TEST(MenuSceneRender, TheBackdropsOrbsFloatOverTheStageAgainAfterAMatch) {
    expect_orbs_over_the_stage(render_home(false, "menu_scene_home_after_match_bare.png", true),
                               render_home(true, "menu_scene_home_after_match.png", true));
}

}  // namespace
}  // namespace velmorin::menu_scene

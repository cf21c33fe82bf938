// The battle drawn headless at 1280 x 720 with the program's own assets: sky, fog bank, terrain, grid,
// blocks, lit braziers with bloom, shadows, and the placement fire, from both corners.
#include "battle_scene.hpp"

#include "engine/render/camera.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "battle_assets_embedded.hpp"
#include "game_state/playing/3d/brazier.hpp"
#include "game_state/playing/3d/placement_fire.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmorin::battle_testing {
namespace {

using model::NetworkServerResponse;

struct Rgb {
    int r, g, b;
    int luma() const { return (r * 2 + g * 7 + b) / 10; }
};

struct BattleShot {
    engine::RgbaImage image;
    glm::mat4 camera_world{1.0f};
    engine::Projection projection;

    Rgb at(int x, int y) const {
        const std::uint8_t* p = image.at(std::uint32_t(std::clamp(x, 0, 1279)), std::uint32_t(std::clamp(y, 0, 719)));
        return {p[0], p[1], p[2]};
    }
    glm::ivec2 screen(glm::vec3 world) const {
        auto s = engine::world_to_viewport(camera_world, projection, {1280.0f, 720.0f}, world);
        EXPECT_TRUE(s);
        return s ? glm::ivec2(*s) : glm::ivec2(0);
    }
    Rgb at(glm::vec3 world) const {
        const glm::ivec2 s = screen(world);
        return at(s.x, s.y);
    }
    // The brightest luma in a square around a world point.
    int brightest(glm::vec3 world, int radius) const {
        const glm::ivec2 s = screen(world);
        int best = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) best = std::max(best, at(s.x + dx, s.y + dy).luma());
        return best;
    }
};

BattleShot render_battle(std::uint64_t order, const char* png) {
    std::unique_ptr<engine::App> app = battle_scene(order, battle_assets_embedded_table(), true);
    engine::World& w = app->world();
    for (int i = 0; i < 20; ++i) app->update();

    BattleShot shot;
    auto& context = w.resource<engine::RenderContext>();
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    if (!image) return shot;
    shot.image = std::move(*image);
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/") + png, shot.image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
    for (engine::Entity e : w.entities())
        if (w.has<engine::Camera3d>(e) && w.has<engine::MeshPickingCamera>(e)) {
            shot.camera_world = w.get<engine::GlobalTransform>(e)->matrix;
            shot.projection = w.get<engine::Camera>(e)->projection;
        }
    return shot;
}

void expect_scenery(const BattleShot& shot, std::uint64_t order) {
    ASSERT_EQ(shot.image.width, 1280u);
    const auto mirrored = [&](glm::vec3 p) { return order == 0 ? p : glm::vec3(15.0f - p.x, p.y, 15.0f - p.z); };
    // Terrain over the board's blocks: warm or green, never the black of the sky.
    const Rgb board = shot.at(glm::vec3(7.0f, 0.0f, 7.0f));
    EXPECT_GT(board.luma(), 30) << "board centre";
    EXPECT_GT(board.r + board.g, 2 * board.b) << "sand or grass";
    // The fog bank just outside the board's near edge: grey, lighter than the empty sky.
    const Rgb fog = shot.at(mirrored({-2.5f, -1.01f, 7.5f}));
    EXPECT_GT(fog.luma(), 25) << "fog beside the board";
    EXPECT_LT(std::abs(fog.r - fog.b), 40) << "fog is grey";
    // The three lit braziers glow (bloom spreads their flames).
    EXPECT_GT(shot.brightest(mirrored({16.1f, 1.3f, 16.1f}), 12), 200) << "neutral brazier";
    EXPECT_GT(shot.brightest(mirrored({16.0f, 1.0f, -1.0f}), 12), 180) << "own brazier";
    EXPECT_GT(shot.brightest(mirrored({-1.0f, 1.0f, 16.0f}), 12), 180) << "opponent brazier";
    // The placement fire rings its cell with a warm outline and glows past its edge; the same spots of a
    // cell nobody may be placed on show the terrain only.
    for (const glm::vec3 offset : {glm::vec3(0.46f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, -0.52f)}) {
        const Rgb fire = shot.at(glm::vec3(3.0f, 0.0f, 3.0f) + offset);
        const Rgb plain = shot.at(glm::vec3(3.0f, 0.0f, 6.0f) + offset);
        EXPECT_GT(fire.r, plain.r + 30) << "placement fire " << fire.r << "," << fire.g << "," << fire.b
                                                  << " terrain " << plain.r << "," << plain.g << "," << plain.b;
        EXPECT_GE(fire.r, fire.g) << "warm";
        EXPECT_GT(fire.r, fire.b);
    }
}

TEST(BattleRender, FromTheFirstCorner) { expect_scenery(render_battle(0, "battle_order0.png"), 0); }

TEST(BattleRender, FromTheOtherCornerMirrored) { expect_scenery(render_battle(1, "battle_order1.png"), 1); }

}  // namespace
}  // namespace velmorin::battle_testing

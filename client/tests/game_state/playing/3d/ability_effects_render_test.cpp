// The effects as the player sees them, on the software device: a damage text
// in red and a heal in green over their characters, and fog puffs over a cell;
// and the fog shader's pixels against its CPU reference.
#include "../../render_app.hpp"
#include "render_fixture.hpp"

#include "battle_testing.hpp"
#include "engine/asset/embedded.hpp"
#include "engine/defaults/default_plugins.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/text/font_source.hpp"
#include "effects_assets_embedded.hpp"
#include "game_state/playing/3d/ability_effect_fog.hpp"
#include "game_state/playing/3d/ability_effect_info.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/camera.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>

namespace velmorin::battle_testing {
namespace {

using model::AbilityEffect;
using model::CharacterChange;
using model::NetworkServerResponse;
using render_test::pixel;
using render_test::Rgba;

// --- the shader against its reference ---

std::vector<std::uint32_t> shader_words(const std::string& path) {
    // The shader is stored as bytes but handed over as 32-bit words, so the size is divided by 4:
    // 1028 bytes make 257 words. Copying with memcpy avoids relying on the alignment of the
    // embedded bytes. A missing path fails the check and yields an empty vector.
    const auto bytes = engine::find_embedded(effects_assets_embedded_table(), path);
    EXPECT_TRUE(bytes) << path;
    std::vector<std::uint32_t> words(bytes ? bytes->size() / 4 : 0);
    if (bytes) std::memcpy(words.data(), bytes->data(), words.size() * 4);
    return words;
}

// The clamp comes first because a value outside 0 to 1 would leave the 8-bit range: 1.7 becomes
// 1.0 and then 255. Rounding to the nearest step keeps the reference from sitting one step low.
int srgb8(float linear) { return int(std::lround(engine::linear_to_srgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f)); }

TEST(FogMaterialRender, PuffPixelsMatchTheReference) {
    engine::Renderer& r = render_test::renderer();
    engine::MaterialTypeDesc desc = FogMaterial::descriptor();
    // The draw below hands its parameters over in custom_uniform, so the type must be registered
    // as having a uniform.
    desc.has_uniform = true;
    const std::uint32_t type = r.register_material_type(desc);
    ASSERT_TRUE(r.set_material_shader(type, shader_words(FogMaterial::fragment_shader)));

    constexpr std::uint32_t side = 96;
    // The first value is the puff's seed and the second the upper bound of its alpha. The
    // reference call gets the same params, time and eye as the rendered frame; changing one side
    // alone would make the pixels differ.
    const glm::vec4 params{4.3f, 0.8f, 0.0f, 0.0f};
    const float time = 3.0f;
    render_test::Scene scene;
    engine::DrawItem draw;
    draw.mesh = scene.meshes.add(engine::rectangle_mesh(1, 1));
    draw.custom_type = std::int32_t(type);
    draw.custom_uniform = params;
    scene.frame.draws.push_back(draw);
    scene.frame.time = time;
    engine::OrthographicProjection ortho;
    // The view is two world units wide and high and has no perspective, so pixels map linearly to
    // points from -1 to 1 on the quad, which the sampling below relies on.
    ortho.scaling_mode = engine::ScalingMode::fixed(2.0f, 2.0f);
    const glm::vec3 eye{0.0f, 0.0f, 5.0f};
    scene.camera_at(eye, {0, 0, 0}, ortho);
    const engine::RgbaImage image = render_test::draw(scene, side, side);
    ASSERT_EQ(image.width, side);
    EXPECT_TRUE(engine::write_png(VELMORIN_RENDER_OUT "/fog_material_quad.png", image));

    int misses = 0, lit = 0;
    std::ostringstream report;
    for (std::uint32_t j = 0; j < 8; ++j)
        for (std::uint32_t i = 0; i < 8; ++i) {
            // Samples sit in the middle of an 8 by 8 grid: with a side of 96 the columns are 6, 18
            // and so on up to 90, which stays clear of the quad's edges.
            const std::uint32_t x = side * (2 * i + 1) / 16, y = side * (2 * j + 1) / 16;
            // Half a pixel is added to hit the pixel's centre: column 6 gives -1 + 2 * 6.5 / 96,
            // about -0.865. The y term is subtracted because image rows run downwards while world
            // y runs upwards.
            const glm::vec3 at{-1.0f + 2.0f * (float(x) + 0.5f) / side, 1.0f - 2.0f * (float(y) + 0.5f) / side, 0.0f};
            const glm::vec4 c = fog_material_color(at, {0.0f, 0.0f, 1.0f}, eye, params, time);
            // Colour times alpha is what blending leaves over black. The product is taken in
            // linear light and only then converted to sRGB; the other order would give different
            // values.
            const Rgba want{srgb8(c.r * c.a), srgb8(c.g * c.a), srgb8(c.b * c.a), 255};
            const Rgba got = pixel(image, x, y);
            // Counts samples with visible fog, so that an empty picture matching an empty
            // reference cannot pass.
            if (c.a > 0.05f) ++lit;
            if (!render_test::near(got, want, 4)) {
                ++misses;
                report << " (" << x << "," << y << ") got " << got << " want " << want;
            }
        }
    // One sample of the 64 may differ by more than the tolerance; the report lists each miss with
    // both colours.
    EXPECT_LE(misses, 1) << report.str();
    EXPECT_GT(lit, 4) << "some of the quad is fog";
}

// --- the battle as the player sees it ---

constexpr float shot_width = 1280.0f, shot_height = 720.0f;

// Holds the picture together with the camera that took it, so checks can name a world point and
// look at the pixels where it lands.
struct Shot {
    engine::RgbaImage image;
    glm::mat4 camera{1.0f};
    engine::Projection projection;
    glm::ivec2 at(glm::vec3 p) const {
        auto screen = engine::world_to_viewport(camera, projection, {shot_width, shot_height}, p);
        // A point that cannot be projected becomes (-1, -1), just outside the image, which makes a
        // failed projection recognisable in the messages.
        return screen ? glm::ivec2(*screen) : glm::ivec2(-1);
    }
    static float luma(Rgba c) { return render_test::luminance(c); }
    // Averages a square of 2 * half + 1 pixels a side, so a half of 12 covers 625 pixels. The
    // square has to lie inside the image; count() clips its own square instead.
    float mean_luma(glm::ivec2 centre, int half) const {
        float sum = 0.0f;
        int n = 0;
        for (int y = centre.y - half; y <= centre.y + half; ++y)
            for (int x = centre.x - half; x <= centre.x + half; ++x, ++n) sum += luma(pixel(image, std::uint32_t(x), std::uint32_t(y)));
        return sum / float(n);
    }
    int count(glm::ivec2 centre, int half, const std::function<bool(Rgba)>& test) const {
        int found = 0;
        for (int y = centre.y - half; y <= centre.y + half; ++y)
            for (int x = centre.x - half; x <= centre.x + half; ++x)
                if (x >= 0 && y >= 0 && x < int(image.width) && y < int(image.height) &&
                    test(pixel(image, std::uint32_t(x), std::uint32_t(y))))
                    ++found;
        return found;
    }
};

TEST(AbilityEffectsRender, DamageHealAndFogShowOverTheBoard) {
    engine::App app;
    testing::add_headless_render_defaults(app, effects_assets_embedded_table(), std::chrono::milliseconds(50));
    app.init_state(GameState::Playing);
    engine::World& w = app.world();
    common::AssetsResource assets;
    // The font is requested before the resource is moved into the world, and wait_for_all() below
    // holds the test until loading is done, so the texts have their font from the first frame.
    assets.font = w.resource<engine::AssetServer>().load<engine::FontSource>("fonts/FiraCode-Medium.ttf");
    w.insert_resource(std::move(assets));
    w.insert_resource(network::Network{"127.0.0.1:9"});
    app.add_plugin(Playing3dPlugin{});
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<playing::setup_cameras>());
    model::Player me;
    me.id = "me";
    w.spawn(common::PlayerComponent{me});
    w.resource<engine::AssetServer>().wait_for_all(w);
    app.update();

    // Each answer gets its own update, so it is handled before the next one is written.
    auto send = [&](NetworkServerResponse response) {
        w.write_message(network::NetworkServerResponseEvent{std::move(response)});
        app.update();
    };
    send(NetworkServerResponse{board_of(16, 16)});
    // The blocks' stone faces hidden, so that what lies on a cell stands out against the clear colour.
    for (engine::Entity e : w.entities())
        if (w.has<engine::Mesh3d>(e) && !w.has<CellComponent>(e)) w.insert(e, engine::Visibility::Hidden);
    // Characters as the battle knows them, without their models: the texts only need where they stand.
    w.spawn(CharacterComponent{.id = "hurt"}, BoardPositionComponent{5, 9}, AbilityEffectReceived{},
            engine::Transform::from_xyz(5, 0, 9));
    w.spawn(CharacterComponent{.id = "healed"}, BoardPositionComponent{10, 4}, AbilityEffectReceived{},
            engine::Transform::from_xyz(10, 0, 4));
    // The path is empty, so nobody walks; the message is just a carrier for the two effects.
    send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{
        "hurt", {}, 0,
        {CharacterChange{CharacterChange::NewAbilityEffectReceived{"hurt", AbilityEffect{AbilityEffect::Damage{12}}}},
         CharacterChange{CharacterChange::NewAbilityEffectReceived{"healed", AbilityEffect{AbilityEffect::Heal{8}}}}},
        false}});
    send(NetworkServerResponse{NetworkServerResponse::Ability{
        "hurt", model::AbilityId::LongShot, {8, 12}, {},
        {model::CellChange{model::CellChange::NewAbilityEffectReceived{
             {8, 12}, AbilityEffect{AbilityEffect::Fog{model::EffectDuration{model::EffectDuration::ForTurnTimes{3}}}}}},
         model::CellChange{model::CellChange::NewAbilityEffectReceived{
             {3, 12}, AbilityEffect{AbilityEffect::Glyph{model::GlyphEffect{model::GlyphEffect::Damage{5}},
                                                         model::EffectDuration{model::EffectDuration::ForTurnTimes{3}}}}}}}}});
    for (int i = 0; i < 12; ++i) app.update();  // the fog lands after its wait; the texts stand at full size

    Shot shot;
    auto& context = w.resource<engine::RenderContext>();
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    ASSERT_TRUE(image) << image.error();
    shot.image = std::move(*image);
    EXPECT_TRUE(engine::write_png(VELMORIN_RENDER_OUT "/ability_effects_battle.png", shot.image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
    for (engine::Entity e : w.entities())
        if (w.has<engine::Camera3d>(e)) {
            shot.camera = w.get<engine::GlobalTransform>(e)->matrix;
            shot.projection = w.get<engine::Camera>(e)->projection;
        }
    // The entities are counted before the pixels, so a text that was never spawned is reported as
    // such and not as a wrong colour.
    ASSERT_EQ(BattleApp::count_with<AbilityEffectCharacteristicChange>(w), 2u);
    ASSERT_EQ(BattleApp::count_with<FogComponent>(w), 1u);

    // Thresholds leave room for blending at glyph edges. The damage colour is about (255, 51, 51)
    // and the heal colour about (77, 255, 115) in 8 bits, so each passes its own test and fails
    // the other.
    const auto red = [](Rgba c) { return c[0] > 150 && c[1] < 110 && c[2] < 110; };
    const auto green = [](Rgba c) { return c[1] > 150 && c[0] < 140 && c[2] < 170; };
    // Texts settle at a height of 2.6 above their cell, so the window is centred close to that
    // height.
    const glm::ivec2 damage = shot.at({5.0f, 2.7f, 9.0f});
    const glm::ivec2 heal = shot.at({10.0f, 2.7f, 4.0f});
    EXPECT_GT(shot.count(damage, 40, red), 60) << "the damage text at " << damage.x << "," << damage.y;
    EXPECT_EQ(shot.count(damage, 40, green), 0);
    EXPECT_GT(shot.count(heal, 40, green), 60) << "the heal text at " << heal.x << "," << heal.y;
    EXPECT_EQ(shot.count(heal, 40, red), 0);
    const glm::ivec2 fog = shot.at({8.0f, 1.2f, 12.0f});
    // An empty cell gives the background brightness, so the fog is measured against this very
    // picture and not a fixed number.
    const float clear = shot.mean_luma(shot.at({3.0f, 1.2f, 3.0f}), 12);
    EXPECT_GT(shot.mean_luma(fog, 12), clear + 20.0f) << "the puffs at " << fog.x << "," << fog.y;
    EXPECT_LT(shot.mean_luma(fog, 12), 245.0f) << "soft, not a solid white";
    EXPECT_LT(std::abs(shot.mean_luma(shot.at({12.0f, 1.2f, 6.0f}), 12) - clear), 2.0f) << "no fog elsewhere";
    // The damage glyph: a red square on its cell (the tiles lie at height 0).
    const glm::ivec2 glyph = shot.at({3.0f, 0.0f, 12.0f});
    // The square has 17 * 17 = 289 pixels, of which more than 200 must lean to red. The test is on
    // the margin between channels, as the tinted tile is far from the pure red of the text.
    EXPECT_GT(shot.count(glyph, 8, [](Rgba c) { return c[0] > c[1] + 25 && c[0] > c[2] + 25; }), 200)
        << "the glyph at " << glyph.x << "," << glyph.y;
}

}  // namespace
}  // namespace velmorin::battle_testing

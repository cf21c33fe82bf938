// The materials' compiled shaders on the software device, pixel by pixel against their CPU colours.
#include "render_fixture.hpp"

#include "engine/asset/embedded.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "scenery_shaders_embedded.hpp"
#include "game_state/game_over/banner.hpp"
#include "game_state/playing/3d/background_fog.hpp"
#include "game_state/playing/3d/background_skybox.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/material_shaders.hpp"
#include "engine/render/png.hpp"
#include "game_state/playing/3d/placement_fire.hpp"
#include "game_state/playing/ui/your_turn.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

namespace velmorin::game_state::playing::three_d {
namespace {

using namespace render_test;
using glm::vec2;
using glm::vec3;
using glm::vec4;

std::vector<std::uint32_t> shader_words(const std::string& path) {
    const auto bytes = engine::find_embedded(scenery_shaders_embedded_table(), path);
    EXPECT_TRUE(bytes) << path;
    std::vector<std::uint32_t> words(bytes ? bytes->size() / 4 : 0);
    if (bytes) std::memcpy(words.data(), bytes->data(), words.size() * 4);
    return words;
}

// Registered once per binary with the shared device, as the material plugin describes the type.
template <class M>
std::int32_t mesh_type() {
    static const std::int32_t type = [] {
        engine::MaterialTypeDesc desc = M::descriptor();
        desc.has_uniform = !std::is_empty_v<M>;
        engine::Renderer& r = renderer();
        const std::uint32_t index = r.register_material_type(desc);
        EXPECT_TRUE(r.set_material_shader(index, shader_words(M::fragment_shader))) << M::fragment_shader;
        return std::int32_t(index);
    }();
    return type;
}

int srgb8(float linear) {
    return int(std::lround(engine::linear_to_srgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f));
}

// What lands on black: the blend of `c` as its material blends it. The interface target holds 8 bits, so
// an interface colour is clamped before it is blended.
Rgba on_black(vec4 c, engine::MaterialBlend blend, bool interface = false) {
    vec3 rgb(c);
    if (interface) rgb = glm::clamp(rgb, 0.0f, 1.0f);
    if (blend == engine::MaterialBlend::Alpha) rgb *= c.a;
    return {srgb8(rgb.r), srgb8(rgb.g), srgb8(rgb.b), 255};
}

// Compares an 8 x 8 grid of pixels with the reference at their centres (or, with `slack`, at a
// neighbouring pixel's, for sharp moving streaks). A hash fed a slightly different float may land on the
// other side of a threshold, so one stray pixel is let through.
void expect_matches(const engine::RgbaImage& image, const std::function<Rgba(vec2 pixel_centre)>& expected,
                    int tolerance = 4, int slack = 0) {
    int misses = 0;
    std::ostringstream report;
    for (std::uint32_t j = 0; j < 8; ++j)
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint32_t x = image.width * (2 * i + 1) / 16, y = image.height * (2 * j + 1) / 16;
            const Rgba want = expected({float(x) + 0.5f, float(y) + 0.5f});
            const Rgba got = pixel(image, x, y);
            bool close = near(got, want, tolerance);
            for (int dy = -slack; dy <= slack && !close; ++dy)
                for (int dx = -slack; dx <= slack && !close; ++dx)
                    close = near(got, expected({float(x) + 0.5f + float(dx), float(y) + 0.5f + float(dy)}), tolerance);
            if (!close) {
                ++misses;
                report << " (" << x << "," << y << ") got " << got << " want " << want;
            }
        }
    EXPECT_LE(misses, 1) << report.str();
}

constexpr std::uint32_t side = 96;

// A camera on +Z over a unit quad: uv (0, 0) at the top left.
Scene facing_quad(std::int32_t type, vec4 uniform, float time) {
    Scene scene;
    engine::DrawItem draw;
    draw.mesh = scene.meshes.add(engine::rectangle_mesh(1, 1));
    draw.custom_type = type;
    draw.custom_uniform = uniform;
    scene.frame.draws.push_back(draw);
    scene.frame.time = time;
    engine::OrthographicProjection ortho;
    ortho.scaling_mode = engine::ScalingMode::fixed(2.0f, 2.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    return scene;
}

// A camera looking down on the ground around (x, z), `extent` wide: image right is +x, down is +z.
Scene ground(std::int32_t type, vec4 uniform, float time, vec2 centre, float extent) {
    Scene scene;
    engine::DrawItem draw;
    draw.mesh = scene.meshes.add(engine::plane_mesh(extent, extent));
    draw.world = glm::translate(glm::mat4(1.0f), {centre.x, 0.0f, centre.y});
    draw.custom_type = type;
    draw.custom_uniform = uniform;
    scene.frame.draws.push_back(draw);
    scene.frame.time = time;
    engine::OrthographicProjection ortho;
    ortho.scaling_mode = engine::ScalingMode::fixed(extent, extent);
    scene.camera_at({centre.x, 5, centre.y}, {centre.x, 0, centre.y}, ortho).world =
        engine::look_at_world({centre.x, 5, centre.y}, {centre.x, 0, centre.y}, {0, 0, -1});
    return scene;
}

vec2 uv_of(vec2 pixel_centre) { return pixel_centre / float(side); }
vec2 ground_of(vec2 pixel_centre, vec2 centre, float extent) {
    return centre + (uv_of(pixel_centre) - 0.5f) * extent;
}

TEST(SceneryMaterialRender, MeshShadersDrawTheirReferenceColours) {
    {
        SCOPED_TRACE("stars");
        const auto image = draw(facing_quad(mesh_type<StarsMaterial>(), {}, 2.0f), side, side);
        expect_matches(image, [](vec2 p) { return on_black(stars_color(uv_of(p), 2.0f), engine::MaterialBlend::Alpha); });
    }
    {
        SCOPED_TRACE("fog bank");
        const vec4 params{8.0f, 8.0f, 29.0f, 29.0f};
        const auto image = draw(facing_quad(mesh_type<BackgroundFogMaterial>(), params, 5.0f), side, side);
        expect_matches(image, [&](vec2 p) {
            return on_black(background_fog_color(uv_of(p), params, 5.0f), engine::MaterialBlend::Alpha);
        });
    }
    {
        SCOPED_TRACE("terrain");
        const vec2 centre{7.5f, 7.5f};
        const auto image = draw(ground(mesh_type<BoardTerrainMaterial>(), {}, 3.0f, centre, 6.0f), side, side);
        expect_matches(image, [&](vec2 p) {
            return on_black(board_terrain_color(ground_of(p, centre, 6.0f), 3.0f), engine::MaterialBlend::Alpha);
        });
    }
    {
        SCOPED_TRACE("placement fire");
        // One halo quad over cell (3, 3), in a view 2 wide: black around it.
        const vec2 centre{3.0f, 3.0f};
        const vec4 params{1.4f, 0.0f, 0.0f, 0.0f};
        Scene scene = ground(mesh_type<PlacementFireMaterial>(), params, 1.0f, centre, 2.0f);
        scene.frame.draws[0].mesh = scene.meshes.add(engine::plane_mesh(0.8f, 0.8f));
        const auto image = draw(scene, side, side);
        expect_matches(image, [&](vec2 p) {
            const vec2 world = ground_of(p, centre, 2.0f);
            const vec2 local = world - centre;
            if (std::max(std::abs(local.x), std::abs(local.y)) > 0.8f) return Rgba{0, 0, 0, 255};
            return on_black(placement_fire_color(world, local, params, 1.0f), engine::MaterialBlend::Premultiplied);
        });
    }
    {
        SCOPED_TRACE("grid line");
        Scene scene;
        engine::DrawItem line;
        line.mesh = scene.meshes.add(engine::line_list_mesh({{{-1, 0, 0}, {1, 0, 0}}}));
        line.custom_type = mesh_type<LineMaterial>();
        line.custom_uniform = {0.6f, 0.5f, 0.2f, 0.4f};
        scene.frame.draws.push_back(line);
        engine::OrthographicProjection ortho;
        ortho.scaling_mode = engine::ScalingMode::fixed(2.0f, 2.0f);
        scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
        const auto image = draw(scene, 64, 64);
        bool found = false;
        for (std::uint32_t y = 30; y < 34; ++y)
            found |= near(pixel(image, 20, y), on_black({0.6f, 0.5f, 0.2f, 1.0f}, engine::MaterialBlend::Opaque), 1);
        EXPECT_TRUE(found) << "an opaque line of the uniform's colour";
    }
}

// The board's surroundings from the local player's corner, as a picture to look at: stars behind, the fog
// bank around and under the board's edge, the terrain on the board, fire on three cells.
TEST(SceneryMaterialRender, BattleSurroundingsFromTheLocalCorner) {
    Scene scene;
    scene.frame.time = 6.0f;
    const auto add = [&](engine::Mesh mesh, glm::mat4 world, std::int32_t type, vec4 uniform) {
        engine::DrawItem draw;
        draw.mesh = scene.meshes.add(std::move(mesh));
        draw.world = world;
        draw.custom_type = type;
        draw.custom_uniform = uniform;
        draw.casts_shadows = draw.receives_shadows = false;
        scene.frame.draws.push_back(draw);
    };
    const glm::mat4 root = skybox_root_placement(0).compute_matrix();
    for (const SkyboxTile& tile : skybox_tiles) {
        engine::Transform placement = engine::Transform::from_translation(tile.translation);
        placement.rotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        add(engine::rectangle_mesh(12, 12), root * placement.compute_matrix(), mesh_type<StarsMaterial>(), {});
    }
    add(engine::plane_mesh(14.5f, 14.5f), glm::translate(glm::mat4(1), fog_plane_position),
        mesh_type<BackgroundFogMaterial>(), {8, 8, 29, 29});
    // The board's blocks stand in as one dark opaque slab that hides the stars behind it.
    scene.draw(scene.meshes.add(engine::plane_mesh(8, 8)), scene.unlit(engine::Color::srgb(0.1f, 0.1f, 0.12f)),
               glm::translate(glm::mat4(1), {7.5f, -0.05f, 7.5f}));
    add(engine::plane_mesh(8, 8), glm::translate(glm::mat4(1), {7.5f, 0.0f, 7.5f}), mesh_type<BoardTerrainMaterial>(), {});
    for (int i = 2; i <= 4; ++i)
        add(engine::plane_mesh(0.5f, 0.5f), glm::translate(glm::mat4(1), {float(i), 0.02f, 2.0f}),
            mesh_type<PlacementFireMaterial>(), {1.4f, 0, 0, 0});
    engine::OrthographicProjection ortho;
    ortho.scaling_mode = engine::ScalingMode::auto_min(24.0f, 18.666666f);
    const float s = battle_corner(0);
    scene.camera_at({s, 10.666667f, s}, {7.5f, 0.0f, 7.5f}, ortho);
    const engine::RgbaImage image = draw(scene, 640, 360);
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/battle_surroundings.png"), image));
    // The board's centre shows terrain, lit well above the slab under it.
    EXPECT_GT(luminance(pixel(image, 320, 180)), 60.0f);
    // Some stars shine in the top band, above the fog; the sky between them stays black.
    EXPECT_LT(luminance(pixel(image, 4, 4)), 40.0f);
    int stars = 0;
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 640; ++x) stars += luminance(pixel(image, x, y)) > 120.0f;
    EXPECT_GT(stars, 0);
}

// An interface material over a whole window of `size` logical pixels.
template <class M>
engine::RgbaImage draw_node(vec2 size, vec4 params) {
    engine::App app;
    app.add_plugin(engine::UiPlugin{});
    app.world().resource<engine::UiWindow>() = engine::UiWindow{size, 1.0f};
    app.add_plugin(engine::MaterialPlugin<M>{});
    auto& shaders = app.world().init_resource<engine::Assets<engine::ShaderSource>>();
    engine::set_material_shader<M>(app.world(), shaders.add(engine::ShaderSource{shader_words(M::fragment_shader)}));
    engine::sync_custom_materials(app.world(), renderer());
    engine::Node node;
    node.position_type = engine::PositionType::Absolute;
    node.left = engine::px(0.0f);
    node.top = engine::px(0.0f);
    node.width = engine::px(size.x);
    node.height = engine::px(size.y);
    // The node holds no handle of its own: the value lives while this one does.
    const engine::Handle<M> material = app.world().resource<engine::Assets<M>>().add(M{params});
    app.world().spawn(node, engine::UiMaterialNode::of(material));
    Scene scene;
    app.update();
    app.update();
    engine::ui_extract_for_render(app.world(), scene.frame);
    return draw(scene, std::uint32_t(size.x), std::uint32_t(size.y));
}

TEST(SceneryMaterialRender, InterfaceShadersDrawTheirReferenceColours) {
    const vec2 size{320.0f, 180.0f};
    const auto uv = [&](vec2 p) { return p / size; };
    struct Case {
        const char* name;
        vec4 params;
    };
    for (const Case& c : {Case{"your turn, held", {0.5f, 0.0f, 0.0f, 0.0f}}, Case{"enemy turn, leaving", {0.8f, 0.0f, 1.0f, 0.0f}}}) {
        SCOPED_TRACE(c.name);
        const auto image = draw_node<ui::your_turn::YourTurnMaterial>(size, c.params);
        expect_matches(image, [&](vec2 p) {
            return on_black(your_turn_color(uv(p), size, c.params), engine::MaterialBlend::Alpha, true);
        }, 4, 1);
    }
    for (const Case& c : {Case{"defeat", {1.0f, 2.5f, 0.0f, 0.0f}}, Case{"victory", {1.0f, 2.5f, 1.0f, 0.0f}},
                          Case{"neutral, opening", {0.4f, 0.4f, 2.0f, 0.0f}}}) {
        SCOPED_TRACE(c.name);
        const auto image = draw_node<game_over::GameOverMaterial>(size, c.params);
        expect_matches(image, [&](vec2 p) {
            return on_black(game_over_color(uv(p), size, c.params), engine::MaterialBlend::Alpha, true);
        }, 6, 1);
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d

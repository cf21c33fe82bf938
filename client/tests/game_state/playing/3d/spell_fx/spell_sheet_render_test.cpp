// Spells frozen at three moments (in flight, at the impact, lingering), drawn
// headless on the software device into one sheet per group of spells.
// VELMORIN_SPELL_SHEETS=1 also draws every spell, 24 to a sheet.
#include "game_state/playing/3d/spell_fx/spawn.hpp"

#include "engine/render/camera.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "render_fixture.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velmorin::game_state::playing::three_d {
namespace {

using model::AbilityId;

// Draws spells held at fixed moments onto one sheet and checks the pixels around their targets.
// draw_sheet builds a headless app, lays out one tile per spell and moment, runs three frames and
// returns the image together with the camera data and target points. tint_around uses that camera
// data to turn a world point into pixels and averages the ones that differ from the ground. The
// first test compares the mean colours of chosen spells; the second, run on request, asks only
// that each spell leaves enough lit pixels.
constexpr int spells_per_row = 4;
// Each spell takes three tiles side by side, so a row of 4 spells is 12 tiles or 60 units wide,
// which gives 1920 pixels at 32 pixels per unit.
constexpr float tile_width = 5.0f;   // world units per moment
constexpr float tile_depth = 4.0f;
constexpr float pixels_per_unit = 32.0f;
// Normalizing divides by 1.25, giving (0, -0.6, -0.8). The y part is used again in draw_sheet as
// the factor by which the ground's depth shrinks on screen.
const glm::vec3 view_direction = glm::normalize(glm::vec3(0.0f, -0.75f, -1.0f));

// The three moments of a spell: half-way to the impact, just after it, late in its linger.
std::array<float, 3> moments_of(const AbilitySpellComponent& spell) {
    // A spell whose travel does not start before the impact has no flight to halve, so its first
    // moment is half the time from 0 to the impact. With travel_start 0.2, impact 0.6 and end 1.6
    // the moments are 0.4, 0.75 and 1.15.
    const float start = spell.travel_start < spell.impact ? spell.travel_start : 0.0f;
    return {start + 0.5f * (spell.impact - start), spell.impact + 0.15f * (spell.end - spell.impact),
            spell.impact + 0.55f * (spell.end - spell.impact)};
}

glm::vec3 tile_centre(std::size_t spell, std::size_t moment) {
    // Spell 5 at moment 2 lands in column 1 * 3 + 2 = 5 and row 1, so its centre is x = 25, z = 4.
    const std::size_t column = (spell % spells_per_row) * 3 + moment;
    const std::size_t row = spell / spells_per_row;
    return {static_cast<float>(column) * tile_width, 0.0f, static_cast<float>(row) * tile_depth};
}

// What a drawn sheet needs to be measured later: camera_world, projection and size must describe
// the very camera that drew image, or world points map to the wrong pixels.
struct Sheet {
    engine::RgbaImage image;
    glm::mat4 camera_world{1.0f};
    engine::Projection projection;
    glm::vec2 size{0.0f};
    std::vector<std::array<glm::vec3, 3>> targets;  // per spell and moment
};

Sheet draw_sheet(const std::vector<AbilityId>& abilities, const std::string& png) {
    // Rounds up, so a partly filled last row still gets its space: 8 spells need 2 rows, 9 need 3.
    const std::size_t rows = (abilities.size() + spells_per_row - 1) / spells_per_row;
    const float world_width = tile_width * 3 * spells_per_row;
    // Ground seen at a slant shrinks to 0.6 of its depth, and 3.5 units are added as room for
    // effects that rise above it. Two rows give 4 * 2 * 0.6 + 3.5 = 8.3 units, cut down to 265
    // pixels.
    const float world_height = tile_depth * static_cast<float>(rows) * -view_direction.y + 3.5f;
    const auto width = static_cast<std::uint32_t>(world_width * pixels_per_unit);
    const auto height = static_cast<std::uint32_t>(world_height * pixels_per_unit);

    engine::App app;
    render_test::add_headless_rendering(app, width, height);
    engine::World& w = app.world();
    // The setup system below asks for this resource, so it has to exist before the first update.
    w.init_resource<SpellMeshesResource>();
    w.insert_resource(engine::ClearColor{engine::Color::srgb(0.16f, 0.17f, 0.15f)});

    Sheet sheet;
    sheet.size = {static_cast<float>(width), static_cast<float>(height)};
    // The lambda holds abilities and sheet by reference and runs inside app.update(), so both must
    // outlive the update loop below. Sheet::targets stays empty until then.
    app.add_systems(engine::Startup, [&abilities, &sheet](engine::Commands commands,
                                                          engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                                          engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                                                          engine::ResMut<SpellMeshesResource> shapes) {
        for (std::size_t k = 0; k < abilities.size(); ++k) {
            std::array<glm::vec3, 3> targets{};
            for (std::size_t m = 0; m < 3; ++m) {
                const glm::vec3 centre = tile_centre(k, m);
                const glm::vec3 from = centre + glm::vec3(-1.6f, 0.0f, 0.6f);
                const glm::vec3 to = centre + glm::vec3(1.6f, 0.0f, -0.4f);
                targets[m] = to;
                AbilitySpellComponent spell = spell_clock(abilities[k], from, to);
                // The clock is set by hand so that the three copies of one spell stand at
                // different moments in the same frame. The moments depend on the spell's own
                // timing, which is why spell_clock comes first.
                spell.elapsed = moments_of(spell)[m];
                AbilityActionComponent action;
                action.ability = static_cast<std::uint8_t>(abilities[k]);
                spawn_spell_entity(commands, std::move(action), std::move(spell), *meshes, *materials, *shapes);
                // The two cells, dimly, so that the eye finds caster and target.
                const engine::Handle<engine::Mesh> cell = meshes->add(engine::plane_mesh(0.45f, 0.45f));
                for (glm::vec3 at : {from, to}) {
                    engine::StandardMaterial ground;
                    ground.base_color = engine::Color::srgb(0.22f, 0.23f, 0.2f);
                    ground.unlit = true;
                    // The cells lie 0.01 below the spell's plane, so that a flat effect at height
                    // 0 does not compete with them for the same depth.
                    commands.spawn(engine::Mesh3d{cell}, engine::MeshMaterial3d<engine::StandardMaterial>{materials->add(ground)},
                                   engine::Transform::from_translation(at - glm::vec3(0.0f, 0.01f, 0.0f)));
                }
            }
            sheet.targets.push_back(targets);
        }
    });
    app.add_systems(engine::Update, engine::system<render_ability_spell_particles>());

    // Tile centres run from x = 0 to world_width - tile_width, not from the sheet's edge, so the
    // middle of the columns is (60 - 5) / 2 = 27.5. The depth is halved between first and last row
    // in the same way.
    const glm::vec3 middle((world_width - tile_width) / 2.0f, 0.6f,
                           (static_cast<float>(rows) - 1.0f) * tile_depth / 2.0f);
    // The projection is orthographic, so the distance of 60 does not change the scale; it only has
    // to keep the whole scene in front of the camera.
    const engine::Transform eye = engine::Transform::from_translation(middle - view_direction * 60.0f).looking_at(middle);
    sheet.projection = engine::OrthographicProjection{.scaling_mode = engine::ScalingMode::fixed(world_width, world_height)};
    w.spawn(engine::Camera{.projection = sheet.projection}, engine::Camera3d{}, eye);
    sheet.camera_world = glm::mat4(1.0f);
    for (int frame = 0; frame < 3; ++frame) app.update();

    // The camera's world matrix is read after the updates, because GlobalTransform is derived from
    // the Transform it was spawned with.
    for (engine::Entity e : w.entities())
        if (w.has<engine::Camera3d>(e)) sheet.camera_world = w.get<engine::GlobalTransform>(e)->matrix;
    auto& context = w.resource<engine::RenderContext>();
    // These checks are EXPECT because ASSERT can only be used in a function returning void. A
    // failed read-back therefore returns a sheet with an empty image, which the caller must test
    // for.
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    if (!image) return sheet;
    sheet.image = std::move(*image);
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/") + png, sheet.image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
    return sheet;
}

// Holds sums while pixels are being gathered and means afterwards. With lit at 0 the colour stays
// black and says nothing about the spell.
struct Tint {
    float r = 0, g = 0, b = 0;
    int lit = 0;
};

// The mean colour of the pixels that stand out from the ground around a point.
Tint tint_around(const Sheet& sheet, glm::vec3 point, int radius) {
    Tint tint;
    // The point is lifted half a unit, to look at the body of the effect rather than the cell
    // beneath it. A point that cannot be projected gives a tint with lit at 0.
    const auto at = engine::world_to_viewport(sheet.camera_world, sheet.projection, sheet.size, point + glm::vec3(0, 0.5f, 0));
    if (!at) return tint;
    const std::uint8_t* ground = sheet.image.at(1, 1);  // the board's ground and its dim cells
    for (int y = int(at->y) - radius; y <= int(at->y) + radius; ++y)
        for (int x = int(at->x) - radius; x <= int(at->x) + radius; ++x) {
            // The window is clipped to the image while the coordinates are still signed; a
            // negative one cast to unsigned would become a huge index.
            if (x < 0 || y < 0 || x >= int(sheet.image.width) || y >= int(sheet.image.height)) continue;
            const std::uint8_t* p = sheet.image.at(std::uint32_t(x), std::uint32_t(y));
            // The three channel differences are summed. By their set colours the ground is about
            // 41, 43, 38 and a dim cell 56, 59, 51, a sum of 44, so the cells stay under the limit
            // of 60 and do not count as lit.
            if (std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) < 60) continue;
            tint.r += p[0];
            tint.g += p[1];
            tint.b += p[2];
            ++tint.lit;
        }
    if (tint.lit > 0) {
        tint.r /= float(tint.lit);
        tint.g /= float(tint.lit);
        tint.b /= float(tint.lit);
    }
    return tint;
}

TEST(SpellSheetRender, SpellsReadAsTheirNames) {
    // The tests below address spells by their place in this list, so changing the order means
    // changing the numbers passed to after.
    const std::vector<AbilityId> spells = {AbilityId::Fireball,       AbilityId::IceSpike,  AbilityId::Poison,
                                           AbilityId::DivineJudgment, AbilityId::DeathBreath, AbilityId::LightingBolt,
                                           AbilityId::Healing,        AbilityId::ColdBreath};
    const Sheet sheet = draw_sheet(spells, "spell_sheet_samples.png");
    ASSERT_EQ(sheet.targets.size(), spells.size());
    ASSERT_GT(sheet.image.width, 0u);
    // Looks at moment 1, just after the impact, within 30 pixels or a little under one world unit
    // of the target.
    const auto after = [&](std::size_t k) { return tint_around(sheet, sheet.targets[k][1], 30); };

    const Tint fire = after(0);
    ASSERT_GT(fire.lit, 40);
    EXPECT_GT(fire.r, fire.g);
    EXPECT_GT(fire.g, fire.b);
    const Tint ice = after(1);
    // The lit count comes before the colour check: with no lit pixels both channels would be 0 and
    // the comparison would pass.
    ASSERT_GT(ice.lit, 10);
    EXPECT_GE(ice.b, ice.r);
    const Tint poison = after(2);
    ASSERT_GT(poison.lit, 20);
    EXPECT_GT(poison.g, poison.r);
    EXPECT_GT(poison.g, poison.b);
    const Tint holy = after(3);
    ASSERT_GT(holy.lit, 20);
    EXPECT_GT(holy.r, holy.b + 20);
    EXPECT_GT(holy.g, holy.b);
    const Tint shadow = after(4);
    ASSERT_GT(shadow.lit, 20);
    EXPECT_GT(shadow.b, shadow.g);
    EXPECT_GT(shadow.r, shadow.g);
    const Tint healing = after(6);
    ASSERT_GT(healing.lit, 20);
    EXPECT_GT(healing.g, healing.r);
}

TEST(SpellSheetRender, EverySpellOnItsContactSheets) {
    // Only the presence of the variable counts, so any value, even 0, turns the drawing on.
    if (!std::getenv("VELMORIN_SPELL_SHEETS")) GTEST_SKIP() << "set VELMORIN_SPELL_SHEETS=1 to draw all 179";
    std::vector<AbilityId> all;
    for (std::size_t id = 0; id < model::ability_id_count; ++id) all.push_back(static_cast<AbilityId>(id));
    // With 179 abilities this makes 8 sheets: seven of 24 spells in 6 rows, and a last one of 11.
    // std::min keeps that last slice within the list.
    for (std::size_t first = 0, sheet = 0; first < all.size(); first += 24, ++sheet) {
        const std::vector<AbilityId> part(all.begin() + long(first), all.begin() + long(std::min(first + 24, all.size())));
        const Sheet drawn = draw_sheet(part, "spell_sheet_" + std::to_string(sheet) + ".png");
        for (std::size_t k = 0; k < part.size(); ++k) {
            int lit = 0;
            for (std::size_t m = 0; m < 3; ++m) lit += tint_around(drawn, drawn.targets[k][m], 45).lit;
            // The caster's cell is added for spells that show little at the target; the offset
            // repeats from in draw_sheet and must follow it. The cell of the next tile is 1.8
            // units or about 58 pixels across from a target, just beyond the radius of 45.
            lit += tint_around(drawn, tile_centre(k, 0) + glm::vec3(-1.6f, 0, 0.6f), 45).lit;
            EXPECT_GT(lit, 30) << model::ability_id_names[std::size_t(part[k])];
        }
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d

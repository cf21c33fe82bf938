// Where a press picks a hero's figure, against where the figure is drawn, on the battle drawn
// headless at 1280 x 720 with the program's own models: heroes of a few classes stand idle, the
// frame is drawn with their models, with them in one flat colour and without them, and every
// pixel around each figure is picked.
#include "battle_scene.hpp"

#include "engine/gltf/spawn.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "battle_assets_embedded.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velmorin::battle_testing {
namespace {

using model::NetworkServerResponse;

constexpr int width = 1280, height = 720;
// A pixel is the figure's when its model, drawn flat, differs from the frame without it by more
// than this (sum over R, G, B).
constexpr int drawn_threshold = 24;
// The outline's width where multisampling blends the figure with what is behind it.
constexpr int outline_margin = 2;

struct Figure {
    engine::Entity character, body;
    BoardPositionComponent cell;
    glm::ivec2 min{0}, max{0};  // the screen box searched around it
};

// The model's meshes: the primitives of the scene spawned under the character.
std::vector<engine::Entity> model_meshes(engine::World& w, engine::Entity character) {
    std::vector<engine::Entity> meshes;
    if (const auto* instance = w.get<engine::GltfSceneInstance>(character))
        for (engine::Entity node : instance->nodes)
            if (const engine::Children* children = w.get<engine::Children>(node))
                for (engine::Entity child : *children)
                    if (w.has<engine::Mesh3d>(child)) meshes.push_back(child);
    return meshes;
}

engine::RgbaImage read_frame(engine::World& w) {
    auto& context = w.resource<engine::RenderContext>();
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    return image ? std::move(*image) : engine::RgbaImage{};
}

struct Counts {
    int drawn = 0;             // pixels the figure covers
    int picked = 0;            // pixels where a press picks it
    int over_other_cells = 0;  // not drawn, picked, and without the figure the press reaches another cell
    int drawn_missed = 0;      // drawn, inside its outline's margin, and not picked
};

// Heroes of a few classes spawned and left idle, their figures still and casting no shadow, the
// health bars out of the way of the ground behind.
std::vector<Figure> spawn_still_figures(engine::App& app,
                                        const std::vector<std::pair<model::HeroClass, model::BoardPosition>>& heroes) {
    engine::World& w = app.world();
    for (std::size_t k = 0; k < heroes.size(); ++k) {
        model::Hero hero;
        hero.class_ = heroes[k].first;
        w.write_message(network::NetworkServerResponseEvent{NetworkServerResponse{
            NetworkServerResponse::SpawnCharacter{hero, "h" + std::to_string(k), heroes[k].second, 0, 0, {}}}});
        app.update();
    }
    for (int i = 0; i < 60; ++i) app.update();  // 3 s: spawned, the spawn clips played, idle

    std::vector<Figure> figures;
    for (engine::Entity e : w.entities()) {
        if (!w.has<CharacterFigure>(e)) continue;
        const engine::Entity character = w.get<engine::Parent>(e)->get();
        figures.push_back({character, e, *w.get<BoardPositionComponent>(character)});
        // Its shadow would change the ground when the model is hidden.
        for (engine::Entity mesh : model_meshes(w, character)) w.insert(mesh, engine::NotShadowCaster{});
    }
    for (engine::Entity e : w.entities())
        if (w.has<CharacterHealthBar>(e)) w.insert(e, engine::Visibility::Hidden);
    // Held still: the frames and the picking see one pose.
    w.resource_mut<engine::Time>()->pause();
    app.update();
    app.update();
    return figures;
}

// The screen box around each figure's cell, from the picking camera.
void box_figures_on_screen(engine::World& w, std::vector<Figure>& figures) {
    glm::mat4 camera_world{1.0f};
    engine::Projection projection;
    for (engine::Entity e : w.entities())
        if (w.has<engine::Camera3d>(e) && w.has<engine::MeshPickingCamera>(e)) {
            camera_world = w.get<engine::GlobalTransform>(e)->matrix;
            projection = w.get<engine::Camera>(e)->projection;
        }
    for (Figure& figure : figures) {
        figure.min = glm::ivec2(width, height);
        figure.max = glm::ivec2(0);
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 at{float(figure.cell.i) + (corner & 1 ? 1.2f : -1.2f), corner & 2 ? 2.5f : 0.0f,
                               float(figure.cell.j) + (corner & 4 ? 1.2f : -1.2f)};
            const auto s = engine::world_to_viewport(camera_world, projection, {float(width), float(height)}, at);
            ASSERT_TRUE(s);
            figure.min = glm::min(figure.min, glm::ivec2(*s));
            figure.max = glm::max(figure.max, glm::ivec2(*s));
        }
        figure.min = glm::clamp(figure.min, glm::ivec2(0), glm::ivec2(width - 1, height - 1));
        figure.max = glm::clamp(figure.max, glm::ivec2(0), glm::ivec2(width - 1, height - 1));
    }
}

struct Pick {
    bool figure = false;
    std::optional<BoardPositionComponent> without;  // where the press goes when the figure is taken out
};

// What a press at each pixel of each figure's box picks, from the frame just drawn: the hover list down
// to the first that blocks, and the cell it stands for; row by row.
std::vector<std::vector<Pick>> pick_around_figures(engine::World& w, const std::vector<Figure>& figures) {
    auto pickable = [&](engine::Entity e) -> std::optional<engine::Pickable> {
        const engine::Pickable* p = w.get<engine::Pickable>(e);
        return p ? std::optional(*p) : std::nullopt;
    };
    auto cell_of = [&](engine::Entity e) -> std::optional<BoardPositionComponent> {
        if (w.has<CellComponent>(e)) return *w.get<BoardPositionComponent>(e);
        if (w.has<CharacterFigure>(e)) return *w.get<BoardPositionComponent>(w.get<engine::Parent>(e)->get());
        return std::nullopt;
    };
    std::vector<std::vector<Pick>> picks(figures.size());
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const Figure& figure = figures[f];
        for (int y = figure.min.y; y <= figure.max.y; ++y)
            for (int x = figure.min.x; x <= figure.max.x; ++x) {
                std::vector<engine::PickHit> hits =
                    engine::mesh_hits(w, {float(x) + 0.5f, float(y) + 0.5f}, {float(width), float(height)},
                                      {float(width), float(height)});
                Pick pick;
                for (const engine::PickHit& hit : engine::hover_list({}, false, hits, pickable))
                    pick.figure = pick.figure || hit.entity == figure.body;
                std::erase_if(hits, [&](const engine::PickHit& hit) { return hit.entity == figure.body; });
                for (const engine::PickHit& hit : engine::hover_list({}, false, hits, pickable))
                    if (!pick.without) pick.without = cell_of(hit.entity);
                picks[f].push_back(pick);
            }
    }
    return picks;
}

// Where the models cover the frame: the frame with them drawn in one flat colour, and without them.
struct CoverFrames {
    engine::RgbaImage flat_models, without_models;

    bool drawn(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const std::uint8_t* a = flat_models.at(std::uint32_t(x), std::uint32_t(y));
        const std::uint8_t* b = without_models.at(std::uint32_t(x), std::uint32_t(y));
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > drawn_threshold;
    }
    bool inside_outline(int x, int y) const {
        for (int dy = -outline_margin; dy <= outline_margin; ++dy)
            for (int dx = -outline_margin; dx <= outline_margin; ++dx)
                if (!drawn(x + dx, y + dy)) return false;
        return true;
    }
};

CoverFrames draw_flat_then_hidden(engine::App& app, const std::vector<Figure>& figures) {
    engine::World& w = app.world();
    for (const Figure& figure : figures)
        for (engine::Entity mesh : model_meshes(w, figure.character)) {
            auto& materials = *w.resource_mut<engine::Assets<engine::StandardMaterial>>();
            engine::StandardMaterial flat = *materials.get(w.get<engine::MeshMaterial3d<>>(mesh)->handle);
            flat.base_color = engine::Color::srgb(0.5f, 0.0f, 0.5f, 1.0f);
            flat.base_color_texture = {};
            flat.normal_map_texture = {};
            flat.emissive = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            flat.unlit = true;
            w.insert(mesh, engine::MeshMaterial3d<>{materials.add(flat)});
        }
    app.update();
    CoverFrames frames;
    frames.flat_models = read_frame(w);
    for (const Figure& figure : figures)
        for (engine::Entity mesh : model_meshes(w, figure.character)) w.insert(mesh, engine::Visibility::Hidden);
    app.update();
    frames.without_models = read_frame(w);
    return frames;
}

// One figure's counts, painted on the pick map: the figure's pixels blue where picked and red where not,
// the others orange where they pick it over another cell's ground and green over its own cell.
Counts count_and_paint(const Figure& figure, const std::vector<Pick>& picks, const CoverFrames& cover,
                       engine::RgbaImage& map) {
    Counts counts;
    std::size_t k = 0;
    for (int y = figure.min.y; y <= figure.max.y; ++y)
        for (int x = figure.min.x; x <= figure.max.x; ++x, ++k) {
            const Pick& pick = picks[k];
            const bool is_drawn = cover.drawn(x, y);
            counts.drawn += is_drawn;
            counts.picked += pick.figure;
            const bool other_cell = !is_drawn && pick.figure && pick.without && *pick.without != figure.cell;
            const bool missed = is_drawn && !pick.figure && cover.inside_outline(x, y);
            counts.over_other_cells += other_cell;
            counts.drawn_missed += missed;
            std::uint8_t* p = &map.pixels[(std::size_t(y) * width + std::size_t(x)) * 4];
            auto paint = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { p[0] = r, p[1] = g, p[2] = b; };
            if (is_drawn) pick.figure ? paint(40, 80, 255) : paint(255, 0, 0);
            else if (other_cell) paint(255, 150, 0);
            else if (pick.figure) paint(0, 200, 0);
        }
    return counts;
}

TEST(FigurePicking, APressPicksAFigureOnlyWhereItIsDrawn) {
    std::unique_ptr<engine::App> app = battle_scene(0, battle_assets_embedded_table(), true);
    engine::World& w = app->world();
    const std::vector<std::pair<model::HeroClass, model::BoardPosition>> heroes = {
        {model::HeroClass::Warrior, {5, 9}},
        {model::HeroClass::Troll, {8, 6}},
        {model::HeroClass::Bowman, {11, 10}},
        {model::HeroClass::Wizard, {9, 12}},
    };
    std::vector<Figure> figures = spawn_still_figures(*app, heroes);
    ASSERT_EQ(figures.size(), heroes.size());
    box_figures_on_screen(w, figures);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const engine::RgbaImage with_models = read_frame(w);
    ASSERT_EQ(with_models.width, std::uint32_t(width));
    const std::vector<std::vector<Pick>> picks = pick_around_figures(w, figures);
    const CoverFrames cover = draw_flat_then_hidden(*app, figures);
    EXPECT_EQ(w.resource<engine::RenderContext>().renderer->validation_messages(), 0u);

    engine::RgbaImage map = with_models;
    Counts total;
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const Figure& figure = figures[f];
        const Counts counts = count_and_paint(figure, picks[f], cover, map);
        std::printf("figure at (%llu, %llu): drawn %d, picked %d, picked over another cell %d, drawn but missed %d\n",
                    static_cast<unsigned long long>(figure.cell.i), static_cast<unsigned long long>(figure.cell.j),
                    counts.drawn, counts.picked, counts.over_other_cells, counts.drawn_missed);
        EXPECT_GT(counts.drawn, 800) << "the figure is on screen";
        total.drawn += counts.drawn;
        total.picked += counts.picked;
        total.over_other_cells += counts.over_other_cells;
        total.drawn_missed += counts.drawn_missed;
    }
    std::printf("all figures: drawn %d, picked %d, picked over another cell %d, drawn but missed %d\n", total.drawn,
                total.picked, total.over_other_cells, total.drawn_missed);
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/figure_picking.png"), with_models));
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/figure_picking_map.png"), map));
    EXPECT_EQ(total.over_other_cells, 0) << "no ground of another cell picks a figure";
    EXPECT_EQ(total.drawn_missed, 0) << "every drawn pixel inside the outline picks its figure";
}

}  // namespace
}  // namespace velmorin::battle_testing

// The battle's character cards of the 14 classes and the 8 summons with a
// model, drawn on the software device with the program's own skins: every
// portrait shows its figure standing clear in the middle of the frame.
#include "../../render_app.hpp"
#include "engine/defaults/default_plugins.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/time.hpp"
#include "portraits_assets_embedded.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/loading/loading_tasks.hpp"
#include "game_state/playing/ui/ui_component/character_card.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmorin::game_state::playing::ui {
namespace {

using engine::Entity;
using engine::px;
using namespace ui_component::panel_style;

// The list adds a card for each kind after the class cards. With the 14 classes these 8 make 22
// cards, rows of 8, 8 and 6 on the sheet below, so two more still fit its third row.
constexpr model::InvocationKind summons_with_a_model[] = {
    model::InvocationKind::Apprentice, model::InvocationKind::MagicDial, model::InvocationKind::Diciple,
    model::InvocationKind::DragonRobot, model::InvocationKind::Workbench, model::InvocationKind::Tree,
    model::InvocationKind::Sincere,    model::InvocationKind::Greed,
};

// What the checks need to name a card: entry i belongs to the i-th card spawned, and its name
// labels a failure.
struct Shown {
    std::string name;
    Entity portrait = Entity::placeholder();
};

// Reads the three colour bytes at p and ignores alpha. 0.045 * 255 is about 11, so red passes from
// 5 to 17. The sheet behind the cards is about (26, 28, 33), outside every range, and so is never
// taken for the frame. The bytes are promoted to int before the subtraction, so a darker pixel
// gives a negative difference and does not wrap.
bool is_frame_background(const std::uint8_t* p) {
    // The portrait frame's dark panel, (0.045, 0.05, 0.065) in sRGB.
    return std::abs(p[0] - 11) <= 6 && std::abs(p[1] - 13) <= 6 && std::abs(p[2] - 17) <= 6;
}

TEST(PortraitsRender, EveryCardShowsItsFigureInTheMiddleOfItsPortrait) {
    engine::App app;
    testing::add_headless_render_defaults(app, portraits_assets_embedded_table(), std::chrono::milliseconds(100));
    engine::World& w = app.world();

    common::AssetsResource assets;
    auto& server = w.resource<engine::AssetServer>();
    assets.font = server.load<engine::FontSource>("fonts/Lato-Medium.ttf");
    // The cast needs the hero classes to be numbered from 0 without gaps up to the count.
    for (std::size_t c = 0; c < model::hero_class_count; ++c)
        common::load_class_assets(assets, model::HeroClass(c), server);
    loading::load_summon_assets(assets, server);
    w.insert_resource(assets);
    // Loading is finished before a card is spawned, so the fixed number of frames below does not
    // depend on how fast the assets arrive.
    server.wait_for_all(w);
    w.spawn(engine::camera_2d());

    // Classes first, then summons, in the order the sheet shows them. The prefixes keep ids apart:
    // class 3 is "c3" and a summon numbered 3 is "s3".
    std::vector<three_d::CharacterComponent> characters;
    for (std::size_t c = 0; c < model::hero_class_count; ++c)
        characters.push_back({.hero = {.class_ = model::HeroClass(c)}, .id = "c" + std::to_string(c)});
    for (model::InvocationKind kind : summons_with_a_model)
        characters.push_back({.hero = {.class_ = model::HeroClass::Wizard, .invocation = kind},
                              .id = "s" + std::to_string(int(kind))});

    // The sizes fit the 1280 x 720 target: eight cells take 8 * 148 + 7 * 8 + 16 = 1256 px across,
    // and three rows take 3 * 224 + 2 * 8 + 16 = 704 px down. A fourth row would fall outside the
    // picture and its pixels could not be read.
    engine::Node sheet;
    sheet.width = engine::percent(100.0f);
    sheet.height = engine::percent(100.0f);
    sheet.flex_wrap = engine::FlexWrap::Wrap;
    sheet.padding = engine::UiRect::all(px(8.0f));
    sheet.row_gap = px(8.0f);
    sheet.column_gap = px(8.0f);
    engine::Node cell;
    cell.width = px(148.0f);  // eight to a row, three rows
    cell.height = px(224.0f);
    cell.flex_direction = engine::FlexDirection::Column;
    cell.row_gap = px(4.0f);
    engine::Node card;
    card.width = engine::percent(100.0f);
    card.flex_grow = 1.0f;

    engine::CommandQueue queue;
    engine::Commands commands(&w, &queue);
    const Entity root = commands.spawn(sheet, engine::BackgroundColor{engine::Color::srgb(0.1f, 0.11f, 0.13f)}).id();
    engine::ChildSpawner cells(commands, root);
    std::vector<Shown> shown;
    for (const three_d::CharacterComponent& character : characters) {
        // A summon is named by its invocation, since the class it carries is Wizard for all of
        // them.
        const std::string name(character.hero.invocation
                                   ? model::invocation_kind_names[std::size_t(*character.hero.invocation)]
                                   : model::hero_class_names[std::size_t(character.hero.class_)]);
        shown.push_back({name});
        cells.spawn(cell).with_children([&](engine::ChildSpawner& column) {
            column.spawn(engine::Node{}, panel_text(name, 13.0f, assets.font));
            column.spawn(card).with_children([&](engine::ChildSpawner& holder) {
                ui_component::character_card::spawn_ui_character_card(holder, assets, character, {.font_size = 12.0f});
            });
        });
    }
    // The tree has only been recorded so far; applying the queue puts it in the world, and that
    // must come before the first frame.
    queue.apply(w);
    for (int i = 0; i < 6; ++i) app.update();

    auto& context = w.resource<engine::RenderContext>();
    // Stops here unless the last frame was really drawn, since the pixels would prove nothing.
    ASSERT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    ASSERT_TRUE(image) << image.error();
    // Written before the pixel checks, so a failing portrait can be looked at in the picture.
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/portraits.png"), *image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);

    // The portraits in card order: the builder spawns one image per card.
    std::vector<Entity> portraits;
    for (Entity e : w.entities())
        if (w.has<ui_component::character_card::UiCharacterCardImage>(e)) portraits.push_back(e);
    // Both lists are read with one index below, so the lengths must agree.
    ASSERT_EQ(portraits.size(), shown.size());
    // The world's entity order need not be card order, so the images are sorted by row and then by
    // column. Comparing y exactly relies on the portraits of one row sharing the same top edge.
    std::sort(portraits.begin(), portraits.end(), [&](Entity a, Entity b) {
        const glm::vec2 pa = w.get<engine::ComputedNode>(a)->position, pb = w.get<engine::ComputedNode>(b)->position;
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const engine::ComputedNode& node = *w.get<engine::ComputedNode>(portraits[i]);
        SCOPED_TRACE(shown[i].name);
        // A collapsed portrait would leave nothing to scan; above 30 px the scan reaches at least
        // 12 px to each side.
        ASSERT_GT(node.size.x, 30.0f);
        ASSERT_GT(node.size.y, 30.0f);
        const int cx = int(node.position.x + node.size.x / 2), cy = int(node.position.y + node.size.y / 2);
        // The figure's body in the middle, the clear margin around it on both sides of the same row.
        EXPECT_FALSE(is_frame_background(image->at(std::uint32_t(cx), std::uint32_t(cy))));
        bool clear_left = false, clear_right = false;
        // The scan covers 40% of the width on each side of the centre. In a portrait 100 px wide
        // it looks at 40 px each way and leaves the outer 10 px, with the border, alone. One
        // background pixel on a side is enough to count that side as clear.
        const int reach = int(node.size.x * 0.4f);
        for (int d = 1; d <= reach; ++d) {
            clear_left = clear_left || is_frame_background(image->at(std::uint32_t(cx - d), std::uint32_t(cy)));
            clear_right = clear_right || is_frame_background(image->at(std::uint32_t(cx + d), std::uint32_t(cy)));
        }
        EXPECT_TRUE(clear_left && clear_right);
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::ui

// A hero list card, the current hero's detailed card and the ability bar,
// drawn on the software device with the program's font and images.
#include "../../render_app.hpp"
#include "engine/defaults/default_plugins.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/time.hpp"
#include "hero_panels_assets_embedded.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/character_list.hpp"
#include "game_state/playing/ui/character_pa.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "network/network.hpp"
#include "shell/button_style.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velmorin::game_state::playing::ui {
namespace {

using engine::Entity;

// A single test builds an app in the playing state, spawns two players and a hero on each side,
// steps the app until the panels have been drawn, and reads the frame back once. Each colour check
// then counts the pixels near a reference colour inside a rectangle taken from a node's computed
// layout. The helpers chain up for this: box_of gives the rectangle, count_in walks it, and pixel
// and near judge each point. No update may come between reading the image and looking up the
// boxes, or the two would describe different frames.
struct Rgb {
    int r, g, b;
};
// Leaves alpha out, so the checks compare colour alone. The coordinates must lie inside the image:
// the cast turns a negative one into a huge unsigned value.
Rgb pixel(const engine::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.at(std::uint32_t(x), std::uint32_t(y));
    return {p[0], p[1], p[2]};
}
// The tolerance is inclusive and holds for each channel separately: around {255, 69, 0} with 40,
// {215, 109, 40} still matches and {214, 69, 0} does not.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// The far edges are excluded, so x0 = 10 and x1 = 12 cover columns 10 and 11. An empty or inverted
// rectangle counts 0.
int count_in(const engine::RgbaImage& image, int x0, int y0, int x1, int y1, Rgb colour, int tolerance) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(pixel(image, x, y), colour, tolerance)) ++count;
    return count;
}

struct Box {
    int x0, y0, x1, y1;
};
// Where a node was drawn, in physical pixels.
Box box_of(engine::World& w, Entity e) {
    const engine::ComputedNode& node = *w.get<engine::ComputedNode>(e);
    // The far edge is truncated after the sum, not before: a node at 10.6 with a width of 20.6
    // spans 10 to 31.
    return {int(node.position.x), int(node.position.y), int(node.position.x + node.size.x),
            int(node.position.y + node.size.y)};
}
int count_in(const engine::RgbaImage& image, Box box, Rgb colour, int tolerance) {
    return count_in(image, box.x0, box.y0, box.x1, box.y1, colour, tolerance);
}

TEST(HeroPanelsRender, CardsAndAbilityBar) {
    engine::App app;
    testing::add_headless_render_defaults(app, hero_panels_assets_embedded_table(), std::chrono::milliseconds(100));
    app.init_state(GameState::Playing);
    app.add_message<network::NetworkServerResponseEvent>();
    app.add_plugin(button_style::ButtonStylePlugin{});
    app.init_resource<common::SettingsResource>();
    app.add_plugin(common::LocalizationPlugin{});
    app.add_plugin(PlayingUiPlugin{});
    engine::World& w = app.world();
    // At this scale a length of 10 logical units covers 15 physical pixels, so the pixel counts
    // expected below depend on it.
    w.insert_resource(engine::UiScale{1.5f});
    w.insert_resource(network::Network{"127.0.0.1:9"});
    common::init_ability_icons(w);
    common::AssetsResource assets;
    auto& server = w.resource<engine::AssetServer>();
    assets.font = server.load<engine::FontSource>("fonts/Lato-Medium.ttf");
    assets.coins_image = server.load<engine::Image>("coins.png");
    assets.move_image = server.load<engine::Image>("move.png");
    assets.hourglass_ok_image = server.load<engine::Image>("hourglass_ok.png");
    assets.hourglass_ko_image = server.load<engine::Image>("hourglass_ko.png");
    common::class_assets_mut(assets, model::HeroClass::Warrior).skin_image =
        server.load<engine::Image>("3d_model/warrior/warrior.png");
    w.insert_resource(std::move(assets));
    // The loads above only hand out handles; waiting here keeps the drawn frame from depending on
    // how fast the files arrive.
    server.wait_for_all(w);
    w.spawn(engine::camera_2d());

    // The player without the Enemy marker also holds the turn, because the opponent's turn would
    // block the ability bar.
    w.spawn(common::PlayerComponent{model::Player{.id = "p1", .name = "Ada"}}, common::Gold{700},
            three_d::CurrentPlayingPlayer{});
    w.spawn(common::PlayerComponent{model::Player{.id = "p2", .name = "Bo", .order = 1}}, common::Gold{300},
            common::Enemy{});
    app.update();

    // A warrior with 37 of 100 health, 2 PA spent, an ability it can pay for and one it cannot.
    std::optional<model::AbilityId> cheap, dear;
    // Costs are asked of the program, so the test is not tied to particular abilities. Six points
    // less the two spent leave 4: a cost of 4 is still affordable, 5 is not.
    for (std::size_t id = 12; id < 24; ++id) {
        const std::int32_t cost = character_ability::ability_pa_cost(model::AbilityId(id));
        if (!cheap && cost > 0 && cost <= 4) cheap = model::AbilityId(id);
        if (!dear && cost > 4) dear = model::AbilityId(id);
    }
    ASSERT_TRUE(cheap);
    model::Hero hero{.name = "Aldric"};
    // The affordable ability goes in first, since the checks at the end take buttons[0] for it and
    // buttons[1] for the dear one.
    hero.abilities = {*cheap};
    if (dear) hero.abilities.push_back(*dear);
    three_d::CharacterActionDone done;
    done.spent.push_back({model::CharacteristicKind::PA, 2});
    three_d::AbilityEffectReceived received;
    // Health follows from the effects received: 100 less 63 leaves the 37 at which the bar is
    // split below.
    received.effects.push_back(model::AbilityEffect::Damage{63});
    w.spawn(three_d::CharacterComponent{.hero = hero, .id = "c1"}, done, received, three_d::CurrentCharacter{});
    w.spawn(three_d::CharacterComponent{.id = "e1"}, three_d::CharacterActionDone{}, three_d::AbilityEffectReceived{},
            common::Enemy{});

    for (int i = 0; i < 12; ++i) app.update();

    auto& context = w.resource<engine::RenderContext>();
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    ASSERT_TRUE(image) << image.error();
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/hero_panels.png"), *image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);


    Entity card = Entity::placeholder(), fill = Entity::placeholder(), pa = Entity::placeholder();
    // The enemy hero has a list card too, so it is filtered out; should several cards match, the
    // last one visited is kept.
    for (Entity e : w.entities()) {
        if (w.has<character_list::UiCharacterListEvent>(e) && !w.has<common::Enemy>(e)) card = e;
    }
    ASSERT_FALSE(card.is_placeholder());
    // The first health fill and PA badge found under the list card.
    std::vector<Entity> stack{card};
    // Walks down from the card alone, which keeps the health bar and badge of the detailed card
    // out of the search. A later match overwrites an earlier one.
    while (!stack.empty()) {
        const Entity e = stack.back();
        stack.pop_back();
        if (w.has<ui_component::character_health_bar::UiCharacterHealthBar>(e)) fill = e;
        // The parent is kept because the slate is counted over the whole badge, not just over the
        // marked entity.
        if (w.has<character_pa::UiPA>(e)) pa = w.get<engine::Parent>(e)->get();
        if (const engine::Children* children = w.get<engine::Children>(e))
            for (Entity child : *children) stack.push_back(child);
    }
    // The list card is green as the current character's; its fill is orange over 37 % of its bar.
    const Rgb green{64, 217, 64};
    EXPECT_GT(count_in(*image, box_of(w, card), green, 30), 500);
    const Rgb orange{255, 69, 0};
    // The fill's parent spans the full bar, so its width stands for 100 %.
    const Box bar = box_of(w, w.get<engine::Parent>(fill)->get());
    // Multiplying before dividing keeps the integer result exact enough: a bar from 100 to 300
    // splits at 100 + 7400 / 100 = 174.
    const int split = bar.x0 + (bar.x1 - bar.x0) * 37 / 100;
    // The insets keep the bar's edges and the blended columns around the split out of both counts.
    EXPECT_GT(count_in(*image, {bar.x0 + 2, bar.y0 + 2, split - 2, bar.y1 - 2}, orange, 40), 30);
    EXPECT_LT(count_in(*image, {split + 3, bar.y0, bar.x1, bar.y1}, orange, 40), 5);
    const Rgb slate{73, 97, 129};
    EXPECT_GT(count_in(*image, box_of(w, pa), slate, 12), 50);

    // The ability bar: the affordable ability's button in ability blue.
    std::vector<Entity> buttons;
    // The move button carries the same event component and is skipped. The rest are taken in the
    // world's entity order, which has to follow the hero's ability order for the indices below.
    for (Entity e : w.entities())
        if (const auto* event = w.get<character_ability::UiCharacterAbilityEvent>(e))
            if (event->ability != character_ability::move_button) buttons.push_back(e);
    ASSERT_FALSE(buttons.empty());
    EXPECT_GT(count_in(*image, box_of(w, buttons[0]), slate, 12), 500);
    if (dear) {
        // The dear one's cost in warning red, just above its button.
        ASSERT_EQ(buttons.size(), 2u);
        Box above = box_of(w, buttons[1]);
        // The bottom takes the old top before the top moves up: a button starting at 600 gives
        // rows 560 to 599.
        above.y1 = above.y0;
        above.y0 -= 40;
        const Rgb red{255, 30, 54};
        EXPECT_GT(count_in(*image, above, red, 40), 20);
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::ui

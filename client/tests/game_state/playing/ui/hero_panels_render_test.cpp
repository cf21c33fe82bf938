// A hero list card, the current hero's detailed card and the ability bar,
// drawn on the software device with the program's font and images.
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
#include "game_state/playing/ui/hero_panels.hpp"
#include "shell/button_style.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velmorin::game_state::playing::ui {
namespace {

using engine::Entity;

struct Rgb {
    int r, g, b;
};
Rgb pixel(const engine::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.at(std::uint32_t(x), std::uint32_t(y));
    return {p[0], p[1], p[2]};
}
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
int count_in(const engine::RgbaImage& image, int x0, int y0, int x1, int y1, Rgb colour, int tolerance) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(pixel(image, x, y), colour, tolerance)) ++count;
    return count;
}

engine::Node placed(float left, float top, float width, float height) {
    engine::Node node;
    node.position_type = engine::PositionType::Absolute;
    node.left = engine::px(left);
    node.top = engine::px(top);
    if (width > 0) node.width = engine::px(width);
    if (height > 0) node.height = engine::px(height);
    return node;
}

TEST(HeroPanelsRender, CardsAndAbilityBar) {
    engine::App app;
    engine::DefaultPlugins defaults;
    defaults.primary_window = std::nullopt;  // headless, 1280 x 720
    defaults.render_validation = true;
    defaults.embedded = engine::EmbeddedSource{{hero_panels_assets_embedded_table()}};
    app.add_plugin(defaults);
    app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(100)));
    app.init_state(GameState::Playing);
    app.add_message<network::NetworkServerResponseEvent>();
    app.add_message<three_d::UiPlayerEvent>();
    app.add_plugin(button_style::ButtonStylePlugin{});
    app.init_resource<common::SettingsResource>();
    app.add_plugin(common::LocalizationPlugin{});
    app.add_plugin(HeroPanelsPlugin{});
    engine::World& w = app.world();
    w.insert_resource(engine::UiScale{2.0f});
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
    server.wait_for_all(w);
    w.spawn(engine::camera_2d());

    w.spawn(placed(10, 10, 0, 0), character_list::UiCharacterListContainer{});
    w.spawn(placed(100, 10, 0, 0), character_current_info::UiCharacterCurrentInfoContainer{});
    const Entity footer = w.spawn(placed(0, 290, 600, 60));
    const Entity bar = w.spawn(character_ability::ability_container_node(), character_ability::UiAbilityContainer{});
    w.add_child(footer, bar);
    w.spawn(common::PlayerComponent{model::Player{.id = "p1"}}, common::Gold{0}, three_d::CurrentPlayingPlayer{});

    // A warrior with 37 of 100 health, 2 PA spent, an ability it can pay for and one it cannot.
    std::optional<model::AbilityId> cheap, dear;
    for (std::size_t id = 12; id < 24; ++id) {
        const std::int32_t cost = character_ability::ability_pa_cost(model::AbilityId(id));
        if (!cheap && cost > 0 && cost <= 4) cheap = model::AbilityId(id);
        if (!dear && cost > 4) dear = model::AbilityId(id);
    }
    ASSERT_TRUE(cheap);
    model::Hero hero{.name = "Aldric"};
    hero.abilities = {*cheap};
    if (dear) hero.abilities.push_back(*dear);
    three_d::CharacterActionDone done;
    done.spent.push_back({model::CharacteristicKind::PA, 2});
    three_d::AbilityEffectReceived received;
    received.effects.push_back(model::AbilityEffect::Damage{63});
    w.spawn(three_d::CharacterComponent{.hero = hero, .id = "c1"}, done, received, three_d::CurrentCharacter{});

    for (int i = 0; i < 12; ++i) app.update();

    auto& context = w.resource<engine::RenderContext>();
    EXPECT_EQ(context.last_status, engine::FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    ASSERT_TRUE(image) << image.error();
    EXPECT_TRUE(engine::write_png(std::string(VELMORIN_RENDER_OUT "/hero_panels.png"), *image));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);


    // The list card (64 x 92 logical at 10, 10, scale 2): green as the current character's,
    // its health fill orange over the left 37 % of the bar, its PA badge slate blue.
    const Rgb green{64, 217, 64};
    EXPECT_GT(count_in(*image, 20, 20, 148, 204, green, 30), 500);
    const Rgb fill{255, 69, 0};
    const int left_fill = count_in(*image, 28, 28, 66, 50, fill, 40);
    const int right_fill = count_in(*image, 76, 28, 140, 50, fill, 40);
    EXPECT_GT(left_fill, 100);
    EXPECT_LT(right_fill, 10);
    const Rgb slate{73, 97, 129};
    EXPECT_GT(count_in(*image, 20, 150, 148, 204, slate, 12), 150);
    // The detailed card, right of it, has its characteristic chips.
    EXPECT_GT(count_in(*image, 200, 20, 480, 400, fill, 40), 300);
    // The ability bar at the bottom: the affordable ability in ability blue.
    EXPECT_GT(count_in(*image, 0, 560, 1280, 720, slate, 12), 1000);
    if (dear) {
        // The dear one's cost in warning red, above its button.
        const Rgb red{255, 30, 54};
        EXPECT_GT(count_in(*image, 0, 520, 1280, 720, red, 40), 20);
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::ui

#include "game_state/squads/plugin.hpp"

#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/list_scroll.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/save_plugins.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "temp_user_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmorin::game_state::squads {
namespace {

using Kind = SquadsEvent::Kind;
using common::SquadsResource;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

model::Hero hero_with(std::vector<model::EquipmentId> equipment, model::HeroClass hero_class = model::HeroClass::Warrior) {
    model::Hero hero;
    hero.class_ = hero_class;
    hero.equipments = std::move(equipment);
    return hero;
}

TEST(SquadsRules, DeleteKeepsTheSelectedSquadSelected) {
    struct Case {
        std::uint64_t selected;
        std::size_t removed;
        std::size_t length_after;
        std::uint64_t expected;
    };
    const std::vector<Case> cases = {
        {3, 1, 4, 2},  // five squads, one before the selected one removed: the same squad, one place up
        {3, 4, 4, 3},  // one after it removed
        {3, 3, 4, 3},  // the selected one removed: the squad that moves into its place
        {4, 4, 4, 3},  // the selected last squad removed: the new last one
        {0, 0, 0, 0},  // the only squad removed
        {7, 0, 2, 1},  // already past the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(selected_after_delete(c.selected, c.removed, c.length_after), c.expected)
            << c.selected << " " << c.removed << " " << c.length_after;
}

TEST(SquadsRules, CostTurnsRedOnlyAboveTheLimit) {
    EXPECT_EQ(squad_cost_color(10000), engine::Color::srgb(0.5f, 0.5f, 0.1f, 1.0f));
    EXPECT_EQ(squad_cost_color(0), engine::Color::srgb(0.5f, 0.5f, 0.1f, 1.0f));
    EXPECT_EQ(squad_cost_color(10001), engine::Color::srgb(1.0f, 0.15f, 0.15f, 1.0f));
}

TEST(ListScroll, WheelDragClampAndThumb) {
    using common::ListMeasure;
    const ListMeasure tall{400.0f, 1600.0f, 1.0f};
    // Lines are 40 px, pixels as they come; up scrolls towards the top.
    EXPECT_FLOAT_EQ(common::scrolled_offset(200.0f, 1.0f * common::wheel_line_pixels, 0.0f, false, tall), 160.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(200.0f, 2.5f * common::wheel_line_pixels, 0.0f, false, tall), 100.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(200.0f, 15.0f, 0.0f, false, tall), 185.0f);
    // Dragging the pressed thumb moves the content c / v times as far; a loose thumb does nothing.
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, 0.0f, 10.0f, true, tall), 40.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, 0.0f, 10.0f, false, tall), 0.0f);
    // Wheel first, then drag, then the clamp to [0, (c - v) k].
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, 40.0f, 20.0f, true, tall), 40.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, 4000.0f, 0.0f, false, tall), 0.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, -40000.0f, 0.0f, false, tall), 1200.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, -40000.0f, 0.0f, false, {400.0f, 1600.0f, 0.5f}), 600.0f);

    const common::ThumbGeometry end = common::thumb_geometry(1200.0f, tall);
    EXPECT_FLOAT_EQ(end.height_percent, 25.0f);
    EXPECT_FLOAT_EQ(end.top_percent, 75.0f);

    EXPECT_FALSE(common::list_scrollable({0.0f, 100.0f, 1.0f}));  // not laid out yet
    EXPECT_FALSE(common::list_scrollable({400.0f, 400.0f, 1.0f}));
    EXPECT_TRUE(common::list_scrollable({400.0f, 401.0f, 1.0f}));
    EXPECT_FALSE(common::list_scrollable({400.0f, 401.0f, 1.0f}, 1.0f));
}

// The screen with the real squad savers, writing into a folder of its own.
struct SquadsApp {
    velmorin::testing::TempUserData data;
    engine::App app;

    explicit SquadsApp(std::vector<model::Squad> squads, std::uint64_t selected = 0, bool laid_out = false) {
        app.add_plugin(engine::MinimalPlugins{});
        if (laid_out) app.add_plugin(engine::UiPlugin{});
        app.init_state(GameState::Home);
        app.add_plugins(common::UserDataWriterPlugin{}, common::SaveSquadPlugin{});
        app.add_message<engine::MouseWheel>();
        app.add_message<engine::MouseMotion>();
        app.add_message<toast::ToastEvent>();
        SquadsResource resource;
        resource.squads = std::move(squads);
        resource.selected = selected;
        resource.edited = 9;
        app.insert_resource(std::move(resource));
        app.insert_resource(common::SettingsResource{});
        app.add_plugin(common::LocalizationPluginFor<engine::Text>{});
        app.add_plugin(SquadsPlugin{});
        enter(GameState::Squads);
        app.update();  // the list is built once more when the screen first sees the squads
    }
    void enter(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
    engine::World& world() { return app.world(); }
    const SquadsResource& squads() { return world().resource<SquadsResource>(); }
    std::vector<engine::Entity> buttons(SquadsEvent event) {
        return entities_with<SquadsEvent>(world(), [&](const SquadsEvent& e) { return e == event; });
    }
    void press(SquadsEvent event) {
        auto found = buttons(event);
        ASSERT_FALSE(found.empty());
        set_interaction(world(), found.front(), engine::Interaction::Pressed);
        app.update();
    }
    std::optional<GameState> requested() { return world().resource<engine::NextState<GameState>>().pending; }
    std::string list_text() { return text_under(world(), entities_with<SquadsContainer>(world()).at(0)); }
    common::SquadsFileContent saved() {
        EXPECT_TRUE(world().resource<common::UserDataWriterResource>().writer->flush().empty());
        auto file = common::decode_squads_file(data.read(std::string(common::squads_key)));
        EXPECT_TRUE(file) << file.error();
        return file ? std::move(file.value()) : common::SquadsFileContent{};
    }
};

TEST(SquadsScreen, RowsShowNamesClassesCostsAndTheSelection) {
    model::Squad big{"Big", {}};
    for (int i = 0; i < 20; ++i) big.squad.push_back(hero_with({model::EquipmentId::SuperSword}));
    SquadsApp test({{"Empty", {}}, {"Duo", {hero_with({}), hero_with({}, model::HeroClass::Bowman)}}, big}, 1);
    EXPECT_EQ(test.list_text(), "Empty|0|Duo|1000|Big|14000|Create squad");
    EXPECT_EQ(entities_with<engine::Camera2d>(test.world()).size(), 1u);
    EXPECT_EQ(test.buttons({Kind::Create}).size(), 2u);

    // One picture per hero; the green disc only on the selected row.
    std::size_t pictures = entities_with<engine::UiImage>(test.world(), [](const engine::UiImage& image) {
                               return image.image_size == std::nullopt;
                           }).size();
    EXPECT_GE(pictures, 22u);
    auto disc_of = [&](std::size_t index) {
        engine::Entity select = test.buttons({Kind::Select, index}).at(0);
        engine::Entity dot = test.world().get<engine::Children>(select)->entities.at(0);
        return test.world().get<engine::BackgroundColor>(dot)->color;
    };
    EXPECT_EQ(disc_of(1), engine::Color::srgb(0.25f, 0.85f, 0.25f, 1.0f));
    EXPECT_EQ(disc_of(0), engine::Color::transparent());
}

TEST(SquadsScreen, SelectEditDeleteAndStaleRows) {
    std::vector<model::Squad> five;
    for (const char* name : {"A", "B", "C", "D", "E"}) five.push_back({name, {hero_with({})}});
    SquadsApp test(five, 3);

    // The selected squad's select button neither acts nor recolours.
    engine::Entity selected = test.buttons({Kind::Select, 3}).at(0);
    set_interaction(test.world(), selected, engine::Interaction::Hovered);
    test.app.update();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(selected)->color, common::menu_button_rest_color);

    test.press({Kind::Delete, 1});
    EXPECT_EQ(test.squads().squads.size(), 4u);
    EXPECT_EQ(test.squads().selected, 2u);  // still D
    EXPECT_EQ(test.squads().edited, 9u);
    // Until the rows follow, a row of the old list names another squad (D's delete now names E) or none.
    const SquadsResource after_delete = test.squads();
    for (SquadsEvent stale : {SquadsEvent{Kind::Delete, 3}, SquadsEvent{Kind::Edit, 4}, SquadsEvent{Kind::Select, 2}})
        set_interaction(test.world(), test.buttons(stale).at(0), engine::Interaction::Pressed);
    test.app.update();
    EXPECT_EQ(test.squads(), after_delete);
    EXPECT_FALSE(test.requested());
    test.app.update();  // the rows follow one frame later
    EXPECT_EQ(test.list_text(), "A|500|C|500|D|500|E|500|Create squad");

    // A row of the old list naming a squad past the end changes nothing.
    test.world().spawn(engine::Node{}, engine::Interaction::Pressed, SquadsEvent{Kind::Delete, 4},
                       engine::BackgroundColor{});
    const SquadsResource before = test.squads();
    test.app.update();
    EXPECT_EQ(test.squads(), before);

    test.press({Kind::Select, 0});
    EXPECT_EQ(test.squads().selected, 0u);
    test.press({Kind::Edit, 2});
    EXPECT_EQ(test.squads().edited, 2u);
    EXPECT_EQ(test.squads().selected, 0u);
    EXPECT_EQ(test.requested(), GameState::SquadEdition);
}

// A name too long for its card is clipped to the card's width, its start in view.
TEST(SquadsScreen, ALongNameStaysInItsCard) {
    const std::vector<model::Squad> squads = {{"Ab", {}}, {std::string(32, 'W'), {}}};
    SquadsApp test(squads, 0, true);
    test.app.update();
    for (const auto& [index, overflows] : {std::pair{0u, false}, std::pair{1u, true}}) {
        SCOPED_TRACE(index);
        const engine::Entity card = test.buttons({Kind::Edit, index}).at(0);
        const std::vector<engine::Entity> names = entities_with<engine::Text>(
            test.world(), [&](const engine::Text& t) { return t.text == squads[index].name; });
        ASSERT_EQ(names.size(), 1u);
        const engine::Entity name = names[0];
        const engine::Entity box = test.world().get<engine::Parent>(name)->get();
        EXPECT_TRUE(clips(test.world().get<engine::Node>(box)->overflow.x));
        const engine::ComputedNode name_box = *test.world().get<engine::ComputedNode>(name);
        const engine::ComputedNode line_box = *test.world().get<engine::ComputedNode>(box);
        const engine::ComputedNode card_box = *test.world().get<engine::ComputedNode>(card);
        EXPECT_EQ(name_box.size.x > line_box.size.x, overflows);
        EXPECT_GE(line_box.position.x, card_box.position.x);
        EXPECT_LE(line_box.position.x + line_box.size.x, card_box.position.x + card_box.size.x);
        if (overflows) EXPECT_NEAR(name_box.position.x, line_box.position.x, 1.0f);
        else EXPECT_NEAR(name_box.position.x + name_box.size.x / 2, line_box.position.x + line_box.size.x / 2, 1.0f);
    }
}

// The squad the player chose stays the one played, on screen, in the file and back home.
TEST(SquadsScreen, DeletingASquadAboveTheSelectedOneKeepsItSelected) {
    SquadsApp test({{"Alpha", {}}, {"Bravo", {hero_with({})}}, {"Charlie", {}}}, 1);
    test.press({Kind::Delete, 0});
    ASSERT_EQ(test.squads().squads.size(), 2u);
    EXPECT_EQ(test.squads().squads[test.squads().selected].name, "Bravo");
    EXPECT_EQ(test.squads().edited, 9u);
    test.app.update();
    EXPECT_EQ(test.list_text(), "Bravo|500|Charlie|0|Create squad");
    test.press({Kind::Back});
    test.enter(GameState::Home);
    const common::SquadsFileContent file = test.saved();
    ASSERT_EQ(file.squads.size(), 2u);
    EXPECT_EQ(file.squads[file.selected].name, "Bravo");
}

TEST(SquadsScreen, DeletingTheLastSquads) {
    SquadsApp test({{"A", {}}, {"B", {}}}, 1);
    test.press({Kind::Delete, 1});
    EXPECT_EQ(test.squads().selected, 0u);
    test.app.update();
    test.press({Kind::Delete, 0});
    EXPECT_TRUE(test.squads().squads.empty());
    EXPECT_EQ(test.squads().selected, 0u);
    test.app.update();
    EXPECT_EQ(test.list_text(), "Create squad");
}

TEST(SquadsScreen, CreateAsksForANameAndOpensTheNewSquad) {
    SquadsApp test(std::vector<model::Squad>{{"A", {}}});
    // A name that arrives while no squad is being created is dropped.
    test.world().write_message(common::InputTextEvent{"Stray"});
    test.app.update();
    EXPECT_EQ(test.squads().squads.size(), 1u);

    test.press({Kind::Create});
    EXPECT_EQ(test.requested(), GameState::InputText);
    EXPECT_EQ(test.world().resource<common::InputTextResource>(),
              (common::InputTextResource{32, "Enter squad name", GameState::Squads}));

    // A second name in the same frame makes no second squad.
    test.enter(GameState::InputText);
    test.world().write_message(common::InputTextEvent{""});
    test.world().write_message(common::InputTextEvent{"Again"});
    test.enter(GameState::Squads);
    ASSERT_EQ(test.squads().squads.size(), 2u);
    EXPECT_EQ(test.squads().squads[1], (model::Squad{"", {}}));
    EXPECT_EQ(test.squads().edited, 1u);
    EXPECT_EQ(test.requested(), GameState::SquadEdition);
}

TEST(SquadsScreen, PlayChecksTheSelectedSquad) {
    // Twenty bare heroes cost exactly the limit; one more piece of equipment passes it.
    model::Squad limit{"Limit", std::vector<model::Hero>(20, hero_with({}))};
    model::Squad over = limit;
    over.squad[0].equipments.push_back(model::EquipmentId::SuperSword);
    for (auto [squad, plays] : {std::pair{limit, true}, std::pair{over, false}}) {
        SquadsApp test({squad});
        test.press({Kind::Play});
        EXPECT_EQ(test.requested() == GameState::MatchMaking, plays) << squad.name;
    }
    SquadsApp back({limit});
    back.press({Kind::Back});
    EXPECT_EQ(back.requested(), GameState::Home);
}

}  // namespace
}  // namespace velmorin::game_state::squads

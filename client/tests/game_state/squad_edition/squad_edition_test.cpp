/*
 * Checks the screen where one squad's heroes are added, removed, opened and played. The first
 * tests call the rules directly: cost figures, stat chips and the height of the corner buttons.
 * The others run the screen in an app whose squads resource holds a selected squad and a different
 * edited one, press its buttons by setting their interaction, and read back the resource, the
 * requested state, the texts or the saved file. Several depend on frame order, because the cards
 * are rebuilt a frame after the squad changes.
 */
#include "game_state/squad_edition/plugin.hpp"

#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/save_plugins.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "temp_user_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmorin::game_state::squad_edition {
namespace {

using Kind = SquadEditionItem::Kind;
using common::SquadsResource;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// Olive is the cost colour up to and including the limit, red the colour above it.
constexpr engine::Color olive = engine::Color::srgb(0.5f, 0.5f, 0.1f, 1.0f);
constexpr engine::Color red = engine::Color::srgb(1.0f, 0.15f, 0.15f, 1.0f);

// Fields not set here keep the model's defaults, so hero("A") is a warrior without equipment.
model::Hero hero(std::string name, model::HeroClass hero_class = model::HeroClass::Warrior,
                 std::vector<model::EquipmentId> equipment = {}) {
    model::Hero h;
    h.name = std::move(name);
    h.class_ = hero_class;
    h.equipments = std::move(equipment);
    return h;
}

TEST(SquadEditionRules, CostFiguresColourAndFill) {
    struct Case {
        std::uint32_t cost;
        const char* text;
        engine::Color color;
        float fill;
    };
    // The limit itself still counts as affordable, and one point more turns the text red. The fill
    // is the share of 10000, so 2500 gives 25%, and it stops at 100% while the text keeps the real
    // cost.
    for (const Case& c : {Case{0, "0 / 10000", olive, 0.0f}, Case{2500, "2500 / 10000", olive, 25.0f},
                          Case{10000, "10000 / 10000", olive, 100.0f}, Case{10001, "10001 / 10000", red, 100.0f}}) {
        const SquadCostLook look = squad_cost_look(c.cost);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.color, c.color) << c.cost;
        EXPECT_FLOAT_EQ(look.fill_percent, c.fill) << c.cost;
    }
}

TEST(SquadEditionRules, ChipsShowTheMainThreeAndEveryOtherNonZeroValue) {
    auto texts = [](const model::Hero& h) {
        std::vector<std::string> shown;
        for (const HeroChip& chip : hero_chips(h)) shown.push_back(chip.text);
        return shown;
    };
    using V = std::vector<std::string>;
    // PV, PA and PM come first. Of the remaining values only those that are not 0 follow, which is
    // block for a bare warrior and dodge for a bare bowman.
    EXPECT_EQ(texts(hero("", model::HeroClass::Warrior)), (V{"PV 100", "PA 6", "PM 3", "Blk 20"}));
    EXPECT_EQ(texts(hero("", model::HeroClass::Bowman)), (V{"PV 80", "PA 6", "PM 3", "Dod 10"}));
    // A negative value keeps its sign; a bonus shows a value that was 0.
    EXPECT_EQ(texts(hero("", model::HeroClass::Warrior, {model::EquipmentId::BerserkerAxe})),
              (V{"PV 100", "PA 6", "PM 3", "Pow 40", "Res -10", "Blk 20"}));
    EXPECT_EQ(hero_chips(hero("")).front().color, engine::Color::srgb(1.0f, 0.27f, 0.0f, 1.0f));
}

// The two widths sit on either side of the switch: 620 is the first that keeps the buttons at the
// low position.
TEST(SquadEditionRules, CornerButtonsRiseInANarrowWindow) {
    EXPECT_EQ(footer_navigation_bottom(619.0f), 80.0f);
    EXPECT_EQ(footer_navigation_bottom(620.0f), 10.0f);
}

// The screen with the real squad savers, writing into a folder of its own.
struct SquadEditionApp {
    // Declared before the app, so the folder exists before the savers start and outlives them at
    // shutdown.
    velmorin::testing::TempUserData data;
    engine::App app;

    // The app starts on the squads screen and then changes state, so the edition screen is entered
    // by a real transition. The heroes under test go into squad 1, "Crew", while squad 0 is the
    // selected one, which shows whether an action touches the edited or the selected squad.
    // hero_edited starts at 7, past every hero in these tests, so any write to it is noticed.
    SquadEditionApp(std::vector<model::Hero> heroes, common::Language language = common::Language::English) {
        app.add_plugin(engine::MinimalPlugins{});
        app.init_state(GameState::Squads);
        app.add_plugins(common::UserDataWriterPlugin{}, common::SaveSquadPlugin{});
        app.add_message<engine::MouseWheel>();
        app.add_message<engine::MouseMotion>();
        app.add_message<toast::ToastEvent>();
        SquadsResource resource;
        resource.squads = {{"Other", {hero("O")}}, {"Crew", std::move(heroes)}};
        resource.selected = 0;
        resource.edited = 1;
        resource.hero_edited = 7;
        app.insert_resource(std::move(resource));
        app.insert_resource(common::SettingsResource{1.0f, 1.0f, language});
        app.add_plugin(common::LocalizationPluginFor<engine::Text>{});
        app.add_plugin(SquadEditionPlugin{});
        enter(GameState::SquadEdition);
        app.update();
    }
    void enter(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
    engine::World& world() { return app.world(); }
    const SquadsResource& squads() { return world().resource<SquadsResource>(); }
    // Finds the button by its whole item, kind and index, and runs one frame with it pressed. A
    // missing button ends only this helper: the failure is recorded and the calling test goes on.
    void press(SquadEditionItem item) {
        auto found = entities_with<SquadEditionItem>(world(), [&](const SquadEditionItem& e) { return e == item; });
        ASSERT_FALSE(found.empty());
        set_interaction(world(), found.front(), engine::Interaction::Pressed);
        app.update();
    }
    // The state asked for but not yet entered, empty when nothing was requested. Read it before
    // the next frame, which may take the request.
    std::optional<GameState> requested() { return world().resource<engine::NextState<GameState>>().pending; }
    // Flushes the writer first so that pending writes are in the folder, then decodes the file
    // itself, so the check covers what was stored and not what is in memory. A file that cannot be
    // decoded fails the test and gives empty content.
    common::SquadsFileContent saved() {
        EXPECT_TRUE(world().resource<common::UserDataWriterResource>().writer->flush().empty());
        auto file = common::decode_squads_file(data.read(std::string(common::squads_key)));
        EXPECT_TRUE(file) << file.error();
        return file ? std::move(file.value()) : common::SquadsFileContent{};
    }
    std::string cards() { return text_under(world(), entities_with<SquadHeroContainer>(world()).at(0)); }
    // With no match at() throws, which ends the test at once.
    engine::Entity one(auto pred) { return entities_with<SquadEditionItem>(world(), pred).at(0); }
    std::string cost_text() {
        return world().get<engine::Text>(one([](const SquadEditionItem& i) { return i.kind == Kind::CostText; }))->text;
    }
};

TEST(SquadEditionScreen, CardsTitleAndCostCard) {
    SquadEditionApp test({hero("Ann"), hero("", model::HeroClass::Bowman)}, common::Language::French);
    test.app.update();  // the rebuilt cards' labels are translated a frame later
    // The unnamed hero is shown by its class. Only the label of the add button is in French here;
    // names, chips and costs stay as they are.
    EXPECT_EQ(test.cards(), "Ann|PV 100|PA 6|PM 3|Blk 20|500|Bowman|PV 80|PA 6|PM 3|Dod 10|500|Ajouter un héros");
    EXPECT_EQ(test.cost_text(), "1000 / 10000");
    EXPECT_EQ(entities_with<engine::Camera2d>(test.world()).size(), 1u);
    bool titled = false;
    for (engine::Entity e : entities_with<engine::Text>(test.world()))
        titled |= test.world().get<engine::Text>(e)->text == "Équipe Crew";
    EXPECT_TRUE(titled);
    auto bars = entities_with<ui::SquadCostBar>(test.world());
    ASSERT_EQ(bars.size(), 1u);
    // Two bare heroes cost 500 each, and 1000 of 10000 fills a tenth of the bar.
    EXPECT_EQ(test.world().get<engine::Node>(bars[0])->width, engine::percent(10.0f));
}

TEST(SquadEditionScreen, RemovingHeroesRebuildsTheCardsAndTheCost) {
    SquadEditionApp test({hero("A"), hero("B", model::HeroClass::Warrior, {model::EquipmentId::SuperSword}), hero("C")});
    test.press({Kind::RemoveHero, 1});
    EXPECT_EQ(test.squads().squads[1].squad.size(), 2u);
    // Removing a hero must not touch the hero being edited.
    EXPECT_EQ(test.squads().hero_edited, 7u);
    // Until the cards follow, B's old card names C: pressing it opens and removes nothing.
    const SquadsResource after_removal = test.squads();
    // Both old buttons with index 1 are pressed by hand, without a frame between them, so the next
    // update meets them while the squad is already shorter than the cards.
    for (Kind kind : {Kind::RemoveHero, Kind::EditHero})
        set_interaction(test.world(), test.one([&](const SquadEditionItem& i) { return i == SquadEditionItem{kind, 1}; }),
                        engine::Interaction::Pressed);
    test.app.update();
    EXPECT_EQ(test.squads(), after_removal);
    EXPECT_FALSE(test.requested());
    test.app.update();
    // A and C are left at 500 each; B's cost went with its sword.
    EXPECT_EQ(test.cost_text(), "1000 / 10000");
    auto removes = entities_with<SquadEditionItem>(
        test.world(), [](const SquadEditionItem& i) { return i.kind == Kind::RemoveHero; });
    std::vector<std::size_t> indices;
    for (engine::Entity e : removes) indices.push_back(test.world().get<SquadEditionItem>(e)->index);
    // Sorted because the order in which entities are found says nothing about card order.
    std::sort(indices.begin(), indices.end());
    // The rebuilt cards are numbered anew, so C, once hero 2, now answers to index 1.
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1}));

    // A card of the old list naming a hero past the end opens and removes nothing.
    for (Kind kind : {Kind::RemoveHero, Kind::EditHero}) {
        test.world().spawn(engine::Node{}, engine::Interaction::Pressed, SquadEditionItem{kind, 2},
                           engine::BackgroundColor{});
    }
    // Taken after the two buttons are spawned and before the frame that handles them. Index 2 is
    // the first one past the two heroes left.
    const SquadsResource before = test.squads();
    test.app.update();
    EXPECT_EQ(test.squads(), before);
    EXPECT_FALSE(test.requested());

    // The same kind of press works once the cards match the squad again, which shows that the
    // refusals above were about stale cards only.
    test.press({Kind::EditHero, 1});
    EXPECT_EQ(test.squads().hero_edited, 1u);
    EXPECT_EQ(test.requested(), GameState::HeroEdition);
}

TEST(SquadEditionScreen, AddHeroAsksForANameAndOpensTheNewHero) {
    SquadEditionApp test({hero("A")});
    // No hero is being added yet, so a name arriving now must be dropped.
    test.world().write_message(common::InputTextEvent{"Stray"});
    test.app.update();
    EXPECT_EQ(test.squads().squads[1].squad.size(), 1u);

    test.press({Kind::AddHero});
    EXPECT_EQ(test.requested(), GameState::InputText);
    // The resource tells the text screen what to ask for and which state to come back to.
    EXPECT_EQ(test.world().resource<common::InputTextResource>(),
              (common::InputTextResource{16, "Enter hero name", GameState::SquadEdition}));
    // The name is written while the text screen is up and is used on the way back, as the edition
    // screen is entered again.
    test.enter(GameState::InputText);
    test.world().write_message(common::InputTextEvent{"Zoé"});
    test.world().write_message(common::InputTextEvent{"Again"});  // makes no second hero
    test.enter(GameState::SquadEdition);
    ASSERT_EQ(test.squads().squads[1].squad.size(), 2u);
    // The new hero is equal to a default one in everything but its name.
    EXPECT_EQ(test.squads().squads[1].squad[1], hero("Zoé"));
    // It was appended, so its index is the old size, 1, and the screen goes straight on to editing
    // it.
    EXPECT_EQ(test.squads().hero_edited, 1u);
    EXPECT_EQ(test.requested(), GameState::HeroEdition);
}

TEST(SquadEditionScreen, PlaySelectsThePlayableSquadOnly) {
    // An empty squad costs 0 and is well under the limit, yet Play must neither start a match nor
    // change the selection.
    SquadEditionApp empty({});
    empty.press({Kind::Play});
    EXPECT_FALSE(empty.requested());
    EXPECT_EQ(empty.squads().selected, 0u);
    EXPECT_EQ(empty.cost_text(), "0 / 10000");

    SquadEditionApp crew({hero("A")});
    crew.press({Kind::Play});
    EXPECT_EQ(crew.requested(), GameState::MatchMaking);
    // Play makes the edited squad the selected one, so the match uses the squad on screen and not
    // the one chosen before.
    EXPECT_EQ(crew.squads().selected, 1u);
}

// The choice is made in the frame that leaves the squad screens, and no saver runs in the states after them.
TEST(SquadEditionScreen, ThePlayedSquadIsSavedWhenTheScreenIsLeft) {
    SquadEditionApp crew({hero("A")});
    // Confirms that the file still names squad 0, so the 1 read at the end can only come from the
    // press.
    EXPECT_EQ(crew.saved().selected, 0u);
    crew.press({Kind::Play});
    crew.enter(GameState::MatchMaking);
    crew.enter(GameState::Home);
    EXPECT_EQ(crew.saved().selected, 1u);
}

}  // namespace
}  // namespace velmorin::game_state::squad_edition

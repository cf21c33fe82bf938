// A name the player typed or the server sent, wherever a screen shows it, in
// both languages: the fixed words around it follow the language, the name is
// shown as typed. The names end in words the interface table translates.
#include "engine/render/camera.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/hero_edition/plugin.hpp"
#include "game_state/common/home_event.hpp"
#include "game_state/home/plugin.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/ui/add_hero.hpp"
#include "game_state/playing/ui/character_hover_info.hpp"
#include "game_state/playing/ui/player_indicator.hpp"
#include "game_state/squad_edition/plugin.hpp"
#include "game_state/squads/plugin.hpp"
#include "game_state/common/tutorial.hpp"
#include "playing/ui/ui_testing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmorin::game_state {
namespace {

namespace three_d = playing::three_d;
using common::Language;
using velmorin::testing::entities_with;

// Only the first text collected under the node is compared, so a row says nothing about later
// texts there. When nothing is collected the result is the literal "<no text>", which no row of
// the table expects, so the row fails with a readable value.
std::string first_text(engine::World& world, engine::Entity node) {
    std::vector<std::string> texts;
    velmorin::testing::collect_texts(world, node, texts);
    return texts.empty() ? "<no text>" : texts.front();
}

// The one text of that size: the menu header's title on the edition screens.
std::string text_of_size(engine::World& world, float size) {
    // Sizes are compared exactly, so a caller passes the very value the screen sets. The count is
    // checked with EXPECT because ASSERT can only be used in functions that return void; the
    // fallback below then lets the remaining rows run.
    auto found = entities_with<engine::Text>(world, [&](const engine::Text& text) { return text.font_size == size; });
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? "<no text>" : world.get<engine::Text>(found[0])->text;
}

// Serves components that identify their node by type alone. Zero or several matches fail the row,
// yet an entity is still returned: the first match, or a placeholder when there is none.
template <class T>
engine::Entity only(engine::World& world) {
    auto found = entities_with<T>(world);
    EXPECT_EQ(found.size(), 1u) << engine::type_name<T>();
    return found.empty() ? engine::Entity::placeholder() : found[0];
}

// Finds the entity whose component equals the given value, for types that many nodes carry with
// different contents: SquadsEvent{Edit, 0} picks the squads row made for that event among the
// other squads buttons. Unlike only(), it accepts several equal matches and takes the first.
template <class T>
engine::Entity marked(engine::World& world, T marker) {
    auto found = entities_with<T>(world, [&](const T& m) { return m == marker; });
    EXPECT_FALSE(found.empty()) << engine::type_name<T>();
    return found.empty() ? engine::Entity::placeholder() : found[0];
}

// A squad named `name` whose one hero, a Warrior, is named `name` too.
common::SquadsResource squads_named(const std::string& name) {
    // The same string goes to the squad and to its hero. An empty name therefore leaves both
    // unnamed, and the two table rows that use it read hero texts only.
    common::SquadsResource squads;
    squads.squads = {model::Squad{name, {model::Hero{.class_ = model::HeroClass::Warrior, .name = name}}}};
    // The list is filled by hand and nothing is fetched, so the flag has to be set by hand as
    // well.
    squads.is_loaded = true;
    return squads;
}

// A menu screen built on entering its state, then rendered in the language.
struct MenuScreen {
    engine::App app;

    // Everything a screen reads while it is being built, from squads and language to blank icons,
    // is put in place before the state is requested. A resource inserted after the updates would
    // come too late for the texts.
    MenuScreen(Language language, const std::string& name, GameState state) {
        app.add_plugin(engine::MinimalPlugins{});
        // The app starts in a state none of the tests asks for, so the move to the requested state
        // is a real transition and its enter systems run.
        app.init_state(GameState::Loading);
        app.add_message<engine::MouseWheel>();
        app.add_message<engine::MouseMotion>();
        app.add_message<toast::ToastEvent>();
        app.insert_resource(squads_named(name));
        app.insert_resource(common::SettingsResource{1.0f, 1.0f, language});
        app.insert_resource(common::AssetsResource{});
        app.insert_resource(common::Tutorial{15});
        velmorin::testing::insert_blank_icons(app);
        app.add_plugin(common::LocalizationPlugin{});
        app.add_plugin(home::HomePlugin{});
        app.add_plugin(squads::SquadsPlugin{});
        app.add_plugin(squad_edition::SquadEditionPlugin{});
        app.add_plugin(hero_edition::HeroEditionPlugin{});
        // This only requests the state; it is entered during the updates below.
        app.world().resource_mut<engine::NextState<GameState>>()->set(state);
        // Entered, lists rebuilt once the screen sees the squads, texts rendered.
        for (int frame = 0; frame < 3; ++frame) app.update();
    }
    engine::World& world() { return app.world(); }
};

// A match whose two players and every hero are named `name`: the local hero on
// the board under the pointer, the add-hero panel open.
struct BattleScreen {
    ui_testing::UiApp test;

    BattleScreen(Language language, const std::string& name) {
        engine::World& w = test.world();
        // The language is set before the battle state is entered, so the interface is built in it
        // from the start.
        w.resource_mut<common::SettingsResource>()->language = language;
        w.init_resource<engine::Assets<engine::Image>>();
        common::init_ability_icons(w);
        // One hero value is used twice, in the local player's squad and as the character on the
        // board, so the add-hero card and the hover popup have the same name to show.
        const model::Hero hero{.class_ = model::HeroClass::Warrior, .name = name};
        // Both players bear the tested name, so only the ids "me" and "them" tell them apart, and
        // player_card() looks its card up by id.
        model::Player mine{.id = "me", .name = name, .squad = {hero}, .order = 0};
        test.me = w.spawn(common::PlayerComponent{mine}, common::Gold{600});
        test.them = w.spawn(common::PlayerComponent{model::Player{.id = "them", .name = name, .order = 1}},
                            common::Gold{0}, common::Enemy{});
        test.go_to(GameState::Playing);

        w.spawn(engine::Window{}, engine::PrimaryWindow{});
        w.spawn(engine::Camera{}, engine::Camera3d{},
                engine::GlobalTransform{
                    engine::look_at_world({0.0f, 8.0f, 8.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})});
        // Hovering is set directly as the cell's state, without moving a pointer. The cell and the
        // character below share the position (1, 1), which is what ties the popup to that hero.
        w.spawn(three_d::CellComponent{}, three_d::CellEventState{three_d::CellEventState::Over},
                three_d::BoardPositionComponent{1, 1});
        w.spawn(three_d::CharacterComponent{.hero = hero, .id = "ours", .player_id = "me"},
                three_d::CharacterActionDone{}, three_d::AbilityEffectReceived{},
                three_d::BoardPositionComponent{1, 1}, engine::GlobalTransform{});
        test.give_turn(test.me);
        test.frame();
        // The message goes out after a frame in which the local player already holds the turn, and
        // the three frames that follow give the interface time to be rebuilt and its texts
        // rendered.
        w.write_message(three_d::UiPlayerEvent{});
        test.frames(3);
    }
    engine::World& world() { return test.world(); }
};

// Like the helpers below, it builds a whole new screen for each call, so no text or state from one
// language or name can leak into the next reading.
std::string squads_row(Language language, const std::string& name) {
    MenuScreen screen(language, name, GameState::Squads);
    return first_text(screen.world(), marked(screen.world(), squads::SquadsEvent{squads::SquadsEvent::Kind::Edit, 0}));
}

std::string squad_edition_header(Language language, const std::string& name) {
    // The header carries no marker to look up, so it is found as the one text of size 22. Another
    // text of that size on the screen would fail the count in text_of_size().
    MenuScreen screen(language, name, GameState::SquadEdition);
    return text_of_size(screen.world(), 22.0f);
}

std::string squad_hero_card(Language language, const std::string& name) {
    MenuScreen screen(language, name, GameState::SquadEdition);
    using Item = squad_edition::SquadEditionItem;
    return first_text(screen.world(), marked(screen.world(), Item{Item::Kind::EditHero, 0}));
}

std::string hero_edition_header(Language language, const std::string& name) {
    MenuScreen screen(language, name, GameState::HeroEdition);
    return text_of_size(screen.world(), 22.0f);
}

std::string hero_card(Language language, const std::string& name) {
    MenuScreen screen(language, name, GameState::HeroEdition);
    return first_text(screen.world(), only<hero_edition::HeroCardContainer>(screen.world()));
}

std::string home_play_button(Language language, const std::string& name) {
    MenuScreen screen(language, name, GameState::Home);
    return first_text(screen.world(), marked(screen.world(), home::HomeEvent::Play));
}

std::string player_card(Language language, const std::string& name) {
    BattleScreen battle(language, name);
    // The card read is the opponent's, whose name came from the server and was not typed by the
    // local player.
    return first_text(battle.world(), battle.test.with_id<playing::ui::player_indicator::UiPlayerIndicatorContainer>("them"));
}

std::string hover_popup(Language language, const std::string& name) {
    BattleScreen battle(language, name);
    return first_text(battle.world(), only<playing::ui::character_hover_info::UiCharacterHoverInfo>(battle.world()));
}

std::string add_hero_card(Language language, const std::string& name) {
    BattleScreen battle(language, name);
    return first_text(battle.world(), only<playing::ui::add_hero::AddHeroEvent>(battle.world()));
}

// Each row pairs a reading helper with a name and the text expected in each language. The names
// contain words with a French form, such as "Vie" for "Health" or "Esquive" for "Dodge", so a
// header that passed the name through the translation would give "Héros Esquive" where the row
// expects "Héros Dodge".
TEST(NamesShown, AsTypedWhereverTheyStandInBothLanguages) {
    struct Row {
        const char* place;
        std::function<std::string(Language, const std::string&)> shown;
        std::string name;
        std::string english;
        std::string french;
    };
    const Row rows[] = {
        {"squads list row", squads_row, "Health", "Health", "Health"},
        {"squads list row", squads_row, "Raw Power", "Raw Power", "Raw Power"},
        {"squad edition header", squad_edition_header, "Raw Power", "Squad Raw Power", "Équipe Raw Power"},
        {"squad edition header", squad_edition_header, "Health", "Squad Health", "Équipe Health"},
        {"squad hero card", squad_hero_card, "Full Health", "Full Health", "Full Health"},
        {"squad hero card", squad_hero_card, "", "Warrior", "Warrior"},
        {"hero edition header", hero_edition_header, "Full Health", "Hero Full Health", "Héros Full Health"},
        {"hero edition header", hero_edition_header, "Dodge", "Hero Dodge", "Héros Dodge"},
        // An unnamed hero is titled by its class, which stays English there.
        {"hero edition header", hero_edition_header, "", "Hero Warrior", "Héros Warrior"},
        {"hero card", hero_card, "Full Health", "Full Health", "Full Health"},
        {"home play button", home_play_button, "Raw Power", "Play with Raw Power", "Jouer avec Raw Power"},
        {"home play button", home_play_button, "Health", "Play with Health", "Jouer avec Health"},
        {"battle player card", player_card, "Raw Power", "Raw Power", "Raw Power"},
        {"battle hover popup", hover_popup, "Full Health", "Full Health", "Full Health"},
        {"battle add-hero card", add_hero_card, "Health", "Health", "Health"},
    };
    for (const Row& row : rows) {
        // Several rows share a place, so the name is added to tell them apart when a check fails.
        SCOPED_TRACE(std::string(row.place) + " with \"" + row.name + "\"");
        EXPECT_EQ(row.shown(Language::English, row.name), row.english);
        EXPECT_EQ(row.shown(Language::French, row.name), row.french);
    }
}

}  // namespace
}  // namespace velmorin::game_state

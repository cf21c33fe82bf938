// The hero panels in a headless battle world: characters, players and
// containers spawned by hand, the pointer set on nodes directly, the server's
// answers written as messages.
#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/ui/add_hero.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "game_state/playing/ui/character_ability_tooltip.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/character_effects_tooltip.hpp"
#include "game_state/playing/ui/character_hover_info.hpp"
#include "game_state/playing/ui/character_list.hpp"
#include "game_state/playing/ui/character_pa.hpp"
#include "game_state/playing/ui/character_stats.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "game_state/playing/ui/player_indicator.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/abilities.hpp"
#include "rules/costs.hpp"
#include "rules/texts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <typeinfo>

namespace velmorin::game_state::playing::ui {
namespace {

using engine::Entity;
using testing::entities_with;
using testing::set_interaction;
using testing::text_under;
using namespace ui_component::panel_style;

// Runs the playing UI plugin without a window or a server. A test changes components or writes
// messages by hand, calls frame() to let the plugin's systems react, then reads the nodes they
// built or changed. Nothing is visible to the panels until the next frame(), so several changes
// made before one call reach them as a single step.
struct PanelsApp {
    // Declared before app, so the capture is already running while the app is constructed and set
    // up, and it is destroyed after the app.
    engine::log::CaptureLogs logs;
    engine::App app;
    Entity local_list, enemy_list, current_info, ability_bar, me, them;

    // laid_out adds the engine's own UI plugin, which a test needs when it reads measured sizes
    // from ComputedNode; the other tests leave it out and look at the nodes alone. first_name goes
    // to the hero at squad index 0.
    explicit PanelsApp(bool laid_out = false, std::string first_name = "Robin") {
        app.add_plugin(engine::MinimalPlugins{});
        if (laid_out) app.add_plugin(engine::UiPlugin{});
        // Time advances by a fixed 16 ms per update instead of by the wall clock, so the results
        // do not depend on how fast the machine runs.
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
        app.init_state(GameState::Playing);
        engine::World& w = app.world();
        // The resources and the message type are put in place ahead of the plugin and the first
        // frame, so that its systems find them as soon as they run.
        w.init_resource<engine::Assets<engine::Image>>();
        common::init_ability_icons(w);
        w.insert_resource(common::AssetsResource{});
        w.init_resource<common::SettingsResource>();
        w.insert_resource(network::Network{"127.0.0.1:9"});
        app.add_message<network::NetworkServerResponseEvent>();
        app.add_plugin(PlayingUiPlugin{});
        model::Player mine{.id = "p1", .name = "Me"};
        mine.squad = {model::Hero{.class_ = model::HeroClass::Bowman, .name = std::move(first_name)},
                      model::Hero{.class_ = model::HeroClass::Troll, .name = "Grum"}};
        // The side is told by the Enemy marker alone: this player has none and is the local one,
        // the next carries it. The 600 gold is what later makes the squad's first hero affordable
        // in the add-hero test.
        me = w.spawn(common::PlayerComponent{mine}, common::Gold{600});
        them = w.spawn(common::PlayerComponent{model::Player{.id = "p2", .name = "Them"}}, common::Gold{0},
                       common::Enemy{});
        frame();
        frame();
        // The frame's own containers, built for the two players.
        for (Entity list : entities_with<character_list::UiCharacterListContainer>(w))
            (w.has<common::Enemy>(list) ? enemy_list : local_list) = list;
        // at(0) throws if the plugin built no such container, so a failed setup stops the test
        // here and not later on a bad entity.
        current_info = entities_with<character_current_info::UiCharacterCurrentInfoContainer>(w).at(0);
        ability_bar = entities_with<character_ability::UiAbilityContainer>(w).at(0);
    }
    engine::World& world() { return app.world(); }
    void frame() { app.update(); }
    // Only queues the answer. Several can be sent before one frame(), which then handles them
    // together, as the test with a hundred and more bad messages does.
    void send(model::NetworkServerResponse response) {
        world().write_message(network::NetworkServerResponseEvent{std::move(response)});
    }
    // The spent-points record and the list of received effects start empty, so a default hero
    // begins at its full 6 PA and 100 health, and tests push entries into them to spend or wound.
    // The id is what cards, bars and markers use to refer to the character. No frame is run here.
    Entity character(std::string id, bool enemy, model::Hero hero = {}) {
        three_d::CharacterComponent component{.hero = std::move(hero), .id = std::move(id)};
        Entity e = world().spawn(component, three_d::CharacterActionDone{}, three_d::AbilityEffectReceived{});
        if (enemy) world().insert(e, common::Enemy{});
        return e;
    }
    // Clears the marker from both players before setting it, so that at most one of the two holds
    // the turn. Calling it again for the same player puts the marker on afresh.
    void give_turn(Entity player) {
        for (Entity p : {me, them}) world().remove<three_d::CurrentPlayingPlayer>(p);
        world().insert(player, three_d::CurrentPlayingPlayer{});
    }
    // Returns a copy, so a list taken before a frame can still be compared with the one after it,
    // even if the hierarchy changed meanwhile. A node with no Children component gives an empty
    // list, the same as a node with no children.
    std::vector<Entity> children(Entity node) {
        const engine::Children* c = world().get<engine::Children>(node);
        return c ? std::vector<Entity>(c->begin(), c->end()) : std::vector<Entity>{};
    }
    // Keeps the order of the children, so tests check the order of the cards as well as which are
    // there. Each child must carry the list event component, as the pointer is used unchecked.
    std::vector<std::string> card_ids(Entity list) {
        std::vector<std::string> ids;
        for (Entity card : children(list)) ids.push_back(world().get<character_list::UiCharacterListEvent>(card)->character_id);
        return ids;
    }
    engine::Color background(Entity e) { return world().get<engine::BackgroundColor>(e)->color; }
    // Finds nodes by the character id in their marker, wherever they hang. A character shown in
    // two panels therefore gives the nodes of both: six stat chips on its list card and six more
    // on the detailed card make twelve.
    template <class Marker>
    std::vector<Entity> marked(const std::string& id) {
        return entities_with<Marker>(world(), [&](const Marker& m) { return m.id == id; });
    }
    // The messages of a type written since the last call.
    template <class T>
    std::vector<T> drain() {
        // A reference into the map, so the reader moves the stored position forward. The first use
        // of a type creates the entry at zero and reads from the start; each type has its own
        // entry, so draining one leaves the others unread.
        std::uint64_t& cursor = cursors[typeid(T).name()];
        engine::MessageReader<T> reader(&world().resource<engine::Messages<T>>(), &cursor);
        std::vector<T> read;
        for (const T& message : reader.read()) read.push_back(message);
        return read;
    }
    std::map<std::string, std::uint64_t> cursors;
    // A selected hero of ours with one ability it can cast for at most 3 of its 6 PA.
    std::pair<Entity, model::AbilityId> select_caster() {
        std::optional<model::AbilityId> cheap;
        // Stops at the first ability that fits. Free abilities are passed over because the tests
        // spend the hero's PA to make the button go grey, which would prove nothing for a cost of
        // zero. The cost is read through the ability bar's own function, so both agree on the
        // price.
        for (std::size_t id = 0; id < 171 && !cheap; ++id) {
            const std::int32_t cost = character_ability::ability_pa_cost(model::AbilityId(id));
            if (cost > 0 && cost <= 3 && rules::can_cast_ability(model::Hero{}, model::AbilityId(id), {}, {}))
                cheap = model::AbilityId(id);
        }
        // An EXPECT and not an ASSERT, because a fatal assertion can only be used in a function
        // returning void. If no ability was found, value_or lets the helper finish with a default
        // one while the test is already marked as failed.
        EXPECT_TRUE(cheap);
        model::Hero hero;
        hero.abilities = {cheap.value_or(model::AbilityId{})};
        const Entity caster = character("h", false, hero);
        give_turn(me);
        // Turn and selection are both set before the single frame, so the bar is built for a hero
        // that can act. Callers can read its buttons straight away.
        world().insert(caster, three_d::CurrentCharacter{});
        frame();
        return {caster, hero.abilities[0]};
    }

};

TEST(HeroPanelsApp, ListsRebuildOnSpawnRemovalAndDeselection) {
    PanelsApp t;
    const Entity a = t.character("a", false);
    const Entity b = t.character("b", false);
    t.frame();
    // The newest character comes first: a is spawned before b, yet the list reads b, a, and c
    // later goes in front of both.
    EXPECT_EQ(t.card_ids(t.local_list), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(t.children(t.enemy_list).empty());

    const std::vector<Entity> local_cards = t.children(t.local_list);
    t.character("x", true);
    t.character("c", false);
    t.frame();
    EXPECT_EQ(t.card_ids(t.local_list), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(t.card_ids(t.enemy_list), (std::vector<std::string>{"x"}));
    // The enemy's card carries the marker; both sides' cards follow their numbers.
    EXPECT_TRUE(t.world().has<common::Enemy>(t.children(t.enemy_list)[0]));

    // A pending removal leaves the list at once; the other side is not rebuilt.
    const std::vector<Entity> enemy_cards = t.children(t.enemy_list);
    t.world().insert(b, common::RemovedEntity{});
    t.frame();
    EXPECT_EQ(t.card_ids(t.local_list), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(t.children(t.enemy_list), enemy_cards);

    // Deselection rebuilds with the neutral colour; the newly current card is built green.
    t.world().insert(a, three_d::CurrentCharacter{});
    // Selection and its pending removal are on the character together in one step. The list now
    // reads c, a, so cards[1] below is the current character's card and cards[0] the neutral one.
    t.world().insert(a, common::RemoveComponent<three_d::CurrentCharacter>{});
    t.frame();
    const std::vector<Entity> cards = t.children(t.local_list);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(t.background(cards[1]), current_color);
    EXPECT_EQ(t.background(cards[0]), idle_color);
    (void)local_cards;
}

TEST(HeroPanelsApp, CardPressSelectsOwnCharactersOnly) {
    PanelsApp t;
    const Entity mine = t.character("mine", false);
    t.character("theirs", true);
    t.frame();
    const Entity own_card = t.children(t.local_list)[0];
    const Entity enemy_card = t.children(t.enemy_list)[0];
    t.world().insert(enemy_card, engine::Interaction::Pressed);
    t.frame();
    // The same type is a component on each card, holding its character id, and the message a press
    // writes. drain sees only the messages, so the cards themselves do not count here.
    EXPECT_TRUE(t.drain<character_list::UiCharacterListEvent>().empty());
    EXPECT_EQ(t.background(enemy_card), hovered_color);
    t.world().insert(own_card, engine::Interaction::Pressed);
    t.frame();
    const auto selected = t.drain<character_list::UiCharacterListEvent>();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].character_id, "mine");
    EXPECT_EQ(t.background(own_card), pressed_color);

    // Once current, the card is green, and stays so while hovered.
    t.world().insert(mine, three_d::CurrentCharacter{});
    set_interaction(t.world(), own_card, engine::Interaction::Hovered);
    t.frame();
    EXPECT_EQ(t.background(own_card), current_color);
    set_interaction(t.world(), own_card, engine::Interaction::None);
    t.frame();
    EXPECT_EQ(t.background(own_card), current_color);
}

TEST(HeroPanelsApp, LiveValuesFollowSpendingAndEffects) {
    PanelsApp t;
    const Entity warrior = t.character("w", false);
    t.frame();
    t.frame();
    const auto text_of = [&](Entity e) { return t.world().get<engine::Text>(e)->text; };
    // Nothing is selected, so the list card holds the only PA text for this character. The
    // asserted size also guards the [0] lookups.
    ASSERT_EQ(t.marked<character_pa::UiPA>("w").size(), 1u);
    EXPECT_EQ(text_of(t.marked<character_pa::UiPA>("w")[0]), "6");
    EXPECT_EQ(text_of(t.marked<ui_component::character_health_bar::UiCharacterHealthBarText>("w")[0]), "100");
    // Held across the next change: the width is read from this same node after the damage, so the
    // bar has to be updated in place.
    const Entity fill = t.marked<ui_component::character_health_bar::UiCharacterHealthBar>("w")[0];
    EXPECT_EQ(t.world().get<engine::Node>(fill)->width, engine::percent(100.0f));
    // The list card is not detailed, but its chips are kept current too.
    const std::vector<Entity> chips = t.marked<character_stats::UiStat>("w");
    ASSERT_EQ(chips.size(), 6u);
    EXPECT_EQ(text_of(chips[3]), "Blk 20");
    EXPECT_FLOAT_EQ(t.world().get<engine::Text>(chips[0])->color.a, 0.35f);

    // Spending 2 of 6 PA must leave 4, and the 63 damage pushed next must leave 37 of 100 health,
    // which is also 37 percent of the bar's width. Neither total is stored by the test; the panels
    // have to work them out from the two records.
    t.world().get_mut<three_d::CharacterActionDone>(warrior)->spent.push_back({model::CharacteristicKind::PA, 2});
    t.world().get_mut<three_d::AbilityEffectReceived>(warrior)->effects.push_back(model::AbilityEffect::Damage{63});
    t.frame();
    EXPECT_EQ(text_of(t.marked<character_pa::UiPA>("w")[0]), "4");
    EXPECT_EQ(text_of(t.marked<ui_component::character_health_bar::UiCharacterHealthBarText>("w")[0]), "37");
    EXPECT_EQ(t.world().get<engine::Node>(fill)->width, engine::percent(37.0f));
}

TEST(HeroPanelsApp, CurrentPanelFollowsTheSelection) {
    PanelsApp t;
    const Entity a = t.character("a", false);
    const Entity b = t.character("b", false);
    t.frame();
    // No turn under way: a selection is not shown.
    t.world().insert(a, three_d::CurrentCharacter{});
    t.frame();
    EXPECT_TRUE(t.children(t.current_info).empty());

    t.give_turn(t.me);
    // Taken off and put back, so that this is a new selection made under the turn and not the one
    // left over from the frame without a turn.
    t.world().remove<three_d::CurrentCharacter>(a);
    t.world().insert(a, three_d::CurrentCharacter{});
    t.frame();
    ASSERT_EQ(t.children(t.current_info).size(), 1u);
    EXPECT_EQ(t.marked<character_stats::UiStat>("a").size(), 12u);  // list card and detailed card

    // Selecting another in the step that deselects the first: one card, the new one.
    t.world().remove<three_d::CurrentCharacter>(a);
    // The marker announces the deselection of a after its component has already gone, and b is
    // selected before the same frame. The panel must handle both at once: reacting to the removal
    // last would leave it empty, and not clearing it would leave two cards. The twelve chips of b
    // then prove that the remaining card is the new one.
    t.world().insert(a, common::RemoveComponent<three_d::CurrentCharacter>{});
    t.world().insert(b, three_d::CurrentCharacter{});
    t.frame();
    ASSERT_EQ(t.children(t.current_info).size(), 1u);
    EXPECT_EQ(t.marked<character_stats::UiStat>("b").size(), 12u);
}

TEST(HeroPanelsApp, AbilityBarRebuildsOnTriggersAndGreysWithoutSelection) {
    PanelsApp t;
    // A hero with an ability it can pay for and one beyond its 6 PA, if the rules hold one.
    const auto [hero_entity, ability] = t.select_caster();
    // One ability gives two buttons, as the move button comes first: index 0 is the move button
    // and index 1 the ability. The same layout holds in every later read of the bar.
    std::vector<Entity> buttons = t.children(t.ability_bar);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(t.world().get<character_ability::UiCharacterAbilityEvent>(buttons[0])->ability, character_ability::move_button);
    EXPECT_TRUE(t.world().has<engine::Button>(buttons[0]));
    EXPECT_TRUE(t.world().has<engine::Button>(buttons[1]));
    EXPECT_EQ(t.background(buttons[1]), ability_blue);

    // Spending every PA changes the record: the ability goes grey, its cost red.
    t.world().get_mut<three_d::CharacterActionDone>(hero_entity)->spent.push_back({model::CharacteristicKind::PA, 6});
    t.frame();
    // Read again after each change, because a rebuild may put new entities in place of the old
    // ones.
    buttons = t.children(t.ability_bar);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_FALSE(t.world().has<engine::Button>(buttons[1]));
    EXPECT_TRUE(t.world().has<button_style::StyledButton>(buttons[1]));
    EXPECT_TRUE(t.world().has<engine::Button>(buttons[0]));
    // The position of the cost among the button's children is not assumed. One text that ends in "
    // PA" and has the warning colour is enough.
    bool red_cost = false;
    for (Entity child : t.children(buttons[1]))
        if (const engine::Text* text = t.world().get<engine::Text>(child))
            red_cost = red_cost || (text->text.ends_with(" PA") && text->color == warning_red);
    EXPECT_TRUE(red_cost);

    // The opponent's turn: every button inactive, the move button too.
    t.give_turn(t.them);
    t.frame();
    buttons = t.children(t.ability_bar);
    for (Entity button : buttons) EXPECT_FALSE(t.world().has<engine::Button>(button));

    // Deselection greys in place and keeps the buttons.
    t.give_turn(t.me);
    t.frame();
    t.world().remove<three_d::CurrentCharacter>(hero_entity);
    t.world().insert(hero_entity, common::RemoveComponent<three_d::CurrentCharacter>{});
    t.frame();
    buttons = t.children(t.ability_bar);
    EXPECT_EQ(buttons.size(), 2u);
    for (Entity button : buttons) {
        EXPECT_FALSE(t.world().has<engine::Button>(button));
        EXPECT_EQ(t.background(button), idle_color);
    }
}

TEST(HeroPanelsApp, AbilityPressArmsAndTooltipFollowsThePointer) {
    PanelsApp t;
    const auto [hero_entity, cheap] = t.select_caster();
    const std::vector<Entity> buttons = t.children(t.ability_bar);
    ASSERT_EQ(buttons.size(), 2u);
    t.world().insert(buttons[1], engine::Interaction::Hovered);
    t.frame();
    // The tooltip is the button's first child, checked by the assertion below. Its handle is used
    // again after the press, so the button must not be rebuilt in between.
    const Entity tooltip = t.children(buttons[1])[0];
    ASSERT_TRUE(t.world().has<character_ability_tooltip::UiAbilityTooltip>(tooltip));
    EXPECT_EQ(*t.world().get<engine::NodeVisibility>(tooltip), engine::NodeVisibility::Inherited);
    EXPECT_TRUE(text_under(t.world(), tooltip).starts_with("Reach: "));
    EXPECT_EQ(t.background(buttons[1]), ability_hovered_blue);

    set_interaction(t.world(), buttons[1], engine::Interaction::Pressed);
    t.frame();
    const auto events = t.drain<character_ability::UiCharacterAbilityEvent>();
    ASSERT_EQ(events.size(), 1u);
    // Compared as a small number and not as an AbilityId, because the move button uses the same
    // field with a value of its own.
    EXPECT_EQ(events[0].ability, std::uint8_t(cheap));
    set_interaction(t.world(), buttons[1], engine::Interaction::None);
    t.frame();
    EXPECT_EQ(*t.world().get<engine::NodeVisibility>(tooltip), engine::NodeVisibility::Hidden);
}

TEST(HeroPanelsApp, EffectsTooltipShowsStatsAndEffectsWhileHovered) {
    PanelsApp t;
    const Entity hero = t.character("h", false);
    // Damage lowers health but is not listed as an active effect, so the tooltip must still read
    // "No active effect" although the character's list is not empty.
    t.world().get_mut<three_d::AbilityEffectReceived>(hero)->effects.push_back(model::AbilityEffect::Damage{5});
    t.frame();
    const Entity card = t.children(t.local_list)[0];
    Entity tooltip = Entity::placeholder();
    for (Entity child : t.children(card))
        if (t.world().has<character_effects_tooltip::UiCharacterEffectsTooltip>(child)) tooltip = child;
    t.world().insert(card, engine::Interaction::Hovered);
    t.frame();
    t.frame();
    EXPECT_EQ(*t.world().get<engine::NodeVisibility>(tooltip), engine::NodeVisibility::Inherited);
    EXPECT_EQ(text_under(t.world(), tooltip),
              "PA 6  PM 3  PO 0\nPow 0  Res 0  Blk 20  Dod 0  Inv 0\n\nNo active effect");
    // Added behind the damage, which stays in the record. The tooltip must now list the gold
    // alone, followed by the description of its default trigger.
    t.world().get_mut<three_d::AbilityEffectReceived>(hero)->effects.push_back(model::AbilityEffect::AddGold{50, {}});
    t.frame();
    t.frame();
    EXPECT_EQ(text_under(t.world(), tooltip),
              "PA 6  PM 3  PO 0\nPow 0  Res 0  Blk 20  Dod 0  Inv 0\n\nActive effects|- Gain 50|" +
                  rules::trigger_description(model::EffectTrigger{}));
    set_interaction(t.world(), card, engine::Interaction::None);
    t.frame();
    EXPECT_EQ(*t.world().get<engine::NodeVisibility>(tooltip), engine::NodeVisibility::Hidden);
}

TEST(HeroPanelsApp, AddHeroPanelCardsCooldownsAndServerInput) {
    PanelsApp t;
    t.give_turn(t.me);
    t.frame();
    t.world().write_message(three_d::UiPlayerEvent{});
    t.frame();
    t.frame();
    std::vector<Entity> cards = entities_with<add_hero::AddHeroEvent>(t.world());
    ASSERT_EQ(cards.size(), 2u);

    // The server's summon of the second hero: cooling once the panel opens again.
    t.send(model::NetworkServerResponse::SpawnCharacter{.hero_index = 1});
    // Out-of-squad indexes and unknown players are skipped.
    for (int i = 0; i < 100; ++i) t.send(model::NetworkServerResponse::SpawnCharacter{.hero_index = 2 + std::uint64_t(i)});
    // Index 1 would be valid for the local player, so it is the unknown id that gets this one
    // skipped. The cooldown of the local hero 1 must survive it, as the "0/6" below confirms.
    t.send(model::NetworkServerResponse::HeroCooldownCancelled{.player_id = "stranger", .hero_index = 1});
    t.frame();
    // A hundred bad indexes and one unknown player make 101 skips. At least that many are asked
    // for, so other warnings with the same word do no harm.
    EXPECT_GE(t.logs.count(engine::log::Level::Warn, "Skipping"), 101u);
    // Opens the panel again so that its cards are built from the new cooldowns. Two cards and not
    // four afterwards show that none from the first opening are left.
    t.world().write_message(three_d::UiPlayerEvent{});
    t.frame();
    t.frame();
    cards = entities_with<add_hero::AddHeroEvent>(t.world());
    ASSERT_EQ(cards.size(), 2u);
    // Looks a card up by its squad index, not by its place in the result. It captures cards by
    // reference and so searches the list just read after the reopening.
    const auto card_for = [&](std::uint64_t index) {
        for (Entity card : cards)
            if (t.world().get<add_hero::AddHeroEvent>(card)->hero_id == index) return card;
        return Entity::placeholder();
    };
    EXPECT_NE(text_under(t.world(), card_for(1)).find("0/6"), std::string::npos);
    EXPECT_EQ(text_under(t.world(), card_for(0)).find("/6"), std::string::npos);

    // A press on an affordable card asks for its placement and marks the panel for removal.
    t.world().insert(card_for(0), engine::Interaction::Pressed);
    t.frame();
    const auto events = t.drain<add_hero::AddHeroEvent>();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].hero_id, 0u);
    // Passes for a panel that is marked and for one that has already gone, since the loop then has
    // nothing to check.
    for (Entity root : entities_with<three_d::AddHeroContainer>(t.world()))
        EXPECT_TRUE(t.world().has<common::RemovedEntity>(root));

    // The end of a turn closes an open panel.
    t.world().write_message(three_d::UiPlayerEvent{});
    t.frame();
    t.send(model::NetworkServerResponse::EndTurn{.player_id = "p2"});
    t.frame();
    for (Entity root : entities_with<three_d::AddHeroContainer>(t.world()))
        EXPECT_TRUE(t.world().has<common::RemovedEntity>(root));
}

// A name too long for its card is clipped inside the card, and the cost beside it stays whole.
TEST(HeroPanelsApp, AddHeroCardsKeepALongNameAndItsCostInside) {
    // Thirty-two wide letters are more than the name box can hold, and the comparison of the text
    // with its box below checks that they really overflow. The app is laid out in this test
    // because it compares measured boxes.
    const std::string long_name(32, 'W');
    PanelsApp t(true, long_name);
    t.give_turn(t.me);
    t.frame();
    t.world().write_message(three_d::UiPlayerEvent{});
    t.frame();
    t.frame();
    for (Entity card : entities_with<add_hero::AddHeroEvent>(t.world())) {
        const bool long_one = t.world().get<add_hero::AddHeroEvent>(card)->hero_id == 0;
        SCOPED_TRACE(long_one);
        const std::string name = long_one ? long_name : "Grum";
        const Entity text = entities_with<engine::Text>(t.world(), [&](const engine::Text& x) { return x.text == name; }).at(0);
        const Entity box = t.world().get<engine::Parent>(text)->get();
        EXPECT_TRUE(engine::clips(t.world().get<engine::Node>(box)->overflow.x));
        const auto rect = [&](Entity e) { return *t.world().get<engine::ComputedNode>(e); };
        const engine::ComputedNode card_box = rect(card);
        const float card_right = card_box.position.x + card_box.size.x;
        // True for the long name and false for the short one, so a card where nothing overflows
        // cannot pass for a clipped one, and "Grum" must be shown in full.
        EXPECT_EQ(rect(text).size.x > rect(box).size.x, long_one);
        EXPECT_LE(rect(box).position.x + rect(box).size.x, card_right);
        // The cost pill: the box's next sibling, whole and inside the card.
        const engine::Children& header = *t.world().get<engine::Children>(t.world().get<engine::Parent>(box)->get());
        // Relies on the cost following the name box directly in the header. The box is a child of
        // that header, so the search finds it.
        const Entity pill = *std::next(std::find(header.begin(), header.end(), box));
        // A minimum width as well as a right edge: a pill squeezed to nothing by the long name
        // would still lie inside the card.
        EXPECT_GE(rect(pill).size.x, 30.0f);
        EXPECT_LE(rect(pill).position.x + rect(pill).size.x, card_right);
    }
}

TEST(HeroPanelsApp, AddHeroButtonOpensThePanelAndCloseClosesIt) {
    PanelsApp t;
    t.give_turn(t.me);
    t.frame();
    Entity button = Entity::placeholder();
    // Both players have such a button, with the message type as a component on it. The parent
    // tells the sides apart, as only the opponent's carries the Enemy marker.
    for (Entity e : entities_with<three_d::UiPlayerEvent>(t.world()))
        if (!t.world().has<common::Enemy>(t.world().get<engine::Parent>(e)->get())) button = e;
    ASSERT_FALSE(button.is_placeholder());
    set_interaction(t.world(), button, engine::Interaction::Pressed);
    t.frame();
    t.frame();
    ASSERT_EQ(entities_with<three_d::AddHeroContainer>(t.world()).size(), 1u);
    EXPECT_EQ(entities_with<add_hero::AddHeroEvent>(t.world()).size(), 2u);
    const Entity close = entities_with<add_hero::AddHeroCloseButton>(t.world()).at(0);
    t.world().insert(close, engine::Interaction::Pressed);
    t.frame();
    // Stricter than the tests above, which accept a panel that is merely marked for removal: one
    // frame after the close button is pressed, it must be gone.
    EXPECT_TRUE(entities_with<three_d::AddHeroContainer>(t.world()).empty());
}

TEST(HeroPanelsApp, CardPressNeedsTheGold) {
    PanelsApp t;
    t.give_turn(t.me);
    const model::Hero hero{.class_ = model::HeroClass::Bowman};
    const std::uint32_t cost = rules::hero_cost(hero);
    // A card on its own, without the panel around it, so only the handling of the press is tested.
    const Entity card = t.world().spawn(add_hero::AddHeroEvent{hero, 0}, engine::BackgroundColor{idle_color});
    // The two sides of the limit: one gold short writes nothing, and exactly the price is enough.
    // The price comes from the rules, so the test follows any change to it.
    for (const std::uint32_t gold : {cost - 1, cost}) {
        t.world().get_mut<common::Gold>(t.me)->amount = gold;
        t.world().insert(card, engine::Interaction::Pressed);
        t.frame();
        const std::size_t written = t.drain<add_hero::AddHeroEvent>().size();
        EXPECT_EQ(written, gold >= cost ? 1u : 0u) << gold;
        // Released for two frames, so that the second round's Pressed is a new press. drain has
        // already read the first round's messages, so each round counts its own.
        t.world().insert(card, engine::Interaction::None);
        t.frame();
        t.frame();
    }
}

// A board of two cells under one camera: a character on each, a 3D bar each.
struct HoverBoard {
    // Held by reference, so the PanelsApp must be declared before the board and outlive it.
    PanelsApp& t;
    Entity camera, near_cell, far_cell, ours, enemy, our_bar, enemy_bar;

    explicit HoverBoard(PanelsApp& app) : t(app) {
        engine::World& w = t.world();
        w.spawn(engine::Window{}, engine::PrimaryWindow{});
        // The camera stands 8 up and 8 back and looks at the origin, with the two characters one
        // unit to its left and right, so that both are in view.
        camera = w.spawn(engine::Camera{}, engine::Camera3d{},
                         engine::GlobalTransform{engine::look_at_world({0.0f, 8.0f, 8.0f}, {0.0f, 0.0f, 0.0f},
                                                                       {0.0f, 1.0f, 0.0f})});
        near_cell = w.spawn(three_d::CellComponent{}, three_d::CellEventState{}, three_d::BoardPositionComponent{1, 1});
        far_cell = w.spawn(three_d::CellComponent{}, three_d::CellEventState{}, three_d::BoardPositionComponent{2, 2});
        ours = standing("ours", false, {1, 1}, {-1.0f, 0.0f, 0.0f});
        enemy = standing("enemy", true, {2, 2}, {1.0f, 0.0f, 0.0f});
        our_bar = w.spawn(three_d::CharacterHealthBar{"ours"}, engine::Visibility::Inherited);
        enemy_bar = w.spawn(three_d::CharacterHealthBar{"enemy"}, engine::Visibility::Inherited);
        t.frame();
    }
    // Board position and world position are set separately. The first links the character to the
    // cell with the same coordinates, and so decides which hover picks it; the second decides
    // where the popup is drawn. The transform is written directly as a global one.
    Entity standing(std::string id, bool is_enemy, three_d::BoardPositionComponent cell, glm::vec3 at) {
        const Entity e = t.character(std::move(id), is_enemy, model::Hero{.class_ = model::HeroClass::Warrior, .name = "N"});
        t.world().insert(e, cell);
        t.world().insert(e, engine::GlobalTransform{glm::translate(glm::mat4(1.0f), at)});
        return e;
    }
    // Sets both cells on each call, so at most one is hovered; an empty optional equals neither
    // and clears both. It also runs one frame, which is why tests repeat it with the same cell to
    // let a further frame pass.
    void hover(std::optional<Entity> cell) {
        for (Entity c : {near_cell, far_cell}) t.world().get_mut<three_d::CellEventState>(c)->value = (cell == c);
        t.frame();
    }
    engine::Visibility bar(Entity e) { return *t.world().get<engine::Visibility>(e); }
    std::vector<Entity> popups() { return entities_with<character_hover_info::UiCharacterHoverInfo>(t.world()); }
    // The arrow nodes exist whether or not they are shown, so they are filtered by visibility.
    // Only Visible counts; an arrow set to Inherited would not be listed.
    std::vector<std::string> arrows_shown() {
        std::vector<std::string> ids;
        for (Entity e : entities_with<character_list::UiCharacterCardHoverArrow>(t.world()))
            if (*t.world().get<engine::NodeVisibility>(e) == engine::NodeVisibility::Visible)
                ids.push_back(t.world().get<character_list::UiCharacterCardHoverArrow>(e)->id);
        return ids;
    }
};

TEST(HeroPanelsApp, HoverPopupFloatsOverTheCharacterAndHidesItsBar) {
    PanelsApp t;
    HoverBoard board(t);
    board.hover(board.near_cell);
    ASSERT_EQ(board.popups().size(), 1u);
    const Entity popup = board.popups()[0];
    EXPECT_EQ(board.bar(board.our_bar), engine::Visibility::Hidden);
    EXPECT_EQ(board.bar(board.enemy_bar), engine::Visibility::Inherited);
    EXPECT_EQ(board.arrows_shown(), (std::vector<std::string>{"ours"}));
    // Its bottom edge on the point 1.9 above the character, seen through the camera.
    const engine::Camera& camera = *t.world().get<engine::Camera>(board.camera);
    const std::optional<glm::vec2> head = engine::world_to_viewport(
        t.world().get<engine::GlobalTransform>(board.camera)->matrix, camera.projection, {1280.0f, 720.0f},
        {-1.0f, character_hover_info::popup_anchor_height, 0.0f});
    ASSERT_TRUE(head);
    board.hover(board.near_cell);
    const engine::Node& placed = *t.world().get<engine::Node>(popup);
    EXPECT_EQ(placed.left, engine::px(head->x));
    // The projected y runs down from the top while bottom is measured up from the lower edge,
    // hence the subtraction: a head at y 300 gives a bottom of 420.
    EXPECT_EQ(placed.bottom, engine::px(720.0f - head->y));
    EXPECT_EQ(text_under(t.world(), popup), "N|Health: 100 / 100");

    // To the other character in one step: the same popup moves, the bars swap in that frame.
    t.world().get_mut<three_d::AbilityEffectReceived>(board.enemy)->effects.push_back(model::AbilityEffect::Damage{130});
    board.hover(board.far_cell);
    // Compared as an entity, so a popup that was removed and built anew for the second character
    // would fail.
    EXPECT_EQ(board.popups(), (std::vector<Entity>{popup}));
    EXPECT_EQ(board.bar(board.our_bar), engine::Visibility::Inherited);
    EXPECT_EQ(board.bar(board.enemy_bar), engine::Visibility::Hidden);
    EXPECT_EQ(board.arrows_shown(), (std::vector<std::string>{"enemy"}));
    t.frame();
    EXPECT_EQ(t.world().get<common::LocalizedText>(
                      entities_with<character_hover_info::UiCharacterHoverInfoHealth>(t.world()).at(0))
                  ->value,
              "0 / 100");
    EXPECT_EQ(t.world().get<engine::Node>(entities_with<character_hover_info::UiCharacterHoverInfoHealthBar>(t.world()).at(0))->width,
              engine::percent(0.0f));

    board.hover(std::nullopt);
    t.frame();
    EXPECT_TRUE(board.popups().empty());
    EXPECT_EQ(board.bar(board.enemy_bar), engine::Visibility::Inherited);
    EXPECT_TRUE(board.arrows_shown().empty());
}

// The popup names a character as the squad cards do: an unnamed hero by its class, a summon by its kind.
TEST(HeroPanelsApp, HoverPopupNamesTheCharacterAsTheCardsDo) {
    struct Row {
        model::Hero hero;
        const char* shown;
    };
    // The third row has a class as well as an invocation, and the invocation must win: it reads
    // "Magic Dial" and not the name of its class.
    const std::vector<Row> rows = {
        {model::Hero{.class_ = model::HeroClass::Warrior, .name = "Roland"}, "Roland"},
        {model::Hero{.class_ = model::HeroClass::Mermaid, .name = ""}, "Mermaid"},
        {model::Hero{.class_ = model::HeroClass::Druid, .name = "", .invocation = model::InvocationKind::MagicDial},
         "Magic Dial"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        PanelsApp t;
        HoverBoard board(t);
        // Replaced before the first hover, so the popup is built with this row's hero. A new app
        // for each row keeps an earlier popup from being carried over.
        t.world().get_mut<three_d::CharacterComponent>(board.ours)->hero = row.hero;
        board.hover(board.near_cell);
        board.hover(board.near_cell);
        const std::vector<Entity> names = entities_with<character_hover_info::UiCharacterHoverInfoName>(t.world());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(t.world().get<engine::Text>(names[0])->text, row.shown);
    }
}

TEST(HeroPanelsApp, HoverSkipsConcealedEnemiesAndLeavesTheirBarsHidden) {
    PanelsApp t;
    HoverBoard board(t);
    // An enemy under invisibility: no popup, no arrow, and its hidden bar is not shown again.
    t.world().insert(board.enemy, three_d::HiddenByInvisibility{});
    // The test hides the bar itself, in place of whatever conceals the character in play. The
    // hover code must then leave it alone, since setting it back to Inherited would give the
    // enemy's position away.
    t.world().insert(board.enemy_bar, engine::Visibility::Hidden);
    board.hover(board.far_cell);
    t.frame();
    EXPECT_TRUE(board.popups().empty());
    EXPECT_TRUE(board.arrows_shown().empty());
    EXPECT_EQ(board.bar(board.enemy_bar), engine::Visibility::Hidden);
    EXPECT_EQ(board.bar(board.our_bar), engine::Visibility::Inherited);

    // Concealed while the popup showed it: once it goes, the bar stays as the concealment left it.
    t.world().remove<three_d::HiddenByInvisibility>(board.enemy);
    t.world().insert(board.enemy_bar, engine::Visibility::Inherited);
    board.hover(board.far_cell);
    EXPECT_EQ(board.bar(board.enemy_bar), engine::Visibility::Hidden);
    // Concealed while the popup is up and has hidden the bar itself. Normally the bar returns when
    // the popup goes, so this checks that the marker is looked at again at that moment and not
    // only when the hover begins.
    t.world().insert(board.enemy, three_d::HiddenByInvisibility{});
    board.hover(board.far_cell);
    t.frame();
    EXPECT_TRUE(board.popups().empty());
    EXPECT_EQ(board.bar(board.enemy_bar), engine::Visibility::Hidden);
    // A possessor's bar too, after the pointer leaves it.
    board.hover(board.near_cell);
    EXPECT_EQ(board.bar(board.our_bar), engine::Visibility::Hidden);
    // The same rule for the other marker and for a character of our own: leaving the cell would
    // bring the bar back if it did not carry HiddenByPossession by then.
    t.world().insert(board.ours, three_d::HiddenByPossession{});
    board.hover(std::nullopt);
    EXPECT_EQ(board.bar(board.our_bar), engine::Visibility::Hidden);
}

TEST(HeroPanelsApp, HoverWithoutExactlyOneCameraShowsNoPopupButTheArrow) {
    PanelsApp t;
    HoverBoard board(t);
    // The order matters. The first round despawns the board's only camera, so the second starts
    // from none and its two spawns make exactly two.
    for (int cameras : {0, 2}) {
        if (cameras == 0) t.world().despawn(board.camera);
        else {
            board.camera = t.world().spawn(engine::Camera{}, engine::Camera3d{}, engine::GlobalTransform{});
            t.world().spawn(engine::Camera{}, engine::Camera3d{}, engine::GlobalTransform{});
        }
        board.hover(board.near_cell);
        t.frame();
        EXPECT_TRUE(board.popups().empty()) << cameras;
        // The bar is hidden only in exchange for a popup. With none to show it must stay, or the
        // character's health could not be seen at all; the arrow on the card needs no camera and
        // appears regardless.
        EXPECT_EQ(board.bar(board.our_bar), engine::Visibility::Inherited) << cameras;
        EXPECT_EQ(board.arrows_shown(), (std::vector<std::string>{"ours"})) << cameras;
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::ui

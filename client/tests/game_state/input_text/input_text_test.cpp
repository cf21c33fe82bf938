/*
 * Checks typed text at two levels: the function that applies one key to a string, over a table of
 * cases, and the whole plugin inside a small app. The app fixture enters the text screen through a
 * state change; each test then sends key messages or sets a button's interaction and runs a frame.
 * Results are read back from the world: the field's text, the submit messages and the pending
 * state. Frames count throughout, since a state asked for in one update takes hold in the next.
 */
#include "game_state/input_text/plugin.hpp"

#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/settings_resource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmorin::game_state::input_text {
namespace {

using engine::ButtonState;
using engine::KeyboardInput;
using engine::LogicalKey;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// The text is copied into the logical key before it is moved into `text`; the other way round the
// logical key would get a moved-from string. One message may carry several characters, as
// `typed("xyz")` does.
KeyboardInput typed(std::string text, ButtonState state = ButtonState::Pressed) {
    KeyboardInput key;
    key.logical_key = {LogicalKey::Kind::Character, text};
    key.text = std::move(text);
    key.state = state;
    return key;
}

// The logical key's character stays empty while `text` may still hold something, such as "\b" for
// Backspace, so the cases can show that the kind decides and not the text. The state keeps its
// default, which the Backspace and Enter cases need to count as a press.
KeyboardInput special(LogicalKey::Kind kind, std::string text = "") {
    KeyboardInput key;
    key.logical_key = {kind, ""};
    key.text = std::move(text);
    return key;
}

// The limit counts UTF-8 bytes, while a removal takes a whole character. "é" is two bytes: on 15
// bytes it would make 17, over the limit of 16, but on seven "é" (14 bytes) it makes exactly 16
// and is taken.
TEST(InputTextKeys, FollowTheByteLimitAndRemoveWholeCharacters) {
    const std::string fifteen(15, 'a');
    const std::string sixteen(16, 'a');
    struct Case {
        const char* what;
        std::string before;
        KeyboardInput key;
        // An empty limit means the text may grow freely.
        std::optional<std::uint64_t> limit;
        std::string after;
        KeyOutcome outcome;
    };
    // A key's text is added in full or dropped in full: "abc" and "xyz" make 6 bytes, over 5, so
    // not even "xy" goes in, while "ab" and "xyz" make 5 and fit.
    const std::vector<Case> cases = {
        {"one byte fits the last place", fifteen, typed("b"), 16, fifteen + "b", KeyOutcome::Edited},
        {"a two-byte letter does not", fifteen, typed("é"), 16, fifteen, KeyOutcome::Ignored},
        {"nothing passes a full field", sixteen, typed("b"), 16, sixteen, KeyOutcome::Ignored},
        {"backspace still works when full", sixteen, special(LogicalKey::Kind::Backspace, "\b"), 16,
         std::string(15, 'a'), KeyOutcome::Edited},
        {"eight two-byte letters fill 16", std::string("ééééééé"), typed("é"), 16, "éééééééé", KeyOutcome::Edited},
        {"backspace takes both bytes of é", "aé", special(LogicalKey::Kind::Backspace), std::nullopt, "a",
         KeyOutcome::Edited},
        {"backspace takes a four-byte scalar", "a\xF0\x9F\x98\x80", special(LogicalKey::Kind::Backspace), {}, "a",
         KeyOutcome::Edited},
        {"backspace on empty", "", special(LogicalKey::Kind::Backspace), {}, "", KeyOutcome::Ignored},
        {"a release does nothing", "a", typed("b", ButtonState::Released), {}, "a", KeyOutcome::Ignored},
        {"a key without text does nothing", "a", special(LogicalKey::Kind::Shift), {}, "a", KeyOutcome::Ignored},
        {"several characters go whole", "abc", typed("xyz"), 5, "abc", KeyOutcome::Ignored},
        {"or not at all", "ab", typed("xyz"), 5, "abxyz", KeyOutcome::Edited},
        {"a space is text like any other", "a", special(LogicalKey::Kind::Space, " "), {}, "a ", KeyOutcome::Edited},
        {"enter submits, its text ignored", "a", special(LogicalKey::Kind::Enter, "\r"), {}, "a", KeyOutcome::Submit},
        {"no limit", std::string(100, 'x'), typed("y"), {}, std::string(100, 'x') + "y", KeyOutcome::Edited},
    };
    for (const Case& c : cases) {
        // The key is applied in place, so each case works on its own copy.
        std::string text = c.before;
        EXPECT_EQ(apply_key_to_text(text, c.key, c.limit), c.outcome) << c.what;
        // The text is checked beside the outcome, because a key reported as ignored or as a
        // submission must also leave the string as it was.
        EXPECT_EQ(text, c.after) << c.what;
    }
}

struct InputTextApp {
    engine::App app;

    // The app starts in Squads and asks for InputText, so the screen is built by a real
    // transition. The request has to be in the world before the update, as the prompt, the limit
    // and the return state come from it. When the constructor returns, the screen stands.
    explicit InputTextApp(common::InputTextResource request, common::Language language = common::Language::English,
                          bool laid_out = false) {
        app.add_plugin(engine::MinimalPlugins{});
        // Layout is needed just where boxes are measured; the other tests do without it.
        if (laid_out) app.add_plugin(engine::UiPlugin{});
        app.init_state(GameState::Squads);
        app.add_message<KeyboardInput>();
        app.insert_resource(common::SettingsResource{1.0f, 1.0f, language});
        app.add_plugin(common::LocalizationPluginFor<engine::Text>{});
        app.add_plugin(InputTextPlugin{});
        app.insert_resource(std::move(request));
        app.world().resource_mut<engine::NextState<GameState>>()->set(GameState::InputText);
        app.update();
    }
    engine::World& world() { return app.world(); }
    // All the keys arrive in one frame, in the order given, so a test can put typing and Enter
    // side by side in a single update.
    void keys(std::vector<KeyboardInput> keys) {
        for (KeyboardInput& key : keys) world().write_message(std::move(key));
        app.update();
    }
    std::string field() { return world().get<engine::Text>(entities_with<InputText>(world()).at(0))->text; }
    std::vector<std::string> submitted() {
        std::vector<std::string> texts;
        std::uint64_t cursor = 0;
        // Each call reads from a cursor at zero, so it returns whatever the message store still
        // holds, and a second call in the same frame gives the same list.
        engine::MessageReader<common::InputTextEvent> reader(
            &world().resource<engine::Messages<common::InputTextEvent>>(), &cursor);
        for (const common::InputTextEvent& event : reader.read()) texts.push_back(event.text);
        return texts;
    }
    std::optional<GameState> requested() { return world().resource<engine::NextState<GameState>>().pending; }
};

TEST(InputTextScreen, ShowsThePromptTakesTypedTextAndHandsItBack) {
    InputTextApp test({16, "Enter hero name", GameState::SquadEdition});
    auto roots = entities_with<InputTextContainer>(test.world());
    ASSERT_EQ(roots.size(), 1u);
    // The still empty field sits between the two bars.
    EXPECT_EQ(text_under(test.world(), roots[0]), "Enter hero name||Ok");
    EXPECT_EQ(entities_with<engine::Camera2d>(test.world()).size(), 1u);
    EXPECT_TRUE(test.world().resource<engine::TextInputEnabled>().enabled);

    // Traced within one frame: "Ti", then "Tim", Backspace back to "Ti", then "Tié".
    test.keys({typed("Ti"), typed("m"), special(LogicalKey::Kind::Backspace), typed("é")});
    EXPECT_EQ(test.field(), "Tié");
    EXPECT_FALSE(test.requested());

    test.keys({special(LogicalKey::Kind::Enter, "\r")});
    EXPECT_EQ(test.submitted(), std::vector<std::string>{"Tié"});
    EXPECT_EQ(test.requested(), GameState::SquadEdition);
    // Submitting puts the request back to its default, so a later screen does not inherit this
    // limit, prompt or return state.
    EXPECT_EQ(test.world().resource<common::InputTextResource>(), common::InputTextResource{});
    EXPECT_EQ(test.field(), "Tié");  // not cleared by the submission

    test.app.update();  // back to the asking screen: everything goes, keys type nothing again
    EXPECT_TRUE(entities_with<InputTextContainer>(test.world()).empty());
    EXPECT_TRUE(entities_with<engine::Camera2d>(test.world()).empty());
    EXPECT_FALSE(test.world().resource<engine::TextInputEnabled>().enabled);
}

// One submission a screen: a second one in the frame would make a second squad or hero.
TEST(InputTextScreen, EnterAndOkInOneFrameSubmitOnce) {
    InputTextApp test({32, std::nullopt, GameState::Squads}, common::Language::French);
    EXPECT_EQ(text_under(test.world(), entities_with<InputTextContainer>(test.world()).at(0)), "Ok");  // the empty field, then the label
    // The press and both Enters meet in one update. The first Enter submits "a"; the "b" after it,
    // the second Enter and the button find the screen already submitted.
    set_interaction(test.world(), entities_with<InputTextBtn>(test.world()).at(0), engine::Interaction::Pressed);
    test.keys({typed("a"), special(LogicalKey::Kind::Enter), typed("b"), special(LogicalKey::Kind::Enter)});
    EXPECT_EQ(test.submitted(), std::vector<std::string>{"a"});
    EXPECT_EQ(test.field(), "a");
    EXPECT_EQ(test.requested(), GameState::Squads);
}

TEST(InputTextScreen, WithoutReturnStateStaysWithItsText) {
    // The prompt is looked up in the chosen language, so the English request shows up in French.
    InputTextApp test({std::nullopt, "Enter squad name", std::nullopt}, common::Language::French);
    EXPECT_EQ(text_under(test.world(), entities_with<InputTextContainer>(test.world()).at(0)),
              "Saisissez le nom de l'équipe||Ok");
    test.keys({typed("x"), special(LogicalKey::Kind::Enter)});
    // One more frame, in which a state change would have taken effect had one been asked for.
    test.app.update();
    EXPECT_EQ(test.field(), "x");
    EXPECT_EQ(test.world().resource<engine::State<GameState>>().get(), GameState::InputText);
    // Submitted once, it takes no more keys nor presses.
    set_interaction(test.world(), entities_with<InputTextBtn>(test.world()).at(0), engine::Interaction::Pressed);
    test.keys({typed("y"), special(LogicalKey::Kind::Enter)});
    EXPECT_EQ(test.field(), "x");
    // Two frames after the first Enter the store is empty, so neither the second Enter nor the
    // press has written a message.
    EXPECT_TRUE(test.submitted().empty());
}

// The field clips its text; a text too long for it keeps its end, where typing happens, in view.
TEST(InputTextScreen, ALongTextKeepsItsEndInTheField) {
    InputTextApp test({32, "Enter squad name", GameState::Squads}, common::Language::English, true);
    const engine::Entity text = entities_with<InputText>(test.world()).at(0);
    const engine::Entity field = test.world().get<engine::Parent>(text)->get();
    const auto box = [&](engine::Entity e) { return *test.world().get<engine::ComputedNode>(e); };
    EXPECT_TRUE(clips(test.world().get<engine::Node>(field)->overflow.x));
    // The 32 letters use up the byte limit exactly and are wider than the field; "Ab" is the short
    // text that fits.
    for (const auto& [typing, overflows] : {std::pair{std::string("Ab"), false}, std::pair{std::string(32, 'W'), true}}) {
        SCOPED_TRACE(typing);
        test.keys({typed(typing)});
        // The boxes are read after a further frame, once the layout has taken in the new text.
        test.app.update();
        const engine::ComputedNode typed_box = box(text), field_box = box(field);
        // A text that was not measured would have no width and pass for one that fits.
        ASSERT_GT(typed_box.size.x, 0.0f);
        EXPECT_EQ(typed_box.size.x > field_box.size.x, overflows);
        if (overflows) {
            // The right edges meet within a pixel, so what is cut off is the start of the text.
            EXPECT_NEAR(typed_box.position.x + typed_box.size.x, field_box.position.x + field_box.size.x, 1.0f);
        } else {  // centred while it fits
            EXPECT_NEAR(typed_box.position.x + typed_box.size.x / 2, field_box.position.x + field_box.size.x / 2, 1.0f);
        }
        // One Backspace for each byte, which is right because both texts are plain ASCII. With
        // "Ab" left in the field, the 32 letters would make 34 bytes and be refused.
        test.keys(std::vector<KeyboardInput>(typing.size(), special(LogicalKey::Kind::Backspace)));
    }
}

}  // namespace
}  // namespace velmorin::game_state::input_text

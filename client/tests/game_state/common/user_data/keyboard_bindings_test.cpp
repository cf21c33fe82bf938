/*
 * Checks how key bindings turn into text and back. The encoder gives one compact object with its
 * fields in a fixed order, while the decoder is looser and also takes short key names, a plain
 * array and unknown fields. The round trip over the named keys ties the two together, and the
 * refusal cases pin where the looseness ends. A read gives either a value or an error message, so
 * the tests ask which one it is before using it.
 */
#include "game_state/common/user_data/keyboard_bindings.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {
namespace {

TEST(KeyboardBindings, DefaultAndItsCompactForm) {
    EXPECT_EQ(encode_keyboard_bindings({}),
              R"({"next_character":"ArrowRight","previous_character":"ArrowLeft","next_ability":"KeyD",)"
              R"("previous_ability":"KeyQ","is_loaded":false})");
}

TEST(KeyboardBindings, EveryKeyNameReadsBackAsItsKey) {
    // The loop casts plain numbers to KeyCode, so it relies on the named keys being numbered from
    // 0 without gaps. The exact count makes an added or removed key show up here.
    ASSERT_EQ(engine::named_key_count, 194u);
    for (std::uint32_t i = 0; i < engine::named_key_count; ++i) {
        KeyboardBindingsResource bindings;
        bindings.next_ability = static_cast<KeyCode>(i);
        std::string text = encode_keyboard_bindings(bindings);
        auto read = decode_keyboard_bindings(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read.value(), bindings) << text;
    }
}

TEST(KeyboardBindings, ReadsAliasesArraysAndRepeatedKeys) {
    const KeyboardBindingsResource defaults_loaded{.is_loaded = true};
    struct Case {
        std::string_view text;
        KeyboardBindingsResource expected;
    };
    // Short names stand for the default keys, an array fills the fields in their written order, an
    // object may list them in any order with unknown ones skipped, and one key may serve all four
    // actions.
    const Case cases[] = {
        {R"({"next_character":"Right","previous_character":"Left","next_ability":"D","previous_ability":"Q",)"
         R"("is_loaded":false})",
         {}},
        {R"(["KeyW","KeyS","Digit1","Digit2",true])",
         {KeyCode::KeyW, KeyCode::KeyS, KeyCode::Digit1, KeyCode::Digit2, true}},
        {R"({"is_loaded":true,"x":0,"previous_ability":"KeyQ","next_ability":"KeyD",)"
         R"("previous_character":"ArrowLeft","next_character":"ArrowRight"})",
         defaults_loaded},
        {R"({"next_character":"Space","previous_character":"Space","next_ability":"Space","previous_ability":"Space",)"
         R"("is_loaded":true})",
         {KeyCode::Space, KeyCode::Space, KeyCode::Space, KeyCode::Space, true}},
    };
    for (const Case& c : cases) {
        auto read = decode_keyboard_bindings(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(read.value(), c.expected) << c.text;
    }
}

TEST(KeyboardBindings, RefusesWhatIsNotTheForm) {
    // Completes an object whose first field is broken, so the refusal can come from next_character
    // alone.
    const std::string_view valid_tail = R"(,"previous_character":"ArrowLeft","next_ability":"KeyD",)"
                                        R"("previous_ability":"KeyQ","is_loaded":true})";
    struct Case {
        // Owns its text because some rows are joined at run time, and a view of the joined string
        // would dangle.
        std::string text;
        std::string_view error_part;
    };
    // An empty error part is found in any message, so those rows check just that the text is
    // refused. The `keyd` row shows that names are case-sensitive; it finds KeyD because the
    // message lists the accepted names.
    const Case cases[] = {
        {std::string(R"({"next_character":"d")") + std::string(valid_tail), "`d`"},
        {std::string(R"({"next_character":"keyd")") + std::string(valid_tail), "KeyD"},
        {std::string(R"({"next_character":"Unidentified")") + std::string(valid_tail), "newtype variant"},
        {std::string(R"({"next_character":7)") + std::string(valid_tail), ""},
        {R"({"next_character":"KeyA","previous_character":"KeyB","next_ability":"KeyC","previous_ability":"KeyD"})",
         "is_loaded"},
        {R"(["KeyA","KeyB","KeyC"])", "struct KeyboardBindingsResource with 5 elements"},
        {R"(["KeyA","KeyB","KeyC","KeyD",true,1])", ""},
        {R"("KeyA")", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto read = decode_keyboard_bindings(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_NE(read.error().find(c.error_part), std::string::npos) << c.text << ": " << read.error();
    }
}

}  // namespace
}  // namespace velmorin::game_state::common

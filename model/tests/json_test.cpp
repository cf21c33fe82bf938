// The JSON facility itself: prefixes, depth, numbers, strings, the writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/model_json.hpp"

namespace model {
namespace {

// Puts `depth` arrays around `inner`: `nested(2, "1")` gives `[[1]]`. The brackets balance, so a
// refusal of such a text comes from its depth and not from a missing end.
std::string nested(std::size_t depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonParse, DepthLimit) {
    // 127 levels are the most accepted. The next text has 128 with nothing inside, which shows
    // that the innermost empty array counts as a level too.
    EXPECT_TRUE(json::parse(nested(127, "1")).ok());
    const auto too_deep = json::parse(nested(128, ""));
    ASSERT_FALSE(too_deep.ok());
    EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
    // objects count as well
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += R"({"a":)";
    // Closes the 128 objects opened by the loop, so the text is complete and one level too deep.
    objects += "1" + std::string(128, '}');
    EXPECT_FALSE(json::parse(objects).ok());

    // too deep, yet complete: the prefix reader still knows where it ends
    const std::string bytes = nested(200, "") + R"({"EndGame":"p1"})";
    const auto first = json::decode_prefix<NetworkServerResponse>(bytes);
    EXPECT_EQ(first.status, json::PrefixStatus::Invalid);
    // 200 opening and 200 closing brackets make 400 bytes, so `end` points just past the refused
    // value.
    EXPECT_EQ(first.end, 400u);
    // Going on from `end` is how a caller skips a bad message and still reads the one behind it.
    // The view refers to `bytes`, which has to outlive it.
    const auto second = json::decode_prefix<NetworkServerResponse>(std::string_view(bytes).substr(first.end));
    EXPECT_EQ(second.status, json::PrefixStatus::Complete);

    // an effect nested inside a message beyond the limit is refused
    std::string deep_effect = R"({"SpawnInvocation":[["Bowman",[],[],"x"],"c",[0,0],[)";
    // Each round opens two objects, so 130 rounds need the 260 closing braces added below.
    for (int i = 0; i < 130; ++i) deep_effect += R"({"ApplyMany":{"NewHero":)";
    deep_effect += "\"Forever\"" + std::string(260, '}') + "]]}";
    EXPECT_FALSE(json::decode_text<NetworkServerResponse>(deep_effect).ok());
}

TEST(JsonPrefix, StatusesAndOffsets) {
    using S = json::PrefixStatus;
    struct Case {
        std::string bytes;
        S status;
        // Counts bytes from the start of the input, leading whitespace included, up to just past
        // the first value.
        std::size_t end;
    };
    // The second row ends at 18: two bytes of whitespace and 16 of message, with the following
    // newline and message left alone. `12` is incomplete because more digits could arrive, while
    // the space in `12 ` settles the number and gives an end of 2. A complete value of the wrong
    // shape is Invalid and can be skipped; broken syntax is Malformed.
    const std::vector<Case> cases = {
        {R"({"EndGame":"p1"})", S::Complete, 16},
        {" \n{\"EndGame\":\"p1\"}\n{\"EndGame\"", S::Complete, 18},
        {"", S::Incomplete, 0},
        {" \r\n\t", S::Incomplete, 0},
        {R"({"EndGame":"p)", S::Incomplete, 0},
        {R"({"EndGame")", S::Incomplete, 0},
        {R"({"Board":[[)", S::Incomplete, 0},
        {R"({"PlayerGold":["p1",12)", S::Incomplete, 0},
        {R"({"PlayerGold":["p1",tr)", S::Incomplete, 0},
        {"12", S::Incomplete, 0},
        {R"({"Hello":1})", S::Invalid, 11},
        {R"("EndTurn" {"EndGame":"p1"})", S::Invalid, 9},
        {"12 ", S::Invalid, 2},
        {R"({"EndGame":"p1",})", S::Malformed, 0},
        {R"(@{"EndGame":"p1"})", S::Malformed, 0},
        {R"({"PlayerGold":["p1",1,]})", S::Malformed, 0},
        {"{\"EndGame\":\"p\x01\"}", S::Malformed, 0},
        {"{\"EndGame\":\"\xff\"}", S::Malformed, 0},
    };
    for (const auto& c : cases) {
        const auto result = json::decode_prefix<NetworkServerResponse>(c.bytes);
        EXPECT_EQ(result.status, c.status) << c.bytes << ": " << result.error.text();
        // For the other two statuses no value end was found, so the offset is not compared and the
        // 0 in those rows is a filler.
        if (c.status == S::Complete || c.status == S::Invalid) {
            EXPECT_EQ(result.end, c.end) << c.bytes;
        }
    }
}

TEST(JsonParse, WholeTextRules) {
    EXPECT_TRUE(json::parse(" [1, 2] \n").ok());
    const auto trailing = json::parse("[1] x");
    ASSERT_FALSE(trailing.ok());
    EXPECT_EQ(trailing.error().message, "trailing characters");
    // Columns count from 1: in `[1] x` the stray `x` is the fifth character.
    EXPECT_EQ(trailing.error().text(), "trailing characters at line 1 column 5");
    EXPECT_FALSE(json::parse("").ok());
    EXPECT_FALSE(json::parse("[1,]").ok());
    EXPECT_FALSE(json::parse("// c\n1").ok());
    EXPECT_TRUE(json::parse("12").ok());  // a whole text may end in a number

    const auto position = json::decode_text<BoardPosition>("{\n  \"i\": 1,\n  \"j\": -4\n}");
    ASSERT_FALSE(position.ok());
    // The syntax is fine and it is the record reader that refuses -4, so the position has to
    // survive parsing. The number stands on the third line of the text.
    EXPECT_EQ(position.error().line, 3u);

    // repeated keys are kept for the record reader to refuse
    const auto value = json::parse(R"({"a":1,"a":2})");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value().members.size(), 2u);
    // With a repeated key, `find` gives the first member, here 1 and not 2.
    EXPECT_EQ(value.value().find("a")->unsigned_integer, 1u);
}

TEST(JsonParse, NumbersAndStrings) {
    // The raw string leaves the backslash escapes for the parser to resolve. The first two numbers
    // are the lowest signed and the highest unsigned 64-bit values; no single 64-bit integer type
    // holds both, hence the separate signed and unsigned fields checked below.
    const auto value = json::parse(R"([-9223372036854775808, 18446744073709551615, 0.5, -0, "a\u00e9\ud83d\ude00\n"])");
    ASSERT_TRUE(value.ok()) << value.error().text();
    const auto& items = value.value().items;
    EXPECT_TRUE(items[0].negative);
    EXPECT_EQ(items[0].signed_integer, INT64_MIN);
    EXPECT_EQ(items[1].unsigned_integer, UINT64_MAX);
    EXPECT_EQ(items[2].kind, json::Kind::Float);
    EXPECT_EQ(items[3].kind, json::Kind::Integer);
    EXPECT_EQ(items[4].text, "a\xc3\xa9\xf0\x9f\x98\x80\n");
    EXPECT_FALSE(json::parse(R"("\ud83d")").ok());  // a lone surrogate

    std::int64_t i64 = 0;
    json::Error error;
    EXPECT_TRUE(json::decode(items[0], i64, error));
    std::int32_t i32 = 0;
    // The number that just fitted 64 bits must be refused for 32, not cut down to its low bits.
    EXPECT_FALSE(json::decode(items[0], i32, error));
    float f = 0;
    EXPECT_TRUE(json::decode(items[2], f, error));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(json::decode(items[1], f, error));  // an integer is a number too
}

TEST(JsonWriter, CompactTokens) {
    std::string out;
    // The writer appends to `out`, which must outlive it. The calls below pass no commas or
    // colons, so the writer has to place them itself.
    json::Writer w(out);
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.integer(std::uint64_t{1});
    w.integer(std::int64_t{-2});
    // Floats are written with few digits: 0.1f gives `0.1`, not the longer decimal expansion of
    // its stored value. A whole float keeps its `.0`, as `2.0` shows, and so still reads as a
    // float.
    w.number(0.1f);
    w.number(2.0f);
    w.number(1e20f);
    // JSON has no notation for NaN, so null takes its place.
    w.number(std::numeric_limits<float>::quiet_NaN());
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.end_array();
    w.key("b\"");
    w.string("\x1f\b\f");
    w.key("c");
    w.boolean(false);
    w.key("d");
    w.null();
    w.end_object();
    EXPECT_EQ(out, R"({"a":[1,-2,0.1,2.0,1e+20,null,{},[]],"b\"":"\u001f\b\f","c":false,"d":null})");
    // plain literals and narrow integers take the obvious overloads
    EXPECT_EQ(json::encode_text("x"), "\"x\"");
    std::string small;
    json::Writer narrow(small);
    narrow.begin_array();
    narrow.integer(-5);
    // An 8-bit unsigned value is a character type in C++; it has to come out as the number 200.
    narrow.integer(std::uint8_t{200});
    narrow.end_array();
    EXPECT_EQ(small, "[-5,200]");
    // what the writer writes, the reader reads back equal
    const auto back = json::parse(out);
    ASSERT_TRUE(back.ok());
    float tenth = 0;
    json::Error error;
    // Follows the shape written above: the first member is `a`, and its third item is the 0.1.
    // Exact equality afterwards shows that the short form loses nothing.
    ASSERT_TRUE(json::decode(back.value().members[0].value.items[2], tenth, error));
    EXPECT_EQ(tenth, 0.1f);
}

// A record of another part of the program, read through the public helpers.
struct Settings {
    float music_volume = 0;
    std::uint8_t level = 0;
    std::optional<std::string> language;
};

// `decode_text<Settings>` reaches this overload through its argument type, so it must stay in the
// same namespace as `Settings`. It fills a local record and copies it at the end, so a failed read
// leaves `out` as it was.
bool decode(const json::Value& v, Settings& out, json::Error& error) {
    Settings settings;
    // Each reader ties a key to a member of the local `settings`, which therefore has to be
    // declared first and live through `decode_record`.
    const json::FieldReader fields[] = {json::field("music_volume", settings.music_volume),
                                        json::field("level", settings.level),
                                        json::optional_field("language", settings.language)};
    if (!json::decode_record(v, "struct Settings", fields, error)) return false;
    out = settings;
    return true;
}

TEST(JsonRecords, HelpersServeOtherRecords) {
    const auto settings = json::decode_text<Settings>(R"({"level":3,"music_volume":0.25})");
    ASSERT_TRUE(settings.ok()) << settings.error().text();
    EXPECT_EQ(settings.value().music_volume, 0.25f);
    // The keys came in another order than the fields, and the optional one was left out, which
    // gives an empty optional instead of an error.
    EXPECT_EQ(settings.value().language, std::nullopt);
    const auto wide = json::decode_text<Settings>(R"({"level":256,"music_volume":1})");
    ASSERT_FALSE(wide.ok());
    // 256 is one above what a `uint8_t` holds. Column 12 is its last digit: `{"level":` takes nine
    // characters and the number the next three.
    EXPECT_EQ(wide.error().text(), "invalid value: integer `256`, expected u8 at line 1 column 12");
}

}  // namespace
}  // namespace model

/*
 * Tests an update manifest in two stages, and the origin comparison for URLs. parse_manifest is
 * expected to judge the JSON form and the field types, while check_manifest takes a Manifest
 * already built and judges the values, giving nothing on success or the text of the first failure.
 * The tests are tables run in one loop with the case shown in the failure output, so a new rule
 * usually needs one new row.
 */
#include <gtest/gtest.h>

#include "game_state/update/https_client.hpp"
#include "game_state/update/manifest.hpp"

using namespace velmorin::game_state::update;

namespace {
const std::string id(32, 'a');
const std::string digest(64, 'b');

// The size goes in without quotes, so a case can put any JSON token there: 5 makes a number, -5 a
// negative one, and a text that brings its own quotes makes a string.
std::string manifest(const std::string& build_id, const std::string& sha, const std::string& size) {
    return R"({"build_id":")" + build_id + R"(","sha256":")" + sha + R"(","size":)" + size + "}";
}
}  // namespace

TEST(Manifest, ReadsTheObjectOrArrayFormAndRefusesAnythingElse) {
    struct Case {
        const char* name;
        std::string body;
        bool parses;
    };
    // 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit integer holds,
    // so it must be refused and not wrapped to 0.
    const Case cases[] = {
        {"object", manifest(id, digest, "5"), true},
        {"white space around", " \n" + manifest(id, digest, "5") + "\t ", true},
        {"other keys", R"({"notes":[1,2],"build_id":")" + id + R"(","sha256":")" + digest + R"(","size":5,"x":null})", true},
        {"keys in another order", R"({"size":5,"sha256":")" + digest + R"(","build_id":")" + id + R"("})", true},
        {"array", R"([")" + id + R"(",")" + digest + R"(",5])", true},
        {"no size", R"({"build_id":")" + id + R"(","sha256":")" + digest + R"("})", false},
        {"repeated key", R"({"size":5,"build_id":")" + id + R"(","sha256":")" + digest + R"(","size":5})", false},
        {"size as text", manifest(id, digest, "\"5\""), false},
        {"negative size", manifest(id, digest, "-5"), false},
        {"size past 64 bits", manifest(id, digest, "18446744073709551616"), false},
        {"build id as number", R"({"build_id":5,"sha256":")" + digest + R"(","size":5})", false},
        {"two values", manifest(id, digest, "5") + " {}", false},
        {"not JSON", "<html></html>", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Result<Manifest> parsed = parse_manifest(c.body);
        EXPECT_EQ(parsed.has_value(), c.parses) << (parsed ? "" : parsed.error());
        if (parsed) {
            EXPECT_EQ(parsed->build_id, id);
            EXPECT_EQ(parsed->sha256, digest);
            EXPECT_EQ(parsed->size, 5u);
        } else {
            EXPECT_FALSE(parsed.error().empty());
        }
    }
}

TEST(Manifest, ChecksItsFieldsInOrder) {
    struct Case {
        std::string build_id, sha256;
        std::uint64_t size;
        std::optional<std::string> failure;
    };
    const std::optional<std::string> bad_id = "Invalid build ID in update manifest";
    const std::optional<std::string> bad_sha = "Invalid checksum in update manifest";
    const std::optional<std::string> bad_size = "Invalid executable size in update manifest";
    // Sizes from 1 to 1073741824 (1 GiB) pass, and 0 and 1073741825 lie just outside. The last two
    // rows have several bad fields at once, which fixes the order: build ID, then checksum, then
    // size.
    const Case cases[] = {
        {id, digest, 1, std::nullopt},
        {"0123456789ABCDEFabcdef0123456789", "ABCDEF" + std::string(58, '9'), 1073741824, std::nullopt},
        {std::string(31, 'a'), digest, 5, bad_id},
        {std::string(33, 'a'), digest, 5, bad_id},
        {std::string(31, 'a') + "g", digest, 5, bad_id},
        {std::string(31, 'a') + " ", digest, 5, bad_id},
        {id, std::string(63, 'b'), 5, bad_sha},
        {id, std::string(63, 'b') + "z", 5, bad_sha},
        {id, digest, 0, bad_size},
        {id, digest, 1073741825, bad_size},
        {"x", "y", 0, bad_id},
        {id, "y", 0, bad_sha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build_id + " " + c.sha256 + " " + std::to_string(c.size));
        EXPECT_EQ(check_manifest(Manifest{c.build_id, c.sha256, c.size}), c.failure);
    }
}

TEST(SameOrigin, OnlyHttpsOnTheSameHostAndPort) {
    struct Case {
        const char* url;
        bool same;
    };
    // 443 is the default port of https, so writing it out changes nothing, and host names compare
    // without regard to case. Several refused rows hold the expected name inside a longer host, a
    // query or a path, where a prefix or substring search would wrongly match.
    const Case cases[] = {
        {"https://updates.example.org/download/linux/velmorin?build=1", true},
        {"https://UPDATES.example.org:443/x", true},
        {"http://updates.example.org/x", false},
        {"https://updates.example.org:8443/x", false},
        {"https://other.example.org/x", false},
        {"https://updates.example.org.evil.test/x", false},
        {"https://evil.test/?https://updates.example.org/", false},
        {"https://user@evil.test/updates.example.org", false},
        {"not a url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(same_origin(c.url, "https://updates.example.org"), c.same) << c.url;
}

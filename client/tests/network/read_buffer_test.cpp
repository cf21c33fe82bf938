// The read buffer's scan and decoding, fed directly, counting the bytes it looks at.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "network/read_buffer.hpp"

namespace velmorin::network {
namespace {

using model::NetworkServerResponse;

struct ScanCase {
    std::string name;
    std::vector<std::string> pieces;  // arriving one after the other
    ValueScanStatus status;           // after the last piece
    std::size_t length;               // Complete, NotJson
};

TEST(ValueScanTest, FindsWhereAValueEndsAcrossPieces) {
    const std::vector<ScanCase> cases = {
        {"object", {R"(  {"a":[1,2],"b":{}})"}, ValueScanStatus::Complete, 20},
        {"brackets inside a text", {R"({"a":"}]{["})"}, ValueScanStatus::Complete, 12},
        {"escaped quote", {R"({"a":"\"}"})"}, ValueScanStatus::Complete, 11},
        {"escaped backslash then the quote", {R"({"a":"\\")", R"(})"}, ValueScanStatus::Complete, 10},
        {"escape cut between pieces", {R"({"a":"\)", R"("}"})"}, ValueScanStatus::Complete, 11},
        {"bare text", {R"("EndTurn" )"}, ValueScanStatus::Complete, 9},
        {"number needs the byte after it", {"12", "3"}, ValueScanStatus::Incomplete, 0},
        {"number ended by a line break", {"123\n"}, ValueScanStatus::Complete, 4},
        {"literal ended by the next value", {"true{"}, ValueScanStatus::Complete, 5},
        {"open object", {"{\"a\":", "[1,"}, ValueScanStatus::Incomplete, 0},
        {"whitespace only", {" \r\n\t", "  "}, ValueScanStatus::Whitespace, 0},
        {"not json", {"  @@"}, ValueScanStatus::NotJson, 3},
        {"closing bracket first", {"]"}, ValueScanStatus::NotJson, 1},
        {"stray byte in an open object", {"{\"a\":", " @@"}, ValueScanStatus::NotJson, 7},
        // inside arrays and objects the grammar is followed: a value that can never close is found at once
        {"every kind of element", {R"([-0.5e+10,true,null,"x",{"k":[]},[]])"}, ValueScanStatus::Complete, 36},
        {"object where a key belongs", {"{{"}, ValueScanStatus::NotJson, 2},
        {"two values without a comma", {"[1 2]"}, ValueScanStatus::NotJson, 4},
        {"key without a colon", {R"({"a" 1})"}, ValueScanStatus::NotJson, 6},
        {"trailing comma", {"[1,]"}, ValueScanStatus::NotJson, 4},
        {"close of the other kind", {R"({"a":[1})"}, ValueScanStatus::NotJson, 8},
        {"number that cannot go on", {"[01]"}, ValueScanStatus::NotJson, 3},
        {"misspelt literal inside", {"[tru]"}, ValueScanStatus::NotJson, 5},
        {"the same byte inside a text", {"{\"a\":\"@@"}, ValueScanStatus::Incomplete, 0},
        {"value after bytes already scanned", {"  ", " [", "]"}, ValueScanStatus::Complete, 5},
        // a bare number or literal ends only at white space or punctuation
        {"number with every part", {"-0.5e+1", "0 "}, ValueScanStatus::Complete, 9},
        {"leading zero then a digit", {"00"}, ValueScanStatus::NotJson, 2},
        {"digits then a letter", {"12", "34S"}, ValueScanStatus::NotJson, 5},
        {"point without a digit", {"1.e"}, ValueScanStatus::NotJson, 3},
        {"sign alone", {"- "}, ValueScanStatus::NotJson, 2},
        {"literals back to back", {"truetrue"}, ValueScanStatus::NotJson, 5},
        {"misspelt literal", {"nul", "1"}, ValueScanStatus::NotJson, 4},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        ValueScanState state;
        std::string pending;
        ValueScanResult result;
        for (const std::string& piece : c.pieces) {
            pending += piece;
            result = scan_value(pending, state);
        }
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.length, c.length);
    }
}

std::string gold(unsigned amount) { return "{\"PlayerGold\":[\"p1\"," + std::to_string(amount) + "]}"; }

TEST(ReadBufferTest, LargeMessageInSmallPiecesIsScannedInLinearTime) {
    // the name is the bulk of the message; escapes inside it must not end the scan
    std::string name;
    while (name.size() < 8 * 1024 * 1024 - 64) name += "ab\\\"}]cd";
    const std::string message = "{\"EndGame\":\"" + name + "\"}";
    NetworkReadBuffer buffer;
    constexpr std::size_t piece = 64 * 1024;
    std::size_t delivered = 0;
    for (std::size_t at = 0; at < message.size(); at += piece) {
        append_received(buffer, std::string_view(message).substr(at, piece));
        const TakeResult taken = take_one_message(buffer);
        if (taken.status == TakeStatus::Message) {
            ++delivered;
            EXPECT_GE(at + piece, message.size());
        } else {
            ASSERT_EQ(taken.status, TakeStatus::Incomplete);
        }
    }
    EXPECT_EQ(delivered, 1u);
    // each byte once by the scan and once by the decoder
    EXPECT_LE(buffer.bytes_scanned, 2 * message.size());
    EXPECT_EQ(unconsumed_size(buffer), 0u);
}

TEST(ReadBufferTest, OneMessagePerCallAndEachByteScannedOnce) {
    NetworkReadBuffer buffer;
    std::string all;
    for (unsigned i = 0; i < 2000; ++i) all += gold(i) + "\n";
    append_received(buffer, all);
    for (unsigned i = 0; i < 2000; ++i) {
        const TakeResult taken = take_one_message(buffer);
        ASSERT_EQ(taken.status, TakeStatus::Message);
        EXPECT_EQ(*taken.response, NetworkServerResponse(NetworkServerResponse::PlayerGold{"p1", i}));
    }
    EXPECT_EQ(take_one_message(buffer).status, TakeStatus::Nothing);  // the last line break is dropped
    EXPECT_EQ(unconsumed_size(buffer), 0u);
    EXPECT_LE(buffer.bytes_scanned, 2 * all.size());
}

struct Taken {
    std::vector<TakeStatus> statuses;
    std::vector<NetworkServerResponse> messages;
};

// One take a frame until nothing is left to look at.
Taken take_all(NetworkReadBuffer& buffer) {
    Taken taken;
    for (int frame = 0; frame < 100; ++frame) {
        TakeResult one = take_one_message(buffer);
        if (one.status == TakeStatus::Nothing || one.status == TakeStatus::Incomplete) break;
        taken.statuses.push_back(one.status);
        if (one.response) taken.messages.push_back(std::move(*one.response));
    }
    return taken;
}

TEST(ReadBufferTest, RefusedValuesAreDroppedExactly) {
    NetworkReadBuffer buffer;
    const std::string deep = std::string(130, '[') + std::string(130, ']');
    append_received(buffer, R"({"Hello":1} )" + deep + " 7 " + gold(5));
    std::vector<std::string> errors;
    for (int i = 0; i < 3; ++i) {
        const TakeResult taken = take_one_message(buffer);
        EXPECT_EQ(taken.status, TakeStatus::Dropped);
        errors.push_back(taken.error.text());
    }
    EXPECT_EQ(errors[0].rfind("unknown variant `Hello`", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("recursion limit exceeded", 0), 0u) << errors[1];
    const Taken rest = take_all(buffer);
    EXPECT_EQ(rest.statuses, std::vector<TakeStatus>{TakeStatus::Message});
    EXPECT_EQ(rest.messages, (std::vector<NetworkServerResponse>{NetworkServerResponse::PlayerGold{"p1", 5}}));
    EXPECT_EQ(unconsumed_size(buffer), 0u);
}

// A server once sent these right after the pairing, then the board: the board
// was lost with the garbage, and the match could not be played.
TEST(ReadBufferTest, GarbageCostsNoMessageBehindIt) {
    const std::string board = R"({"Board":[[{"Empty":[]},"Forbidden"]]})";
    const NetworkServerResponse board_message = NetworkServerResponse::Board{
        {{model::CellState{model::CellState::Empty{}}, model::CellState{model::CellState::Forbidden{}}}}};
    NetworkReadBuffer buffer;
    append_received(buffer, R"({"Teleport":[1,2,3]}"Dance"{"EndTurn":"notalist"}{"Board":42}[1,2,3]17null)");
    EXPECT_EQ(take_one_message(buffer).status, TakeStatus::Dropped);
    append_received(buffer, board);  // behind the garbage, before the reader reached `17null`
    const Taken taken = take_all(buffer);
    using enum TakeStatus;
    EXPECT_EQ(taken.statuses, (std::vector<TakeStatus>{Dropped, Dropped, Dropped, Dropped, Skipped, Message}));
    EXPECT_EQ(taken.messages, std::vector<NetworkServerResponse>{board_message});
    EXPECT_EQ(unconsumed_size(buffer), 0u);
}

// Bytes that are not JSON go up to the next `{` or `"` after the first byte
// found not to be JSON, and the message there is read.
TEST(ReadBufferTest, BytesThatAreNotJsonGoUpToWhereAMessageCanStart) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<TakeStatus> statuses;
        std::vector<unsigned> golds;  // delivered
    };
    using enum TakeStatus;
    const std::vector<Case> cases = {
        {"a stray byte", "@@@ " + gold(6), {Skipped, Message}, {6}},
        {"a closing bracket first", "]" + gold(6), {Skipped, Message}, {6}},
        {"a broken object, the next one behind it", "{]" + gold(6), {Skipped, Message}, {6}},
        {"an object that can never close", R"({"a":[1,2 @)" + gold(6) + gold(7), {Skipped, Message, Message}, {6, 7}},
        {"a text where the search lands", "@\"x\"" + gold(6), {Skipped, Dropped, Message}, {6}},
        // the bad byte is inside a text: the scan knows where the value ends, and nothing before that is read
        {"a bad escape inside a whole value", R"({"EndGame":"{\q"})" + gold(6), {Skipped, Message}, {6}},
        {"no place to start behind it", std::string("\x00\xff}} not json at all", 20), {Skipped}, {}},
        {"64 KiB of zeros", std::string(64 * 1024, '0') + gold(6), {Skipped, Message}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkReadBuffer buffer;
        append_received(buffer, c.bytes);
        const Taken taken = take_all(buffer);
        EXPECT_EQ(taken.statuses, c.statuses);
        std::vector<NetworkServerResponse> golds;
        for (unsigned g : c.golds) golds.push_back(NetworkServerResponse::PlayerGold{"p1", g});
        EXPECT_EQ(taken.messages, golds);
        EXPECT_EQ(unconsumed_size(buffer), 0u);
        EXPECT_LE(buffer.bytes_scanned, 4 * c.bytes.size());
    }
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(NETWORK_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run of digits or letters once cost a rescan of the whole run for each byte
// the decoder took, and a frame per byte. Now each byte is looked at no more than
// four times, and the run is gone within two frames of its last byte.
TEST(ReadBufferTest, RunsOfDigitsOrLettersAreClearedAtOnce) {
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::string literals;
    while (literals.size() < 64 * 1024) literals += "true";
    const std::vector<Case> cases = {
        {"zeros", fixture("25-reader-zeros-64KiB.txt")},
        {"digits then a letter", fixture("25-reader-digits-then-letter.txt")},
        {"digits then a bracket", fixture("25-reader-digits-then-bracket.txt")},
        // JSON, but no number the decoder can hold: dropped whole
        {"one long number", std::string(64 * 1024 - 1, '7') + " "},
        {"literals", literals + " "},
        {"numbers", std::string(1000, '1') + "." + std::string(1000, '2') + "e1.5"},
    };
    constexpr std::size_t max_scans_per_byte = 4;
    constexpr std::size_t max_frames_to_clear = 2;
    for (const Case& c : cases) {
        for (std::size_t piece : {c.bytes.size(), std::size_t(4096)}) {
            SCOPED_TRACE(c.name + " in pieces of " + std::to_string(piece));
            NetworkReadBuffer buffer;
            // one read a frame, as the reader takes what the socket holds
            for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
                append_received(buffer, std::string_view(c.bytes).substr(at, piece));
                EXPECT_NE(take_one_message(buffer).status, TakeStatus::Message);
            }
            std::size_t frames = 1;
            while (unconsumed_size(buffer) > 0 && frames < max_frames_to_clear + 8) {
                EXPECT_NE(take_one_message(buffer).status, TakeStatus::Message);
                ++frames;
            }
            EXPECT_EQ(unconsumed_size(buffer), 0u);
            EXPECT_LE(frames, max_frames_to_clear);
            EXPECT_LE(buffer.bytes_scanned, max_scans_per_byte * c.bytes.size());
        }
    }
}

}  // namespace
}  // namespace velmorin::network

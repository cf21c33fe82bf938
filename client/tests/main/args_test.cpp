/*
 * Runs tables of inputs through the port parser and the full command line parser. The first test
 * covers the text of a number alone, the second covers whole argument lists with the exit code,
 * the captured output and the parsed values they lead to. Exit code 2 goes with an error text and
 * no parsed values.
 */
#include <gtest/gtest.h>

#include "main/args.hpp"

using namespace velmorin;

// The text is judged as an unsigned 64-bit number, not as a TCP port: 70000 passes, and UINT64_MAX
// is the last value accepted before one more gives nullopt.
TEST(Args, PortTexts) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"7018", 7018},
        {"+7018", 7018},
        {"70000", 70000},
        {"0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"7a", std::nullopt},
        {"0x10", std::nullopt},
        {"++1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_port(c.text), c.expected);
    }
}

TEST(Args, CommandLines) {
    struct Case {
        std::vector<std::string> argv;
        int exit_code;
        // Host and port are compared only for rows that parse, so the other rows hold fillers.
        std::string host;
        std::uint64_t port;
    };
    const Case cases[] = {
        {{"velmorin"}, 0, "default.host", 7018},
        {{"velmorin", "-s", "", "-p", "+7018"}, 0, "", 7018},
        {{"velmorin", "--server-address", "play.example", "--port", "70000"}, 0, "play.example", 70000},
        {{"velmorin", "--server-address=h", "--port=1"}, 0, "h", 1},
        {{"velmorin", "-p", "-1"}, 2, "", 0},
        {{"velmorin", "-p", "7a"}, 2, "", 0},
        {{"velmorin", "--port"}, 2, "", 0},
        {{"velmorin", "--unknown"}, 2, "", 0},
        {{"velmorin", "--help"}, 0, "", 0},
        {{"velmorin", "--version"}, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ArgsOutcome outcome = parse_args(c.argv, "default.host");
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        // Exit code 0 alone does not mean there are arguments to read, since --help and --version
        // also end with 0 but leave args empty.
        bool parsed = c.exit_code == 0 && c.argv.back() != "--help" && c.argv.back() != "--version";
        ASSERT_EQ(outcome.args.has_value(), parsed);
        if (parsed) {
            EXPECT_EQ(outcome.args->server_address, c.host);
            EXPECT_EQ(outcome.args->port, c.port);
        }
        if (c.exit_code == 2) {
            EXPECT_NE(err.find("error"), std::string::npos);
        }
        if (c.argv.back() == "--help") {
            EXPECT_NE(out.find("La bagarre !!!"), std::string::npos);
        }
        if (c.argv.back() == "--version") {
            EXPECT_NE(out.find("0.1.0"), std::string::npos);
        }
    }
}

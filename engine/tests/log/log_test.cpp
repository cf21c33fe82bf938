/*
 * Exercises the log module's parts without an app: filter parsing and level lookup, record
 * capture, and the words for the style setting.
 */
#include <gtest/gtest.h>

#include "engine/log/log.hpp"

using namespace engine;

TEST(Log, FilterPrefixesAndDefaults) {
    struct Case {
        const char* directives;
        const char* target;
        log::Level expected;
    };
    // A bare level sets the default, and target=level overrides it for targets starting with that
    // text. With no default and no match the result is Off, as for engine::render. A directive
    // with an unknown level is dropped, leaving the default in force.
    const Case cases[] = {
        {"warn", "velmorin::network", log::Level::Warn},
        {"info,velmorin::network=debug", "velmorin::network", log::Level::Debug},
        {"info,velmorin::network=debug", "velmorin::networking", log::Level::Debug},  // plain prefix
        {"info,velmorin::network=debug", "velmorin::game_state", log::Level::Info},
        {"velmorin=trace", "engine::render", log::Level::Off},
        {"off", "velmorin", log::Level::Off},
        {"ERROR", "x", log::Level::Error},
        {"info,velmorin=bogus", "velmorin", log::Level::Info},
    };
    for (const Case& c : cases) {
        // Adds the directives to a failure message, since every row shares one check.
        SCOPED_TRACE(c.directives);
        EXPECT_EQ(log::parse_filter(c.directives).level_for(c.target), c.expected);
    }
}

TEST(Log, LaterDirectiveForTheSameTargetWins) {
    log::Filter f = log::parse_filter("velmorin=warn");
    // Both directives match equally well, so position alone decides.
    f.directives.push_back({"velmorin", log::Level::Trace});
    EXPECT_EQ(f.level_for("velmorin::x"), log::Level::Trace);
}

TEST(Log, CaptureSeesRecordsWithTargets) {
    log::CaptureLogs logs;
    log::info("velmorin::network", "Connecting to {}:{}", "127.0.0.1", 7018);
    log::trace("engine::ecs", "tick");
    auto records = logs.records();
    // Stops the test here on a wrong count, before records are indexed.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].target, "velmorin::network");
    EXPECT_EQ(records[0].message, "Connecting to 127.0.0.1:7018");
    EXPECT_EQ(logs.count(log::Level::Trace, "tick"), 1u);
}

TEST(Log, StyleWords) {
    EXPECT_EQ(log::parse_style("always"), log::Style::Always);
    EXPECT_EQ(log::parse_style("never"), log::Style::Never);
    EXPECT_EQ(log::parse_style("auto"), log::Style::Auto);
    // An unknown word falls back to Auto instead of failing.
    EXPECT_EQ(log::parse_style("sometimes"), log::Style::Auto);
}

#include <gtest/gtest.h>

#include "engine/app/app.hpp"

using namespace engine;

namespace {
struct Ping {
    int n;
};
struct Received {
    std::vector<std::vector<int>> per_frame;
};
void read_pings(MessageReader<Ping> pings, ResMut<Received> received) {
    std::vector<int> frame;
    for (const Ping& p : pings.read()) frame.push_back(p.n);
    received->per_frame.push_back(frame);
}
}  // namespace

TEST(Messages, ReaderBeforeWriterSeesItNextFrameAndEachMessageOnce) {
    App app;
    app.init_resource<Received>();
    app.add_message<Ping>();
    app.add_systems(Update, read_pings, [](MessageWriter<Ping> w, Local<int> frame) {
        if (++*frame <= 2) w.write({*frame});
    });
    app.add_systems(PostUpdate, read_pings);
    for (int i = 0; i < 4; ++i) app.update();
    // Index 2k is the Update reader (before the writer), 2k+1 the PostUpdate one.
    const auto& r = app.world().resource<Received>().per_frame;
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], std::vector<int>{});
    EXPECT_EQ(r[1], std::vector<int>{1});
    EXPECT_EQ(r[2], std::vector<int>{1});
    EXPECT_EQ(r[3], std::vector<int>{2});
    EXPECT_EQ(r[4], std::vector<int>{2});
    EXPECT_EQ(r[5], std::vector<int>{});
    EXPECT_EQ(r[6], std::vector<int>{});
}

TEST(Messages, AMessageLivesForItsFrameAndTheNext) {
    App app;
    app.init_resource<Received>();
    app.add_message<Ping>();
    app.world().write_message(Ping{1});
    app.update();  // frame 1: buffers swap, the message is in the older half
    app.update();  // frame 2: gone
    app.add_systems(Update, read_pings);
    app.update();
    EXPECT_EQ(app.world().resource<Received>().per_frame, (std::vector<std::vector<int>>{{}}));
}

TEST(Messages, ReadersThatSkipFramesCatchUpWithoutRepeats) {
    App app;
    app.init_resource<Received>();
    struct Gate {
        bool open = false;
    };
    app.init_resource<Gate>();
    app.add_systems(Update, [](MessageWriter<Ping> w, Local<int> n) { w.write({++*n}); });
    app.add_systems(PostUpdate, system<read_pings>().run_if([](Res<Gate> g) { return g->open; }));
    app.update();
    app.update();
    app.world().resource<Gate>().open = true;
    app.update();
    app.update();
    // Frame 1's message expired; 2 and 3 are read once, then 4.
    EXPECT_EQ(app.world().resource<Received>().per_frame, (std::vector<std::vector<int>>{{2, 3}, {4}}));
}

// A system that answers messages of a type with more of the same type reads
// what was there when it started; its own messages wait for its next run.
TEST(Messages, ASystemWritingTheTypeItReadsSeesItsOwnMessagesNextRun) {
    App app;
    app.init_resource<Received>();
    app.add_message<Ping>();
    app.add_systems(Update, [](MessageReader<Ping> reader, MessageWriter<Ping> writer, ResMut<Received> received) {
        std::vector<int> frame;
        MessageRange<Ping> range = reader.read();
        std::size_t size = range.size();
        for (const Ping& p : range) {
            // Enough writes to outgrow any buffer, before `p` is read.
            for (int i = 0; i < 64; ++i) writer.write({i == 0 ? p.n * 10 + 1 : -1});
            frame.push_back(p.n);
        }
        EXPECT_EQ(range.size(), size);
        received->per_frame.push_back(frame);
    });
    app.world().write_message(Ping{1});
    app.world().write_message(Ping{2});
    app.update();
    app.update();
    const auto& r = app.world().resource<Received>().per_frame;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (std::vector<int>{1, 2}));
    ASSERT_EQ(r[1].size(), 128u);
    EXPECT_EQ(r[1][0], 11);
    EXPECT_EQ(r[1][64], 21);
}

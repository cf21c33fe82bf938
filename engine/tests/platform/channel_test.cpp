// The channel between threads: order, the two kinds of "nothing", and senders on many threads.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/platform/channel.hpp"

namespace engine {
namespace {

TEST(ChannelTest, EmptyWhileASenderLivesThenDisconnectedAfterTheLastValue) {
    auto [sender, receiver] = channel<int>();
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);
    {
        Sender<int> copy = sender;
        EXPECT_TRUE(copy.send(1));
        EXPECT_TRUE(sender.send(2));
        Sender<int> gone = std::move(sender);  // the moved-from sender holds nothing
    }
    // every sender is gone, but what they sent still arrives, in order
    TryReceive<int> first = receiver.try_receive();
    ASSERT_EQ(first.status, ReceiveStatus::Value);
    EXPECT_EQ(*first.value, 1);
    EXPECT_EQ(*receiver.try_receive().value, 2);
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Disconnected);
}

TEST(ChannelTest, ValuesSentOrLeftAfterTheReceiverWentAreDestroyed) {
    auto token = std::make_shared<int>(0);
    auto [sender, receiver] = channel<std::shared_ptr<int>>();
    EXPECT_TRUE(sender.send(token));
    {
        auto dropped = std::move(receiver);
    }
    EXPECT_EQ(token.use_count(), 1);  // the unread value went with the receiver
    EXPECT_FALSE(sender.send(token));
    EXPECT_EQ(token.use_count(), 1);
}

TEST(ChannelTest, SendersOnManyThreadsLoseNothing) {
    constexpr int threads = 4;
    constexpr int each = 2000;
    auto [sender, receiver] = channel<int>();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([copy = sender, t] {
            for (int i = 0; i < each; ++i) copy.send(t * each + i);
        });
    }
    { auto last = std::move(sender); }
    std::set<int> got;
    std::vector<int> last_of(threads, -1);
    for (;;) {
        TryReceive<int> r = receiver.try_receive();
        if (r.status == ReceiveStatus::Disconnected) break;
        if (r.status == ReceiveStatus::Empty) {
            std::this_thread::yield();
            continue;
        }
        const int thread = *r.value / each;
        EXPECT_GT(*r.value, last_of[thread]);  // each sender's order is kept
        last_of[thread] = *r.value;
        got.insert(*r.value);
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(got.size(), static_cast<std::size_t>(threads * each));
}

}  // namespace
}  // namespace engine

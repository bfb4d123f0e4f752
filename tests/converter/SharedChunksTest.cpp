// Work shared between the calling thread and a second one: every item of the run is done
// once, in chunks no longer than asked, and the caller's own work runs once, on its thread.

#include "converter/SharedChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(SharedChunks, EveryItemIsDoneOnceInChunksNoLongerThanAsked) {
    const struct {
        std::size_t count;
        std::size_t chunk;
    } cases[] = {{0, 256},   {1, 256}, {255, 256}, {256, 256}, {257, 256},
                 {5000, 64}, {7, 1},   {10, 0},    {1000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items in chunks of " << c.chunk);
        const auto done = std::make_unique<std::atomic<int>[]>(c.count);
        std::mutex lock;
        std::size_t longest = 0;
        std::size_t chunks = 0;
        int firsts = 0;
        std::thread::id firstOn;
        converter::ShareChunks(
            c.count, c.chunk,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    done[i].fetch_add(1);
                }
                const std::lock_guard<std::mutex> held(lock);
                longest = std::max(longest, end - begin);
                ++chunks;
            },
            [&] {
                ++firsts;
                firstOn = std::this_thread::get_id();
            });
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(done[i].load(), 1) << "item " << i;
        }
        const std::size_t chunk = std::max<std::size_t>(c.chunk, 1);
        EXPECT_LE(longest, chunk);
        EXPECT_EQ(chunks, (c.count + chunk - 1) / chunk);
        EXPECT_EQ(firsts, 1);
        EXPECT_EQ(firstOn, std::this_thread::get_id());
    }
}

}  // namespace

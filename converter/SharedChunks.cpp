#include "converter/SharedChunks.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace converter {
namespace {

// Takes chunks from `next` until none is left.
void TakeChunks(std::atomic<std::size_t>& next, std::size_t count, std::size_t chunk,
                const std::function<void(std::size_t, std::size_t)>& work) {
    for (std::size_t begin = next.fetch_add(chunk); begin < count; begin = next.fetch_add(chunk)) {
        work(begin, std::min(count, begin + chunk));
    }
}

}  // namespace

void ShareChunks(std::size_t count, std::size_t chunk,
                 const std::function<void(std::size_t, std::size_t)>& work,
                 const std::function<void()>& first) {
    chunk = std::max<std::size_t>(chunk, 1);
    std::atomic<std::size_t> next{0};
    std::jthread second;  // joined however this returns
    if (count > chunk) {
        try {
            second = std::jthread([&] { TakeChunks(next, count, chunk, work); });
        } catch (const std::system_error&) {
            // No thread (a memory bound, a limit on tasks): this one does every chunk.
        }
    }
    first();
    TakeChunks(next, count, chunk, work);
}

}  // namespace converter

#pragma once

// Work over a run of items shared between the calling thread and one more: a profile's
// geodesic lengths take most of its time, and each is independent of the others.

#include <cstddef>
#include <functional>

namespace converter {

// Calls `work(begin, end)` once for each chunk of `chunk` items (the last may be shorter) of
// [0, count), on the calling thread or a second one, whichever is free: each chunk is taken by
// one thread when it is ready for one. The calling thread runs `first` before it takes any, so
// the second has a head start. On a machine whose other cores are busy the calling thread does
// it all and waits for at most the chunk the second has in hand; where no thread can be made
// it does it all alone. Returns when every chunk is done.
void ShareChunks(std::size_t count, std::size_t chunk,
                 const std::function<void(std::size_t begin, std::size_t end)>& work,
                 const std::function<void()>& first);

}  // namespace converter

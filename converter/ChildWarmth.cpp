#include "converter/ChildWarmth.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace converter {

void PopulateHeap(std::size_t bytes) {
    const auto most = static_cast<int>(bytes);
    // Blocks up to twice `bytes` from the heap (the chunk below too: one of the threshold's size
    // would be mapped apart, and given back when freed), and the heap's top kept when they are
    // freed: a tile of 256 x 256 Int16 pixels would otherwise be mapped and unmapped for itself
    // each time.
    mallopt(M_MMAP_THRESHOLD, 2 * most);
    mallopt(M_TRIM_THRESHOLD, 4 * most);
    void* chunk = std::malloc(bytes);
    if (chunk != nullptr) {
        PopulateForWriting(chunk, bytes);
        std::free(chunk);
    }
}

void PopulateForWriting(void* memory, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

}  // namespace converter

#pragma once

// Memory the child's views write, made present before the first view asks for it. On a virtual
// machine the fault of each page's first touch can cost more than the read itself: a freshly
// opened raster's first view faulted in its block cache, its row-order buffer and the shared
// grids a page at a time. Populated in one call each instead, while the child waits for its
// source's name.

#include <cstddef>

namespace converter {

// The heap that GDAL's block cache and the views' buffers take from: `bytes` of it populated
// and kept when freed, and blocks of up to twice that taken from it rather than mapped apart.
// At most 16 MB: glibc maps apart any block above 32 MB.
void PopulateHeap(std::size_t bytes);

// The pages of `bytes` at `memory` made present for writing, their contents unchanged. Nothing
// where the kernel cannot (the pages then fault in as they are first touched).
void PopulateForWriting(void* memory, std::size_t bytes);

}  // namespace converter

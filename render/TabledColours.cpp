#include "render/TabledColours.h"

#include <algorithm>
#include <cstddef>

namespace render {
namespace {

// Columns walked together: each row of a band is one cache line of the picture, and each column
// a run of the grid.
constexpr int kBand = 16;

// The cells and the table, read straight from memory.
struct Source {
    const std::int32_t* cells;
    const std::uint8_t* flags;
    const std::uint32_t* table;
    std::int64_t lowest;
    std::uint64_t last;  // the table's last index
    std::uint32_t background;

    // The table's index for an elevation, clamped. One unsigned comparison tells an elevation in
    // the table's range from one outside it, which is rare and takes the branch.
    std::uint64_t Index(std::int32_t elevation) const {
        const auto offset = static_cast<std::uint64_t>(elevation - lowest);
        if (offset <= last) [[likely]] {
            return offset;
        }
        return elevation < lowest ? 0 : last;
    }

    // The colour of the cell at `cell`, whose flag lies at `flag`.
    template <bool kAllData>
    std::uint32_t Colour(const std::int32_t* cell, const std::uint8_t* flag) const {
        const std::uint32_t colour = table[Index(*cell)];
        if constexpr (kAllData) {
            return colour;
        } else {
            return *flag != data::CellHasNoData ? colour : background;
        }
    }
};

// Columns left .. left + width - 1, row by row; a width known when compiled unrolls the row.
// The source is taken by value: a pixel written through a reference could, for all the compiler
// knows, change its fields, which it would then read again for every pixel.
template <bool kAllData, int kWidth>
void DrawBand(const Source source, int left, int width, const platform::PixelRows& rows) {
    if constexpr (kWidth > 0) {
        width = kWidth;
    }
    const std::int32_t* cell = source.cells + data::CellIndex(left, 0);
    const std::uint8_t* flag = source.flags + data::CellIndex(left, 0);
    std::uint32_t* row = rows.Row(0) + left;
    for (int y = 0; y < data::GridRows; ++y, ++cell, ++flag, row += rows.stride) {
#pragma GCC unroll 16
        for (int x = 0; x < width; ++x) {
            row[x] = source.Colour<kAllData>(cell + x * data::GridRows, flag + x * data::GridRows);
        }
    }
}

template <bool kAllData>
void DrawBands(const Source& source, const platform::PixelRows& rows) {
    int left = 0;
    for (; left + kBand <= data::GridColumns; left += kBand) {
        DrawBand<kAllData, kBand>(source, left, kBand, rows);
    }
    if (left < data::GridColumns) {
        DrawBand<kAllData, 0>(source, left, data::GridColumns - left, rows);
    }
}

}  // namespace

void DrawTabledColours(const data::ElevationGridCells& grid, const ElevationColours& colours,
                       const platform::PixelRows& rows) {
    const Source source{grid.Cells().data(), grid.DataFlags().data(),  colours.table.data(),
                        colours.lowest,      colours.table.size() - 1, colours.background};
    if (grid.AllHaveData()) {
        DrawBands<true>(source, rows);
    } else {
        DrawBands<false>(source, rows);
    }
}

}  // namespace render

// Values read row by row turned into the grid's column order with their data flags, against a
// plain cell-by-cell walk with NoData::Holds, for blocks with ragged edges and no-data values
// on each side of the values stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "converter/CellTranspose.h"
#include "converter/RasterSource.h"
#include "exchange/ViewerExchange.h"

namespace {

constexpr std::uint8_t kUnwritten = 7;

// Stored values that run through -3..+3 around the no-data value `around`, and others.
std::vector<std::int32_t> RowOrder(int columns, int rows, std::int32_t around) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(columns) * rows);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = i % 3 == 0 ? around + static_cast<std::int32_t>(i % 7) - 3
                               : static_cast<std::int32_t>(i * 37 % 5000) - 100;
    }
    return values;
}

struct Grid {
    std::vector<std::int32_t> cells;
    std::vector<std::uint8_t> flags;
};

// Where the turned grid differs from the plain walk, first; empty when nowhere.
std::string FirstDifference(const std::vector<std::int32_t>& rowOrder, int columns, int rows,
                            const converter::NoData& noData, int columnLength, const Grid& grid) {
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < columnLength; ++y) {
            const auto at = static_cast<std::size_t>(x) * columnLength + y;
            std::int32_t cell = 0;
            std::uint8_t flag = kUnwritten;
            if (y < rows) {
                const std::int32_t value = rowOrder[static_cast<std::size_t>(y) * columns + x];
                const bool none = noData.Holds(value);
                cell = none ? 0 : value;
                flag = none ? exchange::NoDataFlag : exchange::DataFlag;
            }
            if (grid.cells[at] != cell || grid.flags[at] != flag) {
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(grid.cells[at]) + " flagged " +
                       std::to_string(grid.flags[at]) + ", not " + std::to_string(cell) +
                       " flagged " + std::to_string(flag);
            }
        }
    }
    return {};
}

TEST(CellTranspose, AgreesWithThePlainWalk) {
    const struct {
        int columns, rows;
        converter::NoData noData;
    } cases[] = {
        {492, 563, {true, -32768}},  // the grid's own size: ragged rows
        {64, 64, {true, -9999}},     // one tile
        {67, 130, {true, 0}},        // ragged both ways, no data at zero
        {3, 5, {true, 12}},          // smaller than a block
        {5, 9, {false, 0}},          // nothing declared: zero is a value
        {130, 66, {true, 1.5}},      // a no-data value no whole number holds
        {9, 9, {true, 16777217}},    // one that single precision reads as 16777216
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", no data " +
                     std::to_string(c.noData.value));
        const int columnLength = c.rows + 3;
        const auto around = static_cast<std::int32_t>(
            std::clamp(c.noData.value, -1e9, 1e9));  // near the value, and on it
        const auto rowOrder = RowOrder(c.columns, c.rows, around);
        Grid grid{std::vector<std::int32_t>(static_cast<std::size_t>(c.columns) * columnLength),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.columns) * columnLength,
                                            kUnwritten)};
        converter::TransposeWithFlags(rowOrder.data(), c.columns, c.rows,
                                      converter::WholeNoData(c.noData), columnLength,
                                      grid.cells.data(), grid.flags.data());
        EXPECT_EQ(FirstDifference(rowOrder, c.columns, c.rows, c.noData, columnLength, grid), "");
    }
}

}  // namespace

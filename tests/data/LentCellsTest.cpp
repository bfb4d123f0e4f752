// A grid that reads memory lent to it: it shows that memory, keeps it alive, and takes a copy
// of its own before anything writes into it, so the lender's memory is never written.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "data/ElevationState.h"

namespace {

// Memory to lend: cell i holds 1000 + i, and cell 7 has no data.
struct Lender {
    std::vector<std::int32_t> cells;
    std::vector<std::uint8_t> flags;
    std::shared_ptr<const void> keeper = std::make_shared<int>(0);

    Lender() : cells(data::GridCellCount), flags(data::GridCellCount, data::CellHasData) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = 1000 + static_cast<std::int32_t>(i);
        }
        cells[7] = 0;
        flags[7] = data::CellHasNoData;
    }
    void LendTo(data::ElevationGridCells& grid) const {
        grid.Lend(
            std::span<const std::int32_t, data::GridCellCount>(cells.data(), data::GridCellCount),
            std::span<const std::uint8_t, data::GridCellCount>(flags.data(), data::GridCellCount),
            keeper);
    }
};

TEST(LentCells, ReadsTheLentMemoryWithoutACopy) {
    const Lender lender;
    data::ElevationGridCells grid;
    lender.LendTo(grid);
    EXPECT_TRUE(grid.Lent());
    EXPECT_EQ(lender.keeper.use_count(), 2);
    EXPECT_EQ(grid.Cells().data(), lender.cells.data());
    EXPECT_EQ(grid.DataFlags().data(), lender.flags.data());
    EXPECT_EQ(grid(0, 1), 1001);
    EXPECT_FALSE(grid.HasData(0, 7));
    EXPECT_FALSE(grid.AllHaveData());
}

// Each way of writing into a lent grid: the lender's memory stays as it was and is let go, and
// the grid holds what was lent with the write on top.
TEST(LentCells, WritesGoToACopyOfItsOwn) {
    const struct {
        const char* name;
        std::function<void(data::ElevationGridCells&)> write;
        std::int32_t cell1;  // cell (0, 1) after the write
        bool cell7HasData;
    } cases[] = {
        {"Set", [](data::ElevationGridCells& g) { g.Set(0, 1, 5); }, 5, false},
        {"SetNoData", [](data::ElevationGridCells& g) { g.SetNoData(0, 2); }, 1001, false},
        {"Overwrite", [](data::ElevationGridCells& g) { std::ranges::fill(g.Overwrite(), 5); }, 5,
         true},
        {"Assign",
         [](data::ElevationGridCells& g) {
             const std::vector<std::int32_t> cells(data::GridCellCount, 5);
             const std::vector<std::uint8_t> flags(data::GridCellCount, data::CellHasData);
             g.Assign(cells, flags);
         },
         5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lender lender;
        const Lender untouched;
        data::ElevationGridCells grid;
        lender.LendTo(grid);
        c.write(grid);
        EXPECT_FALSE(grid.Lent());
        EXPECT_EQ(lender.keeper.use_count(), 1);
        EXPECT_EQ(lender.cells, untouched.cells);
        EXPECT_EQ(lender.flags, untouched.flags);
        EXPECT_NE(grid.Cells().data(), lender.cells.data());
        EXPECT_EQ(grid(0, 1), c.cell1);
        EXPECT_EQ(grid(0, 3), c.cell1 == 5 && c.cell7HasData ? 5 : 1003);
        EXPECT_EQ(grid.HasData(0, 7), c.cell7HasData);
        EXPECT_EQ(grid.AllHaveData(), c.cell7HasData);
    }
}

// A copy of a lent grid, made or assigned, holds the cells of its own and keeps nothing lent.
TEST(LentCells, CopiesAreTheirOwn) {
    const Lender lender;
    data::ElevationGridCells lent;
    lender.LendTo(lent);
    const auto copied = std::make_unique<data::ElevationGridCells>(lent);
    auto assigned = std::make_unique<data::ElevationGridCells>();
    *assigned = lent;
    for (const data::ElevationGridCells* copy : {copied.get(), assigned.get()}) {
        EXPECT_FALSE(copy->Lent());
        EXPECT_NE(copy->Cells().data(), lender.cells.data());
        EXPECT_TRUE(std::ranges::equal(copy->Cells(), lender.cells));
        EXPECT_TRUE(std::ranges::equal(copy->DataFlags(), lender.flags));
        EXPECT_FALSE(copy->AllHaveData());
    }
    EXPECT_EQ(lender.keeper.use_count(), 2);  // the lent grid's only
}

}  // namespace

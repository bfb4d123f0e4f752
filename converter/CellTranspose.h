#pragma once

// Values read in GDAL's row order put into the grid's column order, each with its data flag:
// the quick path of every view of whole numbers read one pixel a cell.

#include <cstdint>

#include "converter/RasterSource.h"

namespace converter {

// The whole numbers that NoData::Holds takes for no data, for a band read as whole numbers:
// its value, and the value in single precision, where each is whole. The test is then two
// integer comparisons, inlined, where the double one was a call per cell.
class WholeNoData {
  public:
    explicit WholeNoData(const NoData& noData);
    // Whether some value of the band can be no data.
    bool Any() const { return any_; }
    bool Holds(std::int32_t v) const { return any_ && (v == first_ || v == second_); }
    std::int32_t First() const { return first_; }
    std::int32_t Second() const { return second_; }

  private:
    bool any_ = false;
    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
};

// `columns` x `rows` values read row by row from `rowOrder` into `cells`, column by column with
// `columnLength` cells to a column, and a flag for each into `flags` (the same order): a value
// that `noData` holds becomes 0 without data. Walked in tiles that stay in the cache both ways,
// four rows by four columns at a time.
void TransposeWithFlags(const std::int32_t* rowOrder, int columns, int rows,
                        const WholeNoData& noData, int columnLength, std::int32_t* cells,
                        std::uint8_t* flags);

}  // namespace converter

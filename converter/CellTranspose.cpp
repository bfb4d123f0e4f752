#include "converter/CellTranspose.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "exchange/ViewerExchange.h"

namespace converter {
namespace {

constexpr int kTile = 64;  // a tile of values stays in the first level cache, read and written
constexpr int kBlock = 4;  // four 32-bit values to an SSE2 register

// One cell in place: the slow path at the block's ragged edges.
void PutCell(std::int32_t value, const WholeNoData& noData, std::int32_t* cell,
             std::uint8_t* flag) {
    const bool none = noData.Holds(value);
    *cell = none ? 0 : value;
    *flag = none ? exchange::NoDataFlag : exchange::DataFlag;
}

// Four cells of one column: the values, 0 where no data, and their four flags.
void PutFour(__m128i values, __m128i first, __m128i second, bool any, std::int32_t* cells,
             std::uint8_t* flags) {
    const __m128i none =
        any ? _mm_or_si128(_mm_cmpeq_epi32(values, first), _mm_cmpeq_epi32(values, second))
            : _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_andnot_si128(none, values));
    // -1 for no data plus one: 0 (NoDataFlag) or 1 (DataFlag), packed into four bytes.
    static_assert(exchange::NoDataFlag == 0 && exchange::DataFlag == 1);
    const __m128i flag = _mm_add_epi32(none, _mm_set1_epi32(1));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(flag, flag), _mm_setzero_si128());
    const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(flags, &four, sizeof four);
}

// The block of four rows by four columns at (x, y), turned with SSE2's unpacks.
void PutBlock(const std::int32_t* rowOrder, int columns, int x, int y, const WholeNoData& noData,
              int columnLength, std::int32_t* cells, std::uint8_t* flags) {
    const auto row = [&](int r) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(
            rowOrder + static_cast<std::ptrdiff_t>(y + r) * columns + x));
    };
    const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const __m128i low01 = _mm_unpacklo_epi32(r0, r1);
    const __m128i low23 = _mm_unpacklo_epi32(r2, r3);
    const __m128i high01 = _mm_unpackhi_epi32(r0, r1);
    const __m128i high23 = _mm_unpackhi_epi32(r2, r3);
    const __m128i column[kBlock] = {
        _mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
        _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)};
    const __m128i first = _mm_set1_epi32(noData.First());
    const __m128i second = _mm_set1_epi32(noData.Second());
    for (int c = 0; c < kBlock; ++c) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x + c) * columnLength + y;
        PutFour(column[c], first, second, noData.Any(), cells + at, flags + at);
    }
}

// The tile whose top-left value is (left, top): whole blocks, then its ragged right and bottom
// edges one cell at a time.
void PutTile(const std::int32_t* rowOrder, int columns, int rows, int left, int top,
             const WholeNoData& noData, int columnLength, std::int32_t* cells,
             std::uint8_t* flags) {
    const int right = std::min(left + kTile, columns);
    const int bottom = std::min(top + kTile, rows);
    const int blockRight = left + (right - left) / kBlock * kBlock;
    const int blockBottom = top + (bottom - top) / kBlock * kBlock;
    for (int x = left; x < blockRight; x += kBlock) {
        for (int y = top; y < blockBottom; y += kBlock) {
            PutBlock(rowOrder, columns, x, y, noData, columnLength, cells, flags);
        }
    }
    for (int x = left; x < right; ++x) {
        const int from = x < blockRight ? blockBottom : top;
        for (int y = from; y < bottom; ++y) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * columnLength + y;
            PutCell(rowOrder[static_cast<std::ptrdiff_t>(y) * columns + x], noData, cells + at,
                    flags + at);
        }
    }
}

}  // namespace

WholeNoData::WholeNoData(const NoData& noData) {
    const double candidates[] = {
        noData.value, static_cast<float>(std::clamp(noData.value, -static_cast<double>(FLT_MAX),
                                                    static_cast<double>(FLT_MAX)))};
    for (const double candidate : candidates) {
        if (noData.declared && std::isfinite(candidate) && candidate == std::floor(candidate) &&
            candidate >= std::numeric_limits<std::int32_t>::min() &&
            candidate <= std::numeric_limits<std::int32_t>::max()) {
            (any_ ? second_ : first_) = static_cast<std::int32_t>(candidate);
            second_ = any_ ? second_ : first_;
            any_ = true;
        }
    }
}

void TransposeWithFlags(const std::int32_t* rowOrder, int columns, int rows,
                        const WholeNoData& noData, int columnLength, std::int32_t* cells,
                        std::uint8_t* flags) {
    for (int top = 0; top < rows; top += kTile) {
        for (int left = 0; left < columns; left += kTile) {
            PutTile(rowOrder, columns, rows, left, top, noData, columnLength, cells, flags);
        }
    }
}

}  // namespace converter

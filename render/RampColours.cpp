#include "render/RampColours.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

#include "render/RampColor.h"

namespace render {
namespace {

constexpr std::int64_t kSegmentSteps = 256;
constexpr std::int64_t kRampTop = 7 * kSegmentSteps;  // 1792, white
constexpr std::int64_t kLargestSpan = 1 << 16;

// level = sum / 3 for the sum of three components (at most 765), as a multiply and a shift.
constexpr std::uint32_t kThirdScale = 43691;
constexpr int kThirdShift = 17;
static_assert(
    [] {
        for (std::uint32_t sum = 0; sum <= 765; ++sum) {
            if ((sum * kThirdScale) >> kThirdShift != sum / 3) {
                return false;
            }
        }
        return true;
    }(),
    "the third of a gray sum is exact");

// The stored colour at ramp step `step` (0..1792) of either mode.
std::uint32_t StoredAtStep(std::int64_t step, bool grayMode, platform::PixelStore store) {
    return store(RampColor(kRampTop, step, grayMode));
}

std::uint32_t ComponentSum(platform::Color colour) {
    return std::uint32_t{platform::RedOf(colour)} + platform::GreenOf(colour) +
           platform::BlueOf(colour);
}

// The segments' bases and deltas for one mode and store, or nothing when the arithmetic does
// not give the stored colour at every step of the ramp.
struct Segments {
    std::array<std::uint32_t, 8> base{};
    std::array<std::uint32_t, 8> delta{};
    std::uint32_t grayBlack = 0;
    std::uint32_t grayStep = 0;
};

// The stored colour at `step` from anything with the segments' fields.
template <class WithSegments>
std::uint32_t ColourAt(const WithSegments& segments, bool grayMode, std::uint32_t step) {
    const std::uint32_t segment = step >> 8;
    const std::uint32_t within = step & 255U;
    const std::uint32_t value = segments.base[segment] + within * segments.delta[segment];
    if (!grayMode) {
        return value;
    }
    const std::uint32_t level = (value * kThirdScale) >> kThirdShift;
    return segments.grayBlack + level * segments.grayStep;
}

std::optional<Segments> MakeSegments(bool grayMode, platform::PixelStore store) {
    Segments segments;
    for (std::int64_t segment = 0; segment < 8; ++segment) {
        const std::int64_t first = segment * kSegmentSteps;
        const std::int64_t next = std::min(first + 1, kRampTop);
        const platform::Color at = RampColor(kRampTop, first, false);
        const platform::Color after = RampColor(kRampTop, next, false);
        const auto index = static_cast<std::size_t>(segment);
        if (grayMode) {
            segments.base[index] = ComponentSum(at);
            segments.delta[index] = next == first ? 0 : ComponentSum(after) - ComponentSum(at);
        } else {
            segments.base[index] = store(at);
            segments.delta[index] = next == first ? 0 : store(after) - store(at);
        }
    }
    segments.grayBlack = store(platform::MakeColor(0, 0, 0));
    segments.grayStep = store(platform::MakeColor(1, 1, 1)) - segments.grayBlack;
    for (std::int64_t step = 0; step <= kRampTop; ++step) {
        if (ColourAt(segments, grayMode, static_cast<std::uint32_t>(step)) !=
            StoredAtStep(step, grayMode, store)) {
            return std::nullopt;
        }
    }
    return segments;
}

// The segments, checked once for each mode and store: a check walks the whole ramp, which
// would cost a fifth of a drawing.
const std::optional<Segments>& CheckedSegments(bool grayMode, platform::PixelStore store) {
    thread_local std::tuple<bool, platform::PixelStore, std::optional<Segments>> last{
        false, nullptr, std::nullopt};
    if (std::get<1>(last) != store || std::get<0>(last) != grayMode) {
        last = {grayMode, store, MakeSegments(grayMode, store)};
    }
    return std::get<2>(last);
}

// scale and shift with (offset * scale) >> shift == offset * 1792 / span for every offset in
// 0..span. The quick form keeps offset * scale within 32 bits; it is exact for about two spans
// in three, which a walk over every offset finds out. Every other span takes the split form:
// scale below 2^31, taken as two halves of 16 and 15 bits whose products each fit 32 bits.
// There scale = (1792 * 2^shift + excess) / span, and the shifted product exceeds the quotient
// by offset * excess / (span * 2^shift) < 2^16 / 2^shift, below the quotient's least distance
// to the next whole number, 1 / span, once 2^shift > 2^16 * span.
struct Division {
    std::uint32_t scale;
    int shift;
    bool split;
};

bool QuickDivisionExact(std::int64_t span, std::int64_t scale, int shift) {
    if (scale * span >= (std::int64_t{1} << 32)) {
        return false;
    }
    for (std::int64_t offset = 0; offset <= span; ++offset) {
        if ((offset * scale) >> shift != offset * kRampTop / span) {
            return false;
        }
    }
    return true;
}

Division FindDivision(std::int64_t span) {
    for (int shift = 21; shift >= 20; --shift) {
        const std::int64_t scale = ((kRampTop << shift) + span - 1) / span;
        if (QuickDivisionExact(span, scale, shift)) {
            return {static_cast<std::uint32_t>(scale), shift, false};
        }
    }
    int shift = 16;
    while (((kRampTop << (shift + 1)) + span - 1) / span < (std::int64_t{1} << 31)) {
        ++shift;
    }
    return {static_cast<std::uint32_t>(((kRampTop << shift) + span - 1) / span), shift, true};
}

// The division for a span, found once for each span in a row: the walk costs up to a drawing.
Division DivisionFor(std::int64_t span) {
    thread_local std::pair<std::int64_t, Division> last{0, {}};
    if (last.first != span) {
        last = {span, FindDivision(span)};
    }
    return last.second;
}

std::uint32_t StepOf(const RampArithmetic& ramp, std::int32_t elevation) {
    const std::int32_t clamped = std::clamp(elevation, ramp.lowest, ramp.lowest + ramp.span);
    const auto offset = static_cast<std::uint64_t>(clamped - ramp.lowest);
    return static_cast<std::uint32_t>((offset * ramp.scale) >> ramp.shift);
}

// The cells outside the vector code's blocks of eight by eight, one by one.
void DrawCellsOneByOne(const data::ElevationGridCells& grid, const RampArithmetic& ramp,
                       const platform::PixelRows& rows, int fromColumn, int fromRow) {
    for (int y = 0; y < data::GridRows; ++y) {
        std::uint32_t* const row = rows.Row(y);
        for (int x = y < fromRow ? fromColumn : 0; x < data::GridColumns; ++x) {
            row[x] = grid.HasData(x, y) ? ramp.Colour(grid(x, y)) : ramp.background;
        }
    }
}

// The vector code: eight cells of a column at a time, read in the grid's order, then eight
// columns' worth turned into eight rows of the picture by an 8 x 8 transpose in registers.
struct VectorRamp {
    __m256i lowest, highest, scale, scaleHigh, scaleLow, base, delta, grayBlack, grayStep,
        background;
    __m128i shift, splitShift;
};

__attribute__((target("avx2"))) VectorRamp LoadRamp(const RampArithmetic& ramp) {
    return {_mm256_set1_epi32(ramp.lowest),
            _mm256_set1_epi32(ramp.lowest + ramp.span),
            _mm256_set1_epi32(static_cast<int>(ramp.scale)),
            _mm256_set1_epi32(static_cast<int>(ramp.scale >> 15)),
            _mm256_set1_epi32(static_cast<int>(ramp.scale & 0x7fffU)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp.base.data())),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp.delta.data())),
            _mm256_set1_epi32(static_cast<int>(ramp.grayBlack)),
            _mm256_set1_epi32(static_cast<int>(ramp.grayStep)),
            _mm256_set1_epi32(static_cast<int>(ramp.background)),
            _mm_cvtsi32_si128(ramp.shift),
            _mm_cvtsi32_si128(ramp.shift - 15)};
}

// (offset * scale) >> shift in 32-bit lanes, whole or split (see Division).
template <bool kSplit>
__attribute__((target("avx2"))) inline __m256i StepsOf(const VectorRamp& ramp, __m256i offset) {
    if constexpr (kSplit) {
        const __m256i high = _mm256_mullo_epi32(offset, ramp.scaleHigh);
        const __m256i low = _mm256_srli_epi32(_mm256_mullo_epi32(offset, ramp.scaleLow), 15);
        return _mm256_srl_epi32(_mm256_add_epi32(high, low), ramp.splitShift);
    } else {
        return _mm256_srl_epi32(_mm256_mullo_epi32(offset, ramp.scale), ramp.shift);
    }
}

template <bool kAllData, bool kGray, bool kSplit>
__attribute__((target("avx2"))) inline __m256i ColoursOf(const VectorRamp& ramp,
                                                         const std::int32_t* cells,
                                                         const std::uint8_t* flags) {
    const __m256i elevation = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
    const __m256i clamped =
        _mm256_min_epi32(_mm256_max_epi32(elevation, ramp.lowest), ramp.highest);
    const __m256i offset = _mm256_sub_epi32(clamped, ramp.lowest);
    const __m256i step = StepsOf<kSplit>(ramp, offset);
    const __m256i segment = _mm256_srli_epi32(step, 8);
    const __m256i within = _mm256_and_si256(step, _mm256_set1_epi32(255));
    __m256i colour = _mm256_add_epi32(
        _mm256_permutevar8x32_epi32(ramp.base, segment),
        _mm256_mullo_epi32(within, _mm256_permutevar8x32_epi32(ramp.delta, segment)));
    if constexpr (kGray) {
        const __m256i level = _mm256_srli_epi32(
            _mm256_mullo_epi32(colour, _mm256_set1_epi32(static_cast<int>(kThirdScale))),
            kThirdShift);
        colour = _mm256_add_epi32(ramp.grayBlack, _mm256_mullo_epi32(level, ramp.grayStep));
    }
    if constexpr (kAllData) {
        return colour;
    } else {
        const __m256i flag =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(flags)));
        const __m256i hasData = _mm256_cmpgt_epi32(flag, _mm256_setzero_si256());
        return _mm256_blendv_epi8(ramp.background, colour, hasData);
    }
}

// Rows y .. y + 7 of columns x .. x + 7 from the eight columns' colours.
__attribute__((target("avx2"))) inline void StoreTransposed(const __m256i (&column)[8],
                                                            std::uint32_t* first,
                                                            std::ptrdiff_t stride) {
    const __m256i a0 = _mm256_unpacklo_epi32(column[0], column[1]);
    const __m256i a1 = _mm256_unpackhi_epi32(column[0], column[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(column[2], column[3]);
    const __m256i a3 = _mm256_unpackhi_epi32(column[2], column[3]);
    const __m256i a4 = _mm256_unpacklo_epi32(column[4], column[5]);
    const __m256i a5 = _mm256_unpackhi_epi32(column[4], column[5]);
    const __m256i a6 = _mm256_unpacklo_epi32(column[6], column[7]);
    const __m256i a7 = _mm256_unpackhi_epi32(column[6], column[7]);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2);
    const __m256i b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3);
    const __m256i b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6);
    const __m256i b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7);
    const __m256i b7 = _mm256_unpackhi_epi64(a5, a7);
    const __m256i rows[8] = {
        _mm256_permute2x128_si256(b0, b4, 0x20), _mm256_permute2x128_si256(b1, b5, 0x20),
        _mm256_permute2x128_si256(b2, b6, 0x20), _mm256_permute2x128_si256(b3, b7, 0x20),
        _mm256_permute2x128_si256(b0, b4, 0x31), _mm256_permute2x128_si256(b1, b5, 0x31),
        _mm256_permute2x128_si256(b2, b6, 0x31), _mm256_permute2x128_si256(b3, b7, 0x31)};
    for (int r = 0; r < 8; ++r) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + r * stride), rows[r]);
    }
}

template <bool kAllData, bool kGray, bool kSplit>
__attribute__((target("avx2"))) void DrawBlocks(const data::ElevationGridCells& grid,
                                                const RampArithmetic& arithmetic,
                                                const platform::PixelRows& rows, int columns,
                                                int rowsInBlocks) {
    const VectorRamp ramp = LoadRamp(arithmetic);
    const std::int32_t* const cells = grid.Cells().data();
    const std::uint8_t* const flags = grid.DataFlags().data();
    for (int x = 0; x < columns; x += 8) {
        for (int y = 0; y < rowsInBlocks; y += 8) {
            __m256i column[8];
            for (int k = 0; k < 8; ++k) {
                const int index = data::CellIndex(x + k, y);
                column[k] = ColoursOf<kAllData, kGray, kSplit>(ramp, cells + index, flags + index);
            }
            StoreTransposed(column, rows.Row(y) + x, rows.stride);
        }
    }
}

}  // namespace

bool VectorRampAvailable() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

std::uint32_t RampArithmetic::Colour(std::int32_t elevation) const {
    return ColourAt(*this, grayMode, StepOf(*this, elevation));
}

std::optional<RampArithmetic> MakeRampArithmetic(std::int32_t lowest, std::int64_t span,
                                                 bool grayMode, platform::PixelStore store,
                                                 std::uint32_t background) {
    if (span <= 0 || span > kLargestSpan || std::int64_t{lowest} + span > INT32_MAX) {
        return std::nullopt;
    }
    const std::optional<Segments>& segments = CheckedSegments(grayMode, store);
    if (!segments) {
        return std::nullopt;
    }
    const Division division = DivisionFor(span);
    return RampArithmetic{lowest,
                          static_cast<std::int32_t>(span),
                          division.scale,
                          division.shift,
                          division.split,
                          grayMode,
                          segments->base,
                          segments->delta,
                          segments->grayBlack,
                          segments->grayStep,
                          background};
}

void DrawRampColours(const data::ElevationGridCells& grid, const RampArithmetic& ramp,
                     const platform::PixelRows& rows) {
    if (!VectorRampAvailable()) {
        DrawCellsOneByOne(grid, ramp, rows, 0, data::GridRows);
        return;
    }
    const int columns = data::GridColumns / 8 * 8;
    const int rowsInBlocks = data::GridRows / 8 * 8;
    using Draw = void (*)(const data::ElevationGridCells&, const RampArithmetic&,
                          const platform::PixelRows&, int, int);
    // [all data][gray][split]
    static constexpr Draw kDraws[2][2][2] = {
        {{DrawBlocks<false, false, false>, DrawBlocks<false, false, true>},
         {DrawBlocks<false, true, false>, DrawBlocks<false, true, true>}},
        {{DrawBlocks<true, false, false>, DrawBlocks<true, false, true>},
         {DrawBlocks<true, true, false>, DrawBlocks<true, true, true>}}};
    kDraws[grid.AllHaveData()][ramp.grayMode][ramp.splitScale](grid, ramp, rows, columns,
                                                               rowsInBlocks);
    DrawCellsOneByOne(grid, ramp, rows, columns, rowsInBlocks);
}

}  // namespace render

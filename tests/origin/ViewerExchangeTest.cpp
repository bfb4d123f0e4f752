// The lines the viewer and its child exchange: each read back as written, and malformed ones
// refused.

#include <gtest/gtest.h>

#include <limits>

#include "exchange/ViewerExchange.h"

namespace {

using namespace exchange;

// Each writer's line must parse back to its own kind with the same fields. The test dereferences
// and std::gets without checking, so a refused line or the wrong kind of line fails it.
TEST(ViewerExchange, LinesReadBackAsWritten) {
    // The origin has nine decimals and both rotation terms are nonzero, so equality shows that all
    // six numbers return exactly and in their places.
    const GeoTransform transform{500000.123456789, 30, 0.5, 4e6, -0.25, -30};
    EXPECT_EQ(std::get<GeoTransform>(*ParseChildLine(GeoTransformLine(transform))), transform);
    const auto size = std::get<RasterSize>(*ParseChildLine(RasterSizeLine(3601, 17)));
    EXPECT_EQ(size.width, 3601);
    EXPECT_EQ(size.height, 17);
    EXPECT_TRUE(std::get<Geographic>(*ParseChildLine(GeographicLine(true))).geographic);
    EXPECT_TRUE(std::holds_alternative<Ready>(*ParseChildLine(ReadyLine())));
    EXPECT_EQ(std::get<Progress>(*ParseChildLine(ProgressLine(417))).permille, 417);
    EXPECT_EQ(std::get<CellsFollow>(*ParseChildLine(CellsLine(276996))).count, 276996);
    EXPECT_EQ(std::get<PreviewFollows>(*ParseChildLine(PreviewLine(276995))).count, 276995);
    // A reason cannot hold a line break, so the break in "a\nb" is written as a space and reads
    // back as "a b".
    EXPECT_EQ(std::get<ViewFailed>(*ParseChildLine(FailedLine("a\nb"))).reason, "a b");

    // 1/3.0 has no short decimal form, so the equality below shows every bit of the request
    // surviving. The width 492 sits exactly on the first limit that ParseViewRequest is given.
    const ViewRequest view{1234.5, 0.125, 7.319, 1 / 3.0, 492, 563};
    // The last two arguments bound the request's last two fields. A width of 492 passes here,
    // while 493 is refused below, so a field may reach its limit but not pass it.
    EXPECT_EQ(ParseViewRequest(ViewRequestLine(view), 492, 563), view);
}

TEST(ViewerExchange, MalformedLinesAreRefused) {
    // Refused: a zero raster side, missing or extra fields, a NaN in the transform, geographic
    // other than 0 or 1, and a negative count. Also refused: a keyword with letters joined on
    // ("readyx"), an unknown keyword, a file name that ends in a lone backslash, and one whose
    // backslash is followed by t.
    for (const char* line : {"", "raster 0 5", "raster 5", "geotransform 1 2 3 4 5",
                             "geotransform 1 2 3 nan 5 6", "geographic 2", "progress x", "cells -1",
                             "preview -1", "preview", "preview 1 2", "readyx", "failed", "hello 1",
                             "dataset-file", "dataset-file /a\\", "dataset-file /a\\t"}) {
        EXPECT_FALSE(ParseChildLine(line)) << line;
    }
    // Progress past the scale is not refused but held to it: 5000 reads back as ProgressScale. 417
    // reads back as itself, so the scale is at least 417.
    EXPECT_EQ(std::get<Progress>(*ParseChildLine("progress 5000")).permille, ProgressScale);
    // Refused: width 493 over the limit of 492, height 0, a zero or negative third field, an
    // infinite first field, one field too few or too many, and another keyword.
    for (const char* line :
         {"view 0 0 1 1 493 563", "view 0 0 1 1 492 0", "view 0 0 0 1 5 5", "view inf 0 1 1 5 5",
          "view 0 0 1 1 5", "view 0 0 1 1 5 5 5", "look 0 0 1 1 5 5", "view 0 0 -1 1 5 5"}) {
        EXPECT_FALSE(ParseViewRequest(line, 492, 563)) << line;
    }
}

// A view request may name the slots of the shared memory its cells and preview go to: read
// back whole, 0 and 0 without them, refused beyond the slots the exchange has.
TEST(ViewerExchange, ViewRequestsNameTheirSlots) {
    // Height 400 lies under the limit of 563 used below, so only the slot numbers can make these
    // lines fail.
    const ViewRequest view{12.5, 3, 2, 2, 492, 400};
    // Every pair of slots below SharedSlots is tried, which is SharedSlots squared lines in all.
    for (int cells = 0; cells < SharedSlots; ++cells) {
        for (int preview = 0; preview < SharedSlots; ++preview) {
            const SlottedView slotted{view, cells, preview};
            EXPECT_EQ(ParseSlottedViewRequest(SlottedViewRequestLine(slotted), 492, 563), slotted);
        }
    }
    // A line without slots is read as slots 0 and 0, so a writer that knows nothing of slots still
    // reaches the first slot for both cells and preview.
    EXPECT_EQ(ParseSlottedViewRequest(ViewRequestLine(view), 492, 563), (SlottedView{view, 0, 0}));
    // Slots lie end to end, each SharedBytes long for the same argument: slot 2 starts two slot
    // sizes in.
    EXPECT_EQ(SlotOffset(2, 10), 2 * SharedBytes(10));
    // Refused: one slot number alone, slot 3 (so SharedSlots is at most 3), a negative slot, a
    // slot that is not a number or not whole, three slot numbers, and a width over 492 even with
    // valid slots.
    for (const char* line : {"view 0 0 1 1 5 5 1", "view 0 0 1 1 5 5 0 3", "view 0 0 1 1 5 5 -1 0",
                             "view 0 0 1 1 5 5 0 x", "view 0 0 1 1 5 5 1 1 1",
                             "view 0 0 1 1 493 5 0 1", "view 0 0 1 1 5 5 0 1.5"}) {
        EXPECT_FALSE(ParseSlottedViewRequest(line, 492, 563)) << line;
    }
    // A request with slots is no plain view request: an older reader refuses it whole.
    EXPECT_FALSE(ParseViewRequest("view 0 0 1 1 5 5 1 2", 492, 563));
}

// The facts' lines and the place lines: texts run to the end of the line (a line break inside
// one becomes a space), numbers read back to the last bit.
TEST(ViewerExchange, FactAndPlaceLinesReadBackAsWritten) {
    // 1200/3937 has no short decimal form, so the unit's factor must be written with every bit for
    // the equality to hold.
    const Unit usFeet{1200.0 / 3937, "US survey foot"};
    const GroundPoint odd{500000.1 + 1 / 3.0, -4e6 / 7};
    const struct {
        std::string line;
        ChildLine read;
    } cases[] = {
        {CrsNameLine("NAD83 / California zone 3 (ftUS)"),
         CrsName{"NAD83 / California zone 3 (ftUS)"}},
        {CrsNameLine("two\nlines\r"), CrsName{"two lines "}},
        {CrsWktLine("PROJCRS[\"a b\",\n  UNIT[\"metre\",1]]"),
         CrsWkt{"PROJCRS[\"a b\",   UNIT[\"metre\",1]]"}},
        {GroundUnitLine(usFeet), GroundUnit{usFeet}},
        {GroundUnitLine({111320 * 0.9, "grad"}), GroundUnit{{111320 * 0.9, "grad"}}},
        {ElevationUnitLine({0.3048, "ft"}), ElevationUnit{{0.3048, "ft"}}},
        {ElevationUnitLine({1, " m\n"}), ElevationUnit{{1, " m "}}},
        {WarningLine("it looks like a picture\nreally"), Warning{"it looks like a picture really"}},
        // A file's name keeps every byte: its breaks and backslashes are escaped, not lost.
        {DatasetFileLine("/data/a\\n b\nc\r.tif"), DatasetFile{"/data/a\\n b\nc\r.tif"}},
        {PlacedLine(odd, std::array{15.123456789012345, 1 / 3.0}),
         Placed{odd, std::array{15.123456789012345, 1 / 3.0}}},
        {PlacedLine({-1e-300, 7}, std::nullopt), Placed{{-1e-300, 7}, std::nullopt}},
        {"failed ", ViewFailed{""}},
    };
    for (const auto& c : cases) {
        // The parsed line is compared whole with the expected alternative, so both the kind and
        // every field must match.
        EXPECT_EQ(ParseChildLine(c.line), c.read) << c.line;
    }
    // A point asked for comes back in the answer as the same numbers.
    const auto asked = ParsePlaceRequest(PlaceRequestLine(odd));
    // The point asked for parses back as the very same two doubles. Neither has a short decimal
    // form.
    EXPECT_EQ(asked, odd);
    // Sent back in a placed answer with no longitude and latitude, the point is still equal bit
    // for bit.
    EXPECT_EQ(std::get<Placed>(*ParseChildLine(PlacedLine(*asked, std::nullopt))).point, odd);
}

TEST(ViewerExchange, MalformedFactAndPlaceLinesAreRefused) {
    // Refused: a text line with nothing after its keyword, even with a trailing space, though
    // "failed " above is accepted as an empty reason. Also refused: a unit factor that is zero,
    // negative, NaN, infinite or too large for a double; a unit with no name, or no factor; lonlat
    // with one, three or five numbers or a bad number; and "place", which is a request, not a
    // child line.
    for (const char* line : {"crs",
                             "crs ",
                             "wkt ",
                             "warning",
                             "warning ",
                             "crsname x",
                             "ground-unit 0 metre",
                             "ground-unit -1 metre",
                             "ground-unit nan metre",
                             "ground-unit inf metre",
                             "ground-unit 1e999 metre",
                             "ground-unit 1",
                             "ground-unit 1 ",
                             "ground-unit metre",
                             "elevation-unit -0.3048 ft",
                             "elevation-unit x ft",
                             "lonlat",
                             "lonlat 1",
                             "lonlat 1 2 3",
                             "lonlat 1 2 3 4 5",
                             "lonlat 1 nan",
                             "lonlat 1 2 3 inf",
                             "lonlat 1 2 x 4",
                             "place 1 2"}) {
        EXPECT_FALSE(ParseChildLine(line)) << line;
    }
    // A place request needs exactly two finite numbers after the keyword "place"; lines of other
    // kinds are refused.
    for (const char* line : {"place", "place 1", "place 1 2 3", "place nan 2", "place 1 -inf",
                             "placed 1 2", "place x 2", "lonlat 1 2", "view 0 0 1 1 5 5"}) {
        EXPECT_FALSE(ParsePlaceRequest(line)) << line;
    }
    // The place request is refused by the view parser too, so the two kinds cannot be mistaken for
    // each other.
    EXPECT_FALSE(ParseViewRequest("place 1 2", 492, 563));
}

// A profile's lines: numbers to the last bit, a sample without data or place as written.
TEST(ViewerExchange, ProfileLinesReadBackAsWritten) {
    // This sample carries every part, including a value and a longitude and latitude; the sample
    // below has neither.
    const ProfileSample full{12345.678901234567,  10.5,   1 / 3.0,
                             {500000.1, 4e6 / 7}, -12.25, std::array{-119.25, 36.6 + 1e-12}};
    const ProfileSample bare{0, -3.5, 1e6, {-1, 2}, std::nullopt, std::nullopt};
    const struct {
        std::string line;
        ChildLine read;
    } cases[] = {
        {ProfileBeginsLine({5021, 1, 98765.4321, true}), ProfileBegins{5021, 1, 98765.4321, true}},
        {ProfileBeginsLine({0, 16, 0, false}), ProfileBegins{0, 16, 0, false}},
        {ProfileSampleLine(full), full},
        {ProfileSampleLine(bare), bare},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseChildLine(c.line), c.read) << c.line;
    }
    // Three vertices with fractional, negative and non-terminating coordinates must come back
    // unchanged.
    const ProfileRequest request{{{0.5, 0.5}, {3600.25, 1 / 7.0}, {-20, 4000}}};
    EXPECT_EQ(ParseProfileRequest(ProfileRequestLine(request)), request);
}

TEST(ViewerExchange, MalformedProfileLinesAreRefused) {
    // Refused: missing or extra fields, a negative first count, a zero second field, a negative or
    // NaN length, a flag of 2, a sample value of inf or "--", and a NaN longitude or latitude.
    for (const char* line :
         {"profile-samples", "profile-samples 1 1 5", "profile-samples -1 1 5 1",
          "profile-samples 1 0 5 1", "profile-samples 1 1 -5 1", "profile-samples 1 1 5 2",
          "profile-samples 1 1 nan 1", "profile-sample 1 2 3 4 5", "profile-sample 1 2 3 4 5 x",
          "profile-sample 1 2 3 4 5 6 7", "profile-sample 1 2 3 4 5 6 7 8 9",
          "profile-sample 1 2 3 4 inf 6", "profile-sample 1 2 3 4 5 -- 7 8",
          "profile-sample 1 2 3 4 5 6 7 nan"}) {
        EXPECT_FALSE(ParseChildLine(line)) << line;
    }
    // ProfileMostVertices + 1 vertex pairs, one more than allowed.
    std::string tooMany = "profile";
    for (int i = 0; i <= ProfileMostVertices; ++i) {
        tooMany += " 1 2";
    }
    for (const std::string line : {"profile", "profile 1 2", "profile 1 2 3", "profile 1 2 3 nan",
                                   "profiles 1 2 3 4", "profile 1 2 3 x", "place 1 2"}) {
        EXPECT_FALSE(ParseProfileRequest(line)) << line;
    }
    EXPECT_FALSE(ParseProfileRequest(tooMany));
    // Cutting the last " 1 2" (4 characters) leaves exactly ProfileMostVertices vertices, which is
    // accepted.
    EXPECT_TRUE(ParseProfileRequest(tooMany.substr(0, tooMany.size() - 4)));
}

// A profile in the shared memory: its request and line read back, and its samples read back
// to the last bit, with and without data or place.
TEST(ViewerExchange, SharedProfileReadsBackAsWritten) {
    const ProfileRequest request{{{0.5, 0.5}, {3600.25, 1 / 7.0}, {-20, 4000}}};
    EXPECT_EQ(ParseSharedProfileRequest(SharedProfileRequestLine(request)), request);
    // The shared and plain profile requests are distinct lines: each parser refuses the other's.
    EXPECT_FALSE(ParseSharedProfileRequest(ProfileRequestLine(request)));
    EXPECT_FALSE(ParseProfileRequest(SharedProfileRequestLine(request)));
    const ProfileBegins begins{5021, 4, 98765.4321, true};
    EXPECT_EQ(ParseChildLine(SharedProfileLine(begins)), ChildLine(SharedProfileFollows{begins}));
    EXPECT_FALSE(ParseChildLine("profile-shared-samples 1 1 nan 1"));
    EXPECT_FALSE(ParseChildLine("profile-shared-samples -1 1 5 1"));

    // The second and third samples share the distance 12.5, so equal distances are accepted; only
    // a decreasing distance is refused below.
    const std::vector<ProfileSample> samples{
        {0, 10.5, 1 / 3.0, {500000.1, 4e6 / 7}, -12.25, std::array{-119.25, 36.6 + 1e-12}},
        {12.5, -3.5, 1e6, {-1, 2}, std::nullopt, std::nullopt},
        {12.5, 4.5, 2, {-1, 2}, 0.0, std::array{0.0, -90.0}},
    };
    // Five extra doubles preset to 7.0 reveal any write past the last sample.
    std::vector<double> region(samples.size() * SharedSampleDoubles + 5, 7.0);
    ASSERT_TRUE(WriteSharedProfile(region, samples));
    EXPECT_EQ(ReadSharedProfile(region, 3), samples);
    EXPECT_EQ(ReadSharedProfile(region, 0), std::vector<ProfileSample>{});
    EXPECT_EQ(region.back(), 7.0);  // nothing written past the samples
    // More samples than the region holds: nothing is written.
    std::vector<double> small(2 * SharedSampleDoubles + 7, 7.0);
    EXPECT_FALSE(WriteSharedProfile(small, samples));
    // Every double is still 7.0, so the size is checked before anything is written.
    EXPECT_EQ(small, std::vector<double>(small.size(), 7.0));
}

// Numbers that WriteSharedProfile does not leave, a count beyond the region or a region cut
// short are refused, whatever the memory holds.
TEST(ViewerExchange, SharedProfileHostileMemoryIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Two samples; each case spoils one number of the second.
    const std::vector<double> good{2, 1, 2, 3, 4, 5, 6, 7, 2.5, 1, 2, 3, 4, nan, nan, nan};
    ASSERT_TRUE(ReadSharedProfile(good, 2));
    const struct {
        const char* name;
        std::size_t at;
        double value;
    } spoiled[] = {
        {"distance not a number", 8, nan},
        {"distance infinite", 8, inf},
        {"distance goes back", 8, 1.5},
        {"column not a number", 9, nan},
        {"row infinite", 10, -inf},
        {"x not a number", 11, nan},
        {"y infinite", 12, inf},
        {"value infinite", 13, inf},
        {"longitude without latitude", 14, 10},
        {"latitude infinite", 15, inf},
    };
    for (const auto& c : spoiled) {
        std::vector<double> region = good;
        // Only one number is spoiled each time; the rest stay as in good, which reads back.
        region[c.at] = c.value;
        EXPECT_FALSE(ReadSharedProfile(region, 2)) << c.name;
    }
    std::vector<double> first = good;
    first[0] = -1;
    // A first distance below zero is refused, even though no earlier distance exists to compare
    // with.
    EXPECT_FALSE(ReadSharedProfile(first, 2)) << "a negative first distance";
    EXPECT_FALSE(ReadSharedProfile(good, 3)) << "a count beyond the region";
    EXPECT_FALSE(ReadSharedProfile(good, -1)) << "a negative count";
    EXPECT_FALSE(ReadSharedProfile(std::span(good).first(good.size() - 1), 2))
        << "a region cut short";
    // The largest int64 count must be refused as well, since eight doubles per sample put it past
    // any region.
    EXPECT_FALSE(ReadSharedProfile(good, std::numeric_limits<std::int64_t>::max()))
        << "a count past any memory";
}

// The exact pixel's request and answer: whole columns and rows (beyond the raster too), a value
// to the last bit or none.
TEST(ViewerExchange, PixelLinesReadBackAsWritten) {
    const struct {
        RasterPixel pixel;
        std::optional<double> value;
    } cases[] = {
        {{0, 0}, 626},       {{3600, 17}, 1 / 3.0}, {{-3, 4000000000LL}, std::nullopt},
        {{12, 5}, -32767.5}, {{1, 2}, 1e-300},
    };
    for (const auto& c : cases) {
        const std::string asked = PixelRequestLine(c.pixel);
        EXPECT_EQ(ParsePixelRequest(asked), c.pixel) << asked;
        const std::string answer = PixelValueLine(c.pixel, c.value);
        EXPECT_EQ(ParseChildLine(answer), ChildLine(PixelValue{c.pixel, c.value})) << answer;
    }
    for (const char* line : {"value", "value 1", "value 1 2 3 4", "value 1 2 nan", "value 1.5 2",
                             "value 1 2 inf", "value x 2 3", "pixel 1 2"}) {
        EXPECT_FALSE(ParseChildLine(line)) << line;
    }
    for (const char* line : {"pixel", "pixel 1", "pixel 1 2 3", "pixel 1.5 2", "pixel 1 x",
                             "value 1 2", "place 1 2", "pixels 1 2"}) {
        EXPECT_FALSE(ParsePixelRequest(line)) << line;
    }
}

// The raster's range: a pair of values to the last bit or none, and its progress.
TEST(ViewerExchange, RangeLinesReadBackAsWritten) {
    const std::optional<ValueRange> ranges[] = {
        ValueRange{3000, 8500}, ValueRange{-32767.5, 1 / 3.0}, ValueRange{7, 7}, std::nullopt};
    for (const auto& range : ranges) {
        const std::string answer = RangeAnswerLine(range);
        EXPECT_EQ(ParseChildLine(answer), ChildLine(RangeAnswer{range})) << answer;
    }
    EXPECT_TRUE(IsRangeRequest(RangeRequestLine()));
    EXPECT_EQ(ParseChildLine(RangeProgressLine(250)), ChildLine(RangeProgress{250}));
    // Range progress past the scale is held to ProgressScale, as plain progress is.
    EXPECT_EQ(ParseChildLine("range-progress 4000"), ChildLine(RangeProgress{ProgressScale}));
    for (const char* line :
         {"range 1", "range 1 2 3", "range 2 1", "range 1 nan", "range x 2", "range 1 inf",
          "range-progress", "range-progress 1 2", "range-progress 0.5", "ranges 1 2"}) {
        EXPECT_FALSE(ParseChildLine(line)) << line;
    }
    // The range request has no fields: "range 1 2" is an answer, and an empty line is no request.
    for (const char* line : {"range 1 2", "ranges", "range-progress 1", "pixel 1 2", ""}) {
        EXPECT_FALSE(IsRangeRequest(line)) << line;
    }
}

}  // namespace

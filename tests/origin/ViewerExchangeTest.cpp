// The lines the viewer and its child exchange: each read back as written, and malformed ones
// refused.

#include <gtest/gtest.h>

#include "exchange/ViewerExchange.h"

namespace {

using namespace exchange;

TEST(ViewerExchange, LinesReadBackAsWritten) {
    const GeoTransform transform{500000.123456789, 30, 0.5, 4e6, -0.25, -30};
    EXPECT_EQ(std::get<GeoTransform>(*ParseChildLine(GeoTransformLine(transform))), transform);
    const auto size = std::get<RasterSize>(*ParseChildLine(RasterSizeLine(3601, 17)));
    EXPECT_EQ(size.width, 3601);
    EXPECT_EQ(size.height, 17);
    EXPECT_TRUE(std::get<Geographic>(*ParseChildLine(GeographicLine(true))).geographic);
    EXPECT_TRUE(std::holds_alternative<Ready>(*ParseChildLine(ReadyLine())));
    EXPECT_EQ(std::get<Progress>(*ParseChildLine(ProgressLine(417))).permille, 417);
    EXPECT_EQ(std::get<CellsFollow>(*ParseChildLine(CellsLine(276996))).count, 276996);
    EXPECT_EQ(std::get<ViewFailed>(*ParseChildLine(FailedLine("a\nb"))).reason, "a b");

    const ViewRequest view{1234.5, 0.125, 7.319, 1 / 3.0, 492, 563};
    EXPECT_EQ(ParseViewRequest(ViewRequestLine(view), 492, 563), view);
}

TEST(ViewerExchange, MalformedLinesAreRefused) {
    for (const char* line :
         {"", "raster 0 5", "raster 5", "geotransform 1 2 3 4 5", "geotransform 1 2 3 nan 5 6",
          "geographic 2", "progress x", "cells -1", "readyx", "failed", "hello 1"}) {
        EXPECT_FALSE(ParseChildLine(line)) << line;
    }
    EXPECT_EQ(std::get<Progress>(*ParseChildLine("progress 5000")).permille, ProgressScale);
    for (const char* line :
         {"view 0 0 1 1 493 563", "view 0 0 1 1 492 0", "view 0 0 0 1 5 5", "view inf 0 1 1 5 5",
          "view 0 0 1 1 5", "view 0 0 1 1 5 5 5", "look 0 0 1 1 5 5", "view 0 0 -1 1 5 5"}) {
        EXPECT_FALSE(ParseViewRequest(line, 492, 563)) << line;
    }
}

}  // namespace

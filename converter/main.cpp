// elevation-convert: writes the viewer's grid file from any raster that GDAL reads.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "converter/Arguments.h"
#include "converter/GridConversion.h"
#include "converter/ProgressLine.h"
#include "converter/Summary.h"
#include "data/PrintableName.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kNotRecognised = 3;

// The viewer's child reports in thousandths, one line each, as soon as they come.
void ReportToViewer(double done) {
    static int shown = -1;
    const int permille = static_cast<int>(done * 1000);
    if (permille != shown) {
        shown = permille;
        std::printf("progress %d\n", permille);
        std::fflush(stdout);
    }
}

int Fail(const converter::ConversionError& error, bool forViewer) {
    std::fprintf(stderr, "elevation-convert: %s\n", error.message.c_str());
    switch (error.kind) {
        case converter::ConversionError::Kind::Usage:
            std::fputs("Try 'elevation-convert --help'.\n", stderr);
            return kUsage;
        case converter::ConversionError::Kind::NotRecognised:
            return forViewer ? kNotRecognised : kFailed;
        case converter::ConversionError::Kind::Failed:
            break;
    }
    return kFailed;
}

int Convert(converter::Invocation& invocation) {
    converter::ProgressLine line(stderr);
    converter::ConversionOptions& options = invocation.options;
    if (invocation.forViewer) {
        converter::RestrictGdalForUntrustedRasters();
        options.untrusted = true;
        options.progress = ReportToViewer;
        options.progressFromPixels = 0;
    } else if (!invocation.quiet) {
        options.progress = [&line](double done) { line.Show(done); };
    }
    const auto result = converter::ConvertToGrid(options);
    line.End();
    if (const auto* error = std::get_if<converter::ConversionError>(&result)) {
        return Fail(*error, invocation.forViewer);
    }
    const auto& report = std::get<converter::ConversionReport>(result);
    if (invocation.forViewer && report.cellTransform) {
        const auto& t = *report.cellTransform;
        std::printf("geotransform %.17g %.17g %.17g %.17g %.17g %.17g\n", t[0], t[1], t[2], t[3],
                    t[4], t[5]);
    }
    if (!invocation.quiet) {
        for (const std::string& told : converter::Summary(report, options.scaleFactor)) {
            std::fprintf(stderr, "elevation-convert: %s\n", told.c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = converter::ParseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
    if (const auto* text = std::get_if<converter::ShowText>(&parsed)) {
        std::fputs(text->text.c_str(), stdout);
        return 0;
    }
    if (const auto* problem = std::get_if<converter::UsageProblem>(&parsed)) {
        return Fail(
            {converter::ConversionError::Kind::Usage, data::PrintableName(problem->message)},
            false);
    }
    return Convert(std::get<converter::Invocation>(parsed));
}

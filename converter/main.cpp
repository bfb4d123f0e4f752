// elevation-convert: writes the viewer's grid file from any raster that GDAL reads.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "converter/Arguments.h"
#include "converter/GridConversion.h"
#include "converter/ProgressLine.h"
#include "converter/Summary.h"
#include "converter/ViewServer.h"
#include "data/PrintableName.h"
#include "exchange/ViewerExchange.h"

namespace {

// Prints the message after the program's name. Only usage errors add the help hint and exit with
// ExitUsage; the rest exit with ExitFailed.
int Fail(const converter::ConversionError& error) {
    std::fprintf(stderr, "elevation-convert: %s\n", error.message.c_str());
    switch (error.kind) {
        case converter::ConversionError::Kind::Usage:
            std::fputs("Try 'elevation-convert --help'.\n", stderr);
            return exchange::ExitUsage;
        case converter::ConversionError::Kind::NotRecognised:
        case converter::ConversionError::Kind::Failed:
            break;
    }
    return exchange::ExitFailed;
}

// Progress is shown only when not quiet; the lambda holds a reference to line, which outlives the
// ConvertToGrid call.
int Convert(converter::Invocation& invocation) {
    converter::ProgressLine line(stderr);
    converter::ConversionOptions& options = invocation.options;
    if (!invocation.quiet) {
        options.progress = [&line](double done) { line.Show(done); };
    }
    const auto result = converter::ConvertToGrid(options);
    // Ended on both paths, before the error or the summary lines go to the same stream.
    line.End();
    if (const auto* error = std::get_if<converter::ConversionError>(&result)) {
        return Fail(*error);
    }
    const auto& report = std::get<converter::ConversionReport>(result);
    if (!invocation.quiet) {
        for (const std::string& told : converter::Summary(report, options.scaleFactor)) {
            std::fprintf(stderr, "elevation-convert: %s\n", told.c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped.
    auto parsed = converter::ParseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
    // Text to show goes to standard output, with exit code 0.
    if (const auto* text = std::get_if<converter::ShowText>(&parsed)) {
        std::fputs(text->text.c_str(), stdout);
        return 0;
    }
    if (const auto* problem = std::get_if<converter::UsageProblem>(&parsed)) {
        // The parser's message goes through data::PrintableName before Fail prints it.
        return Fail(
            {converter::ConversionError::Kind::Usage, data::PrintableName(problem->message)});
    }
    auto& invocation = std::get<converter::Invocation>(parsed);
    // Launched by the viewer: Convert is skipped, and the child answers requests over standard
    // input and output, returning ServeViews' exit code.
    if (invocation.forViewer) {
        return converter::ServeViews(invocation.options.source, invocation.cellsDescriptor, stdin,
                                     stdout);
    }
    return Convert(invocation);
}

/*
 * Turns the command line into one of three outcomes: what to convert or serve, text to print, or a
 * usage problem. A Parser walks the arguments with one index `i_`; options that take values move
 * that index past them, so the outer loop never sees a value as a file or an option. The first
 * problem recorded stops the walk, and Run reports it before checking the files. The converter's
 * own options are handled directly. GDAL translate options that RefusedTranslateOption gives a
 * reason for are refused. Every other option is passed on in `translateArguments` together with as
 * many values as `kArities` or the `-scale` rule give it.
 */
#include "converter/Arguments.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "exchange/ViewerExchange.h"

namespace converter {
namespace {

// Printed for --help and -h. Run returns it as soon as it meets either flag, unless an earlier
// argument has already recorded a problem, which ends the loop first.
constexpr const char* kUsage =
    "Usage: elevation-convert [options] SOURCE OUTPUT\n"
    "\n"
    "Writes the elevation viewer's grid file (492 x 563 whole numbers, column by column from\n"
    "the left, each column from its bottom row up) from a raster that GDAL reads: GeoTIFF,\n"
    "ESRI ASCII grid, SRTM .hgt and many more.\n"
    "\n"
    "By default the whole raster is shrunk to the largest size that fits the grid with square\n"
    "cells on the ground, placed at the top left; the rest of the grid is 0 (no data). Nothing\n"
    "is enlarged. The band's own scale and offset are applied: the grid holds elevations.\n"
    "\n"
    "GDAL's translate options mean what they mean to gdal_translate, among them:\n"
    "  -b BAND                     the band to read (default 1)\n"
    "  -srcwin XOFF YOFF XSIZE YSIZE\n"
    "                              a window in pixels; 492 563 as its size reads it at full\n"
    "                              resolution\n"
    "  -projwin ULX ULY LRX LRY    a window in georeferenced coordinates\n"
    "  -projwin_srs SRS            the coordinate system of -projwin (EPSG:4326, ...)\n"
    "  -epo, -eco                  refuse a window partly or wholly outside the raster\n"
    "  -scale [SMIN SMAX [DMIN DMAX]], -unscale, -a_nodata V, -a_scale S, -a_offset O\n"
    "Options that change the grid's size or type (-of, -outsize, -tr, -ot, -co, ...) are\n"
    "refused.\n"
    "\n"
    "Options of the converter's own:\n"
    "  -r METHOD                   resampling: nearest, bilinear, cubic, cubicspline, lanczos,\n"
    "                              average, mode, gauss (default: average when shrinking)\n"
    "  -stretch                    fill the whole grid, whatever the raster's proportions\n"
    "  -scale_factor F             multiply each elevation by F (feet to metres: 0.3048)\n"
    "  -offset O                   then add O\n"
    "  -q                          no progress line and no summary\n"
    "  --cells-fd N --for-viewer SOURCE\n"
    "                              keep SOURCE open and answer the viewer's requests for\n"
    "                              views on standard input, the cells in the memory of\n"
    "                              descriptor N (the viewer runs it so)\n"
    "  --help, --version\n"
    "\n"
    "Values are rounded to the nearest whole number and clamped to 32 bits; no-data cells\n"
    "become 0, which the viewer treats as missing. The grid is written beside OUTPUT and\n"
    "renamed onto it when complete. Exit codes: 0 done, 1 failed, 2 usage error, 3 (with\n"
    "--for-viewer) not a raster that GDAL recognises.\n";

// How many values each of gdal_translate's options takes; -scale takes 0, 2 or 4 numbers.
struct Arity {
    const char* option;
    int values;
    bool numeric;
};
// Options missing from this table, other than -scale and its numbered forms, pass on alone with no
// value. A `numeric` entry must be followed by finite numbers, so "-srcwin 0 0 x 10" fails at "x".
constexpr Arity kArities[] = {
    {"-b", 1, false},        {"-mask", 1, false},         {"-expand", 1, false},
    {"-srcwin", 4, true},    {"-projwin", 4, true},       {"-projwin_srs", 1, false},
    {"-a_srs", 1, false},    {"-a_coord_epoch", 1, true}, {"-a_ullr", 4, true},
    {"-a_nodata", 1, false}, {"-a_scale", 1, true},       {"-a_offset", 1, true},
    {"-exponent", 1, true},  {"-colorinterp", 1, false},  {"-ovr", 1, false},
};

// The whole text must parse and be finite. "12.5" gives 12.5, while "12.5m", "inf" and "" give
// nothing. std::from_chars accepts a leading minus but not a plus, so "-3" counts as a number and
// "+3" does not.
std::optional<double> FiniteNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "mask" or a whole number of at least 1 with nothing after it. "0", "1a" and "-2" are refused.
bool IsBand(std::string_view text) {
    if (text == "mask") {
        return true;
    }
    int band = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), band);
    return error == std::errc() && end == text.data() + text.size() && band >= 1;
}

// Options numbered per band (-scale_2, -exponent_3, -colorinterp_1) take their base's values.
std::string_view BaseOption(std::string_view option) {
    // Strips only an all-digit suffix after the last underscore. "-scale_2" gives "-scale".
    // "-projwin_srs" and "-a_nodata" stay whole because their last suffix holds letters. "-b_"
    // also stays whole, because nothing follows the underscore.
    const std::size_t underscore = option.rfind('_');
    if (underscore == std::string_view::npos || underscore + 1 == option.size()) {
        return option;
    }
    for (std::size_t i = underscore + 1; i < option.size(); ++i) {
        if (option[i] < '0' || option[i] > '9') {
            return option;
        }
    }
    return option.substr(0, underscore);
}

class Parser {
  public:
    // Keeps a reference to `arguments`, which must outlive the Parser. ParseArguments does this by
    // using it within one expression.
    explicit Parser(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

    std::variant<Invocation, ShowText, UsageProblem> Run() {
        std::vector<std::string> files;
        // `i_` is a member so that Value and the -scale loop can advance it. The `!problem_` test
        // stops at the first error.
        for (i_ = 0; i_ < arguments_.size() && !problem_; ++i_) {
            const std::string_view argument = arguments_[i_];
            if (argument == "--help" || argument == "-h") {
                return ShowText{kUsage};
            }
            if (argument == "--version") {
                return ShowText{std::string("elevation-convert ") + KELMO_VERSION + "\n"};
            }
            // A lone "-" is one character long, so it counts as a file, not an option.
            if (argument.size() > 1 && argument[0] == '-') {
                Option(argument);
            } else {
                files.emplace_back(argument);
            }
        }
        if (problem_) {
            return UsageProblem{*problem_};
        }
        // `cellsDescriptor` starts at -1, so --for-viewer without --cells-fd is refused here. It
        // also refuses any OUTPUT, because the viewer mode takes exactly one file.
        if (invocation_.forViewer) {
            if (files.size() != 1 || invocation_.cellsDescriptor < 0) {
                return UsageProblem{"--for-viewer takes --cells-fd N and a SOURCE raster alone"};
            }
            invocation_.options.source = files[0];
            return invocation_;
        }
        // Outside viewer mode exactly SOURCE then OUTPUT are needed, in that order.
        if (files.size() != 2) {
            return UsageProblem{"a SOURCE raster and an OUTPUT file are needed"};
        }
        invocation_.options.source = files[0];
        invocation_.options.output = files[1];
        return invocation_;
    }

  private:
    void Option(std::string_view option) {
        ConversionOptions& options = invocation_.options;
        if (option == "-q") {
            invocation_.quiet = true;
        } else if (option == exchange::ViewerFlag) {
            invocation_.forViewer = true;
        } else if (option == exchange::CellsFlag) {
            if (const auto value = Value(option)) {
                int descriptor = -1;
                const auto [end, error] =
                    std::from_chars(value->data(), value->data() + value->size(), descriptor);
                if (error != std::errc() || end != value->data() + value->size() ||
                    descriptor < 0) {
                    problem_ = std::string(option) + " takes an open file descriptor";
                }
                invocation_.cellsDescriptor = descriptor;
            }
        } else if (option == "-stretch") {
            options.stretch = true;
        } else if (option == "-r") {
            if (const auto method = Value(option)) {
                options.resampling = std::string(*method);
            }
        } else if (option == "-scale_factor") {
            // A missing or non-numeric value has already set `problem_`, so this default never
            // reaches a returned Invocation.
            options.scaleFactor = NumberValue(option).value_or(1);
        } else if (option == "-offset") {
            options.offset = NumberValue(option).value_or(0);
        } else if (const auto reason = RefusedTranslateOption(std::string(option))) {
            problem_ = std::string(option) + " is not taken here: " + *reason;
        } else {
            TranslateOption(option);
        }
    }

    void TranslateOption(std::string_view option) {
        std::vector<std::string>& passed = invocation_.options.translateArguments;
        passed.emplace_back(option);
        const std::string_view base = BaseOption(option);
        // Consumes up to four following finite numbers. "-scale 0 1000 0 255 in.tif" passes four,
        // and "-scale in.tif out" passes none. A negative number such as "-5" counts as a value
        // here, not as an option.
        if (base == "-scale") {
            // Up to four numbers follow; fewer when the next argument is not one.
            for (int n = 0; n < 4 && i_ + 1 < arguments_.size() && FiniteNumber(arguments_[i_ + 1]);
                 ++n) {
                passed.emplace_back(arguments_[++i_]);
            }
            return;
        }
        // Matches the base name, so "-exponent_3" takes one numeric value like "-exponent". The
        // option itself is passed with its number suffix intact.
        for (const Arity& arity : kArities) {
            if (base != arity.option) {
                continue;
            }
            for (int n = 0; n < arity.values; ++n) {
                const auto value = arity.numeric ? Number(option) : Value(option);
                // Value or Number has already recorded the problem, so this returns without
                // passing a partial list.
                if (!value) {
                    return;
                }
                if (base == "-b" && !IsBand(*value)) {
                    problem_ = "-b: \"" + std::string(*value) + "\" is not a band number";
                    return;
                }
                passed.emplace_back(*value);
            }
            return;
        }
        // Any other option takes no value here; GDAL itself refuses one it does not know.
    }

    // Taking a value moves `i_` onto it, so the outer loop resumes after it. Without a next
    // argument, it records that the option needs a value.
    std::optional<std::string_view> Value(std::string_view option) {
        if (i_ + 1 >= arguments_.size()) {
            problem_ = std::string(option) + " needs a value";
            return std::nullopt;
        }
        return arguments_[++i_];
    }

    // Returns the original text rather than the parsed double, so the value is passed on exactly
    // as it was typed.
    std::optional<std::string_view> Number(std::string_view option) {
        const auto text = Value(option);
        if (!text) {
            return std::nullopt;
        }
        if (!FiniteNumber(*text)) {
            problem_ = std::string(option) + ": \"" + std::string(*text) + "\" is not a number";
            return std::nullopt;
        }
        return text;
    }

    // Parses twice: once in Number to validate and once here to get the double.
    std::optional<double> NumberValue(std::string_view option) {
        const auto text = Number(option);
        return text ? FiniteNumber(*text) : std::nullopt;
    }

    const std::vector<std::string_view>& arguments_;
    // Index of the argument in hand. It is shared by Run, TranslateOption and Value.
    std::size_t i_ = 0;
    Invocation invocation_;
    // Set at most once in practice, because the loop stops as soon as it holds a message.
    std::optional<std::string> problem_;
};

}  // namespace

// Each call builds a fresh Parser, so no state carries over from one parse to the next.
std::variant<Invocation, ShowText, UsageProblem> ParseArguments(
    const std::vector<std::string_view>& arguments) {
    return Parser(arguments).Run();
}

}  // namespace converter

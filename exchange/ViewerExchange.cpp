#include "exchange/ViewerExchange.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace exchange {
namespace {

constexpr char kRaster[] = "raster";
constexpr char kGeoTransform[] = "geotransform";
constexpr char kGeographic[] = "geographic";
constexpr char kReady[] = "ready";
constexpr char kProgress[] = "progress";
constexpr char kCells[] = "cells";
constexpr char kFailed[] = "failed";
constexpr char kView[] = "view";

// Shortest text that reads back as the same double.
void AppendNumber(std::string& line, double value) {
    char text[32];
    line += ' ';
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const auto end = std::min(line.find(' '), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

template <class Number>
std::optional<Number> NumberOf(std::string_view word) {
    Number value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<ChildLine> ParseNumbers(std::string_view keyword,
                                      const std::vector<std::string_view>& words) {
    const std::size_t count = words.size() - 1;
    if (keyword == kRaster && count == 2) {
        const auto width = NumberOf<int>(words[1]);
        const auto height = NumberOf<int>(words[2]);
        if (width && height && *width > 0 && *height > 0) {
            return RasterSize{*width, *height};
        }
    } else if (keyword == kGeoTransform && count == 6) {
        GeoTransform transform{};
        for (std::size_t i = 0; i < transform.size(); ++i) {
            const auto value = NumberOf<double>(words[i + 1]);
            if (!value) {
                return std::nullopt;
            }
            transform[i] = *value;
        }
        return transform;
    } else if (keyword == kGeographic && count == 1) {
        if (const auto flag = NumberOf<int>(words[1]); flag && (*flag == 0 || *flag == 1)) {
            return Geographic{*flag == 1};
        }
    } else if (keyword == kProgress && count == 1) {
        if (const auto permille = NumberOf<int>(words[1])) {
            return Progress{std::clamp(*permille, 0, ProgressScale)};
        }
    } else if (keyword == kCells && count == 1) {
        if (const auto cells = NumberOf<std::int64_t>(words[1]); cells && *cells >= 0) {
            return CellsFollow{*cells};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string RasterSizeLine(int width, int height) {
    return std::string(kRaster) + ' ' + std::to_string(width) + ' ' + std::to_string(height);
}

std::string GeoTransformLine(const GeoTransform& transform) {
    std::string line = kGeoTransform;
    for (const double value : transform) {
        AppendNumber(line, value);
    }
    return line;
}

std::string GeographicLine(bool geographic) {
    return std::string(kGeographic) + (geographic ? " 1" : " 0");
}

std::string ReadyLine() {
    return kReady;
}

std::string ProgressLine(int permille) {
    return std::string(kProgress) + ' ' + std::to_string(permille);
}

std::string CellsLine(std::int64_t count) {
    return std::string(kCells) + ' ' + std::to_string(count);
}

// A reason stays on its line: line breaks inside it become spaces.
std::string FailedLine(std::string_view reason) {
    std::string line = std::string(kFailed) + ' ';
    for (const char c : reason) {
        line += c == '\n' || c == '\r' ? ' ' : c;
    }
    return line;
}

std::string ViewRequestLine(const ViewRequest& request) {
    std::string line = kView;
    for (const double value : {request.left, request.top, request.across, request.down}) {
        AppendNumber(line, value);
    }
    return line + ' ' + std::to_string(request.columns) + ' ' + std::to_string(request.rows);
}

std::optional<ChildLine> ParseChildLine(std::string_view line) {
    if (line == kReady) {
        return Ready{};
    }
    const std::string_view failed = std::string_view(kFailed);
    if (line.size() > failed.size() && line.substr(0, failed.size()) == failed &&
        line[failed.size()] == ' ') {
        return ViewFailed{std::string(line.substr(failed.size() + 1))};
    }
    const auto words = Words(line);
    if (words.empty()) {
        return std::nullopt;
    }
    return ParseNumbers(words[0], words);
}

std::optional<ViewRequest> ParseViewRequest(std::string_view line, int mostColumns, int mostRows) {
    const auto words = Words(line);
    if (words.size() != 7 || words[0] != kView) {
        return std::nullopt;
    }
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = NumberOf<double>(words[static_cast<std::size_t>(i) + 1]);
        if (!value) {
            return std::nullopt;
        }
        numbers[i] = *value;
    }
    const auto columns = NumberOf<int>(words[5]);
    const auto rows = NumberOf<int>(words[6]);
    if (!columns || !rows || *columns < 1 || *columns > mostColumns || *rows < 1 ||
        *rows > mostRows || numbers[2] <= 0 || numbers[3] <= 0) {
        return std::nullopt;
    }
    return ViewRequest{numbers[0], numbers[1], numbers[2], numbers[3], *columns, *rows};
}

}  // namespace exchange

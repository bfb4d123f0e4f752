#pragma once

// Rasters made for the relief's tests with GDAL's own tools, and gdaldem's answer on a lattice
// of elevations in metres.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

inline constexpr double kReliefNoData = -9999;

inline void RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    }
}

// An ESRI ASCII grid of width x height cells, each dx x dy, its top-left corner at (left, top);
// `value(x, y)` in cell (x, y), nothing for no data.
inline void WriteAsciiGrid(const QString& path, int width, int height, double left, double top,
                           double dx, double dy,
                           const std::function<std::optional<double>(int, int)>& value) {
    std::ofstream out(path.toStdString());
    out.precision(17);
    out << "ncols " << width << "\nnrows " << height << "\nxllcorner " << left << "\nyllcorner "
        << top - height * dy << "\ndx " << dx << "\ndy " << dy << "\nNODATA_value " << kReliefNoData
        << "\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out << value(x, y).value_or(kReliefNoData) << ' ';
        }
        out << '\n';
    }
}

// A GeoTIFF in `srs` of whole elevations, `unit` (empty for none) as its band's unit.
struct RasterShape {
    int width;
    int height;
    double left;
    double top;
    double dx;
    double dy;
    QString srs;
    QString unit;
};
inline QString MakeTiff(const QDir& folder, const QString& name, const RasterShape& shape,
                        const std::function<std::optional<double>(int, int)>& value) {
    const QString source = folder.filePath(name + QStringLiteral(".asc"));
    const QString tiff = folder.filePath(name + QStringLiteral(".tif"));
    WriteAsciiGrid(source, shape.width, shape.height, shape.left, shape.top, shape.dx, shape.dy,
                   value);
    RunTool(QStringLiteral("gdal_translate"),
            {QStringLiteral("-q"), QStringLiteral("-ot"), QStringLiteral("Int32"),
             QStringLiteral("-a_srs"), shape.srs, source, tiff});
    if (!shape.unit.isEmpty()) {
        std::ofstream(folder.filePath(name + QStringLiteral(".tif.aux.xml")).toStdString())
            << "<PAMDataset><PAMRasterBand band=\"1\"><UnitType>" << shape.unit.toStdString()
            << "</UnitType></PAMRasterBand></PAMDataset>\n";
    }
    return tiff;
}

// gdaldem MODE ARGUMENTS -compute_edges on `columns` x `rows` elevations in metres, each cell
// cellWidth x cellHeight metres, read back row by row; nothing where it writes no data.
inline std::vector<std::optional<double>> GdaldemOn(
    const QDir& folder, int columns, int rows, double cellWidth, double cellHeight,
    const std::function<std::optional<double>(int, int)>& metres, const QString& mode,
    const QStringList& arguments) {
    const QString source = folder.filePath(QStringLiteral("reference-in.asc"));
    const QString result = folder.filePath(QStringLiteral("reference-out.asc"));
    WriteAsciiGrid(source, columns, rows, 500000, 4600000, cellWidth, cellHeight, metres);
    RunTool(
        QStringLiteral("gdaldem"),
        QStringList{mode, QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("AAIGrid"),
                    QStringLiteral("-compute_edges"), QStringLiteral("--config"),
                    QStringLiteral("CPL_LOG"), QStringLiteral("/dev/null")} +
            arguments + QStringList{source, result});
    std::ifstream in(result.toStdString());
    std::string key;
    double noData = 0;
    while (key != "NODATA_value" && in >> key >> noData) {
    }
    std::vector<std::optional<double>> values;
    for (double v = 0; static_cast<int>(values.size()) < columns * rows && in >> v;) {
        values.push_back(v == noData ? std::nullopt : std::optional(v));
    }
    if (static_cast<int>(values.size()) != columns * rows) {
        qFatal("gdaldem gave %d values", static_cast<int>(values.size()));
    }
    return values;
}

}  // namespace testsupport

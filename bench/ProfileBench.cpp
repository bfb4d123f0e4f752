// A profile across a one-degree tile at 1 arc-second (3601 x 3601, about 5,000 samples), from
// the line's release to the samples in the viewer and on to the plot drawn, paired in each
// round with GDAL's own reads of the same pixels in this process plus PROJ's geodesic lengths
// between them: the least any reader of those pixels must do.

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geodesic.h>
#include <ogr_srs_api.h>

#include <QApplication>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "BenchSupport.h"
#include "SkippingOpening.h"
#include "SrtmTile.h"
#include "origin/Profile.h"
#include "window/Application.h"
#include "window/GridOpening.h"
#include "window/ProfileWindow.h"

namespace {

// The tile placed at 36..37 N, 120..119 W in WGS 84, as real tiles are.
const std::string& PlacedTile() {
    // The lambda runs once per process, because the result is a static local. It adds a
    // georeference to the tile that MakeTile writes with its void and returns the same path.
    static const std::string path = [] {
        const std::string file = bench::MakeTile("profile-tile.tif", true);
        GDALDatasetH tile = GDALOpen(file.c_str(), GA_Update);
        // The corner sits half a pixel west and north of 120 W, 37 N, so pixel centres fall on
        // whole arc-seconds. Column 0 is centred at -120 and column 3600 at -120 + 3600/3600 =
        // -119. Rows run south from 37 to 36.
        double transform[6] = {-120 - 0.5 / 3600, 1 / 3600.0, 0, 37 + 0.5 / 3600, 0, -1 / 3600.0};
        GDALSetGeoTransform(tile, transform);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRSetFromUserInput(srs, "EPSG:4326");
        GDALSetSpatialRef(tile, srs);
        OSRDestroySpatialReference(srs);
        // Closing writes the georeference to the file before the viewer and GdalReference open it
        // again.
        GDALClose(tile);
        return file;
    }();
    return path;
}

// GDAL's reads of the profile's pixels one by one on a dataset kept open, their places in
// longitude and latitude and the geodesic lengths between them: the same work without the
// child, the exchange and the viewer.
class GdalReference {
  public:
    // Both spatial references are set to traditional GIS order, so OCTTransform takes and returns
    // x as longitude and y as latitude.
    explicit GdalReference(const std::string& path)
        : dataset_(GDALOpen(path.c_str(), GA_ReadOnly)) {
        OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset_);
        OGRSpatialReferenceH geographic = OSRCloneGeogCS(srs);
        OSRSetAxisMappingStrategy(geographic, OAMS_TRADITIONAL_GIS_ORDER);
        OGRSpatialReferenceH own = OSRClone(srs);
        OSRSetAxisMappingStrategy(own, OAMS_TRADITIONAL_GIS_ORDER);
        toDegrees_ = OCTNewCoordinateTransformation(own, geographic);
        OGRErr error = OGRERR_NONE;
        // The ellipsoid comes from the tile's own reference, with flattening as the reciprocal of
        // the inverse flattening, so the lengths are measured on the same datum as the pixels.
        geod_init(&ellipsoid_, OSRGetSemiMajor(srs, &error), 1 / OSRGetInvFlattening(srs, &error));
        OSRRelease(own);
        OSRRelease(geographic);
        GDALGetGeoTransform(dataset_, transform_);
    }
    ~GdalReference() {
        OCTDestroyCoordinateTransformation(toDegrees_);
        GDALClose(dataset_);
    }
    // Copying is deleted because the destructor closes the dataset and destroys the
    // transformation, and a copy would free both twice.
    GdalReference(const GdalReference&) = delete;
    GdalReference& operator=(const GdalReference&) = delete;

    // The samples are read one pixel per GDALRasterIO call, each converted to Float64. The return
    // value adds the elevation sum to the path length only so that all of the work feeds one value
    // for DoNotOptimize. A failed read makes the sum NaN.
    double Profile(const origin::Profile& profile) {
        GDALRasterBandH band = GDALGetRasterBand(dataset_, 1);
        double sum = 0;
        double length = 0;
        double lastLon = 0;
        double lastLat = 0;
        for (std::size_t i = 0; i < profile.samples.size(); ++i) {
            const auto& sample = profile.samples[i];
            double value = 0;
            if (GDALRasterIO(band, GF_Read, static_cast<int>(sample.column),
                             static_cast<int>(sample.row), 1, 1, &value, 1, 1, GDT_Float64, 0,
                             0) != CE_None) {
                value = std::nan("");
            }
            sum += value;
            // The sample's column and row are mapped through the geotransform before being carried
            // into degrees.
            double x = transform_[0] + sample.column * transform_[1];
            double y = transform_[3] + sample.row * transform_[5];
            OCTTransform(toDegrees_, 1, &x, &y, nullptr);
            // The first sample has no predecessor, so lengths only accumulate between consecutive
            // samples.
            if (i > 0) {
                double piece = 0;
                // geod_inverse takes latitude before longitude, so y is passed ahead of x.
                geod_inverse(&ellipsoid_, lastLat, lastLon, y, x, &piece, nullptr, nullptr);
                length += piece;
            }
            lastLon = x;
            lastLat = y;
        }
        return sum + length;
    }

  private:
    GDALDatasetH dataset_;
    OGRCoordinateTransformationH toDegrees_ = nullptr;
    geod_geodesic ellipsoid_{};
    double transform_[6]{};
};

void BM_ProfileAgainstGdalAndProjInPairedRounds(benchmark::State& state) {
    const std::string& path = PlacedTile();
    // A failure that the opening reports skips this benchmark with its message instead of stopping
    // the run.
    bench::SkippingOpening opened(state);
    window::GridOpening& opening = opened.opening;
    opening.Open(QString::fromStdString(path));
    // From pixel (100, 300) to (3000, 2400): 2,900 columns and 2,100 rows crossed.
    const std::vector<origin::PixelPoint> line{
        origin::MapPointOfPixel(opening.Origin(), {100.5, 300.5}),
        origin::MapPointOfPixel(opening.Origin(), {3000.5, 2400.5})};
    window::ProfileWindow plot(nullptr);
    GdalReference gdal(path);
    std::vector<double> ratios;
    std::vector<double> toSamples;
    std::vector<double> toPlot;
    std::vector<double> references;
    std::size_t samples = 0;
    for (auto _ : state) {
        origin::Profile profile;
        const double sampled = bench::SecondsOf([&] {
            auto read = opening.ReadProfile(line);
            // On failure the lambda returns early, so the round goes on to plot and measure an
            // empty profile.
            if (auto* failure = std::get_if<QString>(&read)) {
                state.SkipWithError(failure->toStdString().c_str());
                return;
            }
            profile = std::move(std::get<origin::Profile>(read));
        });
        // The count kept is the one from the last round.
        samples = profile.samples.size();
        const double plotted = bench::SecondsOf([&] {
            plot.ShowProfile(profile, opening.Origin());
            benchmark::DoNotOptimize(plot.PlotImage());
        });
        const double reference =
            bench::SecondsOf([&] { benchmark::DoNotOptimize(gdal.Profile(profile)); });
        toSamples.push_back(sampled);
        // Plotting time is added to sampling time, so this counter covers the whole span from
        // release to plot.
        toPlot.push_back(sampled + plotted);
        references.push_back(reference);
        // Each ratio pairs timings from the same round, and medians are taken so that one slow
        // round does not sway the counters.
        ratios.push_back((sampled + plotted) / reference);
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["release_to_samples_ms"] = bench::Median(toSamples) * 1e3;
    state.counters["release_to_plot_ms"] = bench::Median(toPlot) * 1e3;
    state.counters["gdal_proj_ms"] = bench::Median(references) * 1e3;
    state.counters["ratio_to_plot"] = bench::Median(ratios);
    std::vector<double> sampleRatios;
    // The two vectors both grow once per round, so index i pairs the same round's times.
    for (std::size_t i = 0; i < toSamples.size(); ++i) {
        sampleRatios.push_back(toSamples[i] / references[i]);
    }
    state.counters["ratio_to_samples"] = bench::Median(sampleRatios);
}
BENCHMARK(BM_ProfileAgainstGdalAndProjInPairedRounds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    // A platform the user has set is kept. Otherwise the windows draw offscreen and need no
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The application is created before any benchmark runs, because ProfileWindow is a Qt window.
    window::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

// The profile window: one, reused, not modal. The plot of elevation against distance (Qt
// Charts), gaps where there is no data, and under it the line's length, its lowest and highest
// points, the total ascent and descent and the steepest slope. Moving over the plot tells the
// sample there and says where it is on the map; the map's moves near the line mark the plot.
// The profile is saved as comma-separated text, the plot as PNG or SVG, or copied.

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "origin/GridOrigin.h"
#include "origin/Profile.h"

class QLabel;
class QPushButton;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QXYSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace window {

class ProfileWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit ProfileWindow(QWidget* parent);
    ~ProfileWindow() override;

    // Shows `profile` of the file `origin` describes (its rules for saving: never over it).
    void ShowProfile(origin::Profile profile, const origin::GridOrigin& origin);
    const origin::Profile& Profile() const { return profile_; }
    // The text under the plot, and the one of the sample pointed at.
    QString SummaryText() const;
    QString SampleText() const;

    // Marks sample `index` on the plot (from the map), or nothing.
    void MarkSample(std::optional<std::size_t> index);
    std::optional<std::size_t> MarkedSample() const { return marked_; }
    // The sample at `distance` along the line, as the pointer over the plot finds it.
    void PointAtDistance(double distance);
    // The distance that the plot shows at a point of its view, and back.
    double DistanceAt(const QPointF& viewPoint) const;
    QPointF ViewPointOf(double distance, double value) const;

    // The plot as a picture, as "Save plot..." writes it as PNG and "Copy plot" copies it.
    QImage PlotImage();
    // The plot as an SVG document.
    QByteArray PlotSvg();

    // Replaces the file dialog and the message box (tests).
    using NameAsker =
        std::function<std::optional<QString>(const QString& caption, const QString& filter)>;
    void AskNamesWith(NameAsker ask) { askName_ = std::move(ask); }
    using Presenter = std::function<void(const QString& title, const QString& message)>;
    void TellFailuresWith(Presenter tell) { tellFailure_ = std::move(tell); }

    void SaveCsvClick();
    void SavePlotClick();
    void CopyPlotClick();

  signals:
    // The sample the pointer is over on the plot, or nothing when it left it.
    void SamplePointed(std::optional<std::size_t> index);

  private:
    class ChartView;
    void Plot();
    void AddSeries(QXYSeries& series);
    QLineSeries& Line(std::size_t run);
    void EmptySeries();
    void SetAxes(double length, double lowest, double highest);
    double DistanceScale() const;
    QString DistanceUnit() const;
    void Save(const QString& caption, const QString& file, const QByteArray& bytes);

    origin::Profile profile_;
    origin::GridOrigin origin_;
    ChartView* view_ = nullptr;
    QChart* chart_ = nullptr;
    std::vector<QLineSeries*> lines_;  // one for each run of samples with data
    QScatterSeries* dots_ = nullptr;   // the samples alone between gaps
    QScatterSeries* marker_ = nullptr;
    QImage plotImage_;  // the last picture of the plot, drawn over for the next
    QValueAxis* distanceAxis_ = nullptr;
    QValueAxis* elevationAxis_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* sample_ = nullptr;
    QLabel* note_ = nullptr;
    std::optional<std::size_t> marked_;
    NameAsker askName_;
    Presenter tellFailure_;
};

}  // namespace window

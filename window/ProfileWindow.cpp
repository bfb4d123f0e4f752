#include "window/ProfileWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "origin/ProfileCsv.h"
#include "window/MessageBox.h"
#include "window/PictureSaving.h"

namespace window {

// The chart's view, telling the window where the pointer is over the plot.
class ProfileWindow::ChartView final : public QChartView {
  public:
    ChartView(QChart* chart, ProfileWindow& window) : QChartView(chart), window_(window) {
        setMouseTracking(true);
        setRenderHint(QPainter::Antialiasing);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        QChartView::mouseMoveEvent(event);
        if (chart()->plotArea().contains(event->position())) {
            window_.PointAtDistance(window_.DistanceAt(event->position()));
        }
    }
    void leaveEvent(QEvent* event) override {
        QChartView::leaveEvent(event);
        window_.MarkSample(std::nullopt);
        emit window_.SamplePointed(std::nullopt);
    }

  private:
    ProfileWindow& window_;
};

ProfileWindow::ProfileWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Elevation profile"));
    chart_ = new QChart;
    chart_->legend()->hide();
    distanceAxis_ = new QValueAxis;
    elevationAxis_ = new QValueAxis;
    chart_->addAxis(distanceAxis_, Qt::AlignBottom);
    chart_->addAxis(elevationAxis_, Qt::AlignLeft);
    dots_ = new QScatterSeries(chart_);
    dots_->setMarkerSize(4);
    AddSeries(*dots_);
    marker_ = new QScatterSeries(chart_);
    marker_->setMarkerSize(9);
    marker_->setColor(Qt::red);
    AddSeries(*marker_);
    view_ = new ChartView(chart_, *this);
    view_->setMinimumSize(560, 300);
    summary_ = new QLabel;
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sample_ = new QLabel;
    note_ = new QLabel;
    auto* saveCsv = new QPushButton(QStringLiteral("Save CSV..."));
    auto* savePlot = new QPushButton(QStringLiteral("Save plot..."));
    auto* copyPlot = new QPushButton(QStringLiteral("Copy plot"));
    saveCsv->setObjectName(QStringLiteral("SaveCsv"));
    savePlot->setObjectName(QStringLiteral("SavePlot"));
    copyPlot->setObjectName(QStringLiteral("CopyPlot"));
    connect(saveCsv, &QPushButton::clicked, this, &ProfileWindow::SaveCsvClick);
    connect(savePlot, &QPushButton::clicked, this, &ProfileWindow::SavePlotClick);
    connect(copyPlot, &QPushButton::clicked, this, &ProfileWindow::CopyPlotClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sample_, 1);
    buttons->addWidget(saveCsv);
    buttons->addWidget(savePlot);
    buttons->addWidget(copyPlot);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(note_);
    layout->addWidget(summary_);
    layout->addLayout(buttons);
    askName_ = [this](const QString& caption, const QString& filter) -> std::optional<QString> {
        const QString name = QFileDialog::getSaveFileName(this, caption, {}, filter);
        return name.isEmpty() ? std::nullopt : std::optional(name);
    };
    tellFailure_ = [this](const QString& title, const QString& message) {
        ShowPlainMessage(this, QMessageBox::Warning, title, message);
    };
}

ProfileWindow::~ProfileWindow() = default;

// Metres of a long line are shown in kilometres.
double ProfileWindow::DistanceScale() const {
    return profile_.distanceUnit == "m" && profile_.begins.length >= 10000 ? 1000 : 1;
}

QString ProfileWindow::DistanceUnit() const {
    return DistanceScale() == 1000 ? QStringLiteral("km")
                                   : QString::fromStdString(profile_.distanceUnit);
}

void ProfileWindow::ShowProfile(origin::Profile profile, const origin::GridOrigin& origin) {
    profile_ = std::move(profile);
    origin_ = origin;
    marked_.reset();
    Plot();
    summary_->setText(SummaryText());
    sample_->clear();
    note_->setText(profile_.begins.step > 1
                       ? QStringLiteral("Read through an overview: one sample for %1 x %1 pixels "
                                        "of the raster (the line crosses more than %2).")
                             .arg(profile_.begins.step)
                             .arg(exchange::ProfileMostSamples)
                       : QString());
    note_->setVisible(profile_.begins.step > 1);
    show();
    raise();
}

namespace {

// More points than this in a plot are thinned for drawing: about two for each pixel across.
constexpr int kMostDrawnPoints = 1600;

// The run's lowest and highest point in each slice `width` wide, in their order, and its ends:
// the line drawn through them looks as the whole run's would, and draws in a fraction of the
// time. The samples themselves stay whole for the pointer, the summary and the saves.
QList<QPointF> Thinned(const QList<QPointF>& run, double width) {
    if (run.size() <= 2 || width <= 0) {
        return run;
    }
    QList<QPointF> kept{run.front()};
    qsizetype first = 1;
    while (first < run.size() - 1) {
        const double end = run[first].x() + width;
        qsizetype low = first;
        qsizetype high = first;
        qsizetype next = first;
        for (; next < run.size() - 1 && run[next].x() < end; ++next) {
            low = run[next].y() < run[low].y() ? next : low;
            high = run[next].y() > run[high].y() ? next : high;
        }
        kept.append(run[std::min(low, high)]);
        if (low != high) {
            kept.append(run[std::max(low, high)]);
        }
        first = next;
    }
    kept.append(run.back());
    return kept;
}

// The lowest and highest value with data, or 0 and 1 when there is none.
std::pair<double, double> ValueSpan(const origin::Profile& profile) {
    std::optional<std::pair<double, double>> span;
    for (const exchange::ProfileSample& sample : profile.samples) {
        if (sample.value) {
            span = span ? std::pair(std::min(span->first, *sample.value),
                                    std::max(span->second, *sample.value))
                        : std::pair(*sample.value, *sample.value);
        }
    }
    return span.value_or(std::pair(0.0, 1.0));
}

}  // namespace

// One line for each run of samples with data, so that no data leaves a gap; a lone sample
// between gaps is a dot. Qt Charts computes a series' whole drawing again on each change of an
// axis it is attached to, and on each change of its points or pen once it is on the chart; a
// series added makes its chart items anew. So the series stay on the chart from one profile to
// the next: they are emptied before the axes are set, once each, and then take their points,
// once each.
void ProfileWindow::Plot() {
    EmptySeries();
    const double scale = DistanceScale();
    const auto [lowest, highest] = ValueSpan(profile_);
    SetAxes(profile_.begins.length / scale, lowest, highest);
    const double slice = profile_.samples.size() > kMostDrawnPoints
                             ? profile_.begins.length / scale / (kMostDrawnPoints / 2.0)
                             : 0;
    QList<QPointF> dots;
    QList<QPointF> run;
    std::size_t runs = 0;
    const auto endRun = [&] {
        if (run.size() == 1) {
            dots.append(run.front());
        } else if (run.size() > 1) {
            Line(runs++).replace(Thinned(run, slice));
        }
        run.clear();
    };
    for (const exchange::ProfileSample& sample : profile_.samples) {
        if (sample.value) {
            run.append(QPointF(sample.distance / scale, *sample.value));
        } else {
            endRun();
        }
    }
    endRun();
    dots_->replace(dots);
}

void ProfileWindow::AddSeries(QXYSeries& series) {
    chart_->addSeries(&series);
    series.attachAxis(distanceAxis_);
    series.attachAxis(elevationAxis_);
}

// The line of run `run`, made when no profile before had as many runs. The dots and the marker
// go back on the chart after it, to stay drawn over every line.
QLineSeries& ProfileWindow::Line(std::size_t run) {
    if (run < lines_.size()) {
        return *lines_[run];
    }
    chart_->removeSeries(dots_);
    chart_->removeSeries(marker_);
    auto* line = new QLineSeries(chart_);
    line->setPen(QPen(QColor(30, 90, 160), 1.5));
    AddSeries(*line);
    AddSeries(*dots_);
    AddSeries(*marker_);
    lines_.push_back(line);
    return *line;
}

void ProfileWindow::EmptySeries() {
    for (QXYSeries* series : lines_) {
        if (series->count() > 0) {
            series->replace(QList<QPointF>());
        }
    }
    dots_->replace(QList<QPointF>());
    marker_->clear();
}

namespace {

// A round number near `x`: 1, 2 or 5 times a power of ten, the next above when `ceiling`.
double NiceNumber(double x, bool ceiling) {
    const double power = std::pow(10, std::floor(std::log10(x)));
    const double q = x / power;
    const double nice = ceiling ? (q <= 1   ? 1
                                   : q <= 2 ? 2
                                   : q <= 5 ? 5
                                            : 10)
                                : (q < 1.5 ? 1
                                   : q < 3 ? 2
                                   : q < 7 ? 5
                                           : 10);
    return nice * power;
}

// What QValueAxis::applyNiceNumbers makes of the range (`low`, `high`) with `ticks` ticks, set
// here in one step each: every change of an axis lays out its labels again.
struct NiceRange {
    double low;
    double high;
    int ticks;
};
NiceRange NiceRangeOf(double low, double high, int ticks) {
    const double step = NiceNumber(NiceNumber(high - low, true) / (ticks - 1), false);
    const double first = std::floor(low / step);
    const double last = std::ceil(high / step);
    return {first * step, last * step, static_cast<int>(last - first) + 1};
}

void SetAxis(QValueAxis& axis, double low, double high, const QString& title) {
    const NiceRange nice = NiceRangeOf(low, high, axis.tickCount());
    // Whole numbers where the span is wide enough for them.
    axis.setLabelFormat(nice.high - nice.low >= 10 ? QStringLiteral("%.0f")
                                                   : QStringLiteral("%.2f"));
    axis.setTitleText(title);
    axis.setTickCount(nice.ticks);
    axis.setRange(nice.low, nice.high);
}

}  // namespace

void ProfileWindow::SetAxes(double length, double lowest, double highest) {
    const double margin = std::max(1.0, (highest - lowest) * 0.05);
    SetAxis(*distanceAxis_, 0, std::max(length, 1e-9),
            QStringLiteral("Distance (%1)").arg(DistanceUnit()));
    SetAxis(*elevationAxis_, lowest - margin, highest + margin,
            QStringLiteral("Elevation (%1)").arg(QString::fromStdString(profile_.elevationUnit)));
}

namespace {

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

}  // namespace

QString ProfileWindow::SummaryText() const {
    const origin::ProfileSummary summary = origin::Summarise(profile_);
    const QString unit = QString::fromStdString(profile_.elevationUnit);
    const auto distance = [this](double d) {
        return profile_.distanceUnit == "m" ? QString::fromStdString(origin::LengthText(d))
                                            : Number(d, 1) + QLatin1Char(' ') +
                                                  QString::fromStdString(profile_.distanceUnit);
    };
    QString text = QStringLiteral("Length %1").arg(distance(profile_.begins.length));
    if (summary.lowest && summary.highest) {
        text += QStringLiteral("    Lowest %1 %2 at %3    Highest %4 %2 at %5")
                    .arg(Number(summary.lowest->value, 1), unit, distance(summary.lowest->distance),
                         Number(summary.highest->value, 1), distance(summary.highest->distance));
    } else {
        text += QStringLiteral("    No data along the line");
    }
    text += QStringLiteral("\nAscent %1 %3    Descent %2 %3")
                .arg(Number(summary.ascent, 1), Number(summary.descent, 1), unit);
    if (summary.steepest) {
        text += QStringLiteral("    Steepest slope %1 % (%2\u00b0) at %3")
                    .arg(Number(*summary.steepest * 100, 1),
                         Number(std::atan(*summary.steepest) * 180 / std::numbers::pi, 1),
                         distance(summary.steepestAt));
    }
    return text;
}

QString ProfileWindow::SampleText() const {
    return sample_->text();
}

double ProfileWindow::DistanceAt(const QPointF& viewPoint) const {
    const QPointF inScene = view_->mapToScene(viewPoint.toPoint());
    const QPointF inChart = chart_->mapFromScene(inScene);
    return chart_->mapToValue(inChart, marker_).x() * DistanceScale();
}

QPointF ProfileWindow::ViewPointOf(double distance, double value) const {
    const QPointF inChart =
        chart_->mapToPosition(QPointF(distance / DistanceScale(), value), marker_);
    return view_->mapFromScene(chart_->mapToScene(inChart));
}

void ProfileWindow::PointAtDistance(double distance) {
    const auto index = origin::NearestSample(profile_, distance);
    MarkSample(index);
    emit SamplePointed(index);
}

void ProfileWindow::MarkSample(std::optional<std::size_t> index) {
    marked_ = index;
    marker_->clear();
    if (!index || *index >= profile_.samples.size()) {
        sample_->clear();
        return;
    }
    const exchange::ProfileSample& s = profile_.samples[*index];
    const QString unit = QString::fromStdString(profile_.elevationUnit);
    QString text = QStringLiteral("At %1 %2: ")
                       .arg(Number(s.distance / DistanceScale(), DistanceScale() == 1 ? 0 : 3),
                            DistanceUnit());
    text += s.value ? Number(*s.value, 2) + QLatin1Char(' ') + unit : QStringLiteral("no data");
    if (s.lonLat) {
        text += QStringLiteral("   Lon %1  Lat %2")
                    .arg(Number((*s.lonLat)[0], 6), Number((*s.lonLat)[1], 6));
    } else {
        text += QStringLiteral("   X %1  Y %2").arg(Number(s.ground.x, 2), Number(s.ground.y, 2));
    }
    sample_->setText(text);
    if (s.value) {
        marker_->append(s.distance / DistanceScale(), *s.value);
    }
}

// Drawn into the picture kept from the last time, as the window's own paint is drawn into
// the memory kept behind it: a picture of the plot's size made anew costs as much as drawing.
// (A picture a caller still holds is left as it is: this one is then made anew.)
QImage ProfileWindow::PlotImage() {
    const qreal ratio = view_->devicePixelRatioF();
    const QSize size = view_->size() * ratio;
    if (plotImage_.size() != size) {
        plotImage_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        plotImage_.setDevicePixelRatio(ratio);
    }
    plotImage_.fill(Qt::transparent);
    {
        QPainter painter(&plotImage_);
        view_->render(&painter);
    }
    return plotImage_;
}

QByteArray ProfileWindow::PlotSvg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(view_->size());
    svg.setViewBox(QRect(QPoint(0, 0), view_->size()));
    svg.setTitle(windowTitle());
    {
        QPainter painter(&svg);
        view_->render(&painter);
    }
    return bytes;
}

// The Save picture rules: never over the file on the map or its dataset's, a device or a FIFO;
// written whole before it replaces what stands there.
void ProfileWindow::Save(const QString& caption, const QString& file, const QByteArray& bytes) {
    const QString target = FollowedName(file);
    std::optional<QString> failure = RefuseSingleFile(target, origin_);
    if (!failure) {
        failure = SaveWholeFile(target, bytes);
    }
    if (failure) {
        tellFailure_(caption, QStringLiteral("Cannot save \"%1\": %2.").arg(file, *failure));
    }
}

void ProfileWindow::SaveCsvClick() {
    const QString caption = QStringLiteral("Save CSV");
    if (const auto name = askName_(caption, QStringLiteral("Comma-separated values (*.csv)"))) {
        Save(caption, *name, QByteArray::fromStdString(origin::ProfileCsv(profile_)));
    }
}

// SVG for a name ending in .svg, PNG otherwise (a name without .png is given it).
void ProfileWindow::SavePlotClick() {
    const QString caption = QStringLiteral("Save plot");
    auto name = askName_(caption, QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"));
    if (!name) {
        return;
    }
    if (name->endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        Save(caption, *name, PlotSvg());
        return;
    }
    if (!name->endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        *name += QStringLiteral(".png");
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PlotImage().save(&buffer, "PNG");
    Save(caption, *name, bytes);
}

void ProfileWindow::CopyPlotClick() {
    QApplication::clipboard()->setImage(PlotImage());
}

}  // namespace window

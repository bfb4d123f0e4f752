#include <QAbstractButton>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QtTest>
#include <algorithm>

#include "FormFixture.h"
#include "PictureCheck.h"
#include "ViewerTestMain.h"
#include "data/ChartGeometry.h"
#include "window/Application.h"

class FormTest : public QObject, public testsupport::FormFixture {
    Q_OBJECT

  private slots:
    void init() { MakeForm(); }
    void cleanup() { form.reset(); }

    void controlsStandAtTheirLayoutGeometry_data();
    void controlsStandAtTheirLayoutGeometry();
    void slidersAndWindow();
    void tabOrderAndInitialFocus();
    void scrollBarsOnlyWhenTooSmall();
    void openingTheSampleShowsRangeChartAndMap();
    void fileProblemsAreToldAndCellsAfterTheFailureBecomeZero();
    void cancelAtStartUp();
    void colorAfterGrayDrawsInColour();
    void spotReadoutFollowsThePointerOverTheMap();
    void eachSliderRunsItsOwnHandler();
    void clearShowsTheBareBackground();
    void handlerExceptionsAreShownAndTheLoopGoesOn();
    void droppingOneLocalFileOpensIt();
    void nestedCommandsStopAtTheirBound();
    void everyButtonIsInTheCommandTable();

  private:
    void SendMouse(QEvent::Type type, const char* widget, QPoint at, Qt::MouseButton button,
                   Qt::MouseButtons buttons);
    QRgb ExpectedChart(int x, int y) const;
};

void FormTest::controlsStandAtTheirLayoutGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } table[] = {
        {"ButtonOpenFile", {512, 24, 60, 25}, "Open"},
        {"ButtonClear", {584, 24, 60, 25}, "Clear"},
        {"ProgressBar1", {512, 64, 132, 20}, nullptr},
        {"ButtonElevationStats", {520, 96, 118, 25}, "Elevation Statistics"},
        {"LabelMax", {520, 144, 44, 13}, "Maximum"},
        {"EditMax", {576, 136, 50, 21}, ""},
        {"TrackBarMax", {504, 160, 145, 20}, nullptr},
        {"LabelMinimum", {520, 192, 41, 13}, "Minimum"},
        {"EditMin", {576, 184, 50, 21}, ""},
        {"TrackBarMin", {504, 208, 145, 20}, nullptr},
        {"EditElevation", {536, 240, 85, 21}, " Spot Elevation"},
        {"ButtonRenderColor", {512, 288, 60, 25}, "Color"},
        {"ButtonRenderGray", {584, 288, 60, 25}, "Gray"},
        {"ButtonFlood", {512, 320, 60, 25}, "Flood"},
        {"ButtonRaze", {584, 320, 60, 25}, "Raze"},
        {"ButtonSunUL", {512, 352, 60, 25}, "Sun UL"},
        {"ButtonSunUR", {584, 352, 60, 25}, "Sun UR"},
        {"Label1",
         {537, 432, 120, 96},
         "ELEVATION HISTOGRAM\n\nSelect an elevation then click histogram to show contour."},
        {"TrackBarSlice", {664, 24, 30, 513}, nullptr},
        {"PaintBox1", {696, 32, 105, 513}, nullptr},
    };
    for (const auto& row : table) {
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.geometry
                                << (row.text ? QString::fromLatin1(row.text) : QString());
    }
}

void FormTest::controlsStandAtTheirLayoutGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const QWidget* control = Control(name.toLatin1().constData());
    if (qobject_cast<const QLabel*>(control) != nullptr) {
        // Labels keep their corner and grow to fit the stand-in face.
        QCOMPARE(control->pos(), geometry.topLeft());
        QVERIFY(control->width() >= geometry.width() && control->height() >= geometry.height());
        QVERIFY(control->width() >= control->sizeHint().width() || control->width() == 120);
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    if (!text.isNull()) {
        QCOMPARE(control->property("text").toString(), text);
    }
    QVERIFY(!control->accessibleName().isEmpty());
}

void FormTest::slidersAndWindow() {
    QCOMPARE(form->windowTitle(), QStringLiteral(" Kelmo - Digital Elevation Model - April 2003"));
    QCOMPARE(form->size(), QSize(812, 566 + 18));  // the status line under the map
    const struct {
        const char* name;
        Qt::Orientation orientation;
        int maximum;
        QSlider::TickPosition ticks;
        int interval;
        bool inverted;
    } sliders[] = {
        {"TrackBarMax", Qt::Horizontal, 3500, QSlider::TicksBelow, 500, false},
        {"TrackBarMin", Qt::Horizontal, 3500, QSlider::TicksBelow, 500, false},
        {"TrackBarSlice", Qt::Vertical, 1000, QSlider::TicksBothSides, 100, true},
    };
    for (const auto& s : sliders) {
        const auto* bar = Control<window::TrackBar>(s.name);
        QCOMPARE(bar->orientation(), s.orientation);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), s.maximum);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->tickPosition(), s.ticks);
        QCOMPARE(bar->tickInterval(), s.interval);
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), 2);
        QCOMPARE(bar->invertedAppearance(), s.inverted);
        QCOMPARE(bar->invertedControls(), s.inverted);
    }
    const auto* progress = Control<QProgressBar>("ProgressBar1");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 500);
    QCOMPARE(progress->focusPolicy(), Qt::NoFocus);
}

void FormTest::tabOrderAndInitialFocus() {
    const QStringList expected = {"ButtonOpenFile", "ButtonRenderColor", "ButtonElevationStats",
                                  "EditMin",        "EditMax",           "ButtonClear",
                                  "ButtonFlood",    "EditElevation",     "ButtonRaze",
                                  "TrackBarSlice",  "ButtonSunUL",       "TrackBarMin",
                                  "TrackBarMax",    "ButtonSunUR",       "ButtonRenderGray"};
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), Control("ButtonOpenFile"));
    QStringList visited;
    for (int step = 0; step < expected.size(); ++step) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected);
    QCOMPARE(QApplication::focusWidget(), Control("ButtonOpenFile"));  // round again
}

void FormTest::scrollBarsOnlyWhenTooSmall() {
    form->show();
    auto* scroll = Control<QScrollArea>("ScrollBox");
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    form->resize(700, 400);
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // Scrolling shows the picture again: it is kept, not erased.
    Open(VIEWER_SAMPLE_GRID);
    scroll->horizontalScrollBar()->setValue(100);
    scroll->horizontalScrollBar()->setValue(0);
    CHECK_PICTURE(Map(), RenderedMap(), "scrolled-map");
}

// The expected chart: for each row the longest of its bars, clipped by the panel; label boxes
// are checked apart.
QRgb FormTest::ExpectedChart(int x, int y) const {
    int longest = 0;
    for (int elevation = 0; elevation < data::ChartElevations; ++elevation) {
        if (data::ChartRow(elevation) == y) {
            longest = std::max(longest, data::ChartBarLength(state->ElevationHistogram[elevation]));
        }
    }
    return x < longest ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0);
}

// Returns the label boxes of the chart scale, which the bars may run under.
static QList<QRect> LabelBoxes(const QWidget& chart) {
    QList<QRect> boxes;
    const QFontMetrics metrics(chart.font());
    for (int label = 0; label <= data::ChartTopElevation; label += data::ChartLabelStep) {
        const QString text = QString::number(label) + QLatin1Char(' ');
        boxes << QRect(0, data::ChartRow(label), metrics.horizontalAdvance(text), metrics.height());
    }
    return boxes;
}

void FormTest::openingTheSampleShowsRangeChartAndMap() {
    // The statistics let pending events run once: by then the bar is back at 0, where the read
    // had left it at its end.
    int barDuringStatistics = -1;
    QTimer::singleShot(0, form.get(), [&] {
        barDuringStatistics = Control<QProgressBar>("ProgressBar1")->value();
    });
    Open(VIEWER_SAMPLE_GRID);
    QCOMPARE(barDuringStatistics, 0);

    QVERIFY(messages.isEmpty());
    QCOMPARE(Text("EditMin"), QStringLiteral("239"));
    QCOMPARE(Text("EditMax"), QStringLiteral("1074"));
    QCOMPARE(state->RangeMin, 239);
    QCOMPARE(state->RangeMax, 1074);
    QCOMPARE(Control<window::TrackBar>("TrackBarMin")->value(), 239);
    QCOMPARE(Control<window::TrackBar>("TrackBarMax")->value(), 1074);
    QCOMPARE(Control<QProgressBar>("ProgressBar1")->value(), 0);
    CHECK_PICTURE(Map(), RenderedMap(), "open-sample-map");

    const QList<QRect> boxes = LabelBoxes(*Control("PaintBox1"));
    const QImage& chart = Chart();
    CHECK_PICTURE(
        chart,
        [&](int x, int y) {
            for (const QRect& box : boxes) {
                if (box.contains(x, y)) {
                    return chart.pixel(x, y);
                }
            }
            return ExpectedChart(x, y);
        },
        "open-sample-chart");
    // Each label is dark text on an opaque white box.
    for (const QRect& box : boxes) {
        int white = 0;
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                white += chart.pixel(x, y) == qRgb(255, 255, 255);
                dark += qGray(chart.pixel(x, y)) < 128 && qAlpha(chart.pixel(x, y)) == 255;
            }
        }
        QVERIFY2(white > box.width() * box.height() / 2 && dark > 5,
                 qPrintable(QString::number(box.y())));
    }
}

void FormTest::fileProblemsAreToldAndCellsAfterTheFailureBecomeZero() {
    Open(VIEWER_SAMPLE_GRID);
    const auto sample = state->ElevationGrid.Cells();
    const std::vector<std::int32_t> sampleCells(sample.begin(), sample.end());

    Open(files.filePath("missing.txt"));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith("Cannot open \"" + files.filePath("missing.txt") + "\""),
             qPrintable(messages[0]));
    QVERIFY(std::equal(sampleCells.begin(), sampleCells.end(), sample.begin()));
    QCOMPARE(Text("EditMax"), QStringLiteral("1074"));

    Open(WriteFile("bad.txt", "7 12.5 9"));
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[1].contains("line 1, column 5: \".5\" is not a whole number") &&
                 messages[1].contains("2 of the 276996 values were read"),
             qPrintable(messages[1]));
    QCOMPARE(progressAtMessage[1], data::GridColumns - 1);  // where the read loop ended
    QCOMPARE(state->ElevationGrid(0, 562), 7);
    QCOMPARE(state->ElevationGrid(0, 561), 12);
    QCOMPARE(std::count(sample.begin(), sample.end(), 0), data::GridCellCount - 2);
    QCOMPARE(Text("EditMin"), QStringLiteral("7"));
    QCOMPARE(Text("EditMax"), QStringLiteral("12"));
    CHECK_PICTURE(Map(), RenderedMap(), "bad-file-map");
}

void FormTest::cancelAtStartUp() {
    CancelOpen();
    QCOMPARE(Text("EditMin"), QStringLiteral("2000"));
    QCOMPARE(Text("EditMax"), QStringLiteral("0"));
    CHECK_PICTURE(
        Map(), [](int, int) { return qRgb(255, 255, 255); }, "cancel-map");
    const QImage& chart = Chart();
    const int labelEnd = LabelBoxes(*Control("PaintBox1")).first().right() + 1;
    for (int x = labelEnd; x < chart.width(); ++x) {
        QCOMPARE(chart.pixel(x, 500), qRgb(0, 0, 0));
        QCOMPARE(chart.pixel(x, 499), qRgba(0, 0, 0, 0));
    }
}

void FormTest::colorAfterGrayDrawsInColour() {
    Open(VIEWER_SAMPLE_GRID);
    Click("ButtonRenderGray");
    QVERIFY(!state->GrayMode);
    state->GrayMode = true;
    CHECK_PICTURE(Map(), RenderedMap(), "gray-map");
    state->GrayMode = false;
    Click("ButtonRenderColor");
    CHECK_PICTURE(Map(), RenderedMap(), "color-after-gray-map");
}

// A mouse event to `widget` at `at` in the surface's coordinates, as Qt delivers it to the
// widget that took the press (the grab): what the widget ignores goes on to its parents.
void FormTest::SendMouse(QEvent::Type type, const char* widget, QPoint at, Qt::MouseButton button,
                         Qt::MouseButtons buttons) {
    QWidget* target = Control(widget);
    const QPoint local = target->mapFrom(Control("Surface"), at);
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The readout follows moves over the map with no button held; with the left button pressed on
// the surface, every move (outside the map they change nothing); with the right one pressed on
// it, moves over it. A press begun on a control (a button, the chart, a label) that then
// travels over the map shows nothing.
void FormTest::spotReadoutFollowsThePointerOverTheMap() {
    state->ElevationGrid.Set(491, 562, 321);
    state->ElevationGrid.Set(0, 0, -4);
    state->ElevationGrid.Set(3, 3, 33);
    state->ElevationGrid.Set(100, 100, 100);
    const QPoint cell(100, 100);
    const struct {
        const char* pressedOn;  // nullptr: no button held
        Qt::MouseButton button;
        QPoint pressAt;  // in the surface's coordinates
        QPoint moveTo;
        const char* shown;
    } gestures[] = {
        {nullptr, Qt::NoButton, {}, {491, 562}, "321"},
        {nullptr, Qt::NoButton, {}, {492, 0}, "321"},
        {nullptr, Qt::NoButton, {}, {0, 0}, "-4"},
        {nullptr, Qt::NoButton, {}, {0, 563}, "-4"},
        {"Surface", Qt::LeftButton, {10, 10}, {-5, -9}, "-4"},
        {"Surface", Qt::LeftButton, {10, 10}, {3, 3}, "33"},
        {"ButtonClear", Qt::LeftButton, {614, 36}, cell, "33"},
        {"PaintBox1", Qt::LeftButton, {750, 300}, cell, "33"},
        {"Label1", Qt::LeftButton, {600, 440}, cell, "33"},
        {"Surface", Qt::RightButton, {10, 10}, cell, "100"},
    };
    for (const auto& g : gestures) {
        const char* grabber = g.pressedOn != nullptr ? g.pressedOn : "Surface";
        if (g.pressedOn != nullptr) {
            SendMouse(QEvent::MouseButtonPress, grabber, g.pressAt, g.button, g.button);
        }
        SendMouse(QEvent::MouseMove, grabber, g.moveTo, Qt::NoButton, g.button);
        QCOMPARE(Text("EditElevation"), QString::fromLatin1(g.shown));
        if (g.pressedOn != nullptr) {
            SendMouse(QEvent::MouseButtonRelease, grabber, g.moveTo, g.button, Qt::NoButton);
        }
    }
}

// Each slider's change runs its own handler and no other (the handlers' arithmetic and the
// bar's change rule have tests of their own). At start-up the elevation slider stands at its
// top, read as 1000 only once it is worked.
void FormTest::eachSliderRunsItsOwnHandler() {
    QCOMPARE(state->CurrentElevation, 0);
    const struct {
        const char* slider;
        int rangeMax, rangeMin, elevation;
        const char* editMax;
        const char* editMin;
        const char* editElevation;
    } steps[] = {
        {"TrackBarMax", 2, 0, 0, "2", "", " Spot Elevation"},
        {"TrackBarMin", 2, 2, 0, "2", "2", " Spot Elevation"},
        {"TrackBarSlice", 2, 2, 998, "2", "2", "998"},
    };
    for (const auto& step : steps) {
        Control<window::TrackBar>(step.slider)->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(state->RangeMax, step.rangeMax);
        QCOMPARE(state->RangeMin, step.rangeMin);
        QCOMPARE(state->CurrentElevation, step.elevation);
        QCOMPARE(Text("EditMax"), QString::fromLatin1(step.editMax));
        QCOMPARE(Text("EditMin"), QString::fromLatin1(step.editMin));
        QCOMPARE(Text("EditElevation"), QString::fromLatin1(step.editElevation));
    }
}

void FormTest::clearShowsTheBareBackground() {
    Open(VIEWER_SAMPLE_GRID);
    const QString minText = Text("EditMin");
    Click("ButtonClear");
    const auto bare = [](int, int) { return qRgba(0, 0, 0, 0); };
    CHECK_PICTURE(Map(), bare, "cleared-map");
    CHECK_PICTURE(Chart(), bare, "cleared-chart");
    QCOMPARE(Text("EditMin"), minText);
    QCOMPARE(state->RangeMin, 239);
}

namespace {

class Thrower final : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("no more memory for the map");
        }
        if (event->type() == QEvent::User + 1) {
            throw 42;
        }
        return QObject::event(event);
    }
};

}  // namespace

void FormTest::handlerExceptionsAreShownAndTheLoopGoesOn() {
    auto* application = qobject_cast<window::TApplication*>(QCoreApplication::instance());
    QVERIFY(application != nullptr);
    QStringList shown;
    application->SetExceptionPresenter([&](const QString& message) { shown << message; });
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    bool ranAfter = false;
    QTimer::singleShot(0, [&] { ranAfter = true; });
    QTRY_VERIFY(ranAfter);
    QTRY_COMPARE(shown, (QStringList{"no more memory for the map", QString()}));
    application->SetExceptionPresenter(nullptr);
}

// A dropped local file is opened as if chosen in the dialog: read, problems told, progress
// back to 0, statistics, rendering. Anything else dropped is refused and changes nothing.
void FormTest::droppingOneLocalFileOpensIt() {
    QVERIFY(testsupport::DragAndDrop(*form, {QUrl::fromLocalFile(VIEWER_SAMPLE_GRID)}));
    QCOMPARE(Text("EditMax"), QStringLiteral("1074"));
    QCOMPARE(Control<QProgressBar>("ProgressBar1")->value(), 0);
    CHECK_PICTURE(Map(), RenderedMap(), "dropped-sample-map");
    QCOMPARE(form->OpenDialog1.FileName, QStringLiteral(VIEWER_SAMPLE_GRID));

    const QString bad = WriteFile("bad.txt", "7 x");
    const std::vector<QList<QUrl>> refused = {
        {QUrl(QStringLiteral("https://example.invalid/grid.txt"))},
        {QUrl::fromLocalFile(bad), QUrl::fromLocalFile(VIEWER_SAMPLE_GRID)},
        {},
    };
    for (const QList<QUrl>& urls : refused) {
        QVERIFY(!testsupport::DragAndDrop(*form, urls));
    }
    QCOMPARE(state->RangeMax, 1074);
    QVERIFY(messages.isEmpty());

    QVERIFY(testsupport::DragAndDrop(*form, {QUrl::fromLocalFile(bad)}));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains("\"x\" is not a whole number"), qPrintable(messages[0]));
    QCOMPARE(Text("EditMax"), QStringLiteral("7"));
}

// Each step of the elevation slider runs its handler, which processes pending events; a step
// queued from inside it therefore nests one handler deeper, as clicks on Flood during sweeps
// do. Driven past the bound, the handlers stop nesting there: the step at the bound still
// moves the slider but runs nothing, and the chain ends.
void FormTest::nestedCommandsStopAtTheirBound() {
    auto* slice = Control<window::TrackBar>("TrackBarSlice");
    constexpr int kAttempts = window::TForm1::MostNestedCommands + 40;
    int handled = 0;
    int queued = 0;
    connect(Control<QLineEdit>("EditElevation"), &QLineEdit::textChanged, this, [&] {
        ++handled;
        if (queued < kAttempts) {
            ++queued;
            QTimer::singleShot(
                0, slice, [slice] { slice->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
        }
    });
    slice->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QTRY_COMPARE(slice->value(), 1 + window::TForm1::MostNestedCommands);
    QCOMPARE(handled, window::TForm1::MostNestedCommands);
    QCoreApplication::processEvents();
    QCOMPARE(slice->value(), 1 + window::TForm1::MostNestedCommands);  // the chain has ended
    // Below the bound nothing changed: one more step runs its handler as ever.
    slice->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(Text("EditElevation"), QString::number(1000 - slice->value()));
}

// The table the connections are made from names every button of the layout and no other: a
// button added to the layout alone would click without effect.
void FormTest::everyButtonIsInTheCommandTable() {
    QStringList inLayout;
    for (const QPushButton* button : form->findChildren<QPushButton*>()) {
        if (button->window() == form.get()) {
            inLayout << button->objectName();
        }
    }
    QStringList inTable;
    for (const auto& button : window::TForm1::CommandButtons()) {
        inTable << QString::fromLatin1(button.objectName);
    }
    inLayout.sort();
    inTable.sort();
    QCOMPARE(inTable, inLayout);
}

VIEWER_TEST_MAIN(FormTest)

#include "FormTest.moc"

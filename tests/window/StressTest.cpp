#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <random>

#include "FormFixture.h"
#include "PictureCheck.h"
#include "ViewerTestMain.h"
#include "data/ElevationStatistics.h"
#include "data/GridFileReader.h"

// Seeded random clicks of every button, slider steps, chart presses, pointer moves and Opens of
// good, bad and missing files, fired from a timer while sweeps and contour bands run, so that
// commands nest inside each other's event processing. Afterwards the window must agree with
// the grid it holds.
constexpr int kActionsPerSeed = 400;

class StressTest : public QObject, public testsupport::FormFixture {
    Q_OBJECT

  private slots:
    void init() { MakeForm(); }
    void cleanup() { form.reset(); }
    void randomCommandsWhileCommandsRun_data();
    void randomCommandsWhileCommandsRun();

  private:
    void RandomAction();
    void RandomSliderStep();

    std::mt19937 random_;
    int actionsLeft_ = 0;
    int presses_ = 0;      // the outer commands that the actions ran inside
    QStringList answers_;  // the files the dialog answered, in the order they were read
    QStringList files_;
};

void StressTest::randomCommandsWhileCommandsRun_data() {
    QTest::addColumn<unsigned>("seed");
    for (const unsigned seed : {1u, 2u, 3u, 20261215u}) {
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
}

void StressTest::RandomSliderStep() {
    static const char* const kSliders[] = {"TrackBarMin", "TrackBarMax", "TrackBarSlice"};
    static const QAbstractSlider::SliderAction kActions[] = {
        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
        QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderToMinimum,
        QAbstractSlider::SliderToMaximum};
    auto* slider = Control<window::TrackBar>(kSliders[random_() % 3]);
    if (random_() % 4 == 0) {
        slider->setSliderDown(true);
        slider->setSliderPosition(static_cast<int>(random_() % (slider->maximum() + 1)));
        slider->setSliderDown(false);
        return;
    }
    slider->triggerAction(kActions[random_() % 5]);
}

void StressTest::RandomAction() {
    if (actionsLeft_ <= 0) {
        return;
    }
    --actionsLeft_;
    const auto buttons = window::TForm1::CommandButtons();
    switch (random_() % 4) {
        case 0:
        case 1:
            Click(buttons[random_() % buttons.size()].objectName);
            break;
        case 2:
            RandomSliderStep();
            break;
        default: {
            const QPoint at(static_cast<int>(random_() % 60), static_cast<int>(random_() % 500));
            if (random_() % 2 == 0) {
                QTest::mousePress(Control("PaintBox1"), Qt::LeftButton, {}, at);
            } else {
                QMouseEvent move(QEvent::MouseMove, at * 8, at * 8, Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(Control("Surface"), &move);
            }
        }
    }
}

void StressTest::randomCommandsWhileCommandsRun() {
    QFETCH(unsigned, seed);
    random_.seed(seed);
    std::string other;
    for (int k = 0; k < data::GridCellCount; ++k) {
        other += std::to_string((k * 31) % 1700 - 100) + ' ';
    }
    files_ = {VIEWER_SAMPLE_GRID, WriteFile("other.txt", other), WriteFile("bad.txt", "5 6 x"),
              files.filePath("missing.txt")};
    Open(VIEWER_SAMPLE_GRID);
    answers_ = {VIEWER_SAMPLE_GRID};
    form->OpenDialog1.AnswerWith([this](const QString&) -> std::optional<QString> {
        const auto pick = random_() % (files_.size() + 1);
        if (pick == static_cast<unsigned>(files_.size())) {
            return std::nullopt;
        }
        answers_ << files_[static_cast<int>(pick)];
        return answers_.back();
    });

    // A timer fires random actions whenever events are processed, which the long commands
    // do after every level or column; each outer command starts another until all are spent.
    QTimer driver;
    driver.setInterval(0);
    connect(&driver, &QTimer::timeout, this, &StressTest::RandomAction);
    driver.start();
    actionsLeft_ = kActionsPerSeed;
    static const char* const kLong[] = {"ButtonFlood", "ButtonRaze", "ButtonElevationStats"};
    while (actionsLeft_ > 0) {
        ++presses_;
        if (random_() % 3 == 0) {
            QTest::mousePress(Control("PaintBox1"), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            Click(kLong[random_() % 3]);
        }
    }
    driver.stop();
    QCoreApplication::processEvents();

    // The grid is what the reads left, in the order they happened.
    auto replayed = std::make_unique<data::ElevationState>();
    fakes::RecordingProgressBar progress;
    for (const QString& path : answers_) {
        data::ReadElevationGridFile(QFile::encodeName(path).toStdString(), *replayed, progress);
    }
    const auto cells = state->ElevationGrid.Cells();
    QVERIFY(std::equal(cells.begin(), cells.end(), replayed->ElevationGrid.Cells().begin()));
    QVERIFY(!state->GrayMode);
    const auto* bar = Control<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 500);

    // And the window draws that grid: its statistics are those of the grid the reads left,
    // worked out apart, and the map is that grid through its range.
    data::ComputeElevationStatistics(*replayed);
    Click("ButtonElevationStats");
    QCOMPARE(Text("EditMax"), QString::number(replayed->RangeMax));
    Click("ButtonRenderColor");
    CHECK_PICTURE(Map(), RenderedMap(), QStringLiteral("stress-%1").arg(seed));
    qInfo("seed %u: %d random actions, %lld reads replayed, %d presses in all", seed,
          kActionsPerSeed, static_cast<long long>(answers_.size()), presses_);
}

VIEWER_TEST_MAIN(StressTest)

#include "StressTest.moc"

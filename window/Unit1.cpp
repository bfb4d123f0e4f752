#include "window/Unit1.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include "data/ControlCommands.h"
#include "data/GridFileReader.h"
#include "data/PrintableName.h"
#include "data/StatisticsCommand.h"
#include "render/ElevationBands.h"
#include "render/ElevationRendering.h"
#include "render/Hillshade.h"
#include "ui_Unit1.h"
#include "window/LocalName.h"
#include "window/MessageBox.h"
#include "window/ProfileController.h"
#include "window/RangeProgress.h"

namespace window {
namespace {

constexpr QPoint kDesignedPlace(364, 267);

// The moves of a view, as the map's menu names them and as the box of a move that failed is
// titled.
constexpr char kZoomIn[] = "Zoom in";
constexpr char kZoomOut[] = "Zoom out";
constexpr char kPan[] = "Pan";
constexpr char kWholeRaster[] = "Whole raster";

std::unique_ptr<Ui::TForm1> BuildLayout(QWidget& form) {
    auto ui = std::make_unique<Ui::TForm1>();
    ui->setupUi(&form);
    return ui;
}

}  // namespace

// Brackets every handler. When the outermost one returns, what was drawn is shown; a close of
// the window asked for while a command ran happens then, since commands run to their end.
class TForm1::CommandScope {
  public:
    explicit CommandScope(TForm1& form) : form_(form) { ++form_.runningCommands_; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    ~CommandScope() {
        --form_.runningCommands_;
        form_.FlushDrawing();
        if (form_.runningCommands_ == 0 && form_.closeRequested_) {
            form_.closeRequested_ = false;
            QTimer::singleShot(0, &form_, &QWidget::close);
        }
    }

  private:
    TForm1& form_;
};

TForm1::TForm1(data::ElevationState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      ui_(BuildLayout(*this)),
      progressBar_(*ui_->ProgressBar1),
      editMin_(*ui_->EditMin),
      editMax_(*ui_->EditMax),
      editElevation_(*ui_->EditElevation),
      events_([this] { FlushDrawing(); }),
      statisticsControls_{editMin_,          editMax_, *ui_->TrackBarMin,
                          *ui_->TrackBarMax, events_,  *ui_->PaintBox1},
      sweepControls_{*ui_->Surface, editElevation_, progressBar_, events_, pace_},
      presentMessage_([this](const QString& title, const QString& message) {
          ShowPlainMessage(this, QMessageBox::Warning, title, message);
      }),
      // The bar stands where a read stopped while its message is up.
      opening_(state_, progressBar_,
               [this](const QString& message) {
                   FlushDrawing();
                   presentMessage_(QStringLiteral("Open"), message);
               }),
      statusLine_(*ui_->StatusLine, opening_),
      mapKeys_(*this, {[this](int x, int y, bool oneCell) { StepView(x, y, oneCell); },
                       [this] {
                           if (const auto cell = statusLine_.Cell()) {
                               CopyPlaceAt(*cell);
                           }
                       }}) {
    ApplyRanges();
    ApplyFonts();
    ConnectHandlers();
    profile_ = new ProfileController(*this, *ui_->Surface, *ui_->StatusLine, opening_,
                                     [this](const QString& title, const QString& message) {
                                         FlushDrawing();
                                         presentMessage_(title, message);
                                     });
    ConnectShortcuts();
    statusLine_.SetCellAddition([this](int x, int y) { return SlopeText(x, y); });
    setAcceptDrops(true);
    // The stored layout keeps only the size of the window; its place is asked for here, and
    // because it is asked for, a window manager is told so.
    move(kDesignedPlace);
}

TForm1::~TForm1() = default;

void TForm1::SetMessagePresenter(MessagePresenter present) {
    presentMessage_ = std::move(present);
}

// The ranges are the scale's: a grid file's constants, or a raster's own span. The stored
// layout holds only the controls' places. A slider whose position falls outside its new range
// moves into it, and its handler runs.
void TForm1::ApplyRanges() {
    // A slider repaints on every tick interval set, changed or not: set only what changes.
    const auto applyTicks = [](TrackBar& bar, int interval) {
        if (bar.tickInterval() != interval) {
            bar.setTickInterval(interval);
        }
    };
    const data::ElevationScale& scale = state_.Scale;
    for (TrackBar* range : {ui_->TrackBarMin, ui_->TrackBarMax}) {
        range->setRange(scale.rangeLow, scale.rangeHigh);
        applyTicks(*range, scale.rangeTick);
    }
    ui_->TrackBarSlice->setRange(0, scale.slicePositions);
    applyTicks(*ui_->TrackBarSlice, scale.sliceTick);
    ui_->ProgressBar1->setRange(0, data::ProgressMaximumAtRest);
}

// The raster's own span has come: the sliders take it and the statistics run again over the
// same cells. A range end the user moved before it came stays where it was put (within the new
// span) rather than go back to the cells' own.
void TForm1::TakeRastersOwnSpan() {
    const std::optional<data::ElevationSpan> cells = data::SpanOfData(state_.ElevationGrid);
    const bool minMoved = cells && state_.RangeMin != cells->lowest;
    const bool maxMoved = cells && state_.RangeMax != cells->highest;
    const std::int32_t chosenMin = state_.RangeMin;
    const std::int32_t chosenMax = state_.RangeMax;
    ApplyRanges();
    data::RunElevationStatistics(state_, statisticsControls_);
    if (minMoved) {
        ui_->TrackBarMin->SetPosition(chosenMin);  // clamped, and taken as a move of the user's
    }
    if (maxMoved) {
        ui_->TrackBarMax->SetPosition(chosenMax);
    }
}

void TForm1::ApplyFonts() {
    // The layout was made for an 8-point sans-serif face at 96 dpi: 11 pixels high, 13 for the
    // caption text. Where that face is missing, fontconfig's sans-serif stands in.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    font.setPixelSize(13);
    ui_->Label1->setFont(font);
    FitLabelsToText();
}

// Labels size themselves to their text, keeping their top-left corner: the stand-in face is
// wider than the one the layout was made with. The word-wrapped caption keeps its width and
// grows downwards.
void TForm1::FitLabelsToText() {
    for (QLabel* label : {ui_->LabelMax, ui_->LabelMinimum}) {
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    }
    QLabel& caption = *ui_->Label1;
    caption.resize(caption.width(),
                   std::max(caption.height(), caption.heightForWidth(caption.width())));
}

std::span<const TForm1::CommandButton> TForm1::CommandButtons() {
    static constexpr CommandButton kButtons[] = {
        {"ButtonOpenFile", &TForm1::ButtonOpenFileClick},
        {"ButtonClear", &TForm1::ButtonClearClick},
        {"ButtonRenderColor", &TForm1::ButtonRenderColorClick},
        {"ButtonRenderGray", &TForm1::ButtonRenderGrayClick},
        {"ButtonElevationStats", &TForm1::ButtonElevationStatsClick},
        {"ButtonFlood", &TForm1::ButtonFloodClick},
        {"ButtonRaze", &TForm1::ButtonRazeClick},
        {"ButtonSunUL", &TForm1::ButtonSunULClick},
        {"ButtonSunUR", &TForm1::ButtonSunURClick},
    };
    return kButtons;
}

void TForm1::ConnectHandlers() {
    for (const CommandButton& button : CommandButtons()) {
        auto* control = findChild<QPushButton*>(QString::fromLatin1(button.objectName));
        Q_ASSERT(control != nullptr);
        connect(control, &QPushButton::clicked, this, UnlessNestedTooDeep(button.handler));
    }
    connect(ui_->TrackBarSlice, &TrackBar::Change, this,
            UnlessNestedTooDeep(&TForm1::TrackBarSliceChange));
    connect(ui_->TrackBarMax, &TrackBar::Change, this,
            UnlessNestedTooDeep(&TForm1::TrackBarMaxChange));
    connect(ui_->TrackBarMin, &TrackBar::Change, this,
            UnlessNestedTooDeep(&TForm1::TrackBarMinChange));
    connect(ui_->Surface, &FormSurface::MouseMoved, this,
            UnlessNestedTooDeep(&TForm1::FormMouseMove));
    connect(ui_->PaintBox1, &PaintBox::MouseDown, this,
            UnlessNestedTooDeep(&TForm1::PaintBox1MouseDown));
    connect(ui_->Surface, &FormSurface::MouseMoved, this, [this](int x, int y) {
        statusLine_.ShowPointerAt(x, y);
        mapKeys_.SetPointerOverMap(statusLine_.Cell().has_value());
    });
    connect(ui_->Surface, &FormSurface::PointerLeft, this, [this] {
        statusLine_.ShowSource();
        mapKeys_.SetPointerOverMap(false);
    });
    opening_.SetPlaceListener([this](const PlaceAnswer& answer) { statusLine_.TakePlace(answer); });
    opening_.SetPixelListener([this](const PixelAnswer& answer) { statusLine_.TakePixel(answer); });
    opening_.SetPreviewListener([this](const data::ElevationState& preview) {
        render::RenderElevation(preview, *ui_->Surface, progressBar_);
        FlushDrawing();  // shown while the Open still waits for the averaged cells
    });
    // The raster's own span, come after its first picture: the sliders' ends and the chart
    // take it; the statistics still count the cells on the map.
    opening_.SetSpanListener([this] { TakeRastersOwnSpan(); });
    opening_.SetRangeProgressListener(
        ShowRangeProgressOn({ui_->EditMax, ui_->EditMin, ui_->TrackBarMax, ui_->TrackBarMin}));
    connect(ui_->Surface, &FormSurface::WheelTurned, this, &TForm1::FormMouseWheel);
    connect(ui_->Surface, &FormSurface::Dragged, this, &TForm1::FormMiddleDrag);
}

void TForm1::ConnectShortcuts() {
    // Escape ends a conversion that takes too long (a huge raster, or one whose reading hangs).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TForm1::CancelConversions);
    // It also drops a profile's line being drawn.
    connect(escape, &QShortcut::activated, profile_, &ProfileController::Cancel);
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, ui_->ButtonOpenFile,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            UnlessNestedTooDeep(&TForm1::SavePictureClick));
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this] { ZoomAtCentre(true); });
    }
    connect(new QShortcut(QKeySequence(QKeySequence::ZoomOut), this), &QShortcut::activated, this,
            [this] { ZoomAtCentre(false); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated, this,
            &TForm1::ShowWholeRaster);
    for (const DrawingKind& kind : DrawingKinds()) {
        connect(new QShortcut(QKeySequence(kind.key), this), &QShortcut::activated, this,
                [this, drawing = kind.drawing] { DrawCommand(drawing); });
    }
    connect(new QShortcut(QKeySequence(kLightDialogKey), this), &QShortcut::activated, this,
            &TForm1::ShowLightDialog);
    // The right button on the map offers its picture; the left button's rules stay as they are.
    ui_->Surface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->Surface, &QWidget::customContextMenuRequested, this, &TForm1::ShowMapMenu);
}

void TForm1::FlushDrawing() {
    progressBar_.Show();
    ui_->Surface->Map().Flush();
    ui_->PaintBox1->Picture().Flush();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A hidden widget cannot take the focus, so Open gets it when the window first shows.
    if (!event->spontaneous() && !shownBefore_) {
        shownBefore_ = true;
        ui_->ButtonOpenFile->setFocus();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (runningCommands_ > 0) {
        CancelConversions();
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::ButtonOpenFileClick() {
    const CommandScope scope(*this);
    lastDrawing_ = Drawing::Color;
    OpenGrid(OpenDialog1.Execute(this) ? std::optional(OpenDialog1.FileName) : std::nullopt);
}

// The Open command once the file is chosen, or not: read it and tell its problems, then the
// progress bar back to 0, the statistics and the rendering, whichever grid is held.
void TForm1::OpenGrid(const std::optional<QString>& file) {
    if (file) {
        opening_.Open(*file);
        relief_.Forget();
        ui_->Surface->SetMovable(opening_.Origin().IsRaster());
        profile_->Clear();
        ApplyRanges();
        statusLine_.Reset();
        statusLine_.Refresh();
    }
    progressBar_.SetPosition(0);
    data::RunElevationStatistics(state_, statisticsControls_);
    render::RenderElevation(state_, *ui_->Surface, progressBar_);
}

void TForm1::CancelConversions() {
    opening_.Cancel();
}

// A drop brings one local file, or nothing the viewer takes: a link, text, several files.
std::optional<QString> TForm1::DroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return std::nullopt;
    }
    // The path's own bytes: a name outside UTF-8 is kept, as on the command line.
    return NameFromLocal(
        QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1())
            .toStdString());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

// Opens the dropped file as if it had been chosen in the dialog (it is offered there next).
// The Open runs once the drop has ended: a message box inside the drop would hold up the
// program the file came from.
void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = DroppedFile(*event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, file] { OpenNamedFile(*file); });
}

void TForm1::OpenNamedFile(const QString& file) {
    const CommandScope scope(*this);
    lastDrawing_ = Drawing::Color;
    OpenDialog1.FileName = file;
    OpenGrid(file);
}

void TForm1::ShowMapMenu(const QPoint& position) {
    const QPointF device = QPointF(position) * devicePixelRatioF();
    if (device.x() >= data::GridColumns || device.y() >= data::GridRows) {
        return;
    }
    const QPoint cell = device.toPoint();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Save picture..."), this, &TForm1::SavePictureClick);
    menu.addAction(QStringLiteral("Copy picture"), this, &TForm1::CopyPictureClick);
    menu.addAction(QStringLiteral("Copy place"), this, [this, cell] { CopyPlaceAt(cell); });
    menu.addSeparator();
    const bool raster = opening_.Origin().IsRaster();
    menu.addAction(QLatin1String(kZoomIn) + QStringLiteral(" here"), this,
                   [this, cell] { ZoomInAt(cell.x(), cell.y()); })
        ->setEnabled(raster);
    menu.addAction(QLatin1String(kZoomOut), this, [this, cell] { ZoomOutAt(cell.x(), cell.y()); })
        ->setEnabled(raster);
    menu.addAction(QLatin1String(kWholeRaster), this, &TForm1::ShowWholeRaster)->setEnabled(raster);
    menu.addSeparator();
    QMenu* relief = menu.addMenu(QStringLiteral("Relief"));
    AddDrawingsTo(menu, *relief);
    menu.exec(ui_->Surface->mapToGlobal(position));
}

// Writes the map's device pixels as the screen shows them now, with a world file when the grid
// came from a georeferenced raster. Never over the file on the map or its dataset, nor over
// what is not a regular file; files that stand there are replaced or removed only when the
// user says so.
void TForm1::SavePictureClick() {
    const CommandScope scope(*this);
    const std::optional<QString> chosen = SaveDialog1.Execute(this);
    if (!chosen) {
        return;
    }
    const auto tellFailure = [this](const QString& name, const QString& reason) {
        presentMessage_(
            QStringLiteral("Save picture"),
            QStringLiteral("Cannot save the picture as \"%1\": %2.").arg(ShownName(name), reason));
    };
    const PictureTarget files = TargetFor(*chosen);
    const origin::GridOrigin& origin = opening_.Origin();
    if (const auto refused = RefuseTarget(files, origin)) {
        tellFailure(files.chosen, *refused);
        return;
    }
    std::optional<PicturePlace> place;
    if (const std::optional<GeoTransform> transform = origin.CellsTransform()) {
        place = PicturePlace{*transform, origin.raster->crsWkt};
    }
    if (const auto question =
            ReplaceQuestion(files, place.has_value(), place && !place->crsWkt.empty());
        question && !SaveDialog1.Confirm(this, *question)) {
        return;
    }
    if (const auto failure =
            SavePicture(MapPicture(*ui_->Surface, state_.ElevationGrid), files, place)) {
        tellFailure(files.chosen, *failure);
    }
}

void TForm1::CopyPictureClick() {
    const CommandScope scope(*this);
    QGuiApplication::clipboard()->setImage(MapPicture(*ui_->Surface, state_.ElevationGrid));
}

// The status line's text for the cell, once its place and elevation have come from the child.
void TForm1::CopyPlaceAt(QPoint cell) {
    statusLine_.WhenComplete(
        cell, [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
}

void TForm1::ButtonClearClick() {
    const CommandScope scope(*this);
    ui_->Surface->Map().Erase();
    ui_->PaintBox1->Picture().Erase();
    FlushDrawing();
    ui_->Surface->repaint();  // at once, the chart panel on it included
}

void TForm1::ButtonRenderColorClick() {
    const CommandScope scope(*this);
    Draw(Drawing::Color);
}

// GrayMode is set for the command and cleared after it, not saved and restored: a command
// run inside it sees it set, and one that clears it clears it for the outer command too.
void TForm1::RenderInGray(const std::function<void()>& render) {
    state_.GrayMode = true;
    render();
    state_.GrayMode = false;
}

void TForm1::ButtonRenderGrayClick() {
    const CommandScope scope(*this);
    Draw(Drawing::Gray);
}

void TForm1::ButtonElevationStatsClick() {
    const CommandScope scope(*this);
    data::RunElevationStatistics(state_, statisticsControls_);
}

void TForm1::ButtonFloodClick() {
    const CommandScope scope(*this);
    render::FloodSweep(state_, sweepControls_);
}

void TForm1::ButtonRazeClick() {
    const CommandScope scope(*this);
    render::RazeSweep(state_, sweepControls_);
}

void TForm1::ButtonSunULClick() {
    const CommandScope scope(*this);
    Draw(Drawing::SunUpperLeft);
}

void TForm1::ButtonSunURClick() {
    const CommandScope scope(*this);
    Draw(Drawing::SunUpperRight);
}

// A grid file's own shade of its 30 m cells in metres (a raster's suns are drawn by
// DrawChosenLight).
void TForm1::ShadeRelief(render::SunDirection sun) {
    render::RenderHillshade(state_, *ui_->Surface, sun, origin::ReliefScale(opening_.Origin()));
}

void TForm1::TrackBarSliceChange() {
    const CommandScope scope(*this);
    data::TakeElevationFromSlider(state_, *ui_->TrackBarSlice, editElevation_, events_);
}

void TForm1::TrackBarMaxChange() {
    const CommandScope scope(*this);
    data::TakeRangeMaxFromSlider(state_, *ui_->TrackBarMax, editMax_);
}

void TForm1::TrackBarMinChange() {
    const CommandScope scope(*this);
    data::TakeRangeMinFromSlider(state_, *ui_->TrackBarMin, editMin_);
}

void TForm1::FormMouseMove(int x, int y) {
    const CommandScope scope(*this);
    if (opening_.CellsPending()) {  // the cells held are not those of the picture shown
        editElevation_.SetText({});
        return;
    }
    data::ShowSpotElevation(state_, editElevation_, x, y);
}

void TForm1::PaintBox1MouseDown() {
    const CommandScope scope(*this);
    Draw(Drawing::ContourBand);
}

void TForm1::FormMouseWheel(int x, int y, int notches) {
    if (x < 0 || y < 0 || x >= data::GridColumns || y >= data::GridRows) {
        return;
    }
    for (; notches > 0; --notches) {
        ZoomInAt(x, y);
    }
    for (; notches < 0; ++notches) {
        ZoomOutAt(x, y);
    }
}

void TForm1::FormMiddleDrag(int dx, int dy) {
    MoveView(kPan, [dx, dy](const origin::RasterFacts& raster, const origin::View& view) {
        return origin::Panned(raster, view, dx, dy);
    });
}

void TForm1::ZoomInAt(int x, int y) {
    MoveView(kZoomIn, [x, y](const origin::RasterFacts& raster, const origin::View& view) {
        return origin::ZoomedIn(raster, view, x, y);
    });
}

void TForm1::ZoomOutAt(int x, int y) {
    MoveView(kZoomOut, [x, y](const origin::RasterFacts& raster, const origin::View& view) {
        return origin::ZoomedOut(raster, view, x, y);
    });
}

void TForm1::ZoomAtCentre(bool in) {
    const origin::View& view = opening_.Origin().view;
    in ? ZoomInAt(view.columns / 2, view.rows / 2) : ZoomOutAt(view.columns / 2, view.rows / 2);
}

void TForm1::StepView(int towardsX, int towardsY, bool oneCell) {
    MoveView(kPan, [towardsX, towardsY, oneCell](const origin::RasterFacts& raster,
                                                 const origin::View& view) {
        return origin::Stepped(raster, view, towardsX, towardsY, oneCell);
    });
}

void TForm1::ShowWholeRaster() {
    MoveView(kWholeRaster, [](const origin::RasterFacts& raster, const origin::View&) {
        return origin::WholeView(raster);
    });
}

// Over a grid file, or while a command runs (a sweep, an Open), the view stays where it is.
// After a move the picture last drawn is drawn again over the new cells; the range is held,
// so a colour means the same elevation wherever the view goes. A move that fails says so in a
// box titled with the move's name.
void TForm1::MoveView(const char* name, const ViewMove& move) {
    const origin::GridOrigin& origin = opening_.Origin();
    if (!origin.IsRaster() || runningCommands_ > 0) {
        return;
    }
    const origin::View next = move(*origin.raster, origin.view);
    if (next == origin.view) {
        return;
    }
    const CommandScope scope(*this);
    const auto tellFailure = [this, name](const QString& message) {
        FlushDrawing();
        presentMessage_(QLatin1String(name), message);
    };
    if (opening_.ShowView(next, tellFailure)) {
        relief_.Forget();
        RedrawLastDrawing();
        statusLine_.Refresh();
        profile_->ViewMoved();
    } else if (opening_.ViewPreviewed()) {
        RedrawLastDrawing();  // the first picture of a view not shown goes
        statusLine_.Refresh();
    }
}

// A drawing chosen from the menu or by its key: a command of its own.
void TForm1::DrawCommand(Drawing drawing) {
    if (runningCommands_ < MostNestedCommands) {
        const CommandScope scope(*this);
        Draw(drawing);
    }
}

void TForm1::RedrawLastDrawing() {
    Draw(lastDrawing_);
    progressBar_.SetPosition(0);
}

}  // namespace window

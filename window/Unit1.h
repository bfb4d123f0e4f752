#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"
#include "render/Hillshade.h"
#include "render/Relief.h"
#include "window/GridOpening.h"
#include "window/LevelPace.h"
#include "window/LightDialog.h"
#include "window/MapKeys.h"
#include "window/MapRelief.h"
#include "window/OpenDialog.h"
#include "window/PictureSaving.h"
#include "window/QtControls.h"
#include "window/StatusLine.h"

class QMenu;
class QMimeData;

namespace Ui {
class TForm1;
}

namespace window {

class ProfileController;

// The main window. Its handlers carry the names of the events they answer and call the plain
// commands, which reach the window only through the window operations it implements.
class TForm1 final : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(data::ElevationState& state, QWidget* parent = nullptr);
    ~TForm1() override;

    // Replaces the message box that tells of a file that could not be read or a picture that
    // could not be saved, titled for what failed (tests).
    using MessagePresenter = std::function<void(const QString& title, const QString& message)>;
    void SetMessagePresenter(MessagePresenter present);
    // The converter that the Open command runs on a file that is not a grid file (tests).
    void SetConverterProgram(QString program) { opening_.SetConverterProgram(std::move(program)); }
    // Keeps a converter child waiting for the next raster chosen.
    void KeepConverterAhead(bool keep) { opening_.KeepChildAhead(keep); }
    // How long each level of a sweep stays on the screen at least (tests set 0).
    void SetLevelHold(std::chrono::nanoseconds hold) { pace_.SetHold(hold); }

    // Opens a file named outside the dialog (the command line), as if chosen in it.
    void OpenNamedFile(const QString& file);
    // Where the grid on the map came from, and which view of a raster it holds.
    const origin::GridOrigin& Origin() const { return opening_.Origin(); }
    // Whether the raster on the map had its own range asked of its child.
    bool RastersRangeAsked() const { return opening_.RangeAsked(); }
    // The line drawn on the map and the profile window (tests).
    ProfileController& Profile() { return *profile_; }

    // The window's command buttons: the control (by its object name in the stored layout),
    // and the handler its click runs. The connections and the tests' lists of
    // buttons are made from this table.
    struct CommandButton {
        const char* objectName;
        void (TForm1::*handler)();
    };
    static std::span<const CommandButton> CommandButtons();

    // The pictures the map shows, each drawn again over the new cells when the view moves.
    enum class Drawing {
        Color,
        Gray,
        SunUpperLeft,
        SunUpperRight,
        ContourBand,
        LightFromAllSides,
        ColorOverRelief,
        Slope,
        ChosenLight,
        Count  // not a drawing: how many there are
    };
    // Every drawing once: its name, the text of its entry in the map's menu (in the Relief
    // submenu when `relief`), its key, and the function that draws it. The menu, the keys and
    // the redraw after a move are made from this table.
    struct DrawingKind {
        Drawing drawing;
        const char* name;
        const char* menuText;
        bool relief;
        QKeyCombination key;
        void (TForm1::*draw)();
    };
    static std::span<const DrawingKind> DrawingKinds();
    // The key of the Light... window, which chooses the light of the relief drawings.
    static const QKeyCombination kLightDialogKey;
    Drawing LastDrawing() const { return lastDrawing_; }

    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;

    // Commands nest when one starts inside another's event processing (a click on Flood while
    // a sweep runs). Far above what a person reaches, this bound keeps the stack from running
    // out: a command started at the bound does nothing.
    static constexpr int MostNestedCommands = 256;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    class CommandScope;

    // The handlers, named after the events they answer and connected in ConnectHandlers.
    void ButtonOpenFileClick();
    void ButtonClearClick();
    void ButtonRenderColorClick();
    void ButtonRenderGrayClick();
    void ButtonElevationStatsClick();
    void ButtonFloodClick();
    void ButtonRazeClick();
    void ButtonSunULClick();
    void ButtonSunURClick();
    void TrackBarSliceChange();
    void TrackBarMaxChange();
    void TrackBarMinChange();
    void FormMouseMove(int x, int y);
    void PaintBox1MouseDown();

    void SavePictureClick();
    void CopyPictureClick();
    void CopyPlaceAt(QPoint cell);
    void ShowMapMenu(const QPoint& position);

    // Moving the view of an open raster: the wheel about the cell under the pointer, a drag
    // with the middle button, the keys about the view's centre, the whole raster again.
    void FormMouseWheel(int x, int y, int notches);
    void FormMiddleDrag(int dx, int dy);
    void ZoomInAt(int x, int y);
    void ZoomOutAt(int x, int y);
    void ZoomAtCentre(bool in);
    void StepView(int towardsX, int towardsY, bool oneCell);
    void ShowWholeRaster();
    using ViewMove = std::function<origin::View(const origin::RasterFacts&, const origin::View&)>;
    void MoveView(const char* name, const ViewMove& move);
    void RedrawLastDrawing();

    // The handler, run only while fewer than MostNestedCommands commands are running.
    template <class... Args>
    auto UnlessNestedTooDeep(void (TForm1::*handler)(Args...)) {
        return [this, handler](Args... args) {
            if (runningCommands_ < MostNestedCommands) {
                (this->*handler)(args...);
            }
        };
    }
    void ConnectHandlers();
    void ConnectShortcuts();
    void OpenGrid(const std::optional<QString>& file);
    void CancelConversions();
    static std::optional<QString> DroppedFile(const QMimeData& data);
    void ApplyRanges();
    void TakeRastersOwnSpan();
    void ApplyFonts();
    void FitLabelsToText();
    // Hands what was drawn to the screen: the progress bar, the map and the chart.
    void FlushDrawing();
    void RenderInGray(const std::function<void()>& render);
    void ShadeRelief(render::SunDirection sun);
    // Draws `drawing` by its row of DrawingKinds and remembers it as the last drawing.
    void Draw(Drawing drawing);
    void DrawCommand(Drawing drawing);
    void DrawColor();
    void DrawGray();
    void DrawSunUpperLeft();
    void DrawSunUpperRight();
    void DrawContourBand();
    void DrawLightFromAllSides();
    void DrawColorOverRelief();
    void DrawSlope();
    void DrawChosenLight();
    void AddDrawingsTo(QMenu& menu, QMenu& relief);
    // The Light... window, made when first asked for, and a change of its light.
    void ShowLightDialog();
    std::string SlopeText(int x, int y);
    void TakeLight(const render::Light& light);

    data::ElevationState& state_;
    std::unique_ptr<Ui::TForm1> ui_;
    ProgressBarControl progressBar_;
    TextFieldControl editMin_;
    TextFieldControl editMax_;
    TextFieldControl editElevation_;
    EventPumpControl events_;
    LevelPace pace_{std::chrono::milliseconds(4)};
    platform::StatisticsControls statisticsControls_;
    platform::SweepControls sweepControls_;
    MessagePresenter presentMessage_;
    GridOpening opening_;
    StatusLine statusLine_;
    ProfileController* profile_ = nullptr;  // a child of the window
    MapRelief relief_{opening_};
    render::Light light_;
    LightDialog* lightDialog_ = nullptr;
    MapKeys mapKeys_;
    // The picture that a move of the view draws again over the new cells.
    Drawing lastDrawing_ = Drawing::Color;
    int runningCommands_ = 0;
    bool closeRequested_ = false;
    bool shownBefore_ = false;
};

}  // namespace window

#pragma once

// The profile on the map and in its window, tied together: a line drawn on the map is measured
// on the status line while it is made, then sampled (by the raster's child, or from a grid
// file's cells) and shown in the profile window; the window's pointer is marked on the map,
// and the map's pointer near the line on the plot.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "origin/Profile.h"

namespace window {

class ElidedLabel;
class FormSurface;
class GridOpening;
class ProfileLineTool;
class ProfileWindow;

class ProfileController final : public QObject {
    Q_OBJECT

  public:
    using Presenter = std::function<void(const QString& title, const QString& message)>;

    // `form` parents the window; its status line shows the line being drawn. Made after the
    // status line's own connections, so that its text while drawing comes last.
    ProfileController(QWidget& form, FormSurface& surface, ElidedLabel& status,
                      GridOpening& opening, Presenter present);
    ~ProfileController() override;

    // Escape: the line being drawn goes.
    void Cancel();
    // Another file on the map: its lines and markers go; the window keeps its last profile.
    void Clear();
    // The view moved: the line is drawn where its ground now lies.
    void ViewMoved();

    ProfileLineTool& Tool() { return *tool_; }
    // The window, once a line was drawn (tests).
    ProfileWindow* Window() { return window_; }

  private:
    void PointerMoved(int x, int y);
    void Sample(const std::vector<origin::PixelPoint>& line);
    void PointToSample(std::optional<std::size_t> index);
    ProfileWindow& MadeWindow();

    QWidget& form_;
    ElidedLabel& status_;
    GridOpening& opening_;
    Presenter present_;
    ProfileLineTool* tool_;
    ProfileWindow* window_ = nullptr;
    std::vector<origin::PixelPoint> measured_;  // the line being drawn, in map points
    std::vector<origin::PixelPoint> pixels_;    // the line of the profile shown, in raster pixels
    bool sampling_ = false;
};

}  // namespace window

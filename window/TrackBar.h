#pragma once

#include <QMouseEvent>
#include <QSlider>

#include "platform/WindowOperations.h"

namespace window {

// A slider with a track bar's change rule. Change is emitted
// - when the position is set to a different value (SetPosition clamps first), before
//   SetPosition returns, and
// - for every notification from the user: each step or page, each move of a dragged thumb, a
//   key at the end of the range, and the letting go of the thumb, of a click beside it or of a
//   key, even when nothing moved.
class TrackBar final : public QSlider, public platform::Slider {
    Q_OBJECT

  public:
    explicit TrackBar(QWidget* parent = nullptr);

    int Position() const override { return value(); }
    void SetPosition(int position) override { setValue(position); }

  signals:
    void Change();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    QMouseEvent OntoTrack(const QMouseEvent& event) const;
    void OnActionTriggered(int action);
    void ReleasedAfterPage();
    static bool IsStepKey(int key);

    bool pressing_ = false;
    bool releasedWhilePressing_ = false;
    bool pagePressed_ = false;
};

}  // namespace window

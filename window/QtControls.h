#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <functional>

#include "platform/WindowOperations.h"

namespace window {

// A progress bar that clamps its position into its range, as the commands expect. Its value
// changes at once, but it repaints at the pace of the screen: QProgressBar repaints
// synchronously on every visible change, 491 times in the few milliseconds of a read. Here it
// repaints at once at most every 16 ms; other changes are shown when events are pumped or the
// command returns.
class ProgressBarControl final : public platform::ProgressBar {
  public:
    explicit ProgressBarControl(QProgressBar& bar) : bar_(bar) { sinceRepaint_.start(); }
    void SetMax(int max) override { bar_.setMaximum(max); }
    void SetPosition(int position) override;

  private:
    QProgressBar& bar_;
    QElapsedTimer sinceRepaint_;
};

class TextFieldControl final : public platform::TextField {
  public:
    explicit TextFieldControl(QLineEdit& edit) : edit_(edit) {}
    void SetText(std::string_view text) override;

  private:
    QLineEdit& edit_;
};

// Shows what was drawn, then handles every pending window event.
class EventPumpControl final : public platform::EventPump {
  public:
    explicit EventPumpControl(std::function<void()> showDrawing)
        : showDrawing_(std::move(showDrawing)) {}
    void ProcessMessages() override;

  private:
    std::function<void()> showDrawing_;
};

}  // namespace window

#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <functional>

#include "platform/WindowOperations.h"

namespace window {

// A progress bar that clamps its position into its range, as the commands expect, and shows it
// at the pace of the screen. QProgressBar repaints synchronously on every visible change, and
// works out its text and tells accessibility on every change: 491 times in the few
// milliseconds of a read. Here the position changes after every column, but the bar is handed
// it at most every 16 ms, and whenever events are pumped or a command returns (Show).
class ProgressBarControl final : public platform::ProgressBar {
  public:
    explicit ProgressBarControl(QProgressBar& bar) : bar_(bar) { sinceShown_.start(); }
    void SetMax(int max) override;
    void SetPosition(int position) override;
    // Hands the bar the position, if it has not got it yet.
    void Show();

  private:
    QProgressBar& bar_;
    int position_ = 0;
    QElapsedTimer sinceShown_;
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

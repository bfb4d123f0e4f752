#pragma once

#include <QLineEdit>
#include <QProgressBar>
#include <functional>

#include "platform/WindowOperations.h"

namespace window {

// A progress bar that clamps its position into its range, as the commands expect, and
// repaints at once on each visible change.
class ProgressBarControl final : public platform::ProgressBar {
  public:
    explicit ProgressBarControl(QProgressBar& bar) : bar_(bar) {}
    void SetMax(int max) override { bar_.setMaximum(max); }
    void SetPosition(int position) override;

  private:
    QProgressBar& bar_;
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

#pragma once

#include <QDialog>
#include <functional>

#include "render/Relief.h"

class QDoubleSpinBox;

namespace window {

// A small window that chooses the relief's light: the azimuth (0-360 degrees clockwise from
// north), the altitude above the horizon (0-90) and the vertical exaggeration. Each change of a
// value is handed on at once, so that the map follows the values as they change.
class LightDialog final : public QDialog {
    Q_OBJECT

  public:
    using Changed = std::function<void(const render::Light&)>;
    LightDialog(QWidget* parent, Changed changed);

    // Shows `light` in the fields without handing it on.
    void Show(const render::Light& light);
    render::Light Chosen() const;

  private:
    QDoubleSpinBox* Field(const char* name, double lowest, double highest, int decimals);
    void HandOn();

    Changed changed_;
    QDoubleSpinBox* azimuth_;
    QDoubleSpinBox* altitude_;
    QDoubleSpinBox* exaggeration_;
    bool showing_ = false;
};

}  // namespace window

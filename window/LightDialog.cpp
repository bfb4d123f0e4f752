/*
 * Builds the light window from three spin boxes in a form with a Close button, and turns every
 * edit of a field into one call of the change callback carrying all three values. Show writes
 * values in with showing_ raised, so HandOn, which each field's valueChanged reaches, stays silent
 * while the fields are filled from outside and speaks only for the user's edits.
 */
#include "window/LightDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace window {

LightDialog::LightDialog(QWidget* parent, Changed changed)
    : QDialog(parent),
      changed_(std::move(changed)),
      azimuth_(Field("LightAzimuth", 0, 360, 0)),
      altitude_(Field("LightAltitude", 0, 90, 0)),
      exaggeration_(Field("LightExaggeration", 0.1, 100, 1)) {
    setObjectName(QStringLiteral("LightDialog"));
    setWindowTitle(QStringLiteral("Light"));
    azimuth_->setWrapping(true);
    azimuth_->setSuffix(QStringLiteral("\u00b0"));
    altitude_->setSuffix(QStringLiteral("\u00b0"));
    exaggeration_->setSuffix(QStringLiteral(" \u00d7"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Azimuth"), azimuth_);
    layout->addRow(QStringLiteral("Altitude"), altitude_);
    layout->addRow(QStringLiteral("Vertical exaggeration"), exaggeration_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addRow(buttons);
    // Fills the fields with the default light; since Show raises showing_, this first fill does
    // not reach the callback.
    Show(render::Light{});
}

QDoubleSpinBox* LightDialog::Field(const char* name, double lowest, double highest, int decimals) {
    auto* field = new QDoubleSpinBox(this);
    field->setObjectName(QLatin1String(name));
    field->setRange(lowest, highest);
    field->setDecimals(decimals);
    // Keyboard tracking makes valueChanged fire on each key typed, not only when the field loses
    // focus, so the map follows typing.
    field->setKeyboardTracking(true);
    connect(field, &QDoubleSpinBox::valueChanged, this, &LightDialog::HandOn);
    return field;
}

void LightDialog::Show(const render::Light& light) {
    showing_ = true;
    azimuth_->setValue(light.azimuth);
    altitude_->setValue(light.altitude);
    exaggeration_->setValue(light.exaggeration);
    showing_ = false;
}

render::Light LightDialog::Chosen() const {
    return {azimuth_->value(), altitude_->value(), exaggeration_->value()};
}

void LightDialog::HandOn() {
    // Every change hands on the whole light from all three fields, not just the one that moved.
    if (!showing_) {
        changed_(Chosen());
    }
}

}  // namespace window

#pragma once

#include <QLabel>
#include <QString>

namespace window {

// A one-line label that never asks for more width than it has: a text too long for it is
// shown cut in the middle ("…" in place of what is left out), cut again whenever the label's
// width or font changes, and the whole text is its tooltip. A plain QLabel asks for its
// text's width, and the window it lies in grows to give it (a raster's long coordinate system
// name widened the window past the screen).
class ElidedLabel final : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    const QString& WholeText() const { return whole_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ShowElided();

    QString whole_;
};

}  // namespace window

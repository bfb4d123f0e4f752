#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVector>

namespace testsupport {

// Answers the real message boxes that the viewer shows: while it lives, every modal message box
// is read (icon, the format its label renders the text in, the text, its height) and closed
// with OK.
class MessageBoxWatcher {
  public:
    struct Seen {
        QMessageBox::Icon icon;
        Qt::TextFormat format;
        QString text;
        int height;
    };

    MessageBoxWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenBox(); });
        timer_.start(5);
    }

    const QVector<Seen>& Boxes() const { return seen_; }

  private:
    void AnswerOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        seen_.push_back({box->icon(), label != nullptr ? label->textFormat() : Qt::AutoText,
                         box->text(), box->height()});
        box->done(QMessageBox::Ok);
    }

    QTimer timer_;
    QVector<Seen> seen_;
};

}  // namespace testsupport

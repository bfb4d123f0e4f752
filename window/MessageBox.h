#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace window {

// Shows a modal message box with an OK button and waits for it. The text is plain: a file name
// or a quoted piece of a file is shown as it is. Qt would otherwise guess that a text holding
// "<b>" or "<img src=...>" is markup, lay out its tables, follow its links and load its images.
void ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                      const QString& text);

// A file name as a message shows it: control bytes and bytes outside UTF-8 escaped, as the
// reader's messages do.
QString ShownName(const QString& file);

}  // namespace window

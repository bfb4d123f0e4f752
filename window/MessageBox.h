#pragma once

#include <QMessageBox>
#include <QString>
#include <string_view>

class QWidget;

namespace window {

// Shows a modal message box with an OK button and waits for it. The text is plain: a file name
// or a quoted piece of a file is shown as it is. Qt would otherwise guess that a text holding
// "<b>" or "<img src=...>" is markup, lay out its tables, follow its links and load its images.
void ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                      const QString& text);

// A file name as a message shows it: control bytes, bytes outside UTF-8 and the controls of
// bidirectional text escaped, as the reader's messages do, and a long name cut in the middle
// (data::MessageName), so that a box stays a few lines tall.
QString ShownName(const QString& file);

// Text from a raster, from GDAL or from the converter, whole, escaped as names are.
QString PrintableText(std::string_view text);

// The converter's reason for a failure with `file`, as a message shows it: escaped, the file's
// name in it cut as ShownName cuts it, and the reason's own line breaks (GDAL's, which the
// converter writes as \x0A to keep its one line) shown as line breaks again, the first
// MostReasonBreaks of them. A line break in the file's name stays escaped.
QString ShownReason(const QString& reason, const QString& file);
inline constexpr int MostReasonBreaks = 8;

}  // namespace window

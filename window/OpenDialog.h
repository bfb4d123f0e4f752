#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QFileDialog>

class QWidget;

namespace window {

// Qt's own file dialog, kept for the whole run and shown again on the next use. Its name
// completion list is a window of its own: it would stay on the screen over the map when the
// dialog is only hidden, and the folder's names arrive from another thread, so the list can
// even open after the dialog has closed. It is hidden with the dialog, and whenever it opens
// while the dialog is hidden.
class CompletionHidingFileDialog : public QFileDialog {
  public:
    CompletionHidingFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                               const QString& filter = QString());
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* CompletionList() const;
};

class SingleFileDialog;

// The file-open dialog: Qt's own dialog (the same on every desktop) for one grid file or
// elevation raster, which need not exist, starting in the working directory and offering the name
// chosen last. A test answers it through AnswerWith instead of driving a modal dialog.
class TOpenDialog {
  public:
    // Given the name offered, returns the chosen file, or nothing for Cancel.
    using Answer = std::function<std::optional<QString>(const QString& offered)>;

    TOpenDialog();
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;
    ~TOpenDialog();

    // Shows the dialog; true when a file was chosen, which FileName then holds.
    bool Execute(QWidget* parent);
    void AnswerWith(Answer answer) { answer_ = std::move(answer); }

    QString FileName;

  private:
    std::optional<QString> AskUser(QWidget* parent);
    Answer answer_;
    // Made on first use, as a child of the window that first asks; deleted before it.
    std::unique_ptr<SingleFileDialog> dialog_;
};

}  // namespace window

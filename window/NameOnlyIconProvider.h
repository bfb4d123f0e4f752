#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace window {

// The icons and type names of a file dialog's list and of its name completion, from a file's
// name and kind alone. Qt's own provider asks the MIME database, which opens and reads a file
// whose name does not settle its type (no extension, or an extension of several types). Some
// files block that read: as root, /proc/kmsg waits for the kernel's next message, and the
// completion asks from the window's own thread as soon as the typed name reaches the file.
class NameOnlyIconProvider final : public QFileIconProvider {
  public:
    NameOnlyIconProvider();
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    // One for every dialog, never destroyed: a dialog's model asks it from a thread of its own,
    // which may still be at work while the dialog is being torn down.
    static NameOnlyIconProvider& Shared();

  private:
    QMimeDatabase types_;
    // Made once, on the window's thread: the model asks from its own thread too, and a copy of
    // an icon may be taken from any thread.
    const QIcon drive_;
    const QIcon folder_;
    const QIcon file_;
};

}  // namespace window

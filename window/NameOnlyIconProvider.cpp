#include "window/NameOnlyIconProvider.h"

#include <QFileInfo>
#include <QMimeType>

namespace window {

NameOnlyIconProvider::NameOnlyIconProvider()
    : drive_(icon(Drive)), folder_(icon(Folder)), file_(icon(File)) {}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot()) {
        return drive_;
    }
    return info.isDir() ? folder_ : file_;
}

// Only a regular file's type comes from the MIME database, and from its name alone. Qt's own
// answer for the rest (a folder, a link to nothing, a pipe, a device) comes from their kind.
QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (!info.isFile()) {
        return QFileIconProvider::type(info);
    }
    const QMimeType byName = types_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return byName.comment().isEmpty() ? byName.name() : byName.comment();
}

NameOnlyIconProvider& NameOnlyIconProvider::Shared() {
    static auto* const provider = new NameOnlyIconProvider;
    return *provider;
}

}  // namespace window

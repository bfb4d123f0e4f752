/*
 * Turns file-name bytes into a QString and back without loss: runs of valid UTF-8 are decoded as
 * usual, and each byte that breaks UTF-8 is stored as U+DC00 plus the byte, then written back as
 * that byte.
 */
#include "window/LocalName.h"

#include "data/PrintableName.h"

namespace window {
namespace {

constexpr char16_t kEscapedByteBase = 0xDC00;

// A lone low surrogate in the escaped range; after a high surrogate it is half of a character.
bool IsEscapedByte(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    // The range test matches only U+DC80 to U+DCFF; the high-surrogate check leaves the second
    // half of a real surrogate pair untouched.
    return c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF &&
           (i == 0 || !name[i - 1].isHighSurrogate());
}

}  // namespace

QString NameFromLocal(std::string_view bytes) {
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t valid = data::ValidUtf8Length(bytes);
        name += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(valid));
        bytes.remove_prefix(valid);
        if (!bytes.empty()) {
            // A byte that starts no valid sequence, such as 0xE9, becomes U+DCE9; exactly one byte
            // is taken, so the loop always advances.
            name += QChar(static_cast<char16_t>(kEscapedByteBase +
                                                static_cast<unsigned char>(bytes.front())));
            bytes.remove_prefix(1);
        }
    }
    return name;
}

std::string LocalName(const QString& name) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        // Each stretch between escaped bytes is encoded in one piece, so surrogate pairs inside it
        // come back as whole characters.
        bytes += QStringView(name).sliced(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscapedByte(name, i)) {
            flushRun(i);
            bytes += static_cast<char>(name[i].unicode() - kEscapedByteBase);
            runStart = i + 1;
        }
    }
    flushRun(name.size());
    return bytes;
}

}  // namespace window

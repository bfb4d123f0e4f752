#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace window {

// A file name is bytes. Qt reads names as UTF-8 and turns each byte that is not (a name made
// on an older system, in Latin-1) into U+FFFD, which names no file any more. These two keep
// every byte: a byte outside valid UTF-8 becomes the lone surrogate U+DC80 + byte, which no
// valid text holds, and back.
QString NameFromLocal(std::string_view bytes);
std::string LocalName(const QString& name);

}  // namespace window

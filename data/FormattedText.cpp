/*
 * Formats in the printf way into a 512-byte stack buffer; vsnprintf cuts longer text and ends it
 * with NUL.
 */
#include "data/FormattedText.h"

#include <cstdarg>
#include <cstdio>

namespace data {

std::string Formatted(const char* format, ...) {
    char text[512];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

}  // namespace data

/*
 * Turns a profile into comma-separated text: a header built from the profile's distance and
 * elevation unit names, then one six-field line per sample, each field written by AppendField.
 */
#include "origin/ProfileCsv.h"

#include <charconv>
#include <optional>

namespace origin {
namespace {

void AppendField(std::string& line, std::optional<double> value, bool last = false) {
    if (value) {
        char text[32];
        // to_chars writes the shortest text that reads back as the same double; the field stays
        // empty without a value.
        line.append(text, std::to_chars(text, text + sizeof text, *value).ptr);
    }
    line += last ? '\n' : ',';
}

}  // namespace

std::string ProfileCsv(const Profile& profile) {
    const std::string& d = profile.distanceUnit;
    std::string text = "distance (" + d + "),x (" + d + "),y (" + d +
                       "),longitude (degrees),latitude (degrees),elevation (" +
                       profile.elevationUnit + ")\n";
    for (const exchange::ProfileSample& sample : profile.samples) {
        AppendField(text, sample.distance);
        AppendField(text, sample.ground.x);
        AppendField(text, sample.ground.y);
        // Element 0 of the pair goes in the longitude column and element 1 in the latitude column;
        // without a pair both stay empty.
        AppendField(text, sample.lonLat ? std::optional((*sample.lonLat)[0]) : std::nullopt);
        AppendField(text, sample.lonLat ? std::optional((*sample.lonLat)[1]) : std::nullopt);
        AppendField(text, sample.value, true);
    }
    return text;
}

}  // namespace origin

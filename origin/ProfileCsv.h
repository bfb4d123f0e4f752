#pragma once

// A profile as comma-separated text: a header naming each column's unit, then a line for each
// sample. Numbers are written with a '.' whatever the locale, as short as reads back exactly;
// a field without a value (no data, no longitude where the raster has no system) is empty.

#include <string>

#include "origin/Profile.h"

namespace origin {

std::string ProfileCsv(const Profile& profile);

}  // namespace origin

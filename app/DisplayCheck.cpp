#include "DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

bool X11DisplayMissing() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = platform != nullptr && *platform != '\0'
                         ? std::strncmp(platform, "xcb", 3) == 0
                         : wayland == nullptr || *wayland == '\0';
    if (!x11) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return true;
    }
    XCloseDisplay(display);
    return false;
}

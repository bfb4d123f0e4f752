/*
 * Opens an X11 connection only when the environment points Qt at X11, notes whether it failed, and
 * holds it until Release or the destructor closes it.
 */
#include "DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

bool QtWouldUseX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A set platform decides by its first three bytes, so "xcb;wayland" means X11; with none set,
    // X11 only when WAYLAND_DISPLAY is unset or empty.
    return platform != nullptr && *platform != '\0' ? std::strncmp(platform, "xcb", 3) == 0
                                                    : wayland == nullptr || *wayland == '\0';
}

}  // namespace

X11DisplayCheck::X11DisplayCheck() {
    if (QtWouldUseX11()) {
        display_ = XOpenDisplay(nullptr);
        missing_ = display_ == nullptr;
    }
}

X11DisplayCheck::~X11DisplayCheck() {
    Release();
}

void X11DisplayCheck::Release() {
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
        display_ = nullptr;
    }
}

#pragma once

// Qt aborts with a core dump when its X11 platform finds no display; the viewer asks first, for
// a line that says so. Kept apart from Qt's headers: Xlib's macros break them.
//
// The connection that asked is held until Qt has its own. An X server resets when its last
// client leaves: as the only client of a fresh server (a kiosk, a bare xinit session), a check
// that let go at once would leave Qt to connect while the server resets, and fail.
class X11DisplayCheck {
  public:
    // Connects when Qt would use X11 (QT_QPA_PLATFORM xcb, or nothing chosen outside a Wayland
    // session).
    X11DisplayCheck();
    X11DisplayCheck(const X11DisplayCheck&) = delete;
    X11DisplayCheck& operator=(const X11DisplayCheck&) = delete;
    ~X11DisplayCheck();

    // True when Qt would use X11 and no display answers.
    bool Missing() const { return missing_; }
    // Lets the connection go, once Qt holds its own.
    void Release();

  private:
    void* display_ = nullptr;
    bool missing_ = false;
};

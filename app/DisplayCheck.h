#pragma once

// Qt aborts with a core dump when its X11 platform finds no display; the viewer asks first, for
// a line that says so. True when Qt would use X11 (QT_QPA_PLATFORM xcb, or nothing chosen
// outside a Wayland session) and no display answers. Kept apart from Qt's headers: Xlib's
// macros break them.
bool X11DisplayMissing();

#include "common/BareXServer.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace testkit
{
// The framework looks window-manager atoms up without creating them; a bare virtual X server without a
// window manager has none, and the framework then sets properties on atom 0. Creating them first (and
// staying connected, so the server keeps them) gives every window its ordinary properties.
void* prepareBareXServer()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;
    for (const char* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
           "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
        XInternAtom (display, name, False);
    XSync (display, False);
    return display;
}

void movePointer (void* display, int x, int y)
{
    auto* d = static_cast<::Display*> (display);
    XWarpPointer (d, None, DefaultRootWindow (d), 0, 0, 0, 0, x, y);
    XSync (d, False);
}

void closeBareXServer (void* display)
{
    if (display != nullptr)
        XCloseDisplay (static_cast<::Display*> (display));
}
}

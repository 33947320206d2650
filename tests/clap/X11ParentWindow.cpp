#include "X11ParentWindow.h"

#include <X11/Xlib.h>

namespace lantern::clap_test
{
namespace
{
// Hosts install an X error handler for the whole process, and plug-ins rely on it: JUCE installs
// none inside a plug-in. Xlib's default handler would end the process on the first error, for
// example a property that a bare X server without a window manager does not know.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

X11ParentWindow::X11ParentWindow (int width, int height)
{
    XSetErrorHandler (ignoreXError);
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    display = d;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (d, window);
    XSync (d, False);
}

X11ParentWindow::~X11ParentWindow()
{
    if (display == nullptr)
        return;

    auto* d = static_cast<Display*> (display);
    XDestroyWindow (d, window);
    XCloseDisplay (d);
}

unsigned int X11ParentWindow::childCount() const
{
    if (display == nullptr)
        return 0;

    auto* d = static_cast<Display*> (display);
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    XSync (d, False);
    XQueryTree (d, window, &rootReturn, &parentReturn, &children, &count);

    if (children != nullptr)
        XFree (children);

    return count;
}
} // namespace lantern::clap_test

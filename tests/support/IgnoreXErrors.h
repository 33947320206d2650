#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace lantern::test
{
// Without a window manager some window properties JUCE sets name atoms that do not exist; Xlib's
// default handler would end the test process over them. JUCE loads Xlib when it opens the display,
// so the display is opened first.
inline void ignoreXErrors()
{
    juce::Desktop::getInstance();

   #if JUCE_LINUX || JUCE_BSD
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
   #endif
}
} // namespace lantern::test

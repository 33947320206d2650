// Linked into every test executable of a sanitizer build (LANTERN_SANITIZE). The runtimes read
// these before main, so a suite reports the same way under ctest and when started by hand: any
// report from undefined behaviour ends the process, and JUCE's own known reports are suppressed.
#ifndef LANTERN_SANITIZER_DIR
 #error "LANTERN_SANITIZER_DIR names the folder of the suppression files"
#endif

// A suite may add options of its own (":name=value..."), for a runtime fault only it meets.
#ifndef LANTERN_SANITIZER_EXTRA_ASAN_OPTIONS
 #define LANTERN_SANITIZER_EXTRA_ASAN_OPTIONS ""
#endif

#include <dlfcn.h>
#include <initializer_list>

namespace
{
// JUCE opens the X libraries at run time and closes them when it shuts down, before the leak check
// runs: what they keep for the whole process (caches they never free) then looks leaked, from an
// unknown module. Kept loaded, it stays reachable from their own data, as it is in the program.
const bool xLibrariesStayLoaded = []
{
    for (const auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}();
} // namespace

extern "C"
{
const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=" LANTERN_SANITIZER_DIR "/asan.supp" LANTERN_SANITIZER_EXTRA_ASAN_OPTIONS;
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:suppressions=" LANTERN_SANITIZER_DIR "/ubsan.supp";
}

const char* __lsan_default_options() { return "suppressions=" LANTERN_SANITIZER_DIR "/lsan.supp"; }
}

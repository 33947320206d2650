// Linked into every test executable of a sanitizer build (LANTERN_SANITIZE). The runtimes read
// these before main, so a suite reports the same way under ctest and when started by hand: any
// report from undefined behaviour ends the process, and JUCE's own known reports are suppressed.
#ifndef LANTERN_SANITIZER_DIR
 #error "LANTERN_SANITIZER_DIR names the folder of the suppression files"
#endif

extern "C"
{
const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"; }

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:suppressions=" LANTERN_SANITIZER_DIR "/ubsan.supp";
}

const char* __lsan_default_options() { return "suppressions=" LANTERN_SANITIZER_DIR "/lsan.supp"; }
}

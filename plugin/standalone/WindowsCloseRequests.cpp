/*
 * Finds JUCE's hidden message window among the current thread's windows by its title and replaces
 * its window procedure, so a WM_CLOSE sent to it calls the stored callback and returns 0, while
 * every other message goes on to the procedure it replaced.
 */
#include "plugin/standalone/WindowsCloseRequests.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cwchar>

namespace lantern::standalone
{
namespace
{
// A program has one message window, so one hook serves it.
WNDPROC messageWindowDefault = nullptr;
void (*closeRequested)() = nullptr;

LRESULT CALLBACK messageWindowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        // Handled here, the close never reaches the default procedure, which would destroy the
        // window.
        closeRequested();
        return 0;
    }

    return CallWindowProcW (messageWindowDefault, window, message, wParam, lParam);
}

// JUCE names its message window "JUCEWindow".
BOOL CALLBACK findMessageWindow (HWND window, LPARAM found)
{
    // Sixteen characters fit "JUCEWindow" and its terminator; a longer title is cut to fifteen and
    // still compares unequal.
    wchar_t title[16] {};
    GetWindowTextW (window, title, 16);

    if (std::wcscmp (title, L"JUCEWindow") != 0)
        return TRUE;

    *reinterpret_cast<HWND*> (found) = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}
} // namespace

void routeCloseRequestsOfTheMessageWindow (void (*onCloseRequest)())
{
    HWND window = nullptr;
    EnumThreadWindows (GetCurrentThreadId(), findMessageWindow, reinterpret_cast<LPARAM> (&window));

    // Once a procedure is stored, later calls change nothing.
    if (window == nullptr || messageWindowDefault != nullptr)
        return;

    closeRequested = onCloseRequest;
    messageWindowDefault = reinterpret_cast<WNDPROC> (
        SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&messageWindowProcedure)));
}
} // namespace lantern::standalone

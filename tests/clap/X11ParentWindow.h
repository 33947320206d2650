#pragma once

namespace lantern::clap_test
{
// A top-level X11 window standing in for the host's editor frame. Xlib stays behind this class:
// its macros collide with GoogleTest's names.
class X11ParentWindow
{
public:
    X11ParentWindow (int width, int height);
    ~X11ParentWindow();

    bool isOpen() const noexcept { return display != nullptr; }
    unsigned long id() const noexcept { return window; }

    // Direct children of the window, after the X server has processed every request so far.
    unsigned int childCount() const;

    X11ParentWindow (const X11ParentWindow&) = delete;
    X11ParentWindow& operator= (const X11ParentWindow&) = delete;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace lantern::clap_test

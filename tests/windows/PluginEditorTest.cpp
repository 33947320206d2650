// Both plug-in modules open their editor in a window of the host's, as a Windows host embeds it,
// paint it at the design size and take it away again when closed; twice, since a second opening
// is where window classes and per-editor state left behind show.

#include "HostMessages.h"
#include "PluginModules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace lantern::windows_test;

namespace
{
constexpr int editorWidth = 1332, editorHeight = 926;
constexpr int parentWidth = 1420, parentHeight = 1000;
// The host window's own colour: any of it left inside the editor's area was never painted over.
constexpr COLORREF parentColour = RGB (255, 0, 255);

// A top-level window of the host's, filled with its own colour, whose client area holds the editor.
class ParentWindow
{
public:
    ParentWindow()
    {
        static const auto registered = []
        {
            WNDCLASSEXW description {};
            description.cbSize = sizeof (description);
            description.lpfnWndProc = DefWindowProcW;
            description.hInstance = GetModuleHandleW (nullptr);
            description.hbrBackground = CreateSolidBrush (parentColour);
            description.lpszClassName = windowClass;
            return RegisterClassExW (&description) != 0;
        }();

        if (! registered)
            return;

        RECT frame { 0, 0, parentWidth, parentHeight };
        const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
        AdjustWindowRect (&frame, style, FALSE);
        handle = CreateWindowExW (0, windowClass, L"Lantern test host", style, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW (nullptr), nullptr);

        if (handle != nullptr)
        {
            ShowWindow (handle, SW_SHOWNORMAL);
            UpdateWindow (handle);
            pumpPendingMessages();
        }
    }

    ~ParentWindow()
    {
        if (handle != nullptr)
            DestroyWindow (handle);

        pumpPendingMessages();
    }

    HWND get() const noexcept { return handle; }
    HWND child() const { return GetWindow (handle, GW_CHILD); }

    // The client area as it is on screen, after every window in it has painted what was invalid.
    std::vector<COLORREF> capture() const
    {
        RedrawWindow (handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (info.bmiHeader);
        info.bmiHeader.biWidth = parentWidth;
        info.bmiHeader.biHeight = -parentHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        std::vector<COLORREF> pixels ((std::size_t) (parentWidth * parentHeight), 0);
        auto* windowContext = GetDC (handle);
        auto* memoryContext = CreateCompatibleDC (windowContext);
        auto* bitmap = CreateCompatibleBitmap (windowContext, parentWidth, parentHeight);
        auto* previous = SelectObject (memoryContext, bitmap);
        BitBlt (memoryContext, 0, 0, parentWidth, parentHeight, windowContext, 0, 0, SRCCOPY);
        SelectObject (memoryContext, previous);
        GetDIBits (memoryContext, bitmap, 0, parentHeight, pixels.data(), &info, DIB_RGB_COLORS);
        DeleteObject (bitmap);
        DeleteDC (memoryContext);
        ReleaseDC (handle, windowContext);

        // The DIB holds 0x00RRGGBB; COLORREF is 0x00BBGGRR.
        for (auto& p : pixels)
            p = RGB ((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);

        return pixels;
    }

    ParentWindow (const ParentWindow&) = delete;
    ParentWindow& operator= (const ParentWindow&) = delete;

private:
    static constexpr const wchar_t* windowClass = L"LanternTestHostWindow";
    HWND handle = nullptr;
};

// What a capture shows of the editor: how much of its area the host's colour still covers, how
// many colours it drew, and whether it stayed inside its size.
struct Picture
{
    double unpaintedShare = 1.0;
    std::size_t colours = 0;
    bool outsideUntouched = false;

    bool looksPainted() const { return unpaintedShare < 0.001 && colours >= 8 && outsideUntouched; }
};

Picture look (const std::vector<COLORREF>& pixels)
{
    Picture picture;
    std::size_t unpainted = 0;
    std::set<COLORREF> colours;

    for (int y = 0; y < editorHeight; ++y)
    {
        for (int x = 0; x < editorWidth; ++x)
        {
            const auto p = pixels[(std::size_t) (y * parentWidth + x)];
            unpainted += p == parentColour ? 1 : 0;
            colours.insert (p);
        }
    }

    picture.unpaintedShare = (double) unpainted / (double) (editorWidth * editorHeight);
    picture.colours = colours.size();
    picture.outsideUntouched = true;

    for (int y = 0; y < parentHeight; ++y)
        for (int x = 0; x < parentWidth; ++x)
            if ((x >= editorWidth + 2 || y >= editorHeight + 2) && pixels[(std::size_t) (y * parentWidth + x)] != parentColour)
                picture.outsideUntouched = false;

    return picture;
}

// A settings folder of the test's own: the editor opens at its default scale, whatever an earlier
// run left in the prefix's application data.
class FreshSettings
{
public:
    FreshSettings()
    {
        wchar_t temp[MAX_PATH] {};
        GetTempPathW (MAX_PATH, temp);
        folder = std::wstring (temp) + L"lantern-editor-test-" + std::to_wstring (GetCurrentProcessId());
        CreateDirectoryW (folder.c_str(), nullptr);
        SetEnvironmentVariableW (L"WICKER_SETTINGS_HOME", folder.c_str());
    }

    ~FreshSettings()
    {
        SetEnvironmentVariableW (L"WICKER_SETTINGS_HOME", nullptr);
        DeleteFileW ((folder + L"\\Lantern.settings").c_str());
        RemoveDirectoryW (folder.c_str());
    }

private:
    std::wstring folder;
};

class PluginEditor : public testing::TestWithParam<Format>
{
};

TEST_P (PluginEditor, OpensInTheHostsWindowPaintsAtTheDesignSizeAndClosesTwice)
{
    RECT workArea {};
    SystemParametersInfoW (SPI_GETWORKAREA, 0, &workArea, 0);
    ASSERT_TRUE (workArea.right - workArea.left >= 1400 && workArea.bottom - workArea.top >= 1000)
        << "the editor shows 1332 x 926 only on a screen that holds it: run under a display of at least 1400 x 1000";

    const FreshSettings settings;
    const auto module = GetParam().loadModule();
    ASSERT_TRUE (module->error.empty()) << module->error;
    const auto instance = module->create();
    ASSERT_NE (instance, nullptr);

    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        const ParentWindow parent;
        ASSERT_NE (parent.get(), nullptr);

        int width = 0, height = 0;
        ASSERT_TRUE (instance->openEditor (parent.get(), width, height));
        EXPECT_EQ (width, editorWidth);
        EXPECT_EQ (height, editorHeight);

        const auto child = parent.child();
        ASSERT_NE (child, nullptr) << "the editor made no window in the host's";
        RECT client {};
        GetClientRect (child, &client);
        EXPECT_EQ (client.right - client.left, editorWidth);
        EXPECT_EQ (client.bottom - client.top, editorHeight);

        // The editor builds its pages over a few turns of the message loop; each look repaints
        // the whole window at once. The bound is generous: a sound editor paints on the first.
        Picture picture;

        for (int turn = 0; turn < 200 && ! picture.looksPainted(); ++turn)
        {
            pumpPendingMessages();
            picture = look (parent.capture());

            if (! picture.looksPainted())
                Sleep (25);
        }

        EXPECT_LT (picture.unpaintedShare, 0.001) << "part of the editor's area was never painted";
        EXPECT_GE (picture.colours, 8u) << "the editor's area holds a plain fill, not its interface";
        EXPECT_TRUE (picture.outsideUntouched) << "something was drawn outside 1332 x 926";

        instance->closeEditor();
        pumpPendingMessages();
        EXPECT_EQ (parent.child(), nullptr) << "the editor's window outlived its closing";
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginEditor,
                          testing::Values (vst3Format, clapFormat),
                          [] (const testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });
} // namespace

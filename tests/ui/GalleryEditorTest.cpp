#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "support/TestScreen.h"
#include "ThemeStateGuard.h"
#include "ui/Editor.h"

#include <functional>

namespace
{
void tutorialUnderBrowser (lantern::ui::Editor& e, const char* appearance)
{
    e.setAppearanceMode (appearance);
    e.startTutorial ("modulate-filter-cutoff");
    e.refreshTutorialCoachBounds(); // the second step, which frames the cutoff control
    e.showOverlay (lantern::ui::Editor::Overlay::browse);
}
} // namespace

// The whole editor, written to <build>/gallery for review by eye: the start at 1.0, a page with
// content, the tutorial's coach (also beneath the browser opened meanwhile, light and dark) and the
// smallest scale. The checks only make sure each picture has the editor's size and is not one flat
// colour.
TEST (GalleryEditor, PaintsTheWholeEditor)
{
    using lantern::ui::Editor;

    struct Sheet { const char* file; std::function<void (Editor&)> setUp; };
    const Sheet sheets[] = {
        { "editor-1.0.png", [] (Editor& e) { e.getFooter().setPageState (4, true); } },
        { "editor-matrix-1.0.png", [] (Editor& e) { e.setActivePage (lantern::ui::MainPage::matrix); } },
        { "editor-tutorial-1.0.png", [] (Editor& e) { e.startTutorial ("modulate-filter-cutoff"); } },
        { "editor-tutorial-browse-1.0.png", [] (Editor& e) { tutorialUnderBrowser (e, "light"); } },
        { "editor-tutorial-browse-dark-1.0.png", [] (Editor& e) { tutorialUnderBrowser (e, "dark"); } },
        { "editor-help-1.0.png", [] (Editor& e) { e.showOverlay (Editor::Overlay::help); } },
        { "editor-browse-1.0.png", [] (Editor& e) { e.showOverlay (Editor::Overlay::browse); } },
        { "editor-0.75.png", [] (Editor& e) { e.setActivePage (lantern::ui::MainPage::effects); e.setDisplayScale (0.75f); } },
    };

    const auto folder = juce::File (LANTERN_BUILD_DIR).getChildFile ("gallery");
    folder.createDirectory();

    for (const auto& sheet : sheets)
    {
        const lantern::test::ThemeStateGuard themeState;
        const lantern::test::ScratchHome home;
        lantern::test::ProcessorHarness host;
        Editor editor (host.processor, lantern::test::largeScreen());
        editor.setDisplayScale (1.0f);
        sheet.setUp (editor);
        editor.timerCallback();

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto size = lantern::ui::snappedEditorSize (editor.getDisplayScale());
        ASSERT_EQ (image.getWidth(), size.x) << sheet.file;
        ASSERT_EQ (image.getHeight(), size.y) << sheet.file;
        EXPECT_NE (image.getPixelAt (5, 5), image.getPixelAt (size.x * 45 / 1332, size.y * 65 / 926)) << sheet.file;

        const auto file = folder.getChildFile (sheet.file);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << sheet.file;
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << sheet.file;
    }
}

#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/Editor.h"

// The whole editor at 1.0, written to <build>/gallery for review by eye. The check only makes
// sure the picture is the editor's size and not one flat colour.
TEST (GalleryEditor, PaintsTheWholeEditor)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    lantern::ui::Editor editor (host.processor);
    editor.setDisplayScale (1.0f);
    editor.getFooter().setPageState (4, true);
    editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1332);
    ASSERT_EQ (image.getHeight(), 926);
    EXPECT_NE (image.getPixelAt (5, 5), image.getPixelAt (60, 65)); // ground versus the logo tile

    const auto folder = juce::File (LANTERN_BUILD_DIR).getChildFile ("gallery");
    folder.createDirectory();
    const auto file = folder.getChildFile ("editor-1.0.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

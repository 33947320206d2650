/*
 * Builds a user preset file, opens the preset browser on the processor and a preset catalogue, and
 * renders it in four states driven through its search field: empty, a "reese" search with result 1
 * auditioning, a search that finds the user preset, and a search with no match. Each state is
 * rendered right after the message pump lets the view react, so the order of setText, pump and
 * render matters. All four images must show some colour variety, and they are written onto one
 * gallery sheet, with the right-hand detail strip of three of them on a second sheet.
 */
#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/UserPresetFiles.h"
#include "ui/views/BrowseView.h"
#include "ui/views/PresetAudition.h"
#include "ui/views/PresetBrowserModel.h"
#include "wicker/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

// The browser at its overlay size: the whole catalogue with the loaded preset current, a search
// with an audition playing, a user preset with routes and macros, and a search with no match.
namespace
{
// Searches depth-first through every descendant of parent, testing each child before its own
// subtree, and returns the first T that matches, or nullptr when none does.
template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && matches (*typed))
            return typed;

        if (auto* found = findChild<T> (*child, matches))
            return found;
    }

    return nullptr;
}

// Paints the component and its children into a cleared ARGB image of the component's own size,
// with its alpha level applied.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// Samples every fourth pixel in both directions and counts the distinct ARGB values. A 1284x688
// image gives 321 x 172 = 55212 samples, and a flat fill counts as 1.
int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

TEST (GalleryBrowser, OverlayStates)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    const lantern::presets::Catalogue catalogue;

    // A user preset with two routes (one negative), an assigned macro and metadata.
    lantern::ui::userPresetFolder().createDirectory();
    // Sets the value attribute of every PARAM child whose id matches. An unknown id changes
    // nothing and raises no failure.
    auto document = host.processor.buildPresetState();
    const auto setParam = [&] (const char* id, double value)
    {
        for (auto* p : document->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                p->setAttribute ("value", value);
    };
    setParam ("mod1Source", 5);
    setParam ("mod1Target1Dest", 1);
    setParam ("mod1Target1Depth", 0.6);
    setParam ("mod1Target2Dest", 7);
    setParam ("mod1Target2Depth", -0.3);
    setParam ("delayEnable", 1);
    document->setAttribute ("displayName", "Night Bus 2");
    document->setAttribute ("author", "Lantern QA");
    document->setAttribute ("tags", "dark; wide, sub");
    // If the state has no MACROS child, or that child has no MACRO, the macro edit is skipped.
    if (auto* macros = document->getChildByName ("MACROS"))
        if (auto* macro = macros->getChildByName ("MACRO"))
        {
            macro->setAttribute ("dest", "filterCutoff");
            macro->setAttribute ("value", 0.45);
        }
    // The file is written before the view is constructed, because the later "night bus" search is
    // meant to find it. The assertion stops the test if writing fails.
    ASSERT_TRUE (document->writeTo (lantern::ui::userPresetFolder().getChildFile ("Night Bus 2.xml")));

    lantern::ui::views::BrowseView view (host.processor, catalogue);
    // Uses the overlay size that the sheet cells and the detail clip below are based on.
    view.setBounds (0, 0, 1284, 688);
    view.setVisible (true);

    auto& model = view.getModel();
    // Takes the first TextEditor found anywhere in the view as the search field.
    auto* search = findChild<juce::TextEditor> (view, [] (auto&) { return true; });
    ASSERT_NE (search, nullptr);

    const auto all = render (view);

    // Passing true sends the text-change message, and the pump then delivers it so the results
    // update before anything is selected or rendered.
    search->setText ("reese", true);
    wicker::widget_test::pump();
    model.selectResult (1);
    // If no button is named "Preview", nothing is clicked, and the state assertion after the pump
    // then decides the test.
    if (auto* preview = findChild<juce::Button> (view, [] (auto& b) { return b.getName() == "Preview"; }))
        preview->triggerClick();
    wicker::widget_test::pump();
    ASSERT_EQ (view.getAudition().getState(), lantern::ui::views::PresetPreviewController::State::playing);
    const auto playing = render (view);
    // Stopped before the next search, so the later renders show no audition.
    view.stopAudition();

    search->setText ("night bus", true);
    wicker::widget_test::pump();
    const auto user = render (view);

    search->setText ("nothing is called this", true);
    wicker::widget_test::pump();
    const auto none = render (view);

    // Each render must have more than 8 distinct sampled colours, which rules out a blank or
    // single-fill paint.
    for (const auto* image : { &all, &playing, &user, &none })
        EXPECT_GT (distinctColours (*image), 8);

    // The last two arguments are the view's size plus 16 and 24 pixels.
    lantern::test::GallerySheet sheet (1, 1284 + 16, 688 + 24);
    sheet.add (all, "ALL, init clean current");
    sheet.add (playing, "search reese, second result auditioning");
    sheet.add (user, "user preset with routes, macro and tags");
    sheet.add (none, "no match");
    const auto file = sheet.write ("browser_overlay.png");
    EXPECT_TRUE (file.existsAsFile());

    // The detail panels side by side at full size, for a closer look.
    lantern::test::GallerySheet details (3, 408 + 16, 688 + 24);
    // Clipping at x 876 with width 408 keeps the rightmost strip, since 876 + 408 = 1284, the
    // view's width.
    details.add (all.getClippedImage ({ 876, 0, 408, 688 }), "current");
    details.add (playing.getClippedImage ({ 876, 0, 408, 688 }), "auditioning");
    details.add (user.getClippedImage ({ 876, 0, 408, 688 }), "user preset");
    EXPECT_TRUE (details.write ("browser_detail.png").existsAsFile());
}
} // namespace

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// The header's preset bar: previous arrow, the preset name with its position in the category,
// next arrow and a browse button. A click on the name renames in place; a right-click asks the
// owner for its actions menu. It only reports intent; the owner pushes name and position back.
class PresetNavigator : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    class ArrowButton : public juce::Button
    {
    public:
        explicit ArrowButton (bool isNext);
        bool isNext() const noexcept { return next; }
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        bool next;
    };

    class BrowseButton : public juce::Button
    {
    public:
        BrowseButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    PresetNavigator();
    ~PresetNavigator() override;

    std::function<void()> onPrevious, onNext, onBrowse;
    // Receives the trimmed, non-empty new name.
    std::function<void (juce::String)> onRename;

    void setPresetName (juce::String name);
    // Unsaved changes show as " *" after the name. The marker is never part of the name, so
    // renaming starts from the bare name and what it reports carries no marker.
    void setModified (bool isModified);
    // Both clamp to at least 1; the index is not limited to the count.
    void setPosition (int index, int count);
    // Called with the navigator on a right-click on the name.
    void setPresetActionsHandler (std::function<void (juce::Component&)> handler);

    const juce::String& getPresetName() const noexcept { return presetName; }
    bool isModified() const noexcept { return modified; }
    // What the bar shows: the name, with the marker while modified.
    juce::String displayedName() const;
    int getPositionIndex() const noexcept { return positionIndex; }
    int getPositionCount() const noexcept { return positionCount; }
    juce::String positionText() const;

    // The rectangle the name and position are painted in and that takes the name clicks.
    juce::Rectangle<int> nameArea() const;

    juce::TextEditor* getNameEditor() const noexcept { return nameEditor.get(); }
    ArrowButton& getPreviousButton() noexcept { return *previousButton; }
    ArrowButton& getNextButton() noexcept { return *nextButton; }
    BrowseButton& getBrowseButton() noexcept { return *browseButton; }

    static std::unique_ptr<ArrowButton> makeArrowButton (bool next);

    static constexpr int defaultWidth = 420;
    static constexpr int defaultHeight = 44;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void beginPresetNameEdit();
    void commitPresetNameEdit();
    void cancelPresetNameEdit();
    void removeNameEditor();

    int positionIndex = 1;
    int positionCount = 1;
    juce::String presetName;
    bool modified = false;
    bool nameHovered = false;
    std::unique_ptr<ArrowButton> previousButton, nextButton;
    std::unique_ptr<BrowseButton> browseButton;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::function<void (juce::Component&)> presetActionsHandler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavigator)
};
} // namespace wicker::widgets

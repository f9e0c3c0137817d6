#pragma once

#include "ui/skins/SkinDb.h"

namespace ZaVoz
{
/** The library's own look-and-feel: JUCE's LookAndFeel_V2 with the box-shaped widgets (buttons,
    combo boxes, the menu bar, tabs) painted by one Lab-shaded box painter (drawBoxBackground), a
    few simplified or re-coloured V2 drawings, and file-browser rows that hide chosen file
    extensions. It is the base of FlatLookAndFeel; its drawings that the flat one does not replace
    (scroll bars, file-browser rows, popup-menu and menu-bar backgrounds, tab text) are what the
    product's widgets show. Message thread: everything here runs inside paint calls. */
class ZNLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** Sets juce::TextButton::buttonColourId to light grey (0xffd3d3d3). */
    ZNLookAndFeel();
    ~ZNLookAndFeel() override;

    //==============================================================================================
    // juce::ScrollBar::LookAndFeelMethods
    /** V2's scroll bar with a translucent white thumb on a translucent black track (the scroll
        bar's own colours are set to those first). */
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    // juce::Button::LookAndFeelMethods
    /** The outlined box in the button's colour, its connected edges square. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // juce::FileBrowserComponent::LookAndFeelMethods
    /** V2's row, with the first hidden extension the file name ends with cut off. */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    // juce::Slider::LookAndFeelMethods
    /** Radius above 12: a shaded knob with 17 ticks and a pointer; otherwise a small blue ring. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // juce::TabbedButtonBar::LookAndFeelMethods
    int getTabButtonOverlap (int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    // juce::StretchableLayoutResizerBar::LookAndFeelMethods
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

    //==============================================================================================
    /** File-browser rows stop showing this extension (given without the dot; case-sensitive).
        An extension already listed is not added again. */
    void addHiddenFileExtension (const juce::String& extension);
    const juce::StringArray& getHiddenFileExtensions() const noexcept { return hiddenFileExtensions; }

    /** The name a file-browser row shows: the file name cut before ".ext" for the first hidden
        extension (in the order added) it ends with. */
    juce::String getDisplayedFileName (const juce::String& filename) const;

    /** The shared box painter: face, bevel and either a dark outline (outlined) or a bottom shadow,
        all Lab lightness shades of baseColour. Corners next to a connected edge are square, and a
        connected left or top edge lets the layers reach that edge. A negative cornerSize means
        half the shorter side. pressed shows the sunken shading. */
    static void drawBoxBackground (juce::Graphics& g, float x, float y, float width, float height,
                                   juce::Colour baseColour, bool outlined, float cornerSize, bool connectedLeft,
                                   bool connectedRight, bool connectedTop, bool connectedBottom, bool pressed);

    /** JUCE's base-colour rule for widgets: saturation x 1.3 with keyboard focus, else x 0.9; then
        contrasting by 0.2 when pressed, else by 0.1 when the mouse is over. */
    static juce::Colour createBaseColour (juce::Colour colour, bool hasFocus, bool isMouseOver, bool isPressed = false);

    /** The downward arrow of a combo box in the box's arrow colour, inside the button rectangle. */
    static void drawComboBoxArrow (juce::Graphics& g, juce::ComboBox& box, int buttonX, int buttonY, int buttonW,
                                   int buttonH);

protected:
    /** The three shaded dots of a resizer bar: radius max (3, shorter side x radiusFactor), spacing
        apart along the bar, each lit from below by a radial gradient white to black at alpha. */
    static void drawResizerDots (juce::Graphics& g, int w, int h, bool isVerticalBar, float radiusFactor,
                                 float spacing, float alpha);

    /** Where a tab's text is drawn from: text laid out along the tab at the origin is turned to
        the bar's orientation and moved to the area (rotated a quarter turn on a side bar). */
    static juce::AffineTransform getTabTextTransform (const juce::TabbedButtonBar& bar, juce::Rectangle<float> area);

private:
    SkinDb skinDb;                         // keeps the skin database alive
    juce::StringArray hiddenFileExtensions; // without the dot; only grows

    JUCE_DECLARE_NON_COPYABLE (ZNLookAndFeel)
};
} // namespace ZaVoz

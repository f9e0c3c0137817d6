/*
 * A flat look-and-feel that draws most boxes through drawBoxBackground, with colours from
 * createBaseColour and half alpha when disabled. It covers buttons, tick boxes, combo boxes,
 * sliders, tabs and resizers. The rotary knob reads three skin colour references at every paint,
 * so skin changes need no rebuild. SharedFlatLookAndFeel keeps an optional Instance. While that
 * Instance lives, its look-and-feel is the desktop default. acquire creates it once, release
 * destroys it, and get returns null in between.
 */
#include "ui/skins/FlatLookAndFeel.h"

#include "ui/skins/LabColour.h"
#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{
// These are references by skin id; the colours themselves are looked up when painting.
FlatLookAndFeel::FlatLookAndFeel()
    : sliderColour (SkinColourIds::FlatDesign_Slider),
      sliderIndicatorColour (SkinColourIds::FlatDesign_Slider_Indicator),
      sliderMarkerColour (SkinColourIds::FlatDesign_Slider_Marker)
{
}

FlatLookAndFeel::~FlatLookAndFeel() = default;

//==================================================================================================
void FlatLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    // Focus on any child counts as focus here, and a disabled button is drawn at half alpha.
    const auto base = createBaseColour (backgroundColour, button.hasKeyboardFocus (true), shouldDrawButtonAsHighlighted)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // The connected flags square off the sides that touch neighbouring buttons. The down state is
    // passed on for the pressed look.
    drawBoxBackground (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), base, false, 3.0f,
                       button.isConnectedOnLeft(), button.isConnectedOnRight(), button.isConnectedOnTop(),
                       button.isConnectedOnBottom(), shouldDrawButtonAsDown);
}

void FlatLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The top and bottom inset is 30 % of the height, capped at 4: a 10 px button gets 3, and a 24
    // px button gets 4.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // Example: an 80 x 24 button with a 15 px font gives fontHeight 9 and cornerSize 12.
    // Unconnected, the indent is min (9, 2 + 6) = 8; connected on the left, it is min (9, 2 + 3) =
    // 5.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    // A pressed button's text moves down 1 px.
    const int pressedOffset = shouldDrawButtonAsDown ? 1 : 0;

    // Nothing is drawn when the indents use up the whole width; otherwise the text is fitted into
    // at most two lines.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent + pressedOffset, textWidth,
                          button.getHeight() - yIndent * 2, juce::Justification::centred, 2);
}

void FlatLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                   bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    // The tick box is always given the focused base colour, taken from the component's button
    // colour.
    const auto colour = createBaseColour (component.findColour (juce::TextButton::buttonColourId), true,
                                          shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // The transparency layer fades the whole box at once for a disabled tick box.
    if (! isEnabled)
        g.beginTransparencyLayer (0.5f);
    // The box keeps x but loses 4 px of width and height, and it is moved 2 px down.
    drawBoxBackground (g, x, y + 2.0f, w - 4.0f, h - 4.0f, colour, false, 3.0f, false, false, false, false, false);
    if (! isEnabled)
        g.endTransparencyLayer();

    if (! ticked)
        return;

    // The tick is laid out in a 7.5-unit square and later scaled to the box.
    juce::Path tick;
    tick.startNewSubPath (1.5f, 3.0f);
    tick.lineTo (3.0f, 5.5f);
    tick.lineTo (6.0f, 1.5f);

    juce::Path stroked;
    juce::PathStrokeType (2.5f).createStrokedPath (stroked, tick);
    // Example: a 20 x 20 area scales by 16 / 7.5, about 2.13, so the tick's end (6, 1.5) lands
    // near (x + 12.8, y + 5.2).
    stroked.applyTransform (juce::AffineTransform::scale ((w - 4.0f) / 7.5f, (h - 4.0f) / 7.5f).translated (x, y + 2.0f));

    g.setColour (isEnabled ? juce::Colours::black : juce::Colour (0xff808080));
    g.fillPath (stroked);
}

//==================================================================================================
void FlatLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                    int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The text part leaves room for the button, and its right side is drawn connected so it meets
    // the button square.
    drawBoxBackground (g, 0.0f, 0.0f, (float) (width - buttonW), (float) height,
                       box.findColour (juce::ComboBox::backgroundColourId), false, 3.0f, false, true, false, false,
                       isButtonDown);

    const auto base = createBaseColour (box.findColour (juce::ComboBox::buttonColourId), box.hasKeyboardFocus (true),
                                        false, isButtonDown)
                          .withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f);
    // The arrow button is connected on its left, facing the text part.
    drawBoxBackground (g, (float) buttonX, (float) buttonY, (float) buttonW, (float) buttonH, base, false, 3.0f, true,
                       false, false, false, isButtonDown);

    // A disabled combo box shows no arrow.
    if (box.isEnabled())
        drawComboBoxArrow (g, box, buttonX, buttonY, buttonW, buttonH);
}

//==================================================================================================
void FlatLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    // The thumb radius is half the slider's smaller side, capped at 7. For example, a 200 x 10
    // slider gives min (100, 5) = 5.
    const float r = (float) juce::jmin (slider.getWidth() / 2, juce::jmin (slider.getHeight() / 2, 7));
    const bool enabled = slider.isEnabled();
    // Focus, hover and press change the colour only while the slider is enabled.
    const auto knob = createBaseColour (slider.findColour (juce::Slider::thumbColourId),
                                        slider.hasKeyboardFocus (false) && enabled,
                                        slider.isMouseOverOrDragging() && enabled,
                                        slider.isMouseButtonDown() && enabled);
    const float outline = enabled ? 0.8f : 0.3f;
    const float midX = (float) x + (float) width * 0.5f;
    const float midY = (float) y + (float) height * 0.5f;

    switch (style)
    {
        case juce::Slider::LinearHorizontal:
            drawGlassSphere (g, sliderPos - r, midY - r, 2.0f * r, knob, outline);
            break;

        case juce::Slider::LinearVertical:
            drawGlassSphere (g, midX - r, sliderPos - r, 2.0f * r, knob, outline);
            break;

        // The three-value style draws the main value's sphere and then falls through to draw the
        // same min and max markers as the two-value style.
        case juce::Slider::ThreeValueHorizontal:
            drawGlassSphere (g, sliderPos - r, midY - r, 2.0f * r, knob, outline);
            [[fallthrough]];
        case juce::Slider::TwoValueHorizontal:
            // The min marker is a 7 px bar ending at minSliderPos, and the max marker begins at
            // maxSliderPos, so both sit just outside the range.
            drawBoxBackground (g, minSliderPos - 7.0f, (float) y, 7.0f, (float) height, knob, false, 2.0f, true, true,
                               false, false, false);
            drawBoxBackground (g, maxSliderPos, (float) y, 7.0f, (float) height, knob, false, 2.0f, true, true, false,
                               false, false);
            break;

        case juce::Slider::ThreeValueVertical:
            drawGlassSphere (g, midX - r, sliderPos - r, 2.0f * r, knob, outline);
            [[fallthrough]];
        case juce::Slider::TwoValueVertical:
            // The left pointer is clamped so it cannot start left of 0. The right one is kept
            // inside the slider's right edge, and its vertical offset shrinks to 0.4 times the
            // width on narrow sliders.
            drawGlassPointer (g, juce::jmax (0.0f, midX - 2.0f * r), minSliderPos - r, 2.0f * r, knob, outline, 1);
            drawGlassPointer (g, juce::jmin (midX, (float) (x + width) - 2.0f * r),
                              maxSliderPos - juce::jmin (r, 0.4f * (float) width), 2.0f * r, knob, outline, 3);
            break;

        // These styles get no thumb from this method.
        case juce::Slider::LinearBar:
        case juce::Slider::LinearBarVertical:
        case juce::Slider::Rotary:
        case juce::Slider::RotaryHorizontalDrag:
        case juce::Slider::RotaryVerticalDrag:
        case juce::Slider::RotaryHorizontalVerticalDrag:
        case juce::Slider::IncDecButtons:
            break;
    }
}

void FlatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider&)
{
    // The knob radius sits 3 px inside half the smaller side. A 60 x 60 area gives 27, while an 18
    // x 18 area gives 6, and then nothing is drawn at all.
    const int radius = juce::jmin (width / 2, height / 2) - 3;
    if (radius <= 6)
        return;

    const float r = (float) radius;
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // The value angle is linear between the two limits. For example, start -2.4 and end 2.4 with
    // position 0.25 gives -1.2.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto top = (float) y, bottom = (float) (y + height);
    const float pi = juce::MathConstants<float>::pi;

    const auto base = sliderColour.getColour();
    // The Lab form gives the lighter and darker gradient ends, with the base colour pinned at the
    // middle stop.
    const LabColour lab (base);

    // Shadow, a little below the knob.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The shadow is offset down by only 2.5 % of the radius, about 0.7 px for r = 27.
    g.fillEllipse (cx - r, cy - r + 0.025f * r, 2.0f * r, 2.0f * r);

    // Body.
    juce::ColourGradient body (lab.withLightnessOffset (0.15f), cx, top, lab.withLightnessOffset (-0.15f), cx, bottom,
                               false);
    body.addColour (0.5, base);
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    // Value arc, just outside the body.
    const float outer = r + 3.0f;
    juce::Path arc;
    // The arc runs from the start angle to the current value, as a ring r / outer thick. For r =
    // 27 that is 27 / 30 = 0.9, so the ring spans radii 27 to 30.
    arc.addPieSegment (cx - outer, cy - outer, 2.0f * outer, 2.0f * outer, rotaryStartAngle, angle, r / outer);
    g.setColour (sliderIndicatorColour.getColour());
    g.fillPath (arc);

    // Rim.
    juce::Path rim;
    // The rim is built from two half rings, the right half and then the left half, each 5 % of r
    // wide. It uses a stronger lightness spread than the body.
    rim.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.5f * pi, 2.5f * pi, 0.95f);
    rim.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.5f * pi, 1.5f * pi, 0.95f);
    juce::ColourGradient rimFill (lab.withLightnessOffset (0.6f), cx, top, lab.withLightnessOffset (-0.6f), cx, bottom,
                                  false);
    rimFill.addColour (0.5, base);
    g.setGradientFill (rimFill);
    g.fillPath (rim);

    // Pointer, kept inside the rim.
    juce::Path pointer;
    pointer.addLineSegment ({ 0.0f, -1.2f * r, 0.0f, -0.6f * r }, 0.25f * r);
    juce::Path inside;
    inside.addEllipse (cx - 0.95f * r, cy - 0.95f * r, 1.9f * r, 1.9f * r);

    // Saving the state keeps the clip to this pointer only; the clip is dropped when the method
    // returns.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (inside);
    g.setColour (sliderMarkerColour.getColour());
    // Rotating about the origin before translating to the centre makes angle 0 point straight up.
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

//==================================================================================================
void FlatLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w, fh = (float) h;
    // Each step draws a dark diagonal and a light one 1 px up and left. On 20 x 20, step 0.3 runs
    // from (6, 21) to (21, 6).
    for (const float i : { 0.0f, 0.3f, 0.6f, 0.9f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i);
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.drawLine (fw * i - 1.0f, fh + 1.0f, fw + 1.0f, fh * i - 1.0f);
    }
}

//==================================================================================================
int FlatLookAndFeel::getTabButtonSpaceAroundImage()
{
    // With no space and no overlap, neighbouring tabs touch, which matches their joined edges.
    return 0;
}

int FlatLookAndFeel::getTabButtonOverlap (int)
{
    return 0;
}

void FlatLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    auto& bar = button.getTabbedButtonBar();
    const bool front = button.isFrontTab();
    const auto background = button.getTabBackgroundColour();
    const auto base = createBaseColour (background, button.hasKeyboardFocus (true), isMouseOver)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Tabs join their neighbours: only the outer ends of the row are rounded.
    const bool joinsPrevious = button.getIndex() != 0;
    const bool joinsNext = button.getIndex() != bar.getNumTabs() - 1;
    const bool vertical = bar.isVertical();
    // The joins go to the left and right edges on a horizontal bar and to the top and bottom edges
    // on a vertical one. The front tab is drawn pressed.
    drawBoxBackground (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), base, false, 3.0f,
                       ! vertical && joinsPrevious, ! vertical && joinsNext, vertical && joinsPrevious,
                       vertical && joinsNext, front);

    // Text.
    const auto area = button.getTextArea().toFloat();
    float length = area.getWidth();
    float depth = area.getHeight();
    // On a vertical bar the sides are swapped, so length always runs along the text.
    if (vertical)
        std::swap (length, depth);

    // The font is half the tab's depth, and it is underlined while the tab itself has focus.
    juce::Font font (depth * 0.5f);
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::Colour colour;
    // Colour precedence: a front text colour set on the bar or in this look-and-feel, then a tab
    // text colour set on either, then a colour contrasting the background. That last one has alpha
    // 1 on hover or press, 0.8 when idle and 0.3 when disabled.
    if (front && (bar.isColourSpecified (juce::TabbedButtonBar::frontTextColourId)
                  || isColourSpecified (juce::TabbedButtonBar::frontTextColourId)))
        colour = bar.findColour (juce::TabbedButtonBar::frontTextColourId);
    else if (bar.isColourSpecified (juce::TabbedButtonBar::tabTextColourId)
             || isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
        colour = bar.findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = background.contrasting().withMultipliedAlpha (
            button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f);

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, colour);
    juce::TextLayout layout;
    // The text wraps to the tab's length before it is transformed into place.
    layout.createLayout (text, length);

    auto t = getTabTextTransform (bar, area);
    // The front tab's text sits 1 px lower than the others.
    if (front)
        t = t.translated (0.0f, 1.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (t);
    layout.draw (g, { 0.0f, 0.0f, length, depth });
}

// Left empty, so nothing is painted behind the front tab.
void FlatLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

//==================================================================================================
void FlatLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                       bool isMouseOver, bool isMouseDragging)
{
    // The solid fill marks the bar only while it is hovered or dragged.
    if (isMouseOver || isMouseDragging)
        g.fillAll (juce::Colour (0xff0000ff));

    drawResizerDots (g, w, h, isVerticalBar, 0.3f, 15.0f, 1.0f);
}

//==================================================================================================
SharedFlatLookAndFeel::Instance::Instance()
    : lookAndFeel (std::make_unique<FlatLookAndFeel>())
{
    // The look-and-feel becomes the desktop default as soon as the Instance exists.
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());
}

SharedFlatLookAndFeel::Instance::~Instance()
{
    // The desktop lets go first: JUCE's look-and-feel destructor expects no weak reference left
    // but the desktop's, and components without a look-and-feel of their own must find JUCE's
    // default rather than a deleted one.
    auto& desktop = juce::Desktop::getInstance();
    // The default is cleared only while it is still this one, so a default set elsewhere later is
    // left in place.
    if (&desktop.getDefaultLookAndFeel() == lookAndFeel.get())
        desktop.setDefaultLookAndFeel (nullptr);

    // Deletion comes last, once the desktop no longer points at this look-and-feel.
    lookAndFeel.reset();
}

SharedFlatLookAndFeel::SharedFlatLookAndFeel()
{
    acquire();
}

SharedFlatLookAndFeel::~SharedFlatLookAndFeel()
{
    release();
}

FlatLookAndFeel* SharedFlatLookAndFeel::acquire()
{
    // Calling acquire again while it is held keeps the existing Instance and returns the same
    // pointer.
    if (! use.has_value())
        use.emplace();
    return get();
}

void SharedFlatLookAndFeel::release()
{
    // After release, get returns null until the next acquire creates a new Instance.
    use.reset();
}

FlatLookAndFeel* SharedFlatLookAndFeel::get() const noexcept
{
    return use.has_value() ? &(*use)->getLookAndFeel() : nullptr;
}
} // namespace ZaVoz

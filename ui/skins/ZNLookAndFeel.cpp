/*
 * Paints JUCE widgets by overriding LookAndFeel_V2 drawing calls and sending most box-shaped
 * widgets through drawBoxBackground. That painter stacks an outline or shadow, a bevel gradient
 * and a face gradient, each a Lab lightness shade of one base colour. Buttons and combo boxes
 * first pass their colour through createBaseColour, which adjusts it for focus, hover and press.
 * Tabs hand their shape to drawLabBevelBox and their text to drawTabButtonText, which turns the
 * text with getTabTextTransform. The only state the drawing reads is the hidden-extension list,
 * filled by addHiddenFileExtension and read through getDisplayedFileName whenever a file-browser
 * row is drawn.
 */
#include "ui/skins/ZNLookAndFeel.h"

#include "ui/skins/LabColour.h"

namespace ZaVoz
{
ZNLookAndFeel::ZNLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd3d3d3));
}

ZNLookAndFeel::~ZNLookAndFeel() = default;

//==================================================================================================
juce::Colour ZNLookAndFeel::createBaseColour (juce::Colour colour, bool hasFocus, bool isMouseOver, bool isPressed)
{
    // Keyboard focus boosts saturation by 1.3, and without focus it is damped by 0.9. Press is
    // tested before hover, so a widget that is both pressed and hovered gets only the stronger 0.2
    // contrast.
    const auto base = colour.withMultipliedSaturation (hasFocus ? 1.3f : 0.9f);

    if (isPressed)
        return base.contrasting (0.2f);
    if (isMouseOver)
        return base.contrasting (0.1f);
    return base;
}

void ZNLookAndFeel::drawBoxBackground (juce::Graphics& g, float x, float y, float width, float height,
                                       juce::Colour baseColour, bool outlined, float cornerSize, bool connectedLeft,
                                       bool connectedRight, bool connectedTop, bool connectedBottom, bool pressed)
{
    // A negative size becomes half the shorter side, which makes the short ends fully round; for
    // example, a 40x20 box gets a corner of 10.
    if (cornerSize < 0.0f)
        cornerSize = juce::jmin (width / 2.0f, height / 2.0f);

    // Near-white greys get a gentler face gradient.
    const bool nearWhite = baseColour.getBrightness() >= 0.82745f && baseColour.getSaturation() < 0.001f;
    // step is how far the ends of the raised face gradient sit above and below the base lightness;
    // the raised bevel also uses -step near its bottom.
    const float step = nearWhite ? 0.1f : 0.15f;

    const LabColour lab (baseColour);
    // Every layer colour below is a lightness offset from this one Lab colour, except the raised
    // face and bevel middles, which are baseColour itself.
    const auto shade = [&lab] (float offset) { return lab.withLightnessOffset (offset); };

    // When pressed, the face runs from -0.4 at the top through -0.1 to -0.2, so it reads as
    // sunken. When raised, it runs from +step through the base colour to -step.
    const auto faceTop = pressed ? shade (-0.4f) : shade (step);
    const auto faceMiddle = pressed ? shade (-0.1f) : baseColour;
    const auto faceBottom = pressed ? shade (-0.2f) : shade (-step);
    const auto bevelTop = pressed ? shade (-0.4f) : shade (0.3f);
    const auto bevelMiddle = pressed ? shade (-0.1f) : baseColour;

    // A corner is rounded only when neither of its two edges is connected; connectedLeft alone,
    // for example, squares both left corners.
    const bool curveTopLeft = ! (connectedLeft || connectedTop);
    const bool curveTopRight = ! (connectedRight || connectedTop);
    const bool curveBottomLeft = ! (connectedLeft || connectedBottom);
    const bool curveBottomRight = ! (connectedRight || connectedBottom);
    // l and t are 1 on a connected left or top edge. Adding them to the offsets and sizes below
    // moves a layer's left or top edge out to the box edge while its far edge stays put; for
    // example, x=0, width=100 and connectedLeft give a bevel spanning 0..99 instead of 1..99.
    const float l = connectedLeft ? 1.0f : 0.0f;
    const float t = connectedTop ? 1.0f : 0.0f;

    // Each layer is one fillBox call with the current colour or gradient and the same corner
    // flags, painted back to front.
    const auto fillBox = [&] (float bx, float by, float bw, float bh, float corner) {
        juce::Path path;
        createArcCorneredRectangle (path, bx, by, bw, bh, corner, curveTopLeft, curveTopRight, curveBottomLeft,
                                    curveBottomRight);
        g.fillPath (path);
    };

    // h is the height that the bevel and face gradients span. It grows by one only for a pressed,
    // unoutlined box, which has no shadow, so its bevel reaches one pixel lower.
    float h = height;
    if (outlined)
    {
        // The outline is the whole box in a dark shade with corners 1.5 larger. The bevel and face
        // inset by 1 and 2 pixels leave a rim of it showing.
        g.setColour (shade (-0.5f));
        fillBox (x, y, width, height, cornerSize + 1.5f);
    }
    else if (! pressed)
    {
        // A shadow that shows only below the box.
        g.setColour (shade (-0.7f));
        // The shadow starts 3 pixels down and is inset like the bevel at the sides. The bevel
        // drawn over it from y+1 to y+h-1 covers all of it except the bottom pixel row.
        fillBox (x + 1.0f - l, y + 3.0f, width - 2.0f + l, height - 3.0f, cornerSize);
    }
    else
    {
        h += 1.0f;
    }

    // The bevel runs vertically from bevelTop down to shade -0.4 at the bottom.
    juce::ColourGradient bevel (bevelTop, x, y, shade (-0.4f), x, y + h, false);
    if (pressed)
    {
        // Pressed: a short ramp from the dark top, then a flat middle from 15% to 90%.
        bevel.addColour (0.15, bevelMiddle);
        bevel.addColour (0.9, bevelMiddle);
    }
    else
    {
        bevel.addColour (0.5, bevelMiddle);
        // h > 5 keeps the stop position positive; h=2 would divide by zero and h=4 gives 0. With
        // h=22 the stop sits at (22-4)/(22-2)=0.9, so the last 10% fades from -step to -0.4 as a
        // dark lower edge.
        if (h > 5.0f)
            bevel.addColour ((h - 4.0f) / (h - 2.0f), shade (-step));
    }
    g.setGradientFill (bevel);
    // The bevel layer is inset one pixel, except on a connected left or top edge.
    fillBox (x + 1.0f - l, y + 1.0f - t, width - 2.0f + l, h - 2.0f + t, cornerSize);

    // An unoutlined pressed box keeps only its bevel, so it shows as a flat sunken shape.
    if (! outlined && pressed)
        return;

    juce::ColourGradient face (faceTop, x, y, faceBottom, x, y + h, false);
    face.addColour (0.5, faceMiddle);
    g.setGradientFill (face);
    // The face is inset two pixels, which leaves a one-pixel bevel rim around it.
    fillBox (x + 2.0f - l, y + 2.0f - t, width - 4.0f + l, h - 4.0f + t, cornerSize);
}

void ZNLookAndFeel::drawComboBoxArrow (juce::Graphics& g, juce::ComboBox& box, int buttonX, int buttonY, int buttonW,
                                       int buttonH)
{
    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrow;
    // The triangle points down: its apex is 50% across and 60% down, and its base corners are 30%
    // and 70% across at 40% down. A 20x20 button at the origin gives (10,12), (14,8) and (6,8).
    arrow.addTriangle (bx + 0.5f * bw, by + 0.6f * bh, bx + 0.7f * bw, by + 0.4f * bh, bx + 0.3f * bw, by + 0.4f * bh);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

void ZNLookAndFeel::drawResizerDots (juce::Graphics& g, int w, int h, bool isVerticalBar, float radiusFactor,
                                     float spacing, float alpha)
{
    // The radius never drops below 3; a 6-pixel-thick bar with factor 0.4 would give 2.4, which is
    // raised to 3.
    const float r = juce::jmax (3.0f, (float) juce::jmin (w, h) * radiusFactor);
    const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;

    // Three dots, one at the centre and one spacing away on each side, placed along y for a
    // vertical bar and along x otherwise.
    for (const float offset : { -spacing, 0.0f, spacing })
    {
        const float dx = isVerticalBar ? cx : cx + offset;
        const float dy = isVerticalBar ? cy + offset : cy;
        // The radial gradient is centred just below each dot's middle, with white there fading to
        // black about five radii away, so every dot is lighter toward its bottom.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), dx + 0.1f * r, dy + r,
                                                 juce::Colours::black.withAlpha (alpha), dx, dy - 4.0f * r, true));
        g.fillEllipse (dx - r, dy - r, 2.0f * r, 2.0f * r);
    }
}

//==================================================================================================
void ZNLookAndFeel::addHiddenFileExtension (const juce::String& extension)
{
    hiddenFileExtensions.addIfNotAlreadyThere (extension);
}

juce::String ZNLookAndFeel::getDisplayedFileName (const juce::String& filename) const
{
    // The first matching extension in insertion order wins; with "xml" hidden, "Standard.xml"
    // shows as "Standard". Matching includes the dot, so a file named just "xml" stays as it is.
    for (const auto& extension : hiddenFileExtensions)
        if (filename.endsWith ("." + extension))
            return filename.dropLastCharacters (extension.length() + 1);

    return filename;
}

//==================================================================================================
void ZNLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                   bool isMouseDown)
{
    // The colours are written into the scroll bar itself on every draw, which replaces any thumb
    // or track colour set on it before.
    scrollbar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha (0.4f));
    scrollbar.setColour (juce::ScrollBar::trackColourId, juce::Colours::black.withAlpha (0.4f));
    juce::LookAndFeel_V2::drawScrollbar (g, scrollbar, x, y, width, height, isScrollbarVertical, thumbStartPosition,
                                         thumbSize, isMouseOver, isMouseDown);
}

void ZNLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Focus counts if the button or any of its children has it. isPressed is left false because
    // the press is shown by drawBoxBackground's sunken shading, not by extra contrast. A disabled
    // button keeps its shading at half alpha.
    const auto base = createBaseColour (backgroundColour, button.hasKeyboardFocus (true), shouldDrawButtonAsHighlighted)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    drawBoxBackground (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), base, true, 3.0f,
                       button.isConnectedOnLeft(), button.isConnectedOnRight(), button.isConnectedOnTop(),
                       button.isConnectedOnBottom(), shouldDrawButtonAsDown);
}

void ZNLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription,
                                        const juce::String& fileTimeDescription, bool isDirectory,
                                        bool isItemSelected, int itemIndex,
                                        juce::DirectoryContentsDisplayComponent& list)
{
    // Only the shown name changes; the file, icon and descriptions pass through to V2 as given.
    juce::LookAndFeel_V2::drawFileBrowserRow (g, width, height, file, getDisplayedFileName (filename), icon,
                                              fileSizeDescription, fileTimeDescription, isDirectory, isItemSelected,
                                              itemIndex, list);
}

void ZNLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A one-pixel frame in the menu text colour at 60% alpha is drawn over the background fill.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.6f));
    g.drawRect (0, 0, width, height);
}

void ZNLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent& bar)
{
    // All four edges are passed as connected, so the bar has square corners and its layers reach
    // its left and top edges. A disabled bar gets only a flat fill.
    const juce::Colour barColour (0xffd3d3d3);

    if (bar.isEnabled())
        drawBoxBackground (g, 0.0f, 0.0f, (float) width, (float) height, barColour, true, 3.0f, true, true, true, true,
                           false);
    else
        g.fillAll (barColour);
}

void ZNLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                  int buttonW, int buttonH, juce::ComboBox& box)
{
    // With focus, a 2-pixel frame in the text-button colour is drawn, and f=1 shrinks both boxes
    // to sit inside it.
    int f = 0; // inset of the boxes inside the focus frame
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::TextButton::buttonColourId));
        g.drawRect (0, 0, width, height, 2);
        f = 1;
    }

    // The text-area box ends where the button starts, with its right corners squared against it;
    // width 120 with a 20-pixel button and f=1 gives 99 pixels starting at 1.
    drawBoxBackground (g, (float) f, (float) f, (float) (width - buttonW - f), (float) (height - 2 * f),
                       box.findColour (juce::ComboBox::backgroundColourId), true, 3.0f, false, true, false, false,
                       isButtonDown);

    // The button face uses the combo's buttonColourId and passes isButtonDown as the press, so a
    // held button also gets the 0.2 contrast. A disabled combo box draws it at half alpha.
    const auto base = createBaseColour (box.findColour (juce::ComboBox::buttonColourId), box.hasKeyboardFocus (true),
                                        false, isButtonDown)
                          .withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f);
    // connectedLeft squares the corners that meet the text area. The top moves down by f, and the
    // width and height shrink so the button stays inside the focus frame.
    drawBoxBackground (g, (float) buttonX, (float) (buttonY + f), (float) (buttonW - f), (float) (buttonH - 2 * f),
                       base, true, 3.0f, true, false, false, false, isButtonDown);

    // A disabled combo box shows no arrow.
    if (box.isEnabled())
        drawComboBoxArrow (g, box, buttonX, buttonY, buttonW, buttonH);
}

void ZNLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider& slider)
{
    // Three pixels are kept free for the ticks outside the rim. Any side under 8 pixels gives a
    // radius of 0 or less, and nothing is drawn.
    const int radius = juce::jmin (width / 2, height / 2) - 3;
    if (radius <= 0)
        return;

    const float r = (float) radius;
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // The angle is interpolated linearly; position 0.5 between -2.5 and 2.5 radians gives 0,
    // straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto top = (float) y, bottom = (float) (y + height);

    // A point at a distance from the centre along an angle clockwise from 12 o'clock.
    const auto along = [cx, cy] (float a, float distance) {
        return juce::Point<float> (cx + distance * std::sin (a), cy - distance * std::cos (a));
    };

    // Large knobs get two gradient discs (the inner one inset 2 pixels), a black rim, ticks and a
    // thick pointer.
    if (radius > 12)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, cx, top, juce::Colour::greyLevel (0.9f), cx,
                                                 bottom, false));
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setGradientFill (juce::ColourGradient (juce::Colour::greyLevel (0.9f), cx, top,
                                                 juce::Colour::greyLevel (0.75f), cx, bottom, false));
        g.fillEllipse (cx - r + 2.0f, cy - r + 2.0f, 2.0f * r - 4.0f, 2.0f * r - 4.0f);
        g.setColour (juce::Colours::black);
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // i runs from 0 to 16 inclusive, so both end angles get a tick: 16 intervals and 17 ticks,
        // each reaching from the rim to 3 pixels outside it.
        for (int i = 0; i <= 16; ++i)
        {
            const float tick = rotaryStartAngle + (float) i * (rotaryEndAngle - rotaryStartAngle) / 16.0f;
            g.drawLine ({ along (tick, r + 3.0f), along (tick, r) }, 1.5f);
        }

        g.setColour (juce::Colours::black);
        // The pointer runs from the rim in to 60% of the radius at the current angle.
        g.drawLine ({ along (angle, r), along (angle, 0.6f * r) }, 4.0f);
        return;
    }

    // Small knobs are built around the origin: a ring at 0.8r stroked 0.2r wide, plus a 0.4r-wide
    // stroke from the centre up to 12 o'clock.
    juce::Path p;
    p.addEllipse (-0.8f * r, -0.8f * r, 1.6f * r, 1.6f * r);
    juce::PathStrokeType (0.2f * r).createStrokedPath (p, p);
    p.addLineSegment ({ 0.0f, 0.0f, 0.0f, -r }, 0.4f * r);

    if (slider.isEnabled())
        g.setColour (juce::Colour (0xff0000ff).withAlpha (slider.isMouseOverOrDragging() ? 0.5f : 0.35f));
    else
        g.setColour (juce::Colour (0xff808080).withAlpha (0.5f));
    // rotation(angle) maps (0, -r) to the same point that along() gives for that angle, so the
    // pointer turns with the value; the translation then moves the shape to the centre.
    g.fillPath (p, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

//==================================================================================================
int ZNLookAndFeel::getTabButtonOverlap (int tabDepth)
{
    // Neighbouring tabs overlap by a third of the tab depth plus one; 30-pixel tabs overlap by 11.
    return tabDepth / 3 + 1;
}

void ZNLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const bool front = button.isFrontTab();
    auto colour = button.getTabBackgroundColour();
    // Tabs behind the front one are drawn 10% darker.
    if (! front)
        colour = colour.darker (0.1f);

    // Each tab starts 4 pixels inside its button on every side.
    int x = 4, y = 4, w = button.getWidth() - 8, h = button.getHeight() - 8;
    const auto orientation = button.getTabbedButtonBar().getOrientation();

    // Tabs behind the front one sit 3 pixels back from the content.
    if (! front)
    {
        switch (orientation)
        {
            case juce::TabbedButtonBar::TabsAtTop:    y = 7; h -= 3; break;
            case juce::TabbedButtonBar::TabsAtBottom: h -= 3; break;
            case juce::TabbedButtonBar::TabsAtLeft:   x = 7; w -= 3; break;
            case juce::TabbedButtonBar::TabsAtRight:  w -= 3; break;
        }
    }

    // Every tab runs on past the edge that touches the content, so no rounded corners show there.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtTop:    h += 10; break;
        case juce::TabbedButtonBar::TabsAtBottom: y -= 10; h += 10; break;
        case juce::TabbedButtonBar::TabsAtLeft:   w += 10; break;
        case juce::TabbedButtonBar::TabsAtRight:  x -= 10; w += 10; break;
    }

    // In every orientation the box is narrowed by a further 4 pixels on both the left and the
    // right.
    drawLabBevelBox (g, (float) (x + 4), (float) y, (float) (w - 8), (float) h, colour, 3.0f, 10.0f, false);
    // The text is drawn after the box so it sits on top of it.
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

void ZNLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                       bool isMouseDown)
{
    auto& bar = button.getTabbedButtonBar();
    auto area = button.getTextArea().toFloat();

    // Two pixels off both ends along the tab; the back tabs of a top bar sit lower.
    if (bar.isVertical())
        area.reduce (0.0f, 2.0f);
    else
        area.reduce (2.0f, 0.0f);
    if (bar.getOrientation() == juce::TabbedButtonBar::TabsAtTop && ! button.isFrontTab())
        area.translate (0.0f, 3.0f);

    // length runs along the tab and depth across it. On a side bar the area is taller than it is
    // wide, so the two swap before the font is sized and the text is fitted.
    float length = area.getWidth();
    float depth = area.getHeight();
    if (bar.isVertical())
        std::swap (length, depth);

    auto font = getTabButtonFont (button, depth);
    font.setUnderline (button.hasKeyboardFocus (false));

    // The text is laid out at the origin in a length x depth box, and this transform turns and
    // moves it into the area.
    auto t = getTabTextTransform (bar, area);

    juce::Colour colour;
    // The text colour is a front-tab colour set on the button or this look-and-feel, else a tab
    // text colour set on either, else a contrast to the tab background. Both set colours are read
    // through this look-and-feel's findColour.
    if (button.isFrontTab()
        && (button.isColourSpecified (juce::TabbedButtonBar::frontTextColourId)
            || isColourSpecified (juce::TabbedButtonBar::frontTextColourId)))
        colour = findColour (juce::TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified (juce::TabbedButtonBar::tabTextColourId)
             || isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
        colour = findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting();

    // Enabled tabs are drawn at full alpha under the mouse and at 0.8 otherwise; disabled tabs at
    // 0.3.
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    g.addTransform (t);
    // The text is trimmed and may use one line per 12 pixels of depth, but at least one; a depth
    // of 30 allows 2 lines.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int) length, (int) depth, juce::Justification::centred,
                      juce::jmax (1, ((int) depth) / 12));
}

void ZNLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    // The shadow fills 20% of the bar's depth, fading from black at the edge that touches the
    // content to transparent.
    const float shadowSize = 0.2f;

    juce::Rectangle<int> shadowRect, line;
    juce::ColourGradient gradient (juce::Colours::black.withAlpha (bar.isEnabled() ? 0.2f : 0.1f), 0.0f, 0.0f,
                                   juce::Colours::transparentBlack, 0.0f, 0.0f, false);

    // For each orientation the gradient starts at the content edge, and line is the one-pixel
    // strip along that edge. For TabsAtTop with h=30, the shadow spans y 24..30 and the line is at
    // y 29.
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            gradient.point1.x = (float) w;
            gradient.point2.x = (float) w * (1.0f - shadowSize);
            shadowRect.setBounds ((int) gradient.point2.x, 0, w - (int) gradient.point2.x, h);
            line.setBounds (w - 1, 0, 1, h);
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            gradient.point2.x = (float) w * shadowSize;
            shadowRect.setBounds (0, 0, (int) gradient.point2.x, h);
            line.setBounds (0, 0, 1, h);
            break;
        case juce::TabbedButtonBar::TabsAtTop:
            gradient.point1.y = (float) h;
            gradient.point2.y = (float) h * (1.0f - shadowSize);
            shadowRect.setBounds (0, (int) gradient.point2.y, w, h - (int) gradient.point2.y);
            line.setBounds (0, h - 1, w, 1);
            break;
        case juce::TabbedButtonBar::TabsAtBottom:
            gradient.point2.y = (float) h * shadowSize;
            shadowRect.setBounds (0, 0, w, (int) gradient.point2.y);
            line.setBounds (0, 0, w, 1);
            break;
    }

    g.setGradientFill (gradient);
    // The fill grows by 2 pixels on every side, so no unshaded strip is left at its ends.
    g.fillRect (shadowRect.expanded (2, 2));
    // A half-transparent black line is drawn along the content edge.
    g.setColour (juce::Colour (0x80000000));
    g.fillRect (line);
}

//==================================================================================================
void ZNLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                     bool isMouseOver, bool isMouseDragging)
{
    // Hover or drag fills the whole bar blue and draws the dots at full alpha.
    float alpha = 0.8f;
    if (isMouseOver || isMouseDragging)
    {
        g.fillAll (juce::Colour (0xff0000ff));
        alpha = 1.0f;
    }

    // The dots have a radius of 0.4 of the shorter side, at least 3, and sit 10 pixels apart.
    drawResizerDots (g, w, h, isVerticalBar, 0.4f, 10.0f, alpha);
}

juce::AffineTransform ZNLookAndFeel::getTabTextTransform (const juce::TabbedButtonBar& bar, juce::Rectangle<float> area)
{
    // A left bar turns the text a quarter turn anticlockwise, so it reads upward from the area's
    // bottom-left corner. A right bar turns it clockwise and reads downward from the top-right
    // corner.
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            return juce::AffineTransform::rotation (juce::MathConstants<float>::pi * -0.5f).translated (area.getX(), area.getBottom());
        case juce::TabbedButtonBar::TabsAtRight:
            return juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.5f).translated (area.getRight(), area.getY());
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            break;
    }
    // Top and bottom bars only shift the text to the area's top-left corner.
    return juce::AffineTransform::translation (area.getX(), area.getY());
}

} // namespace ZaVoz

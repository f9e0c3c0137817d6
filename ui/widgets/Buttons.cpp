/*
 * Implements the painting helpers of ButtonLook, a cache that shares parsed SVG symbols and their
 * recoloured copies, and the small buttons drawn with them. SharedButtonSymbol::forText looks in a
 * static table keyed by the SVG text. The table holds only weak pointers, so a symbol lives as
 * long as some ButtonSymbolCopy holds it. Each symbol keeps a similar weak table of copies per
 * ARGB colour, and ButtonSymbolCopy asks for a new copy only when its foreground colour changes.
 * Each paintButton draws the look-and-feel background and then its own content, moved one pixel
 * lower while pressed; RefreshButton and WarningButton animate through their timers and repaint on
 * each tick.
 */
#include "ui/widgets/Buttons.h"

#include <string>
#include <string_view>

namespace ZEP2Resources
{
extern const unsigned char optionsSymbolSvg[];
extern const int optionsSymbolSvgSize;
extern const unsigned char auxSendSymbolSvg[];
extern const int auxSendSymbolSvgSize;
extern const unsigned char refreshSymbolSvg[];
extern const int refreshSymbolSvgSize;
extern const unsigned char analyzerSymbolSvg[];
extern const int analyzerSymbolSvgSize;
}

namespace ZaVoz
{
namespace ButtonLook
{
// The look-and-feel draws the background, so every button of the family shares its shape and
// shading.
void drawBackground (juce::Graphics& g, juce::Button& button, juce::Colour colour, bool isMouseOver, bool isButtonDown)
{
    button.getLookAndFeel().drawButtonBackground (g, button, colour, isMouseOver, isButtonDown);
}

void drawBackground (juce::Graphics& g, juce::Button& button, bool isMouseOver, bool isButtonDown)
{
    drawBackground (g, button,
                    button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                               : juce::TextButton::buttonColourId),
                    isMouseOver, isButtonDown);
}

juce::Colour getForegroundColour (const juce::Button& button, bool on)
{
    return button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
        .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
}

juce::Font getTextFont (const juce::Button& button, bool bold)
{
    // Example: a button 20 pixels high gets 16-pixel text; the plain branch uses the default
    // typeface.
    const float height = (float) button.getHeight() * 0.8f;
    return bold ? juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold)
                : juce::Font (height);
}

std::unique_ptr<juce::Drawable> makeRecolouredCopy (const juce::Drawable& symbol, juce::Colour colour)
{
    auto copy = symbol.createCopy();
    // Only exact black is replaced, so parts drawn in any other colour keep it.
    copy->replaceColour (juce::Colours::black, colour);
    return copy;
}

void updateSymbolCopy (const juce::Drawable* symbol, std::unique_ptr<juce::Drawable>& copy, juce::Colour& copyColour,
                       juce::Colour wanted)
{
    // Skipping a colour already held means that repaints with an unchanged colour make no new
    // drawable.
    if (symbol == nullptr || (copy != nullptr && wanted == copyColour))
        return;

    copy = makeRecolouredCopy (*symbol, wanted);
    copyColour = wanted;
}
} // namespace ButtonLook

//==================================================================================================
SharedButtonSymbol::SharedButtonSymbol (std::unique_ptr<juce::Drawable> parsed) : symbol (std::move (parsed))
{
}

std::shared_ptr<SharedButtonSymbol> SharedButtonSymbol::forText (const void* svgData, size_t size)
{
    // Keyed by the text itself, not its address, so that a caller's buffer reused for another
    // symbol can never be taken for the first. The table holds no symbol: each lives as long as
    // the buttons that show it, and none outlives the GUI it was made under.
    static std::map<std::string, std::weak_ptr<SharedButtonSymbol>, std::less<>> shown;

    // A null pointer counts as empty text whatever size says; empty text later gives a symbol with
    // no drawable.
    const std::string_view text (static_cast<const char*> (svgData), svgData != nullptr ? size : 0);

    // std::less<> lets the lookup compare against the string_view directly, without building a
    // std::string first.
    if (const auto found = shown.find (text); found != shown.end())
        if (auto held = found->second.lock())
            return held;

    // Every miss sweeps out the dead entries, including one just found dead, so the table does not
    // grow with symbols no longer shown.
    for (auto it = shown.begin(); it != shown.end();)
        it = it->second.expired() ? shown.erase (it) : std::next (it);

    // The constructor is private, so std::make_shared cannot reach it; the plain new goes straight
    // into a shared_ptr.
    std::shared_ptr<SharedButtonSymbol> made (
        new SharedButtonSymbol (text.empty() ? nullptr : juce::Drawable::createFromImageData (svgData, size)));
    // Assignment replaces a dead entry under the same text.
    shown[std::string (text)] = made;
    return made;
}

std::shared_ptr<const juce::Drawable> SharedButtonSymbol::inColour (juce::Colour colour)
{
    if (symbol == nullptr)
        return {};

    // The key is the 32-bit ARGB value, so colours that differ only in alpha get separate copies.
    if (const auto found = copies.find (colour.getARGB()); found != copies.end())
        if (auto held = found->second.lock())
            return held;

    // Same sweep as in forText: dead copies are dropped before a new one is stored.
    for (auto it = copies.begin(); it != copies.end();)
        it = it->second.expired() ? copies.erase (it) : std::next (it);

    // Example: a thousand rows drawing in one colour all receive this single copy, which goes away
    // when the last row releases it.
    std::shared_ptr<const juce::Drawable> copy (ButtonLook::makeRecolouredCopy (*symbol, colour));
    copies[colour.getARGB()] = copy;
    return copy;
}

// copy is initialised from colour, which is declared before it and so already holds black here.
ButtonSymbolCopy::ButtonSymbolCopy (const void* svgData, size_t size)
    : symbol (SharedButtonSymbol::forText (svgData, size)),
      copy (symbol->inColour (colour))
{
}

const juce::Drawable* ButtonSymbolCopy::inColour (juce::Colour wanted)
{
    // Fast path: no map lookup while the colour stays the same.
    if (copy != nullptr && wanted == colour)
        return copy.get();

    copy = symbol->inColour (wanted);

    // When the symbol did not parse, colour stays black and every call returns null through this
    // path.
    if (copy != nullptr)
        colour = wanted;

    return copy.get();
}

//==================================================================================================
SVGButton::SVGButton (const void* svgData, size_t size)
    : juce::Button ("SVGButton"),
      symbol (svgData, size)
{
}

SVGButton::~SVGButton() = default;

void SVGButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonLook::drawBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // The wanted colour is worked out from the toggle state and enablement on each paint; only a
    // change of it fetches another copy.
    const auto* coloured = symbol.inColour (ButtonLook::getForegroundColour (*this));
    if (coloured == nullptr)
        return;

    const float d = shouldDrawButtonAsDown ? 1.0f : 0.0f;
    // The saved state keeps the spin transform from reaching anything drawn after the symbol.
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (symbolTransform);
    // Example: a 24 x 24 button draws into a 16 x 16 box at (4, 4), or at (4, 5) while down.
    coloured->drawWithin (g, { 4.0f, 4.0f + d, (float) getWidth() - 8.0f, (float) getHeight() - 8.0f },
                          juce::RectanglePlacement::centred, 1.0f);
}

OptionsButton::OptionsButton()
    : SVGButton (ZEP2Resources::optionsSymbolSvg, (size_t) ZEP2Resources::optionsSymbolSvgSize)
{
}

AuxSendButton::AuxSendButton()
    : SVGButton (ZEP2Resources::auxSendSymbolSvg, (size_t) ZEP2Resources::auxSendSymbolSvgSize)
{
}

//==================================================================================================
RefreshButton::RefreshButton()
    : SVGButton (ZEP2Resources::refreshSymbolSvg, (size_t) ZEP2Resources::refreshSymbolSvgSize)
{
}

RefreshButton::~RefreshButton()
{
    stopTimer();
}

void RefreshButton::setSpinning (bool shouldSpin)
{
    // The running timer is the spinning state, so a repeated call would otherwise restart the
    // timer or redo the reset.
    if (shouldSpin == isSpinning())
        return;

    if (shouldSpin)
    {
        startTimer (40);
        return;
    }

    stopTimer();
    // Resetting the angle makes the next spin start upright, and the identity transform with a
    // repaint shows the symbol upright at once instead of at the last tick's angle.
    angle = 0.0f;
    setSymbolTransform ({});
    repaint();
}

void RefreshButton::timerCallback()
{
    // Kept within one turn, so that a long spin loses no precision.
    const float turn = juce::MathConstants<float>::twoPi;
    // Example: at 1.9 pi a step reaches 2 pi and wraps to 0.
    angle = std::fmod (angle + juce::MathConstants<float>::pi * 0.1f, turn);
    // The centre is read on every tick, so the rotation follows a resize made during a spin.
    setSymbolTransform (juce::AffineTransform::rotation (angle, (float) getWidth() / 2.0f, (float) getHeight() / 2.0f));
    repaint();
}

//==================================================================================================
AnalyzerButton::AnalyzerButton()
    : juce::Button ("AnalyzerButton"),
      symbol (ZEP2Resources::analyzerSymbolSvg, (size_t) ZEP2Resources::analyzerSymbolSvgSize)
{
}

AnalyzerButton::~AnalyzerButton() = default;

void AnalyzerButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonLook::drawBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto* coloured = symbol.inColour (ButtonLook::getForegroundColour (*this));
    if (coloured == nullptr)
        return;

    const float d = shouldDrawButtonAsDown ? 1.0f : 0.0f;
    // The inset is 3 pixels at the sides and 6 above and below; with no transform applied, no
    // saved state is needed.
    coloured->drawWithin (g, { 3.0f, 6.0f + d, (float) getWidth() - 6.0f, (float) getHeight() - 12.0f },
                          juce::RectanglePlacement::centred, 1.0f);
}

//==================================================================================================
PanelButton::PanelButton (bool topBar, bool rightBar, bool bottomBar, bool leftBar)
    : juce::Button ("PanelButton"), top (topBar), right (rightBar), bottom (bottomBar), left (leftBar)
{
}

void PanelButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A toggled-on panel flag stays pressed, like a held button.
    const bool sunken = shouldDrawButtonAsDown || getToggleState();
    // Shifting the origin moves the background, frame and bars down together by one pixel.
    if (sunken)
        g.setOrigin (0, 1);

    ButtonLook::drawBackground (g, *this, findColour (juce::TextButton::buttonColourId), shouldDrawButtonAsHighlighted,
                                sunken);

    const int w = getWidth(), h = getHeight();
    g.setColour (ButtonLook::getForegroundColour (*this));
    // Example at 30 x 20: the frame spans x 5 to 23 and y 5 to 14, and each bar below leaves a
    // one-pixel gap inside it.
    g.drawRect (5, 5, w - 11, h - 10, 1);

    if (top)
        g.fillRect (7, 7, w - 15, 2);
    if (right)
        g.fillRect (w - 10, 7, 2, h - 14);
    // Two pixels inside the frame's bottom edge, as the top bar sits inside its top edge (placed
    // at h - 14 it would cross the middle of a small button).
    if (bottom)
        g.fillRect (7, h - 9, w - 14, 2);
    if (left)
        g.fillRect (7, 7, 2, h - 14);
}

//==================================================================================================
ABSwitchButton::ABSwitchButton()
    : juce::Button ("ABSwitchButton")
{
}

void ABSwitchButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonLook::drawBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const int w = getWidth(), h = getHeight();
    const int d = shouldDrawButtonAsDown ? 1 : 0;
    g.setColour (ButtonLook::getForegroundColour (*this));

    // The bold face marks the active slot: with aIsActive, "A" is bold and "B" plain.
    g.setFont (ButtonLook::getTextFont (*this, aIsActive));
    // Each letter gets half the width less 6 pixels, 3 pixels in from its outer edge.
    g.drawFittedText ("A", 3, d, w / 2 - 6, h, juce::Justification::centredLeft, 1);
    g.setFont (ButtonLook::getTextFont (*this, ! aIsActive));
    g.drawFittedText ("B", w / 2 + 3, d, w / 2 - 6, h, juce::Justification::centredRight, 1);
}

//==================================================================================================
ABCopyButton::ABCopyButton()
    : juce::Button ("ABCopyButton")
{
}

void ABCopyButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonLook::drawBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const int w = getWidth(), h = getHeight();
    const int d = shouldDrawButtonAsDown ? 1 : 0;
    g.setColour (ButtonLook::getForegroundColour (*this));

    g.setFont (ButtonLook::getTextFont (*this));
    g.drawFittedText ("A", 3, d, w / 2 - 6, h, juce::Justification::centredLeft, 1);
    g.drawFittedText ("B", w / 2 + 3, d, w / 2 - 6, h, juce::Justification::centredRight, 1);

    // The arrow points from the active slot to the one it is copied into.
    const float y = (float) (h / 2 + d);
    // Example at width 40: the arrow runs between x 17 and 26, pointing left when B is active.
    const float nearA = (float) (w / 2 - 3), nearB = (float) (w / 2 + 6);
    juce::Path arrow;
    if (aIsActive)
        arrow.addArrow ({ nearA, y, nearB, y }, 1.0f, 4.0f, 4.0f);
    else
        arrow.addArrow ({ nearB, y, nearA, y }, 1.0f, 4.0f, 4.0f);
    g.fillPath (arrow);
}

//==================================================================================================
ArrowButton::ArrowButton (bool left)
    : juce::Button ("ArrowButton"), pointsLeft (left)
{
}

void ArrowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonLook::drawBackground (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // 35 % of the width is cut from all four sides, top and bottom included: a 20 x 20 button
    // keeps a 6 x 6 area.
    auto area = getLocalBounds().reduced (getWidth() * 35 / 100).toFloat();
    if (shouldDrawButtonAsDown)
        area.translate (0.0f, 1.0f);

    juce::Path triangle;
    if (pointsLeft)
        triangle.addTriangle (area.getTopRight(), { area.getX(), area.getCentreY() }, area.getBottomRight());
    else
        triangle.addTriangle (area.getTopLeft(), { area.getRight(), area.getCentreY() }, area.getBottomLeft());

    g.setColour (ButtonLook::getForegroundColour (*this));
    g.fillPath (triangle);
}

//==================================================================================================
WarningButton::WarningButton()
    : juce::Button ("WarningButton")
{
}

WarningButton::~WarningButton()
{
    stopTimer();
}

void WarningButton::visibilityChanged()
{
    // Blinking runs only while the button is visible; hiding it stops the timer but leaves
    // highlighted as it was.
    if (isVisible())
        startTimer (500);
    else
        stopTimer();
}

void WarningButton::timerCallback()
{
    // One flip every 500 ms, so a full on-and-off cycle takes 1 s.
    highlighted = ! highlighted;
    repaint();
}

void WarningButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonLook::drawBackground (g, *this,
                                findColour (highlighted ? juce::TextButton::buttonOnColourId
                                                        : juce::TextButton::buttonColourId),
                                shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // The foreground follows the blink state, not the toggle state, so the "!" and the background
    // change together.
    g.setColour (ButtonLook::getForegroundColour (*this, highlighted));
    g.setFont (ButtonLook::getTextFont (*this));
    g.drawFittedText ("!", getLocalBounds().translated (0, shouldDrawButtonAsDown ? 1 : 0),
                      juce::Justification::centred, 1);
}
} // namespace ZaVoz

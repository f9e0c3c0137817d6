#pragma once

#include <map>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
/** The drawing conventions shared by the library's small buttons. Each button draws its own
    content over the look-and-feel's button background and takes every colour from the standard
    juce::TextButton colour ids, which the owners fill from the skin. While the button is down its
    content (not the background) is drawn one pixel lower. */
namespace ButtonLook
{
/** The look-and-feel's button background in buttonOnColourId when the toggle state is on, else
    buttonColourId. */
void drawBackground (juce::Graphics& g, juce::Button& button, bool isMouseOver, bool isButtonDown);

/** The same with a colour chosen by the caller. */
void drawBackground (juce::Graphics& g, juce::Button& button, juce::Colour colour, bool isMouseOver,
                     bool isButtonDown);

/** textColourOnId when on, else textColourOffId, at half alpha when the button is disabled (itself
    or through a parent). */
juce::Colour getForegroundColour (const juce::Button& button, bool on);
inline juce::Colour getForegroundColour (const juce::Button& button) { return getForegroundColour (button, button.getToggleState()); }

/** The plain (or bold) text font of the family: 0.8 x the button height. */
juce::Font getTextFont (const juce::Button& button, bool bold = false);

/** A copy of symbol (drawn in black) with black replaced by colour. */
std::unique_ptr<juce::Drawable> makeRecolouredCopy (const juce::Drawable& symbol, juce::Colour colour);

/** Remakes copy from symbol (drawn in black) with black replaced by wanted, unless copy already
    exists in that colour; copyColour follows. Nothing happens without a symbol. */
void updateSymbolCopy (const juce::Drawable* symbol, std::unique_ptr<juce::Drawable>& copy, juce::Colour& copyColour,
                       juce::Colour wanted);
} // namespace ButtonLook

//==================================================================================================
/** A vector symbol (SVG text, drawn in black on transparent) parsed once and shared by every
    button that shows it, together with its recoloured copies: one per colour in use, kept only
    while some button draws in that colour. A list with a delete button on each of thousands of
    rows then holds one parsed symbol and one copy, not two drawables per row. Message thread. */
class SharedButtonSymbol
{
public:
    /** The shared symbol of this SVG text: the one already held by some button, or a new parse
        (an unparsable text gives a symbol that draws nothing). It lives while someone holds it. */
    static std::shared_ptr<SharedButtonSymbol> forText (const void* svgData, size_t size);

    /** The symbol with black replaced by colour, shared with every other holder of that colour;
        null when the text did not parse. */
    std::shared_ptr<const juce::Drawable> inColour (juce::Colour colour);

    /** The symbol as parsed (black); null when the text did not parse. */
    const juce::Drawable* getSymbol() const noexcept { return symbol.get(); }

private:
    explicit SharedButtonSymbol (std::unique_ptr<juce::Drawable> parsed);

    std::unique_ptr<juce::Drawable> symbol;                                // as parsed, black
    std::map<juce::uint32, std::weak_ptr<const juce::Drawable>> copies;    // by ARGB colour

    JUCE_DECLARE_NON_COPYABLE (SharedButtonSymbol)
};

/** What one button keeps of a shared symbol: the coloured copy it draws and that copy's colour.
    The copy changes only when the wanted colour does. Message thread. */
class ButtonSymbolCopy
{
public:
    /** The shared symbol of the text, and its copy in black. */
    ButtonSymbolCopy (const void* svgData, size_t size);

    /** The copy in wanted, taken from the shared symbol when wanted differs from the colour of
        the copy held; null when the symbol did not parse. */
    const juce::Drawable* inColour (juce::Colour wanted);

    /** The colour of the copy held (black until the first other colour is asked for). */
    juce::Colour getColour() const noexcept { return colour; }

private:
    std::shared_ptr<SharedButtonSymbol> symbol;
    juce::Colour colour { juce::Colours::black }; // of copy (made from it in the constructor)
    std::shared_ptr<const juce::Drawable> copy;   // symbol in colour
};

//==================================================================================================
/** A button showing a vector symbol (SVG text, drawn in black on transparent) recoloured to the
    foreground colour and fitted, centred, into the button less 4 pixels on every side. The
    symbol and its coloured copies are shared with every button showing the same text
    (SharedButtonSymbol); the copy a button draws changes only when its foreground colour does.
    Message thread. */
class SVGButton : public juce::Button
{
public:
    /** Takes the shared symbol (parsed on first use; an unparsable one draws nothing) and its
        first coloured copy. */
    SVGButton (const void* svgData, size_t size);
    ~SVGButton() override;

    /** The colour the symbol was last drawn in (black until the first paint). */
    juce::Colour getSymbolColour() const noexcept { return symbol.getColour(); }

    /** Transform applied to the symbol when it is drawn (identity unless spinning). */
    const juce::AffineTransform& getSymbolTransform() const noexcept { return symbolTransform; }

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void setSymbolTransform (const juce::AffineTransform& transform) { symbolTransform = transform; }

private:
    ButtonSymbolCopy symbol;
    juce::AffineTransform symbolTransform;

    JUCE_DECLARE_NON_COPYABLE (SVGButton)
};

/** The options symbol (a gear). */
class OptionsButton : public SVGButton
{
public:
    OptionsButton();
};

/** The aux-send symbol (an arrow leaving a box). */
class AuxSendButton : public SVGButton
{
public:
    AuxSendButton();
};

/** The refresh symbol, which spins while the button is busy: every 40 ms it turns by a tenth of
    pi about the button's centre, one turn in 0.8 s. Message thread. */
class RefreshButton : public SVGButton,
                      public juce::Timer
{
public:
    RefreshButton();
    ~RefreshButton() override;

    /** On: starts turning (nothing when it turns already). Off: stops, sets the symbol upright
        again and repaints (nothing when it is not turning). */
    void setSpinning (bool shouldSpin);
    bool isSpinning() const { return isTimerRunning(); }

    /** The current angle in radians, 0 up to (not including) 2 pi. */
    float getAngle() const noexcept { return angle; }

    /** One step of the spin (the timer's tick, callable directly). */
    void timerCallback() override;

private:
    float angle = 0.0f; // radians, kept within one turn

    JUCE_DECLARE_NON_COPYABLE (RefreshButton)
};

/** The analyser symbol, recoloured like SVGButton's and fitted into (3, 6, width - 6, height - 12). */
class AnalyzerButton : public juce::Button
{
public:
    AnalyzerButton();
    ~AnalyzerButton() override;

    juce::Colour getSymbolColour() const noexcept { return symbol.getColour(); }

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    ButtonSymbolCopy symbol;

    JUCE_DECLARE_NON_COPYABLE (AnalyzerButton)
};

/** A frame with up to four bars, each marking one panel edge (a view-flag toggle). Its background
    is always in buttonColourId, drawn pressed while the button is down or toggled on; everything
    is then drawn one pixel lower. */
class PanelButton : public juce::Button
{
public:
    PanelButton (bool top, bool right, bool bottom, bool left);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const bool top, right, bottom, left; // which edge bars are drawn

    JUCE_DECLARE_NON_COPYABLE (PanelButton)
};

/** The letters "A" and "B", the one of the active slot bold. */
class ABSwitchButton : public juce::Button
{
public:
    ABSwitchButton();

    /** Set by the owner from the processor's A/B state; repaint afterwards. */
    bool aIsActive = true;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ABSwitchButton)
};

/** "A", "B" and an arrow between them, from the active slot to the other. */
class ABCopyButton : public juce::Button
{
public:
    ABCopyButton();

    /** Set by the owner from the processor's A/B state; repaint afterwards. */
    bool aIsActive = true;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ABCopyButton)
};

/** A filled triangle pointing left or right, inside the bounds reduced by 35 % of the width on
    every side. */
class ArrowButton : public juce::Button
{
public:
    explicit ArrowButton (bool pointsLeft);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const bool pointsLeft;

    JUCE_DECLARE_NON_COPYABLE (ArrowButton)
};

/** The text "!" that blinks while the button is visible: every 500 ms it toggles between the
    highlighted colours (buttonOnColourId, textColourOnId) and the plain ones; the toggle state
    plays no part. Hidden, it keeps its state until shown again. Message thread. */
class WarningButton : public juce::Button,
                      public juce::Timer
{
public:
    WarningButton();
    ~WarningButton() override;

    bool isHighlighted() const noexcept { return highlighted; }

    /** One blink step (the timer's tick, callable directly). */
    void timerCallback() override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void visibilityChanged() override;

private:
    bool highlighted = true;

    JUCE_DECLARE_NON_COPYABLE (WarningButton)
};
} // namespace ZaVoz

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/AuxSend.h"
#include "ui/skins/SkinColourReference.h"
#include "ui/skins/SkinDb.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/DialogContainers.h"
#include "ui/widgets/ScopedListeners.h"

namespace ZaVoz
{
class StandardBasicGuiElements;
class ZNAudioProcessor;

/** The 40-pixel bar across the top of an editor built on the standard frame. On the left it draws
    the product's title (a click there toggles the about box) and along its bottom edge a faint
    status line; on the right a row of buttons: preset navigation (previous, "Presets", next) and
    options, plus optional buttons a feature word switches on (analyser, aux send, A/B switch and
    copy, four panel toggles, a busy spinner, a blinking warning). Each button asks the processor,
    the frame's preset box or the frame's page switcher for one action.

    Message thread only. The processor and the frame must outlive the bar (the frame owns it). */
class StandardTopComponent : public juce::Component,
                             public juce::ChangeListener,
                             public juce::Button::Listener,
                             public juce::Timer
{
public:
    /** Feature word bits. */
    enum Features
    {
        analyserFeature = 0x1,         // analyser button shown
        auxSendFeature = 0x2,          // aux-send button shown
        abFeature = 0x4,               // A/B switch and copy shown
        topBarFeature = 0x8,           // panel toggles shown
        rightBarFeature = 0x10,
        bottomBarFeature = 0x20,
        leftBarFeature = 0x40,
        exclusiveTopRightBars = 0x80,  // the top and the right bar exclude each other
        refreshVisibleFeature = 0x100, // busy spinner visible from the start
        warningVisibleFeature = 0x200, // warning visible from the start
        noPresetNavigation = 0x400,    // previous, "Presets" and next left out
        noOptionsButton = 0x800,       // options left out
        standardFeatures = 0x1000      // the products' word: none of the bits above
    };

    static constexpr int barHeight = 40;          // the frame's height for the bar
    static constexpr int statusIntervalMs = 1000; // status line refresh
    static constexpr int auxNameDoneCommand = 1, auxNameCancelCommand = -1;

    /** Builds the buttons the feature word asks for, subscribes to the skin, the processor's
        active preset and view flags, the frame's page switcher and the aux registry, and starts the
        status timer. processor and frame must not be null; titleDrawable is not owned and may be
        null. */
    StandardTopComponent (ZNAudioProcessor* processor, StandardBasicGuiElements* frame, juce::Drawable* titleDrawable,
                          float titleHeight, int features = standardFeatures);
    ~StandardTopComponent() override;

    /** Shows or hides the busy spinner (relaying the row out when that changes), then lets it spin
        or stop. */
    void setBusy (bool visible, bool spinning);

    /** Fills every button's colours from the skin ("FlatDesign__Top_Button" and its siblings; the
        spinner transparent with the contrasting colour of "FlatDesign__Top_Gradient_1"). */
    void applySkinColours();

    /** The middle button: the active preset's display name (its trailing preset extension
        stripped), with "*" while the preset is modified; "Presets" when there is none. */
    void updatePresetsButtonText();

    /** Posted as a notice when the warning button is clicked. */
    void setWarningText (const juce::String& text) { warningText = text; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    /** A left click into the title area toggles the about box. */
    void mouseDown (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The status line (and the preset button's modified mark) from the processor; repaints
        only when the status text changed. Runs every second and once at construction. */
    void timerCallback() override;
    /** 1 from the aux-name box: activates the aux send under the typed name. */
    void handleCommandMessage (int commandId) override;

    //==============================================================================================
    int getFeatures() const noexcept { return features; }
    int getTitleAreaRight() const noexcept { return titleAreaRight; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    /** What the bar reads out for the status line now. */
    juce::String makeStatusText() const;
    /** "Aux Send: <name>" while the processor has an active send with a name, else empty. */
    const juce::String& getAuxSendText() const noexcept { return auxSendText; }

    ArrowButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getPresetsButton() noexcept { return presetsButton; }
    ArrowButton& getNextButton() noexcept { return nextButton; }
    OptionsButton& getOptionsButton() noexcept { return optionsButton; }
    AnalyzerButton& getAnalyserButton() noexcept { return analyserButton; }
    AuxSendButton& getAuxSendButton() noexcept { return auxSendButton; }
    PanelButton& getTopBarButton() noexcept { return topBarButton; }
    PanelButton& getRightBarButton() noexcept { return rightBarButton; }
    PanelButton& getBottomBarButton() noexcept { return bottomBarButton; }
    PanelButton& getLeftBarButton() noexcept { return leftBarButton; }
    RefreshButton& getRefreshButton() noexcept { return refreshButton; }
    WarningButton& getWarningButton() noexcept { return warningButton; }
    ABSwitchButton& getABSwitchButton() noexcept { return abSwitchButton; }
    ABCopyButton& getABCopyButton() noexcept { return abCopyButton; }
    NonModalInputBox& getAuxNameBox() noexcept { return auxNameBox; }

private:
    /** Both A/B buttons take the processor's A/B flag; repainted when it changed. */
    void updateABButtons();
    /** The aux button's toggle state and the "Aux Send: " line from the processor. */
    void updateAuxSendState();
    /** Connected edges for every pair of visible buttons that touch side by side. */
    void connectTouchingButtons();
    /** Every button of the bar, in the order of the members below. */
    juce::Array<juce::Button*> getAllButtons();

    ZNAudioProcessor& processor;
    StandardBasicGuiElements& frame;
    juce::Drawable* titleDrawable;     // not owned, may be null
    const float titleHeight;

    ArrowButton previousButton { true };
    juce::TextButton presetsButton { "Presets" };
    ArrowButton nextButton { false };
    OptionsButton optionsButton;       // no action of its own
    AnalyzerButton analyserButton;     // no action of its own
    AuxSendButton auxSendButton;
    PanelButton topBarButton { true, false, false, false };
    PanelButton rightBarButton { false, true, false, false };
    PanelButton bottomBarButton { false, false, true, false };
    PanelButton leftBarButton { false, false, false, true };
    RefreshButton refreshButton;       // busy spinner
    WarningButton warningButton;
    juce::String warningText;          // posted as a notice when the warning is clicked
    ABSwitchButton abSwitchButton;
    ABCopyButton abCopyButton;

    SkinDb skin;
    SkinColourReference gradientTop, gradientBottom, bottomLine;
    bool showStatusText = true;        // draw the status line and run the status timer
    juce::String statusText;
    juce::String auxSendText;          // cached: painting never takes the processor's callback lock
    int titleAreaRight = 0;            // where the button row begins; set by resized
    const int features;
    AuxManager auxManager;
    NonModalInputBox auxNameBox;
    ScopedChangeListener changeCallbacks;
    ScopedButtonListener buttonCallbacks;

    JUCE_DECLARE_NON_COPYABLE (StandardTopComponent)
};
} // namespace ZaVoz

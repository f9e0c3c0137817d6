#pragma once

#include "ui/skins/SkinDb.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ScopedListeners.h"

namespace ZaVoz
{
/** A transparent overlay with a spinning refresh symbol in its centre. The preset box shows it
    while a preset loads on its "Preset setter" thread; while shown it covers the preset list, so
    clicks do not reach the list. Hidden -> shown (show, spinner running) -> hidden (the
    asynchronous update, spinner stopped and upright).

    Message thread, except triggerAsyncUpdate (juce::AsyncUpdater), which any thread may call to
    hide the overlay: the hiding itself runs on the message thread. */
class WaitComponent : public juce::Component,
                      public juce::AsyncUpdater
{
public:
    static constexpr int spinnerSize = 100;

    /** Hidden; the spinner is transparent and draws its symbol in the skin's "FlatDesign__Text",
        updated on every skin change (also while hidden). */
    WaitComponent();
    ~WaitComponent() override;

    /** Makes the overlay visible and starts the spinner (a running spinner is left alone). */
    void show();

    /** Stops and resets the spinner (when it spins), then hides the overlay. */
    void handleAsyncUpdate() override;

    /** The spinner at (W/2 - 50, H/2 - 50, 100, 100). */
    void resized() override;

    RefreshButton& getSpinner() noexcept { return spinner; }

private:
    void applySkinColour();

    SkinDb skinDb;                     // keeps the skin database alive while listened to
    ScopedChangeListener skinListener; // skin changes recolour the spinner
    RefreshButton spinner;

    JUCE_DECLARE_NON_COPYABLE (WaitComponent)
};
} // namespace ZaVoz

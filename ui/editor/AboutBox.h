#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/UpdateCheck.h"

namespace ZaVoz
{
class ComponentSwitcher;
class StandardBasicGuiElements;
class ZNAudioProcessor;

/** The editor frame's about page: the product's title, the version description, the maker and
    the product's about text on a blue gradient, with a "Check For Updates" button and a button
    that opens the maker's web site. The frame registers it with its page switcher; a click on the
    box outside the buttons sends it away again. Message thread only. */
class AboutBox : public juce::Component,
                 private juce::Button::Listener
{
public:
    /** Nothing is owned. The processor may be null (then nothing is painted); the frame is kept
        for the frame's own use and may be null. Nothing here reaches the network until the update
        button is clicked. */
    AboutBox (ComponentSwitcher* switcher, juce::Drawable* titleDrawable, ZNAudioProcessor* processor,
              StandardBasicGuiElements* frame);
    ~AboutBox() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A click on the box itself (not on a button) toggles its page away. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** The update button starts the update check (a second click while one runs does nothing);
        the web button opens the maker's web site. */
    void buttonClicked (juce::Button* button) override;

    /** How the update check and the web button reach outside the process (tests replace them). */
    void setConnections (UpdateCheckConnections newConnections) { connections = std::move (newConnections); }

    /** The text painted under the title: version description, maker, about text. */
    juce::String getText() const;

    StandardBasicGuiElements* getFrame() const noexcept { return frame; }
    juce::TextButton& getUpdateButton() noexcept { return updateButton; }
    juce::TextButton& getWebButton() noexcept { return webButton; }
    /** The check started last (finished or not), or null. */
    UpdateCheck* getUpdateCheck() const noexcept { return updateCheck.get(); }

    /** The top and bottom colours of the background gradient (alpha 0.9). */
    static constexpr juce::uint32 gradientTopArgb = 0xe660bcff;    // (33, 162, 255) brighter by 0.4
    static constexpr juce::uint32 gradientBottomArgb = 0xe66048ff; // (33, 0, 255) brighter by 0.4

private:
    ComponentSwitcher* switcher;
    juce::Drawable* titleDrawable;
    ZNAudioProcessor* processor;
    StandardBasicGuiElements* frame;
    juce::TextButton updateButton { "Check For Updates" };
    juce::TextButton webButton { MakerAddresses::webSiteText };
    UpdateCheckConnections connections;
    std::unique_ptr<UpdateCheck> updateCheck; // the last check; destroying it cancels a running request

    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};
} // namespace ZaVoz

#pragma once

// Components that show a cached audio buffer as a row of its parts: one CachedAudioPartView per
// part (its thumbnail, or a placeholder until one exists), laid out by CachedAudioBufferView for
// the zoom and scroll of the WaveformViewContainer around it. Both watch what they show through
// DeletionChecker, so a part or buffer that dies first leaves them drawing nothing of it.
// Message thread only.

#include "impulses/CachedAudioBuffer.h"
#include "impulses/WaveformViewContainer.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinColourReference.h"

namespace ZaVoz
{

class CachedAudioPartView : public juce::Component,
                            private juce::ChangeListener
{
public:
    /** Drawn in place of a part that no longer exists. */
    static constexpr juce::uint32 deadPartArgb = 0xff808080;

    /** Listens to the part's change messages; the mouse goes through to the view behind. */
    CachedAudioPartView (CachedAudioPart& part, juce::Colour inMemoryColour, juce::Colour notInMemoryColour);
    ~CachedAudioPartView() override;

    /** The part, or null once it died. */
    CachedAudioPart* getPart() const noexcept;

    void setColours (juce::Colour inMemoryColour, juce::Colour notInMemoryColour);

    void paint (juce::Graphics& g) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    CachedAudioPart* part;             // valid while the checker is
    DeletionChecker checker;           // clears when the part dies
    juce::Colour inMemory;             // for a part with its audio in memory
    juce::Colour notInMemory;          // for a part without

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedAudioPartView)
};

class CachedAudioBufferView : public juce::Component,
                              public ZoomableWaveformViewModel,
                              private juce::ChangeListener
{
public:
    /** Shows the buffer's parts at once and rebuilds on every change message of the buffer. */
    explicit CachedAudioBufferView (CachedAudioBuffer& buffer);
    ~CachedAudioBufferView() override;

    /** Drops the part views and makes new ones from the buffer (none once it died). */
    void rebuild();

    /** Part view bounds for the zoom and scroll: (left, 0, right - left, height) from the part's
        range as a fraction of the total length, or (-5, -5, 1, 1) when outside the view. */
    void updateLayout() override;

    /** Background colour; until one is set, the skin's waveform background. Any thread. */
    void setFillColour (juce::Colour colour);

    int getNumPartViews() const noexcept                        { return partViews.size(); }
    CachedAudioPartView* getPartView (int index) const noexcept { return partViews[index]; }
    int getTotalLength() const noexcept                         { return totalLength; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    CachedAudioBuffer* buffer;                        // valid while the checker is
    DeletionChecker checker;                          // clears when the buffer dies
    juce::OwnedArray<CachedAudioPartView> partViews;  // one per part, in file order
    int totalLength = 0;                              // samples of the buffer at the last rebuild
    juce::CriticalSection fillLock;                   // guards the two members below
    juce::Colour fillColour;                          // background, once set
    bool fillColourSet = false;
    SkinColourReference background { SkinColourIds::Scrolling_Waveform_Background, juce::Colours::white };
    SkinColourReference inMemory { SkinColourIds::Scrolling_Waveform_Waveform, juce::Colours::limegreen };
    SkinColourReference notInMemory { SkinColourIds::Scrolling_Waveform_Waveform1, juce::Colours::lightblue };
    juce::Colour partColours[2];                      // the colours the part views were last given

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedAudioBufferView)
};

} // namespace ZaVoz

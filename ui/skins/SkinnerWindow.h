#pragma once

#include "ui/skins/SkinnerComponent.h"

namespace ZaVoz
{
/** A desktop window showing a SkinnerComponent for one skin type. It owns itself: it is shown by
    its constructor, pressing its close button deletes it, and whatever is left at shutdown goes
    with the other DeletedAtShutdown objects. Message thread only. */
class SkinnerWindow : public juce::DocumentWindow,
                      public juce::DeletedAtShutdown
{
public:
    /** Makes the editor for the descriptor's skin type and shows it, centred, resizable. */
    explicit SkinnerWindow (const SkinDescriptor& descriptor, const juce::String& title = "Skin Editor");
    ~SkinnerWindow() override;

    /** Deletes the window. */
    void closeButtonPressed() override;

    SkinnerComponent* getSkinner() const { return dynamic_cast<SkinnerComponent*> (getContentComponent()); }

private:
    JUCE_DECLARE_NON_COPYABLE (SkinnerWindow)
};
} // namespace ZaVoz

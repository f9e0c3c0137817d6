#pragma once

#include <juce_core/juce_core.h>

namespace TestSupport
{
/** A folder of the test's own under the temporary folder, deleted with everything in it (links
    not followed, names that are not UTF-8 included) when this goes.

    Tests run in parallel processes. A name that was only checked to be free (juce's
    getNonexistentChildFile) can be handed to two of them, and the first to finish deletes the
    other's files; so the folder is made under a random name by a call that fails if the name is
    taken, and another name is tried. */
class TempFolder
{
public:
    /** Makes the folder, named `prefix` and a random part; throws where none can be made, which
        fails the test. */
    explicit TempFolder (const juce::String& prefix);
    ~TempFolder();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
} // namespace TestSupport

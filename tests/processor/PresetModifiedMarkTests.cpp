#include <gtest/gtest.h>
#include <thread>

#include "processor/TestProductProcessor.h"

TEST (PresetModifiedMark, parameterChangesReportedToListenersMarkThePreset)
{
    TestSupport::TestProductProcessor p;
    auto owned = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f);
    auto* parameter = owned.get();
    p.addHostedParameter (std::move (owned));
    ASSERT_FALSE (p.isActivePresetModified());

    // Set without notifying (as a state restore does): no mark.
    static_cast<juce::AudioProcessorParameter*> (parameter)->setValue (0.2f);
    EXPECT_FALSE (p.isActivePresetModified());

    parameter->setValueNotifyingHost (0.3f);
    EXPECT_TRUE (p.isActivePresetModified());

    // Reported on another thread (a host's automation thread) it marks just the same.
    p.setActivePresetModified (false);
    std::thread host ([parameter] { parameter->setValueNotifyingHost (0.7f); });
    host.join();
    EXPECT_TRUE (p.isActivePresetModified());
}

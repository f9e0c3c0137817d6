#pragma once

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "processor/ZEP2AudioProcessor.h"
#include "processor/ZNAudioProcessorStateKeys.h"
#include "tests/support/SettingsRoot.h"
#include "ui/editor/ZEP2AudioProcessorEditor.h"

namespace EditorTest
{
using Wrapper = Tovan3AudioProcessorEditorScaleWrapper;

/** The product processor with its settings file in a fresh folder, and the editor it makes. */
class ProductEditorFixture : public ::testing::Test
{
protected:
    juce::PropertiesFile& settings() { return processor->getPluginProperties()->getPropertiesFile(); }

    void storeScaleFactor (const char* text)
    {
        const auto key = ZaVoz::ZNAudioProcessorStateKeys::scaleFactor.toString();
        if (text == nullptr)
            settings().removeValue (key);
        else
            settings().setValue (key, juce::String (text));
    }

    /** The editor as the host gets it (the zoom is applied 100 ms later: call timerCallback). */
    std::unique_ptr<Wrapper> createEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto* wrapper = dynamic_cast<Wrapper*> (editor.get());
        EXPECT_NE (wrapper, nullptr);
        editor.release();
        return std::unique_ptr<Wrapper> (wrapper);
    }

    /** The editor in a window of its own, showing, with the zoom applied. */
    std::unique_ptr<Wrapper> openEditor()
    {
        auto wrapper = createEditor();
        wrapper->setTopLeftPosition (10, 10);
        wrapper->addToDesktop (0);
        wrapper->setVisible (true);
        wrapper->timerCallback();
        return wrapper;
    }

    /** Input and output channel counts, then prepared at 48 kHz with 512-sample blocks. */
    void prepare (int inputs, int outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
    }

    /** Blocks of a sine of the given peak on every input (4 is +12 dBFS, enough to make both
        outputs limit), as the plug-in client runs them. */
    void runBlocks (int count, float peak)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;

        for (int b = 0; b < count; ++b, ++blocksRun)
        {
            buffer.clear();
            for (int ch = 0; ch < processor->getTotalNumInputChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, peak * std::sin (0.05f * (float) (blocksRun * 512 + i)));

            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
    }

    const TestSupport::ScopedSettingsRoot settingsRoot { "zep2-editor" };
    std::unique_ptr<ZEP2AudioProcessor> processor = std::make_unique<ZEP2AudioProcessor>();
    int blocksRun = 0;
};
} // namespace EditorTest

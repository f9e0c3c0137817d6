#pragma once

#include <memory>

#include "processor/PluginProperties.h"
#include "processor/Settings.h"
#include "processor/TestProductProcessor.h"
#include "processor/ZNAudioProcessorStateKeys.h"

namespace TestSupport
{
/** The test product with what the state block carries: one host parameter, the editor-size node,
    a stub product state tree ("StubProduct" with an int "value", standing in for the product's
    own trees) and, when given a folder, a settings file there and factory presets to install. */
class StateTestProduct : public TestProductProcessor
{
public:
    /** A plain normalised parameter with the default 0.5. */
    struct Parameter : public juce::HostedAudioProcessorParameter
    {
        float get() const noexcept { return value; }
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.5f; }
        juce::String getName (int) const override { return "Gain"; }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        juce::String getParameterID() const override { return "gain"; }

        std::atomic<float> value { 0.5f };
    };

    explicit StateTestProduct (Options o = Options(), juce::File settingsRoot = {})
        : TestProductProcessor (o)
    {
        auto parameter = std::make_unique<Parameter>();
        gain = parameter.get();
        addHostedParameter (std::move (parameter));

        if (settingsRoot != juce::File())
            properties = std::make_unique<ZaVoz::PluginProperties> ("State Test", "Tests", settingsRoot);
    }

    // Product hooks of the state block and the preset store.
    void addProductStateTrees (juce::ValueTree& root) override
    {
        juce::ValueTree stub ("StubProduct");
        stub.setProperty ("value", productValue.load(), nullptr);
        root.appendChild (stub, nullptr);
        ++addCount;
    }

    void restoreProductStateTrees (juce::ValueTree root) override
    {
        productValue = (int) root.getChildWithName ("StubProduct").getProperty ("value", 0);
        ++restoreCount;
    }

    ZaVoz::PresetIndepenentState* getPresetIndepenentState() override { return &editorSize; }
    ZaVoz::PluginProperties* getPluginProperties() override { return properties.get(); }

    ZaVoz::FactoryPresetList getFactoryPresets() override
    {
        ZaVoz::FactoryPresetList list;
        for (const auto& entry : factoryPresets)
            list.add (entry.first, entry.second.getData(), entry.second.getSize());
        return list;
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        writeState (block);
        return block;
    }

    Parameter* gain = nullptr;         // owned by the processor
    std::atomic<int> productValue { 0 };          // written by restores, read by writes on any thread
    std::atomic<int> addCount { 0 }, restoreCount { 0 };
    ZaVoz::PresetIndepenentState editorSize;
    std::unique_ptr<ZaVoz::PluginProperties> properties;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> factoryPresets;
};

/** The tree of a state block (JUCE's reader, for inspection only). */
inline juce::ValueTree readTree (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}
}

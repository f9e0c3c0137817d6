/*
 * Lets a library processing object be driven as a JUCE AudioSource by forwarding preparation,
 * release and each audio block to it. When there is no object, every block comes out silent.
 */
#include "impulses/ZnAudioPluginToAudioSourceWrapper.h"

namespace ZaVoz
{

ZnAudioPluginToAudioSourceWrapper::ZnAudioPluginToAudioSourceWrapper (ZnAudioPlugin* pluginToWrap, bool takeOwnership)
    : plugin (pluginToWrap), owned (takeOwnership)
{
}

ZnAudioPluginToAudioSourceWrapper::~ZnAudioPluginToAudioSourceWrapper()
{
    if (owned)
        delete plugin;
}

void ZnAudioPluginToAudioSourceWrapper::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The object's prepare takes the sample rate first and the block size second, which is the
    // reverse of this method's order.
    if (plugin != nullptr)
        plugin->prepare (sampleRate, samplesPerBlockExpected);
}

void ZnAudioPluginToAudioSourceWrapper::releaseResources()
{
    if (plugin != nullptr)
        plugin->release();
}

void ZnAudioPluginToAudioSourceWrapper::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    if (plugin == nullptr)
    {
        block.clearActiveBufferRegion();
        return;
    }

    // Input and output are the same buffer, so the object processes the block's region in place.
    ZnAudioPluginProcessInfomation info (block.startSample, block.numSamples, block.buffer, block.buffer);
    plugin->process (info);
}

} // namespace ZaVoz

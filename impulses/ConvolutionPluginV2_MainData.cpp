/*
 * Holds the convolution processor's shared data (the impulse arrangement, its parameters, view
 * settings and a render cache) and feeds it to a TransitionKernelProcessor that builds convolution
 * kernels. prepareToPlay stores the host rate and channel counts, prepares the kernel processor
 * and asks for a first kernel. Later changes to the arrangement or parameters ask for another
 * kernel only while both this object and its owner are prepared. Each kernel is stamped with the
 * stored format. Fetching the impulse also runs the auto-gain and early-reflection peak analysis,
 * redone only when a fingerprint of its inputs changes. State is saved and restored as one value
 * tree under the main-data lock, which is taken before the owner's callback lock.
 */
#include "impulses/ConvolutionPluginV2_MainData.h"

#include "impulses/ChannelRouting.h"

#include <cmath>
#include <cstring>

namespace ZaVoz
{
namespace
{
    // Type of the root tree written by toValueTree and returned by getStateType.
    const juce::Identifier mainDataType ("ConvolutionPluginMainData");

    /** 1 plus the sum over the value's 8 bytes (little-endian order) of byte i shifted left by
        2 i bits. */
    std::uint64_t byteCode (double value)
    {
        std::uint64_t bits = 0;
        // memcpy reads the double's bit pattern without breaking aliasing rules.
        std::memcpy (&bits, &value, sizeof (bits));
        std::uint64_t code = 1;

        // The shifted bytes overlap, so the code is at most 1 + 255 x 21845 = 5570476; example:
        // byte 0 equal to 3 and all other bytes 0 gives 4.
        for (int i = 0; i < 8; ++i)
            code += ((bits >> (8 * i)) & 0xffu) << (2 * i);

        return code;
    }
}

const juce::Identifier& ConvolutionPluginV2_MainData::getStateType()
{
    return mainDataType;
}

ConvolutionPluginV2_MainData::ConvolutionPluginV2_MainData (MainDataOwner& processorOwner,
                                                            juce::Array<FileAccessCallback*> callbacks)
    : irZoomSettings ("IRZoomSettings"),
      earlyReflectionsZoomSettings ("EarlyReflectionsZoomSettings"),
      owner (processorOwner),
      arrangement (callbacks),
      cache (callbacks)
{
    // Made before the listeners are added, so a change message can never reach a null
    // kernelProcessor.
    kernelProcessor = std::make_unique<TransitionKernelProcessor> (owner.getCallbackLock(), 0, this);
    arrangement.addChangeListener (this);
    parameters.addChangeListener (this);

    // Defaults for a fresh instance, set before any state is restored over them.
    audioThumbnailSettings.setFloat (AudioThumbnailSettings::getLogResolutionId(), 120.0f);
    audioThumbnailSettings.setInt (AudioThumbnailSettings::getShowSingleChannelId(), 0);
    audioThumbnailSettings.setBool (AudioThumbnailSettings::getLogarithmicId(), true);
}

ConvolutionPluginV2_MainData::~ConvolutionPluginV2_MainData()
{
    // First: this aborts and joins every build of our kernels (retired ones included), which read
    // the parameters, the arrangement and the cache below.
    kernelProcessor.reset();

    arrangement.removeChangeListener (this);
    parameters.removeChangeListener (this);
}

//==============================================================================
void ConvolutionPluginV2_MainData::prepareToPlay()
{
    const double rate = owner.getProcessingSampleRate();
    const int inputs = owner.getTotalNumInputs();
    const int outputs = owner.getTotalNumOutputs();
    const int blockSize = owner.getProcessingBlockSize();

    // Main-data lock before the callback lock, as everywhere: a state restore on another thread
    // holds this lock around its own synchronous build.
    const juce::ScopedLock sl (lock);

    preparedSampleRate.store (rate);
    preparedInputs.store (inputs);
    preparedOutputs.store (outputs);

    // Channel capacity is the wider of the input and output counts; the last two arguments are 20
    // s and 0.25 s worth of samples, for example 960000 and 12000 at 48000 Hz.
    kernelProcessor->prepare (juce::jmax (inputs, outputs), blockSize, (int) rate, (int) (rate * 20.0),
                              (int) (rate * 0.25));
    // Stored with release after the format values, so a thread that sees prepared as true also
    // sees the rate and channel counts.
    prepared.store (true, std::memory_order_release);
    kernelProcessor->updateKernel (true);
}

void ConvolutionPluginV2_MainData::releaseResources()
{
    const juce::ScopedLock sl (lock);
    // Only the flag changes here; the kernel processor keeps what it has until the next
    // prepareToPlay.
    prepared.store (false, std::memory_order_release);
}

ZNKernel* ConvolutionPluginV2_MainData::stampKernel (ZNKernel* kernel) noexcept
{
    if (kernel != nullptr)
    {
        // Each kernel records the format it was made for, taken from the values prepareToPlay
        // stored.
        kernel->setSource (this, preparedSampleRate.load(), preparedInputs.load(), preparedOutputs.load());
        kernelsCreated.fetch_add (1, std::memory_order_acq_rel);
    }

    return kernel;
}

TransitionKernelProcessor::Kernel* ConvolutionPluginV2_MainData::createKernel()
{
    // A queued kernel is used first; a new one is allocated only when the queue gives none.
    auto* kernel = creationQueue.take();

    if (kernel == nullptr)
        kernel = new ZNKernel();

    return stampKernel (kernel);
}

TransitionKernelProcessor::Kernel* ConvolutionPluginV2_MainData::createKernelWithoutAllocation()
{
    // Never allocates, so it returns null when the queue gives none; stampKernel passes null
    // through unchanged.
    return stampKernel (creationQueue.take());
}

void ConvolutionPluginV2_MainData::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &arrangement && source != &parameters)
        return;

    // Asked without any lock of ours held: the processor answers under its set-up lock.
    if (! isPrepared() || ! owner.isPrepared())
        return;

    // One kernel now when the countdown was idle; otherwise the audio thread asks for one more
    // with the latest data when the countdown runs out.
    kernelProcessor->updateKernel (false);
}

//==============================================================================
std::shared_ptr<AudioSampleBufferZn> ConvolutionPluginV2_MainData::getImpulseResponse (
    double sampleRate, float& autoGainOut, std::shared_ptr<AudioPeakFinder::MagnitudePeakArray>& peaksOut)
{
    const juce::ScopedLock sl (lock);

    // Runs on every fetch while enabled, but analyseImpulse renders again only when its
    // fingerprint has changed.
    if (analysisEnabled.load())
        analyseImpulse (autoGainOut, peaksOut);

    // The cache's message text is thrown away; callers see only the returned buffer.
    juce::String ignored;
    return cache.getBuffer (arrangement, sampleRate, ignored);
}

std::int64_t ConvolutionPluginV2_MainData::makeAnalysisFingerprint (int distanceSamples, double thresholdDb,
                                                                    double windowMs, int method,
                                                                    std::int64_t contentHash)
{
    // A plain product would be 0 whenever one input is 0 (an empty arrangement, method 0) and then
    // stop telling states apart; a mixing hash keeps every input in play.
    std::uint64_t h = 14695981039346656037ull;

    // The five inputs are mixed in a fixed order; each step multiplies everything before it, so
    // swapping two inputs changes the result.
    for (auto v : { (std::uint64_t) distanceSamples + 1, byteCode (thresholdDb), byteCode (windowMs),
                    (std::uint64_t) (std::int64_t) method, (std::uint64_t) contentHash })
    {
        h ^= v;
        h *= 1099511628211ull;
        // Folds the high bits down so that they reach the low bits, which the next multiply
        // spreads upward again.
        h ^= h >> 29;
    }

    return (std::int64_t) h;
}

void ConvolutionPluginV2_MainData::analyseImpulse (float& autoGainOut,
                                                   std::shared_ptr<AudioPeakFinder::MagnitudePeakArray>& peaksOut)
{
    const int method = parameters.getAutoGainMethod();
    const double windowMs = parameters.getEarlyReflectionsAnalysisWindowSizeMs();
    const double distanceMs = parameters.getEarlyReflectionsPeakDistanceMs();
    const double thresholdDb = parameters.getEarlyReflectionsRelativeThresholdDB();

    constexpr double analysisRate = 44100.0;
    // Peak distance in samples at the analysis rate, at least 2: 10 ms gives 441, and 0 or a
    // negative value gives 2; the clamp keeps the cast within int range.
    const int distance = juce::jmax (2, (int) juce::jlimit (0.0, 1.0e9, distanceMs * analysisRate * 0.001));
    const auto fingerprint = makeAnalysisFingerprint (distance, thresholdDb, windowMs, method,
                                                      arrangement.getContentHash());

    // The only caller shown already holds this lock; juce::CriticalSection is re-entrant, so
    // taking it again does not block.
    const juce::ScopedLock sl (lock);

    // Works on the first call and whenever any input to the fingerprint changes; otherwise the
    // stored gain and peaks are handed out.
    if (! analysed || fingerprint != analysisFingerprint)
    {
        juce::String ignored;
        // Rendered at the fixed 44100 Hz rate whatever the processing rate, so the analysis does
        // not depend on the host rate.
        std::unique_ptr<AudioSampleBufferZn> buffer (arrangement.renderToBuffer (analysisRate, ignored));
        float gain = 1.0f;

        // Nothing rendered: the fingerprint stays, so that the next fetch tries again.
        if (buffer != nullptr)
        {
            analysisFingerprint = fingerprint;
            analysed = true;

            // Method 2 normalises to the peak: a peak of 0.5 gives a gain of 2, silence gives 100,
            // and the result stays within 0.001..100.
            if (method == 2)
            {
                const float peak = buffer->audio.getMagnitude (0, buffer->getNumSamples());
                gain = juce::jlimit (0.001f, 100.0f, peak > 0.0f ? 1.0f / peak : 100.0f);
            }
            else
            {
                gain = estimateAutoGain (*buffer);
            }

            const double windowSeconds = juce::jlimit (0.0, 1.0e6, windowMs / 1000.0);
            // Window length in samples, capped by the rendered length: 50 ms in a 44100 Hz buffer
            // gives 2205.
            const int windowSamples = juce::jmin (buffer->getNumSamples(),
                                                  (int) juce::jlimit (0.0, 2.0e9, windowSeconds * buffer->getSampleRate()));
            // At most one peak per distance and never more than 1000: 2205 / 441 gives 5.
            const int maxPeaks = juce::jmin (windowSamples / distance, 1000);
            auto found = AudioPeakFinder::findPeaks (*buffer, maxPeaks, distance, windowSamples);

            float loudest = 0.0f;

            // Only each channel's first peak is compared when looking for the loudest.
            for (const auto& channel : *found)
                if (! channel.empty())
                    loudest = juce::jmax (loudest, channel.front().magnitude);

            if (loudest > 0.0f)
                found->removeBelow ((float) std::pow (10.0, (20.0 * (double) std::log10 (loudest) - thresholdDb) / 20.0));

            // Peaks are published, and their listeners told, only after a render gave a buffer.
            peaks.set (found);
            peaksBroadcaster.sendChangeMessage();
        }

        // When nothing rendered, gain is still 1 at this point, so a stored gain other than 1 is
        // set back to 1.
        if (gain != autoGain.load())
        {
            autoGain.store (gain, std::memory_order_release);
            autoGainBroadcaster.sendChangeMessage();
        }
    }

    // Both outputs come from the stored results, whether they were just made or kept from before.
    autoGainOut = autoGain.load (std::memory_order_acquire);
    peaksOut = peaks.get();
}

//==============================================================================
juce::ValueTree ConvolutionPluginV2_MainData::toValueTree() const
{
    const juce::ScopedLock sl (lock);

    juce::ValueTree tree (mainDataType);
    // The arrangement child is found again by its type name when fromValueTree runs.
    tree.appendChild (arrangement.toValueTree(), nullptr);
    tree.appendChild (parameters.getState(), nullptr);
    tree.appendChild (impulseFileAttributes.getState(), nullptr);
    tree.appendChild (irFileBrowserSettings.getState(), nullptr);
    tree.appendChild (audioThumbnailSettings.getState(), nullptr);
    tree.appendChild (irZoomSettings.getState(), nullptr);
    tree.appendChild (earlyReflectionsZoomSettings.getState(), nullptr);
    return tree;
}

void ConvolutionPluginV2_MainData::fromValueTree (const juce::ValueTree& tree)
{
    const juce::ScopedLock sl (lock);

    // A missing arrangement child gives an invalid tree to AudioFileArrangement::fromValueTree.
    arrangement.fromValueTree (tree.getChildWithName (AudioFileArrangement::getStateType()));
    parameters.setStateFromParent (tree);
    impulseFileAttributes.setStateFromParent (tree);
    irFileBrowserSettings.setStateFromParent (tree);
    audioThumbnailSettings.setStateFromParent (tree);
    irZoomSettings.setStateFromParent (tree);
    earlyReflectionsZoomSettings.setStateFromParent (tree);

    // Our own flag, not the processor's: asking the processor would take its set-up lock while
    // this lock is held, the opposite order of a host preparation.
    if (isPrepared())
        kernelProcessor->updateKernel (true);
}

void ConvolutionPluginV2_MainData::updateInterconnectionLayout()
{
    const auto code = parameters.updateInterconnectionLayout (owner.getTotalNumInputs(), owner.getTotalNumOutputs(),
                                                              [this] { return arrangement.getNumChannels(); });

    // A message goes out only when a routing mode was chosen and messages are enabled; its text is
    // the mode's display name.
    if (code.has_value() && routingMessagesEnabled.load())
        owner.postMessage (getRoutingModeName (*code));
}

//==============================================================================
void ConvolutionPluginV2_MainData::processBlock (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
{
    kernelProcessor->process (out, &in);
    // Runs after every block, so the status follows whichever kernel is current once the block is
    // done.
    updateKernelStatus();
}

void ConvolutionPluginV2_MainData::updateKernelStatus() noexcept
{
    // Every kernel of this processor comes from createKernel: a ZNKernel.
    if (auto* kernel = static_cast<ZNKernel*> (kernelProcessor->getCurrentKernel()))
        kernelStatus.store (kernel->isValid(), std::memory_order_relaxed);
}
}

#include "impulses/ImpulseLoading.h"

#include "impulses/AudioSliceReader.h"
#include "impulses/RegularFile.h"
#include "impulses/TovanImpulseFile.h"
#include "impulses/ValueTreeValidator.h"

namespace ZaVoz
{

std::unique_ptr<AudioSampleBufferZn> loadImpulseResponseFile (const juce::String& path, juce::String& errorText)
{
    const auto file = juce::File::createFileWithoutCheckingPath (path);

    if (file.hasFileExtension ("tovan"))
    {
        // Only the samples leave; the reader's log and error text are dropped with it.
        TovanImpulseFile reader;
        reader.load (path);
        auto samples = reader.takeSamples();

        // The header's rate is a claim like any other: resampled, a rate of 1 Hz would make a
        // small file gigabytes long.
        if (samples != nullptr && ! isPlausibleFileSampleRate (samples->getSampleRate()))
            return {};

        return samples;
    }

    if (file.hasFileExtension ("tovan3") && juce::File::isAbsolutePath (path))
        if (auto result = readImpulseTreeFile (juce::File (path), errorText))
            return result;

    auto buffer = std::make_unique<AudioSampleBufferZn>();

    if (! readAudioFileInSlices (*buffer, path))
        return {};

    return buffer;
}

std::unique_ptr<AudioSampleBufferZn> readImpulseTreeFile (const juce::File& file, juce::String& errorText)
{
    juce::MemoryBlock data;

    if (isRegularFile (file) && file.getSize() <= maxImpulseTreeFileBytes)
        file.loadFileAsData (data);

    auto result = readImpulseTreeData (data.getData(), data.getSize());

    // The stored rate is a claim like any other (see above).
    if (result != nullptr && ! isPlausibleFileSampleRate (result->getSampleRate()))
        result.reset();

    if (result == nullptr)
        errorText << "Couldn't read file: " << juce::newLine << file.getFullPathName();

    return result;
}

std::unique_ptr<AudioSampleBufferZn> readImpulseTreeData (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto tree = ValueTreeValidator::readBinaryTree (data, size);
    const auto audioData = tree.getChildWithName (audioDataIdentifier());

    if (! audioData.isValid())
        return {};

    return std::make_unique<AudioSampleBufferZn> (audioData);
}

std::unique_ptr<AudioSampleBufferZn> readImpulseTreeMemoryBlock (const juce::MemoryBlock& block)
{
    return readImpulseTreeData (block.getData(), block.getSize());
}

} // namespace ZaVoz

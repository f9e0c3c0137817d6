// Writes the built-in impulse response as the product renders it at a given rate (4 channels,
// 32-bit float WAV): the reference the integration tests convolve with directly.
#include "impulses/AudioFileArrangement.h"
#include "processor/VLConvolverContentLibraryCallback.h"

#include <iostream>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Renders the built-in impulse at the sample rate given as the first argument and writes it as a
// 32-bit WAV with the rendered buffer's channel count. It exits with 2 when arguments are missing
// and 1 on a bad rate or a failed render or write.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: zep2-reference SAMPLE_RATE OUTPUT.wav\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    // Text that is not a number gives 0, which the range check then rejects; the negated
    // comparison also rejects NaN.
    const double rate = juce::String (argv[1]).getDoubleValue();

    if (! (rate >= 8000.0 && rate <= 384000.0))
    {
        std::cerr << "error: sample rate must be 8000 to 384000\n";
        return 1;
    }

    VLConvolverContentLibraryCallback library;
    ZaVoz::AudioFileArrangement arrangement (juce::Array<ZaVoz::FileAccessCallback*> { &library });
    arrangement.setMemoryAccessIdentifier (VLConvolverContentLibraryCallback::builtInIdentifier);

    juce::String error;
    // A null result comes with the reason stored in error.
    std::unique_ptr<ZaVoz::AudioSampleBufferZn> impulse (arrangement.renderToBuffer (rate, error));

    if (impulse == nullptr)
    {
        std::cerr << "error: cannot render the built-in impulse: " << error << "\n";
        return 1;
    }

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    // Deleted first because a JUCE FileOutputStream writes after any existing content instead of
    // replacing it.
    out.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (out), rate,
                                                                          (unsigned int) impulse->audio.getNumChannels(),
                                                                          32, {}, 0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (impulse->audio, 0, impulse->audio.getNumSamples()))
    {
        std::cerr << "error: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

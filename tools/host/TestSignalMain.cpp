// Writes a short stereo test signal: clicks, a logarithmic sine sweep and noise bursts.
#include <cmath>
#include <iostream>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: zep2-testsignal OUTPUT.wav [SAMPLE_RATE]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    const double rate = argc > 2 ? juce::String (argv[2]).getDoubleValue() : 48000.0;

    if (! (rate >= 8000.0 && rate <= 384000.0))
    {
        std::cerr << "error: sample rate must be 8000 to 384000\n";
        return 1;
    }

    const int second = (int) rate;
    juce::AudioBuffer<float> signal (2, 6 * second);
    signal.clear();

    // Clicks: one every 250 ms for the first second, alternating left and right.
    for (int k = 0; k < 4; ++k)
        signal.setSample (k % 2, k * second / 4, 0.8f);

    // Sweep 20 Hz to 20 kHz over three seconds, at -12 dBFS on both channels.
    const double f0 = 20.0, f1 = juce::jmin (20000.0, rate * 0.45), length = 3.0;
    const double k = std::log (f1 / f0);
    for (int i = 0; i < 3 * second; ++i)
    {
        const double t = i / rate;
        const double phase = juce::MathConstants<double>::twoPi * f0 * length / k * (std::exp (t / length * k) - 1.0);
        const float v = 0.25f * (float) std::sin (phase);
        signal.setSample (0, second + i, v);
        signal.setSample (1, second + i, v);
    }

    // Noise bursts of 100 ms, seeded so the file is the same on every run.
    juce::Random random (2017);
    for (int burst = 0; burst < 4; ++burst)
        for (int i = 0; i < second / 10; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, 4 * second + burst * second / 2 + i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    out.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (out), rate, 2, 24, {}, 0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
    {
        std::cerr << "error: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << "\n";
    return 0;
}

#pragma once

// Whole-buffer sample-rate conversion of one channel, on libsoxr: 32-bit quality, linear phase,
// precision 30 bits (about 180 dB of stop-band attenuation), pass band up to 0.98 of the lower
// Nyquist frequency (a 2 % transition band), double precision inside. Runs off the audio thread.

namespace ZaVoz
{

class Resampler
{
public:
    /** Converts numInput samples at sourceRate into exactly numOutput samples at targetRate,
        time-aligned with the input (the filter's delay is compensated), each multiplied by
        gain. The input is followed by silence: output past the converted input is filled from
        the filter's tail and then with zeros. The samples pass through the converter in chunks
        of doubles, so that however long the channel, only the chunks are held in double
        precision. Returns false when the conversion could not be set up or failed (the output
        is then cleared). Rates must be finite and above 0. */
    static bool convertChannel (const float* input, int numInput, double sourceRate,
                                float* output, int numOutput, double targetRate, float gain);

    static constexpr int chunkSamples = 1 << 16;
};

} // namespace ZaVoz

#pragma once

#include <cmath>
#include <cstdint>
#include <juce_audio_basics/juce_audio_basics.h>

namespace TestSupport
{
/** One block of the signal an open editor is watched with: a sine on every channel whose peak
    switches every 14400 samples (0.3 s at 48 kHz) between 4 (+12 dBFS, enough for both outputs to
    limit) and 0.1, so the meters move and the limiter lamps come and go. position is the block's
    first sample. */
inline void fillEditorSignal (juce::AudioBuffer<float>& buffer, std::int64_t position)
{
    constexpr std::int64_t phaseSamples = 14400;
    const float level = (position / phaseSamples) % 2 == 0 ? 4.0f : 0.1f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, level * std::sin (0.05f * (float) ((position + i) % 1256637)));
}
} // namespace TestSupport

/*
 * Designs a Butterworth low-pass as a cascade of biquad sections and runs it in place per channel.
 * setup computes every coefficient into a local list and only then replaces the order, rate,
 * sections and state, so a rejected call leaves the previous filter untouched. process and
 * getMagnitudeResponse both read the same sections, and state holds one pair of delay cells for
 * each channel and section.
 */
#include "processor/ButterworthDesign.h"

#include <cmath>
#include <complex>

namespace ZaVoz
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

bool ButterworthDesign::setup (int newOrder, int newNumChannels, double newSampleRate, double cutoffHz)
{
    if (newOrder < 1 || newOrder > maxOrder || newNumChannels < 1 || newNumChannels > maxChannels)
        return false;

    // The negated comparisons also reject NaN rates and cut-offs, because every plain comparison
    // with NaN is false.
    if (! (newSampleRate > 0.0) || ! (cutoffHz > 0.0) || ! (cutoffHz < 0.5 * newSampleRate))
        return false;

    // Pre-warped analogue cut-off of the bilinear transform s = (z - 1) / (z + 1).
    const double k = std::tan (pi * cutoffHz / newSampleRate);
    const double k2 = k * k;

    std::vector<Section> newSections;

    // One second-order section per conjugate pole pair; order 5 gives two pairs plus the
    // first-order section added below.
    for (int i = 0; i < newOrder / 2; ++i)
    {
        // Pole pair at angle psi from the negative real axis (odd orders keep the real pole at 0
        // for the first-order section); q = 1 / (2 cos psi).
        const double psi = pi * (2.0 * i + 1.0 + (double) (newOrder % 2)) / (2.0 * newOrder);
        const double q = 1.0 / (2.0 * std::cos (psi));
        const double norm = 1.0 / (1.0 + k / q + k2);

        Section s;
        s.b0 = k2 * norm;
        s.b1 = 2.0 * s.b0;
        s.b2 = s.b0;
        s.a1 = 2.0 * (k2 - 1.0) * norm;
        s.a2 = (1.0 - k / q + k2) * norm;
        newSections.push_back (s);
    }

    if (newOrder % 2 != 0)
    {
        Section s;
        s.b0 = k / (1.0 + k);
        s.b1 = s.b0;
        s.a1 = (k - 1.0) / (k + 1.0);
        newSections.push_back (s);
    }

    order = newOrder;
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    sections = std::move (newSections);
    // Cells are grouped by channel: channel ch uses the cells from ch × (section count) onwards,
    // one per section, and all start cleared.
    state.assign ((size_t) numChannels * sections.size(), { 0.0, 0.0 });
    return true;
}

void ButterworthDesign::reset() noexcept
{
    for (auto& cell : state)
        cell = { 0.0, 0.0 };
}

void ButterworthDesign::process (int numSamples, float* const* channelData, int numChannelsToProcess) noexcept
{
    // Input channels beyond the filter's channel count are left untouched.
    const int channels = numChannelsToProcess < numChannels ? numChannelsToProcess : numChannels;
    const size_t numSections = sections.size();

    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = channelData[ch];
        auto* cells = state.data() + (size_t) ch * numSections;

        for (int i = 0; i < numSamples; ++i)
        {
            double x = data[i];

            for (size_t s = 0; s < numSections; ++s)
            {
                const auto& c = sections[s];
                auto& w = cells[s];
                // Direct form II: w0 carries the recursive part, and the output mixes w0 with the
                // two delayed values. That output becomes the next section's input.
                const double w0 = x - c.a1 * w[0] - c.a2 * w[1];
                x = c.b0 * w0 + c.b1 * w[0] + c.b2 * w[1];
                w[1] = w[0];
                w[0] = w0;
            }

            data[i] = (float) x;
        }
    }
}

double ButterworthDesign::getMagnitudeResponse (double frequencyHz) const noexcept
{
    if (sections.empty() || ! (sampleRate > 0.0))
        return 0.0;

    // z1 is z^-1 on the unit circle at this frequency; the product of the section responses gives
    // the cascade's response.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequencyHz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h (1.0, 0.0);

    for (const auto& c : sections)
        h *= (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);

    return std::abs (h);
}
}

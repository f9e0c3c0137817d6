#pragma once

#include <array>
#include <vector>

namespace ZaVoz
{
/** A Butterworth low-pass of order 1 to 50 for up to 16 channels: the analogue prototype taken
    through the bilinear transform (with pre-warping, so the -3 dB point lands exactly on the
    cut-off) as a cascade of second-order sections (one first-order section for odd orders),
    each run in direct form II.

    Design on any thread; `process` and `reset` belong to the thread that owns the filter. */
class ButterworthDesign
{
public:
    static constexpr int maxOrder = 50;
    static constexpr int maxChannels = 16;

    /** One section: y = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    ButterworthDesign() = default;
    virtual ~ButterworthDesign() = default;

    /** Designs the filter and clears its state. Returns false (and leaves the filter as it was)
        for an order outside 1 to 50, a channel count outside 1 to 16, or a cut-off that is not
        strictly between 0 and half the sample rate. */
    bool setup (int order, int numChannels, double sampleRate, double cutoffHz);

    /** Clears the state of every section of every channel. */
    void reset() noexcept;

    /** Filters the first min(numChannels, the filter's channels) channels in place. */
    void process (int numSamples, float* const* channelData, int numChannels) noexcept;

    /** The magnitude of the designed response at a frequency (from the section coefficients). */
    double getMagnitudeResponse (double frequencyHz) const noexcept;

    int getOrder() const noexcept       { return order; }
    int getNumChannels() const noexcept { return numChannels; }
    const std::vector<Section>& getSections() const noexcept { return sections; }

private:
    int order = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    std::vector<Section> sections;
    std::vector<std::array<double, 2>> state; // direct form II delay cells, per channel and section
};
}

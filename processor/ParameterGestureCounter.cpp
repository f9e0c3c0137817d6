#include "processor/ParameterGestureCounter.h"

namespace ZaVoz
{
ParameterGestureCounter::ParameterGestureCounter (juce::AudioProcessor& p) noexcept : processor (p)
{
}

bool ParameterGestureCounter::open (int parameterIndex)
{
    auto* parameter = processor.getParameters()[parameterIndex];

    if (parameter == nullptr)
        return false;

    // Counted before the host hears of it: a host that reacts by opening another holder finds
    // the gesture open already.
    if (++openCounts[parameterIndex] == 1)
        parameter->beginChangeGesture();

    return true;
}

void ParameterGestureCounter::close (int parameterIndex)
{
    const auto entry = openCounts.find (parameterIndex);

    if (entry == openCounts.end())
    {
        jassertfalse; // closed more often than opened
        return;
    }

    if (--entry->second > 0)
        return;

    openCounts.erase (entry);

    if (auto* parameter = processor.getParameters()[parameterIndex])
        parameter->endChangeGesture();
}

int ParameterGestureCounter::getOpenCount (int parameterIndex) const
{
    const auto entry = openCounts.find (parameterIndex);
    return entry != openCounts.end() ? entry->second : 0;
}
} // namespace ZaVoz

#pragma once

namespace ZaVoz
{
/** The kinds of engine objects the process-wide pools are kept for. */
namespace PoolKind
{
struct RealFft;
struct ComplexFft;
struct HalfBandFilter;
}

/** A process-wide pool of reusable engine objects of one kind, held by every processor through
    juce::SharedResourcePointer (the first processor creates it, the last one deletes it).
    Nothing in this product draws objects from the pools, so they hold nothing. */
template <typename Kind>
class ObjectRecycler
{
public:
    int getNumStored() const noexcept { return 0; }
};
}

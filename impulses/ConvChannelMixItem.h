#pragma once

#include <tuple>
#include <vector>

namespace ZaVoz
{
/** One routing entry: input channel In is convolved with impulse channel IR and added into
    output channel Out. A field read from a tree without its property holds -1. */
struct ConvChannelMixItem
{
    int In = -1;  // input channel index
    int IR = -1;  // impulse-response channel index
    int Out = -1; // output channel index

    bool operator== (const ConvChannelMixItem& o) const noexcept { return In == o.In && IR == o.IR && Out == o.Out; }
    bool operator!= (const ConvChannelMixItem& o) const noexcept { return ! (*this == o); }

    /** Ascending by In, then IR, then Out (signed). */
    bool operator< (const ConvChannelMixItem& o) const noexcept
    {
        return std::tie (In, IR, Out) < std::tie (o.In, o.IR, o.Out);
    }
};

using ConvChannelMixLayout = std::vector<ConvChannelMixItem>;
}

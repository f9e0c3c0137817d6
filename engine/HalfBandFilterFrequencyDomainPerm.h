#pragma once

namespace ZaVoz
{
/** The half-band filter the third process-wide pool (Recycler) is kept for. This product never
    makes one (nothing draws from that pool), so the type carries no filter: it defines only
    what the pool relies on, that it is deleted through its own type. */
class HalfBandFilterFrequencyDomainPerm
{
public:
    HalfBandFilterFrequencyDomainPerm() = default;
    virtual ~HalfBandFilterFrequencyDomainPerm() = default;

    HalfBandFilterFrequencyDomainPerm (const HalfBandFilterFrequencyDomainPerm&) = delete;
    HalfBandFilterFrequencyDomainPerm& operator= (const HalfBandFilterFrequencyDomainPerm&) = delete;
};
} // namespace ZaVoz

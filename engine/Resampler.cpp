#include "engine/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZaVoz
{

namespace
{
    struct SoxrHandle
    {
        soxr_t handle = nullptr;
        ~SoxrHandle() { if (handle != nullptr) soxr_delete (handle); }
    };
}

bool Resampler::convertChannel (const double* input, int numInput, double sourceRate,
                                double* output, int numOutput, double targetRate)
{
    if (numOutput <= 0)
        return true;

    std::fill (output, output + numOutput, 0.0);

    if (! (std::isfinite (sourceRate) && std::isfinite (targetRate) && sourceRate > 0.0 && targetRate > 0.0)
         || numInput < 0 || (numInput > 0 && input == nullptr) || output == nullptr)
        return false;

    if (numInput == 0)
        return true;

    auto quality = soxr_quality_spec (SOXR_32_BITQ | SOXR_LINEAR_PHASE, 0);
    quality.precision = 30.0;
    quality.passband_end = 0.98;

    const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_error_t error = nullptr;

    SoxrHandle soxr;
    soxr.handle = soxr_create (sourceRate, targetRate, 1, &error, &io, &quality, nullptr);

    if (soxr.handle == nullptr || error != nullptr)
        return false;

    // Feed the whole channel, then flush (null input) until the output is full or the
    // resampler has nothing more to give; the rest of the output stays silent.
    size_t produced = 0;
    size_t consumed = 0;
    const auto wanted = (size_t) numOutput;

    while (consumed < (size_t) numInput && produced < wanted)
    {
        size_t used = 0, done = 0;
        error = soxr_process (soxr.handle, input + consumed, (size_t) numInput - consumed, &used,
                              output + produced, wanted - produced, &done);
        if (error != nullptr)
            break;

        consumed += used;
        produced += done;

        if (used == 0 && done == 0)
            break;
    }

    while (error == nullptr && produced < wanted)
    {
        size_t done = 0;
        error = soxr_process (soxr.handle, nullptr, 0, nullptr, output + produced, wanted - produced, &done);

        if (error != nullptr || done == 0)
            break;

        produced += done;
    }

    if (error != nullptr)
    {
        std::fill (output, output + numOutput, 0.0);
        return false;
    }

    return true;
}

} // namespace ZaVoz

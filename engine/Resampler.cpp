/*
 * Converts one channel with a soxr resampler that is created for this call and deleted at its end.
 * The output is cleared first, then the inputs are checked. The input is copied into a buffer of
 * doubles a chunk at a time and fed to the resampler, then the resampler is flushed with null
 * input until the output is full or it runs dry. Any soxr error clears the output again and
 * returns false.
 */
#include "engine/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ZaVoz
{

namespace
{
    // Owns the soxr_t, so every return after creation deletes it.
    struct SoxrHandle
    {
        soxr_t handle = nullptr;
        ~SoxrHandle() { if (handle != nullptr) soxr_delete (handle); }
    };
}

bool Resampler::convertChannel (const float* input, int numInput, double sourceRate,
                                float* output, int numOutput, double targetRate, float gain)
{
    // With no output there is nothing to write, so this returns true before the rates or input are
    // looked at.
    if (numOutput <= 0)
        return true;

    // Cleared before any check, so every later return leaves silence wherever no converted sample
    // was written.
    std::fill (output, output + numOutput, 0.0f);

    if (! (std::isfinite (sourceRate) && std::isfinite (targetRate) && sourceRate > 0.0 && targetRate > 0.0)
         || numInput < 0 || (numInput > 0 && input == nullptr) || output == nullptr)
        return false;

    if (numInput == 0)
        return true;

    auto quality = soxr_quality_spec (SOXR_32_BITQ | SOXR_LINEAR_PHASE, 0);
    quality.precision = 30.0;
    quality.passband_end = 0.98;

    // Double precision in and out, matching the two chunk buffers of doubles.
    const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_error_t error = nullptr;

    SoxrHandle soxr;
    soxr.handle = soxr_create (sourceRate, targetRate, 1, &error, &io, &quality, nullptr);

    if (soxr.handle == nullptr || error != nullptr)
        return false;

    std::vector<double> in ((size_t) chunkSamples), out ((size_t) chunkSamples);
    const auto total = (size_t) numInput;
    const auto wanted = (size_t) numOutput;
    size_t read = 0;                 // input samples moved into chunks
    size_t chunkUsed = 0, chunkFill = 0;
    size_t produced = 0;

    auto deliver = [&] (size_t done)
    {
        for (size_t i = 0; i < done; ++i)
            output[produced + i] = (float) out[i] * gain;
        produced += done;
    };

    // Feed the whole channel, then flush (null input) until the output is full or the
    // resampler has nothing more to give; the rest of the output stays silent.
    while (produced < wanted)
    {
        // The chunk is used up: refill it from the input, or, once all input is read, leave the
        // rest to the flush loop.
        if (chunkUsed == chunkFill)
        {
            if (read == total)
                break;

            chunkFill = std::min (total - read, in.size());
            for (size_t i = 0; i < chunkFill; ++i)
                in[i] = (double) input[read + i];
            read += chunkFill;
            chunkUsed = 0;
        }

        size_t used = 0, done = 0;
        // soxr may take only part of what is offered; the rest stays at chunkUsed for the next
        // call. Each request is capped at the output still wanted, so produced never passes
        // numOutput.
        error = soxr_process (soxr.handle, in.data() + chunkUsed, chunkFill - chunkUsed, &used,
                              out.data(), std::min (wanted - produced, out.size()), &done);
        if (error != nullptr)
            break;

        chunkUsed += used;
        deliver (done);

        // Neither input taken nor output given: stop feeding and go to the flush.
        if (used == 0 && done == 0)
            break;
    }

    // Null input tells soxr that the input has ended, so it gives out its remaining tail. A done
    // of 0 means it is drained, and the unwritten output stays zero.
    while (error == nullptr && produced < wanted)
    {
        size_t done = 0;
        error = soxr_process (soxr.handle, nullptr, 0, nullptr, out.data(), std::min (wanted - produced, out.size()), &done);

        if (error != nullptr || done == 0)
            break;

        deliver (done);
    }

    // An error discards samples already delivered, so a false result never comes with part of a
    // conversion.
    if (error != nullptr)
    {
        std::fill (output, output + numOutput, 0.0f);
        return false;
    }

    return true;
}

} // namespace ZaVoz

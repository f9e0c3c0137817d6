#pragma once

// Bytes of impulse files whose headers claim more than they hold, for the render-path tests and
// the impulse-file fuzz seeds.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace CraftedImpulseFiles
{
/** A 44-byte WAV header (format 1 = integer PCM, 3 = float) declaring dataBytes of samples,
    followed by the payload actually present. */
inline juce::MemoryBlock wav (int format, int channels, int rate, int bits, std::uint32_t dataBytes,
                              const juce::MemoryBlock& payload = {})
{
    juce::MemoryOutputStream out;
    const int blockAlign = channels * bits / 8;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) format);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out << payload;
    return out.getMemoryBlock();
}

/** 8-bit mono WAV at 1 Hz with 44,000 samples (44,044 bytes): resampled to 48 kHz it would be
    2.1 G samples. */
inline juce::MemoryBlock wavAtOneHertz()
{
    juce::MemoryBlock samples (44000);
    for (size_t i = 0; i < samples.getSize(); ++i)
        samples[i] = (char) (128 + (i % 7 == 0 ? 40 : 0));
    return wav (1, 1, 1, 8, 44000, samples);
}

/** 44 bytes claiming 1 GiB of float samples at 48 kHz. */
inline juce::MemoryBlock wavClaimingOneGigabyte()
{
    return wav (3, 1, 48000, 32, 1u << 30);
}

/** An AIFF file whose header claims 1,000,000 frames of 16-bit mono and holds 8. */
inline juce::MemoryBlock aiffClaimingMoreFrames()
{
    juce::MemoryOutputStream out;
    const int soundBytes = 8 + 2000000;   // as declared
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 8 + 18 + 8 + soundBytes);
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (1);          // channels
    out.writeIntBigEndian (1000000);      // frames
    out.writeShortBigEndian (16);         // bits
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    out.write (rate44100, sizeof (rate44100));
    out.write ("SSND", 4);
    out.writeIntBigEndian (soundBytes);
    out.writeIntBigEndian (0);            // offset
    out.writeIntBigEndian (0);            // block size
    for (int i = 0; i < 8; ++i)
        out.writeShortBigEndian ((short) (i * 1000));
    return out.getMemoryBlock();
}

/** A FLAC file of 256 stereo samples whose stream header claims 64 M (the file is about
    1 KB; no FLAC packs more than about 5,500 samples into a byte). */
inline juce::MemoryBlock flacClaimingMoreSamples()
{
    juce::MemoryBlock bytes;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio (2, 256);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.5f / (float) (i + c + 1));
        writer->writeFromAudioSampleBuffer (audio, 0, 256);
    }

    // STREAMINFO's 36-bit total sample count ends the 8 bytes from offset 18.
    auto* data = static_cast<unsigned char*> (bytes.getData());
    data[21] &= 0xf0;
    data[22] = 0x04;
    data[23] = data[24] = data[25] = 0;
    return bytes;
}

/** A legacy impulse file (blocks, version 2.1) of one channel of numSamples at the given rate. */
inline juce::MemoryBlock legacyImpulse (const juce::String& sampleRate, int numSamples)
{
    juce::MemoryOutputStream out;
    out.writeString ("<TovanImpulseFile version=\"2.1\" samplerate=\"" + sampleRate + "\">"
                     "<IRSamplePool number=\"1\"><AudioSampleData channel=\"0\" NumSamples=\""
                     + juce::String (numSamples) + "\"/></IRSamplePool></TovanImpulseFile>");

    juce::MemoryOutputStream content;
    content.writeString ("AUDIODATA");
    content.writeString ("0");
    content.writeString (juce::String (numSamples));
    for (int i = 0; i < numSamples; ++i)
        content.writeFloat (i == 0 ? 1.0f : 0.5f / (float) (i + 1));

    out.writeString ("BLOCK");
    out.writeString (juce::String ((int) content.getDataSize()));
    out << content.getMemoryBlock();
    return out.getMemoryBlock();
}
} // namespace CraftedImpulseFiles

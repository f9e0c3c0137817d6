#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "processor/TestProductProcessor.h"

using namespace ZaVoz;

// Blocks pushed into the aux send on an audio thread while another thread prepares the
// processor again and again (resizing the receivers' rings) and receivers come and go. Run in
// the ThreadSanitizer build (ZEP2_TSAN) this proves the send's lock covers every ring change.
TEST (AuxSendConcurrency, pushAudioAgainstPrepareAndMatching)
{
    TestSupport::TestProductProcessor p;
    p.prepare (48000.0, 128);

    auto send = p.getAuxManager()->createSend ("Bus", 2, 512, {});
    p.exchangeAuxSends (send, nullptr);
    AuxReceiver::Ptr receiver = new AuxReceiver (send->getId());
    p.getAuxManager()->registerReceiver (receiver);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        auto block = TestSupport::makeConstantBuffer (2, 128, 0.25f);
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.25f, 128);
            p.runBlock (block);
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> out (2, 1024);
    int samplesRead = 0;

    for (int round = 0; round < 200; ++round)
    {
        p.prepare (48000.0, round % 2 == 0 ? 256 : 128);

        if (round % 20 == 0)
        {
            AuxReceiver::Ptr extra = new AuxReceiver (send->getId());
            p.getAuxManager()->registerReceiver (extra);
        }

        const int n = receiver->read (out);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out.getSample (ch, i), 0.25f);
        samplesRead += n;
    }

    // Let the audio thread get some blocks through after the last preparation.
    const int blocksAfterLastPrepare = blocks.load() + 5;
    while (blocks.load() < blocksAfterLastPrepare)
        std::this_thread::yield();

    stop.store (true);
    audio.join();

    samplesRead = receiver->read (out);
    EXPECT_GT (samplesRead, 0);
    for (int i = 0; i < samplesRead; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.25f);
}

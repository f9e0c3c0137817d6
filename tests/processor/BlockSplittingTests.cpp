/*
 * Tests how the processor's block entry splits a host block into pieces around queued jobs. Each
 * RecordingJob logs the block it ran in and how many pieces had been processed before it. The test
 * rebuilds each block as a string that interleaves job marks with pieces written as offset+length,
 * and compares it with the case's expected text. It also requires no allocation during runBlock.
 * Two further tests check that suspended processing clears the buffer, and that MIDI events go to
 * the piece they fall in at piece-relative positions.
 */
#include <gtest/gtest.h>

#include "processor/TestProductProcessor.h"
#include "support/AllocationCounter.h"

using TestSupport::TestProductProcessor;

namespace
{
struct JobRecord
{
    int id = -1;
    int block = -1;        // block during which the job ran
    int piecesBefore = -1; // pieces processed (over the whole run) before it ran
};

/** Records when the block entry runs it. */
class RecordingJob : public ZaVoz::ZNAudioProcessor::Job
{
public:
    RecordingJob (TestProductProcessor& p, int delaySamples, int jobId, const int& blockIndex, std::vector<JobRecord>& log)
        : Job (p, delaySamples), processor (p), id (jobId), currentBlock (blockIndex), records (log) {}

    void execute() override
    {
        // Pushing only while there is spare capacity keeps the log from reallocating inside
        // runBlock, which the zero-allocation check would count; records beyond the reserved 16
        // are dropped.
        if (records.size() < records.capacity())
            records.push_back ({ id, currentBlock, (int) processor.pieces.size() });
    }

private:
    TestProductProcessor& processor;
    const int id;
    // Held by reference so the job sees the block index the test loop sets before each runBlock.
    const int& currentBlock;
    std::vector<JobRecord>& records;
};

struct SplitCase
{
    const char* name;
    std::vector<int> jobDelays;  // queued in this order before the first block
    std::vector<int> blockSizes;
    const char* expected;        // per block: pieces as offset+length, jobs as J<id>
};

// Worked example: delays 10 and 20 count from the previous job, so J0 runs at sample 10 and J1 at
// 30, leaving pieces 0+10, 10+20 and 30+34. A delay of 100 over two 64-sample blocks falls at
// sample 36 of the second block.
const SplitCase splitCases[] = {
    { "no jobs", {}, { 64 }, "[0+64]" },
    { "delay 0 runs before the first sample", { 0 }, { 64 }, "[J0 0+64]" },
    { "jobs due at the same sample run together", { 10, 0, 0 }, { 64 }, "[0+10 J0 J1 J2 10+54]" },
    { "delays count from the previous job", { 10, 20 }, { 64 }, "[0+10 J0 10+20 J1 30+34]" },
    { "a 0-sample block runs nothing", { 0 }, { 0, 64 }, "[] [J0 0+64]" },
    { "a delay longer than the block waits for the next", { 100 }, { 64, 64 }, "[0+64] [0+36 J0 36+28]" },
    { "a job due at the block end runs there, the next one waits for samples", { 64, 0 }, { 64, 64 }, "[0+64 J0] [J1 0+64]" },
};
}

TEST (BlockSplitting, piecesAndJobsFollowTheQueuedDelays)
{
    for (const auto& c : splitCases)
    {
        SCOPED_TRACE (c.name);
        TestProductProcessor p;
        p.prepare (48000.0, 128);

        int blockIndex = -1;
        std::vector<JobRecord> records;
        // Reserving before any block runs gives the log its fixed capacity, which execute relies
        // on.
        records.reserve (16);

        for (size_t i = 0; i < c.jobDelays.size(); ++i)
            ASSERT_TRUE (p.addJob (std::make_unique<RecordingJob> (p, c.jobDelays[i], (int) i, blockIndex, records)));

        std::vector<juce::AudioBuffer<float>> buffers;
        for (int size : c.blockSizes)
            buffers.push_back (TestSupport::makeConstantBuffer (2, size, 0.5f));

        std::vector<size_t> firstPieceOfBlock;
        size_t allocations = 0;

        for (size_t b = 0; b < buffers.size(); ++b)
        {
            blockIndex = (int) b;
            firstPieceOfBlock.push_back (p.pieces.size());
            // The counter covers only runBlock; the buffers and the log were allocated before it.
            TestSupport::ScopedAllocationCounter counter;
            p.runBlock (buffers[b]);
            allocations += counter.getCount();
        }
        firstPieceOfBlock.push_back (p.pieces.size());

        juce::StringArray blocks;

        for (size_t b = 0; b < buffers.size(); ++b)
        {
            juce::StringArray tokens;

            // Runs one index past the block's last piece, so a job that ran after the final piece,
            // with piecesBefore equal to the next block's first piece, is shown at the end of this
            // block.
            for (size_t piece = firstPieceOfBlock[b]; piece <= firstPieceOfBlock[b + 1]; ++piece)
            {
                for (const auto& r : records)
                    if (r.block == (int) b && r.piecesBefore == (int) piece)
                        tokens.add ("J" + juce::String (r.id));

                if (piece < firstPieceOfBlock[b + 1])
                {
                    const auto& pc = p.pieces[piece];
                    // The offset is the piece's data pointer minus the start of channel 0,
                    // measured in samples.
                    tokens.add (juce::String (pc.data - buffers[b].getReadPointer (0)) + "+" + juce::String (pc.numSamples));
                    EXPECT_TRUE (pc.denormalsFlushed);
                }
            }

            blocks.add ("[" + tokens.joinIntoString (" ") + "]");
        }

        EXPECT_EQ (blocks.joinIntoString (" ").toStdString(), c.expected);
        EXPECT_EQ (allocations, 0u) << "the block entry allocated";
    }
}

TEST (BlockSplitting, suspendedProcessingClearsThePieceInsteadOfProcessingIt)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);
    auto buffer = TestSupport::makeConstantBuffer (2, 64, 0.5f);
    juce::MidiBuffer midi;

    // The flag set while a block runs (the client checked it before the call).
    p.suspendProcessing (true);
    p.processBlock (buffer, midi);
    p.suspendProcessing (false);

    EXPECT_TRUE (p.pieces.empty());
    // No piece reached processing, and the 0.5 input was replaced by silence.
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (BlockSplitting, midiEventsFollowTheirPieceAtPiecePositions)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);
    // The delay is given in seconds: 20 / 48000 s at the prepared 48 kHz is 20 samples.
    ASSERT_TRUE (p.addFadeLevelJob (20.0f / 48000.0f, 0.001f, 1.0f)); // splits the block at sample 20

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 0.5f), 19);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.5f), 40);

    auto buffer = TestSupport::makeConstantBuffer (2, 64, 0.5f);
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, midi);
    }

    ASSERT_EQ (p.pieces.size(), 2u);
    // The events at 5 and 19 fall in the first piece, which covers samples 0 to 19.
    EXPECT_EQ (p.pieces[0].numMidiEvents, 2);
    EXPECT_EQ (p.pieces[0].firstMidiPosition, 5);
    EXPECT_EQ (p.pieces[1].numMidiEvents, 1);
    EXPECT_EQ (p.pieces[1].firstMidiPosition, 20) << "40 in the block, 20 in the piece that starts at 20";
    EXPECT_EQ (midi.getNumEvents(), 3) << "the host's events are left as they were";
}

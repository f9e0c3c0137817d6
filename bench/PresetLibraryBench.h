#pragma once

// The preset library's cost to the product editor (PresetLibraryBench.cpp): the table that the
// benchmark executable prints at the end of a run in which those benchmarks ran.

namespace PresetLibraryBench
{
/** Prints the table of medians with the goals; nothing when the benchmarks did not run. */
void printSummary();
}

#pragma once

// The preset library's cost to the product editor (PresetLibraryBench.cpp): the table that the
// benchmark executable prints at the end of a run in which those benchmarks ran.

namespace PresetLibraryBench
{
/** Prints the table of medians with the goals; nothing when the benchmarks did not run. */
void printSummary();

/** The child process of EditorPresetLibrary_FirstOpen: when the arguments are
    "--preset-library-first-open ROOT", opens the editor once on the library with that settings
    root, prints "first-open-ms" and the time, and returns true (main then ends). */
bool runFirstOpenChild (int argc, char** argv);
}

// Runs seed corpora through the fuzz target bodies with any compiler, so that CI replays them
// as ordinary tests:
//   zep2_fuzz_replay <target> <file or folder>...
//   zep2_fuzz_replay --make-seeds <corpus root> <mp3 fixture>

#include "FuzzTargets.h"

#include <iostream>

namespace ZEP2Fuzz
{
// Built on the first call and shared after that. main picks a target by exact name, so each name
// here is what the first argument must match.
const std::vector<Target>& allTargets()
{
    static const std::vector<Target> targets {
        { "valueTree", &valueTree },
        { "legacyImpulse", &legacyImpulse },
        { "mp3", &mp3 },
        { "settingsFile", &settingsFile },
        { "skinAppearance", &skinAppearance },
        { "impulseFile", &impulseFile },
    };
    return targets;
}
}

int main (int argc, char** argv)
{
    // Seed mode needs exactly a corpus root and an MP3 fixture. Because of &&, the library seeds
    // are written only when the first set succeeded, and either failure exits with 1.
    if (argc == 4 && juce::String (argv[1]) == "--make-seeds")
    {
        const bool ok = ZEP2Fuzz::makeSeeds (juce::File (argv[2]), juce::File (argv[3]))
                        && ZEP2Fuzz::makeLibrarySeeds (juce::File (argv[2]), juce::File (argv[3]));
        return ok ? 0 : 1;
    }

    if (argc < 3)
    {
        std::cerr << "usage: zep2_fuzz_replay <target> <file or folder>...\n";
        return 2;
    }

    const ZEP2Fuzz::Target* target = nullptr;
    // There is no break: if two targets shared a name, the last one would be used.
    for (const auto& t : ZEP2Fuzz::allTargets())
        if (juce::String (argv[1]) == t.name)
            target = &t;

    if (target == nullptr)
    {
        std::cerr << "unknown target " << argv[1] << "\n";
        return 2;
    }

    int inputs = 0;
    for (int i = 2; i < argc; ++i)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        juce::Array<juce::File> files;

        // Relative arguments are taken from the working folder, and a folder is searched
        // recursively.
        if (path.isDirectory())
            files = path.findChildFiles (juce::File::findFiles, true);
        else
            files.add (path);

        // Sorting makes the replay order the same on every run.
        files.sort();

        for (const auto& f : files)
        {
            juce::MemoryBlock data;
            if (! f.loadFileAsData (data))
            {
                std::cerr << "cannot read " << f.getFullPathName() << "\n";
                // An unreadable file stops the whole run with 1 rather than being skipped.
                return 1;
            }

            target->run (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
            ++inputs;
        }
    }

    std::cout << target->name << ": " << inputs << " inputs replayed\n";
    // Replaying nothing fails, so an empty folder or a wrong path cannot pass as a success.
    return inputs > 0 ? 0 : 1;
}

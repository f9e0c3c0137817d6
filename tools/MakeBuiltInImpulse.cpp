// Writes the product's built-in impulse response (resources/BuiltInImpulse.tovan3).
// Usage: make_builtin_impulse <output file>

#include "impulses/BuiltInImpulse.h"

#include <iostream>

// Writes BuiltInImpulse::generateData() to the file named by the single argument, with relative
// paths resolved against the working directory. It exits with 2 on wrong usage, 1 if the write
// fails and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_builtin_impulse <output file>\n";
        return 2;
    }

    const auto data = ZaVoz::BuiltInImpulse::generateData();
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! out.replaceWithData (data.getData(), data.getSize()))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << data.getSize() << " bytes to " << out.getFullPathName() << "\n";
    return 0;
}

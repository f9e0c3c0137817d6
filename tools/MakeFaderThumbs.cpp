// Writes the three fader thumb pictures, resources/FaderThumb2.png, FaderThumb3.png and
// FaderThumb4.png. Run once when the pictures change; the output is checked in unchanged and
// compiled into the library (a test redraws them and compares).
//
//   make_fader_thumbs <output folder>

#include <juce_graphics/juce_graphics.h>

#include "ui/widgets/FaderThumbArt.h"

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: make_fader_thumbs <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (int number : { 2, 3, 4 })
    {
        const auto file = folder.getChildFile ("FaderThumb" + juce::String (number) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (ZaVoz::FaderThumbArt::draw (number), out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}

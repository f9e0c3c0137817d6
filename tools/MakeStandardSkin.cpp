// Writes the product's standard skin text, resources/StandardSkin.xml. Run once when the standard
// colours change; the output is checked in unchanged and compiled into the library.
//
//   make_standard_skin <output file>

#include <juce_core/juce_core.h>

#include "ui/skins/SkinColourIds.h"

namespace
{
using namespace ZaVoz::SkinColourIds;

// One colour to write: the id it is registered under, its ARGB value and the saved flag.
struct StandardColour
{
    // A reference to an Identifier from SkinColourIds; the same object is the key that findGroup
    // matches against the registry.
    const juce::Identifier& id;
    // Alpha is in the top byte, as in 0x7f000000 for the slider indicator.
    juce::uint32 argb;
    bool colourInitialized; // kept as the skin was saved; installing it as defaults ignores it
};

// The standard skin's colours of the flat-design, spectrum-display and diagram groups, in the
// skin database's registration order.
const StandardColour standardColours[] = {
        { FlatDesign_Text, 0xffffffff, false },
        { FlatDesign_Default_Background, 0xffffffff, false },
        { FlatDesign_Top_Gradient_1, 0xff88b3ed, false },
        { FlatDesign_Top_Gradient_2, 0xff88b3ed, false },
        { FlatDesign_Top_Bottom_Line, 0xff959595, false },
        { FlatDesign_Surface_Top_Line, 0xffffffff, false },
        { FlatDesign_Surface_Gradient_1, 0xff000000, false },
        { FlatDesign_Surface_Gradient_2, 0xff88b3ed, false },
        { FlatDesign_Surface_Gradient_3, 0xff88b3ed, false },
        { FlatDesign_Surface_Bottom_line, 0xff000000, false },
        { FlatDesign_Bottom_TopLine, 0xff000000, false },
        { FlatDesign_Bottom_Gradient_1, 0xff2c7eba, false },
        { FlatDesign_Bottom_Gradient_2, 0xff2c7eba, false },
        { FlatDesign_Surface_Text, 0xffffffff, false },
        { FlatDesign_Surface_Button_1, 0xffd4d4d4, false },
        { FlatDesign_Surface_Button_1_Text, 0xff000000, false },
        { FlatDesign_Surface_Button_1_Active, 0xffffffff, false },
        { FlatDesign_Surface_Button_2, 0xffbfbfbf, false },
        { FlatDesign_Surface_Button_2_Text, 0xff000000, false },
        { FlatDesign_Surface_Button_2_Active, 0xffffffff, false },
        { FlatDesign_Surface_Button_3, 0xffd9d9d9, false },
        { FlatDesign_Surface_Button_3_Text, 0xff000000, false },
        { FlatDesign_Surface_Button_3_Active, 0xffffffff, false },
        { FlatDesign_Bottom_Button, 0xfff3f3f3, false },
        { FlatDesign_Bottom_Button_Text, 0xff000000, false },
        { FlatDesign_Bottom_Button_Active, 0xffffffff, false },
        { FlatDesign_Top_Button, 0xfff3f3f3, false },
        { FlatDesign_Top_Button_Text, 0xff000000, false },
        { FlatDesign_Top_Button_Active, 0xffa6a6a6, false },
        { FlatDesign_Foldable_Panel_Gradient_1, 0xffdedede, false },
        { FlatDesign_Foldable_Panel_Gradient_2, 0xfff6f6f6, false },
        { FlatDesign_Foldable_Panel_Text, 0xff000000, false },
        { FlatDesign_Slider, 0xffffffff, false },
        { FlatDesign_Slider_Indicator, 0x7f000000, false },
        { FlatDesign_Slider_Marker, 0xff000000, false },
        { FlatDesign_Fader_Gradient_1, 0xffbfbfbf, false },
        { FlatDesign_Fader_Gradient_2, 0xffd9d9d9, false },
        { FlatDesign_Fader_Gradient_3, 0xffbfbfbf, false },
        { FlatDesign_Fader_Outline, 0xffffffff, true },
        { FlatDesign_Fader_Spike, 0xff566c83, false },
        { FlatDesign_Fader_Marker, 0xffd8d8d8, true },
        { FlatDesign_Fader_Ripple, 0x13000000, false },
        { FlatDesign_Combo_Box_Background, 0xffd3d3d3, false },
        { FlatDesign_Combo_Box_Button, 0xffadd8e6, false },
        { FlatDesign_Combo_Box_Outline, 0xff0000ff, false },
        { FlatDesign_Combo_Box_Text, 0xff000000, false },
        { FlatDesign_File_Tree_Text, 0xff000000, false },
        { FlatDesign_File_Tree_Lines, 0xff000000, false },
        { FlatDesign_Level_Meter_Outline, 0xff5fb2df, false },
        { FlatDesign_Level_Meter_Green, 0xff5fb2df, false },
        { FlatDesign_Level_Meter_Yellow, 0xff5fb2df, false },
        { FlatDesign_Level_Meter_Red, 0xfff10101, false },
        { FlatDesign_Level_Meter_Background, 0xff000000, false },
        { Spectrum_Display_Background_Top, 0xffb1c9e9, false },
        { Spectrum_Display_Background_Bottom, 0xffd1e2f9, false },
        { Spectrum_Display_Outer_Background_Top, 0xffffffff, false },
        { Spectrum_Display_Outer_Background_Bottom, 0xffffffff, false },
        { Spectrum_Display_Outer_Background, 0xffffffff, false },
        { Spectrum_Display_Lines_and_Text, 0xff000000, false },
        { Spectrum_Display_Outline_Top, 0xff000000, false },
        { Spectrum_Display_Outline_Bottom, 0xff000000, false },
        { Spectrum_Display_Setup_Combo_Box_Background, 0xffd3d3d3, false },
        { Spectrum_Display_Setup_Combo_Box_Button, 0xff808080, false },
        { Spectrum_Display_Setup_Combo_Box_Text, 0xff000000, false },
        { Spectrum_Display_Setup_Button, 0xffd3d3d3, false },
        { Spectrum_Display_Setup_Button_Active, 0xff808080, false },
        { Spectrum_Display_Setup_Button_Text, 0xffffffff, false },
        { Diagram_Background, 0xffffffff, false },
        { Diagram_Lines, 0xff000000, false },
        { Diagram_NegativeLines, 0xffff0000, false },
        { Diagram_Treshold, 0xffff0000, false },
        { Diagram_Outline, 0xff000000, false },
        { Diagram_Labels, 0xff565656, false },
        { Diagram_Marker, 0xffff0000, false },
};

// Searches the registered default colours linearly for the entry with this id and returns the
// address of that entry's group, or nullptr when the id is not registered.
const juce::Identifier* findGroup (const juce::Identifier& id)
{
    for (auto& entry : getDefaultColours())
        if (entry.id == id)
            return &entry.group;
    return nullptr;
}
} // namespace

// Builds a Skin element with a fixed name and one Colours child, which holds a c element for each
// standardColours entry in array order, then writes it to the file given as the only argument. An
// id missing from the registry stops the program with exit code 1 before anything is written;
// wrong usage returns 2.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: make_standard_skin <output file>\n";
        return 2;
    }

    juce::XmlElement skin ("Skin");
    skin.setAttribute ("name", "cool2 2");
    auto* colours = skin.createNewChildElement ("Colours");

    for (auto& c : standardColours)
    {
        // The group written for each colour comes from the registry, not from this table, so every
        // listed id must be registered.
        auto* group = findGroup (c.id);
        if (group == nullptr)
        {
            std::cerr << "unregistered colour id " << c.id.toString() << "\n";
            return 1;
        }

        auto* e = colours->createNewChildElement ("c");
        e->setAttribute ("id", c.id.toString());
        // The int cast feeds toHexString, and paddedLeft fills the result to eight digits with
        // leading zeros whenever fewer digits come out.
        e->setAttribute ("colour", juce::String::toHexString ((int) c.argb).paddedLeft ('0', 8));
        // Stored as the number 1 or 0.
        e->setAttribute ("colourInitialized", c.colourInitialized ? 1 : 0);
        e->setAttribute ("group", group->toString());
    }

    // JUCE's default document format: XML declaration, CR LF line ends, attributes wrapped at 60.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Relative paths resolve against the working directory; if writeTo returns false, the program
    // exits with code 1.
    if (! skin.writeTo (output))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

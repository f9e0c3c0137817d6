/*
 * Defines the juce::Identifier keys under which skin colours are stored and looked up, together
 * with the table of built-in defaults. A key's C++ name and its string can differ: most FlatDesign
 * strings have a double underscore ("FlatDesign__Text"), while the combo box, file tree and level
 * meter strings have a single one. Identifier equality compares these strings, so the string, not
 * the C++ name, decides which skin entry matches. getDefaultColours pairs each colour id with one
 * of the group ids and an ARGB default.
 */
#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{
namespace SkinColourIds
{
// Group ids; table entries name one of them as their group, and none of them appears as a colour.
const juce::Identifier ToolTipColourGroup ("ToolTipColourGroup");
const juce::Identifier HostColourGroup ("HostColourGroup");
const juce::Identifier FlatDesignColourGroup ("FlatDesignColourGroup");
const juce::Identifier SpectrumDisplayColourGroup ("SpectrumDisplayColourGroup");
const juce::Identifier DiagramColourGroup ("DiagramColourGroup");
// The odd one among the group ids: it ends in DisplayGroup, and the waveform entries use it
// exactly as spelled.
const juce::Identifier ScrollingWaveform_DisplayGroup ("ScrollingWaveform_DisplayGroup");

// The only colour in ToolTipColourGroup.
const juce::Identifier Tool_Tip_Colour ("Tool_Tip_Colour");

// The two wire colours in HostColourGroup.
const juce::Identifier Plugin_Host_Audio_Wire_Colour ("Plugin_Host_Audio_Wire_Colour");
const juce::Identifier Plugin_Host_Midi_Wire_Colour ("Plugin_Host_Midi_Wire_Colour");

// From here on, each C++ name has one underscore fewer after FlatDesign than its string. Changing
// a string changes the key itself, so a skin saved under the old string would no longer match.
const juce::Identifier FlatDesign_Text ("FlatDesign__Text");
const juce::Identifier FlatDesign_Default_Background ("FlatDesign__Default_Background");
const juce::Identifier FlatDesign_Top_Gradient_1 ("FlatDesign__Top_Gradient_1");
const juce::Identifier FlatDesign_Top_Gradient_2 ("FlatDesign__Top_Gradient_2");
// Top_Bottom_Line and Surface_Top_Line spell out "Top_Line"; compare Bottom_TopLine below.
const juce::Identifier FlatDesign_Top_Bottom_Line ("FlatDesign__Top_Bottom_Line");
const juce::Identifier FlatDesign_Surface_Top_Line ("FlatDesign__Surface_Top_Line");
const juce::Identifier FlatDesign_Surface_Gradient_1 ("FlatDesign__Surface_Gradient_1");
const juce::Identifier FlatDesign_Surface_Gradient_2 ("FlatDesign__Surface_Gradient_2");
const juce::Identifier FlatDesign_Surface_Gradient_3 ("FlatDesign__Surface_Gradient_3");
// The lowercase "line" is part of both the C++ name and the string; identifier matching is
// case-sensitive, so it must stay as written.
const juce::Identifier FlatDesign_Surface_Bottom_line ("FlatDesign__Surface_Bottom_line");
// "TopLine" has no underscore here, unlike the other top-line ids; the string keeps the same
// spelling.
const juce::Identifier FlatDesign_Bottom_TopLine ("FlatDesign__Bottom_TopLine");
const juce::Identifier FlatDesign_Bottom_Gradient_1 ("FlatDesign__Bottom_Gradient_1");
const juce::Identifier FlatDesign_Bottom_Gradient_2 ("FlatDesign__Bottom_Gradient_2");
const juce::Identifier FlatDesign_Surface_Text ("FlatDesign__Surface_Text");
// Each button family has three ids: the face colour, its text, and an _Active variant.
const juce::Identifier FlatDesign_Surface_Button_1 ("FlatDesign__Surface_Button_1");
const juce::Identifier FlatDesign_Surface_Button_1_Text ("FlatDesign__Surface_Button_1_Text");
const juce::Identifier FlatDesign_Surface_Button_1_Active ("FlatDesign__Surface_Button_1_Active");
const juce::Identifier FlatDesign_Surface_Button_2 ("FlatDesign__Surface_Button_2");
const juce::Identifier FlatDesign_Surface_Button_2_Text ("FlatDesign__Surface_Button_2_Text");
const juce::Identifier FlatDesign_Surface_Button_2_Active ("FlatDesign__Surface_Button_2_Active");
const juce::Identifier FlatDesign_Surface_Button_3 ("FlatDesign__Surface_Button_3");
const juce::Identifier FlatDesign_Surface_Button_3_Text ("FlatDesign__Surface_Button_3_Text");
const juce::Identifier FlatDesign_Surface_Button_3_Active ("FlatDesign__Surface_Button_3_Active");
const juce::Identifier FlatDesign_Bottom_Button ("FlatDesign__Bottom_Button");
const juce::Identifier FlatDesign_Bottom_Button_Text ("FlatDesign__Bottom_Button_Text");
const juce::Identifier FlatDesign_Bottom_Button_Active ("FlatDesign__Bottom_Button_Active");
const juce::Identifier FlatDesign_Top_Button ("FlatDesign__Top_Button");
const juce::Identifier FlatDesign_Top_Button_Text ("FlatDesign__Top_Button_Text");
const juce::Identifier FlatDesign_Top_Button_Active ("FlatDesign__Top_Button_Active");
// The foldable panel has two gradient stops and a text colour.
const juce::Identifier FlatDesign_Foldable_Panel_Gradient_1 ("FlatDesign__Foldable_Panel_Gradient_1");
const juce::Identifier FlatDesign_Foldable_Panel_Gradient_2 ("FlatDesign__Foldable_Panel_Gradient_2");
const juce::Identifier FlatDesign_Foldable_Panel_Text ("FlatDesign__Foldable_Panel_Text");
// The three ids FlatLookAndFeel uses for the body, value arc and pointer of rotary sliders.
const juce::Identifier FlatDesign_Slider ("FlatDesign__Slider");
const juce::Identifier FlatDesign_Slider_Indicator ("FlatDesign__Slider_Indicator");
const juce::Identifier FlatDesign_Slider_Marker ("FlatDesign__Slider_Marker");
// Fader ids: three gradient stops, then outline, spike, marker and ripple.
const juce::Identifier FlatDesign_Fader_Gradient_1 ("FlatDesign__Fader_Gradient_1");
const juce::Identifier FlatDesign_Fader_Gradient_2 ("FlatDesign__Fader_Gradient_2");
const juce::Identifier FlatDesign_Fader_Gradient_3 ("FlatDesign__Fader_Gradient_3");
const juce::Identifier FlatDesign_Fader_Outline ("FlatDesign__Fader_Outline");
const juce::Identifier FlatDesign_Fader_Spike ("FlatDesign__Fader_Spike");
const juce::Identifier FlatDesign_Fader_Marker ("FlatDesign__Fader_Marker");
const juce::Identifier FlatDesign_Fader_Ripple ("FlatDesign__Fader_Ripple");
// From here to the end of the FlatDesign block the strings have a single underscore after
// FlatDesign, the same as the C++ names.
const juce::Identifier FlatDesign_Combo_Box_Background ("FlatDesign_Combo_Box_Background");
const juce::Identifier FlatDesign_Combo_Box_Button ("FlatDesign_Combo_Box_Button");
const juce::Identifier FlatDesign_Combo_Box_Outline ("FlatDesign_Combo_Box_Outline");
const juce::Identifier FlatDesign_Combo_Box_Text ("FlatDesign_Combo_Box_Text");
const juce::Identifier FlatDesign_File_Tree_Text ("FlatDesign_File_Tree_Text");
const juce::Identifier FlatDesign_File_Tree_Lines ("FlatDesign_File_Tree_Lines");
// Level meter ids; the table gives the outline alpha 0.
const juce::Identifier FlatDesign_Level_Meter_Outline ("FlatDesign_Level_Meter_Outline");
const juce::Identifier FlatDesign_Level_Meter_Green ("FlatDesign_Level_Meter_Green");
const juce::Identifier FlatDesign_Level_Meter_Yellow ("FlatDesign_Level_Meter_Yellow");
const juce::Identifier FlatDesign_Level_Meter_Red ("FlatDesign_Level_Meter_Red");
const juce::Identifier FlatDesign_Level_Meter_Background ("FlatDesign_Level_Meter_Background");

// Spectrum display ids; in the table all of them are in SpectrumDisplayColourGroup.
const juce::Identifier Spectrum_Display_Background_Top ("Spectrum_Display_Background_Top");
const juce::Identifier Spectrum_Display_Background_Bottom ("Spectrum_Display_Background_Bottom");
const juce::Identifier Spectrum_Display_Outer_Background_Top ("Spectrum_Display_Outer_Background_Top");
const juce::Identifier Spectrum_Display_Outer_Background_Bottom ("Spectrum_Display_Outer_Background_Bottom");
const juce::Identifier Spectrum_Display_Outer_Background ("Spectrum_Display_Outer_Background");
const juce::Identifier Spectrum_Display_Lines_and_Text ("Spectrum_Display_Lines_and_Text");
const juce::Identifier Spectrum_Display_Outline_Top ("Spectrum_Display_Outline_Top");
const juce::Identifier Spectrum_Display_Outline_Bottom ("Spectrum_Display_Outline_Bottom");
// The setup combo box and setup button of the spectrum display have their own ids, separate from
// the FlatDesign combo box and button ids.
const juce::Identifier Spectrum_Display_Setup_Combo_Box_Background ("Spectrum_Display_Setup_Combo_Box_Background");
const juce::Identifier Spectrum_Display_Setup_Combo_Box_Button ("Spectrum_Display_Setup_Combo_Box_Button");
const juce::Identifier Spectrum_Display_Setup_Combo_Box_Text ("Spectrum_Display_Setup_Combo_Box_Text");
const juce::Identifier Spectrum_Display_Setup_Button ("Spectrum_Display_Setup_Button");
const juce::Identifier Spectrum_Display_Setup_Button_Active ("Spectrum_Display_Setup_Button_Active");
const juce::Identifier Spectrum_Display_Setup_Button_Text ("Spectrum_Display_Setup_Button_Text");

// Diagram ids; "Diagram_Treshold" is spelled the same way in its string, so that spelling is the
// key.
const juce::Identifier Diagram_Background ("Diagram_Background");
const juce::Identifier Diagram_Lines ("Diagram_Lines");
const juce::Identifier Diagram_NegativeLines ("Diagram_NegativeLines");
const juce::Identifier Diagram_Treshold ("Diagram_Treshold");
const juce::Identifier Diagram_Outline ("Diagram_Outline");
const juce::Identifier Diagram_Labels ("Diagram_Labels");
const juce::Identifier Diagram_Marker ("Diagram_Marker");

// Scrolling waveform ids; the plain Waveform id and the four numbered ones are separate keys.
const juce::Identifier Scrolling_Waveform_Background ("Scrolling_Waveform_Background");
const juce::Identifier Scrolling_Waveform_Waveform ("Scrolling_Waveform_Waveform");
const juce::Identifier Scrolling_Waveform_Waveform1 ("Scrolling_Waveform_Waveform1");
const juce::Identifier Scrolling_Waveform_Waveform2 ("Scrolling_Waveform_Waveform2");
const juce::Identifier Scrolling_Waveform_Waveform3 ("Scrolling_Waveform_Waveform3");
const juce::Identifier Scrolling_Waveform_Waveform4 ("Scrolling_Waveform_Waveform4");
const juce::Identifier Scrolling_Waveform_Outline ("Scrolling_Waveform_Outline");
const juce::Identifier Scrolling_Waveform_Labels ("Scrolling_Waveform_Labels");

// The only colour id here with no entry in getDefaultColours, and so with no group or default in
// that table.
const juce::Identifier Plugin_Selector_Tabulator_Background ("Plugin_Selector_Tabulator_Background");

// Defaults are written as ARGB literals: derived values (grey levels, alpha 0.5, darker by 0.4)
// would round differently in this JUCE version than the colours the skins were made against.
const std::vector<DefaultColour>& getDefaultColours()
{
    // Built on the first call and returned by reference, so every caller shares one vector for the
    // life of the process; C++ runs this initialisation only once, even if two threads make the
    // first call together. Entries follow the order of the declarations above, and each id's group
    // matches the block it is declared in. The top byte of each literal is alpha: 0x7f is 127, so
    // 127 / 255 is about 0.498, where 0.5 * 255 would be 127.5.
    static const std::vector<DefaultColour> table {
        { Tool_Tip_Colour, ToolTipColourGroup, 0xff008000 },
        { Plugin_Host_Audio_Wire_Colour, HostColourGroup, 0xffffa500 },
        { Plugin_Host_Midi_Wire_Colour, HostColourGroup, 0xff87cefa },
        { FlatDesign_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Default_Background, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Top_Gradient_1, FlatDesignColourGroup, 0xff2c7eba },
        { FlatDesign_Top_Gradient_2, FlatDesignColourGroup, 0xff8095e5 },
        { FlatDesign_Top_Bottom_Line, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Surface_Top_Line, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Surface_Gradient_1, FlatDesignColourGroup, 0xffdedede },
        { FlatDesign_Surface_Gradient_2, FlatDesignColourGroup, 0xfff6f6f6 },
        { FlatDesign_Surface_Gradient_3, FlatDesignColourGroup, 0xffebebeb },
        { FlatDesign_Surface_Bottom_line, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Bottom_TopLine, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Bottom_Gradient_1, FlatDesignColourGroup, 0xff2c7eba },
        { FlatDesign_Bottom_Gradient_2, FlatDesignColourGroup, 0xff2c7eba },
        { FlatDesign_Surface_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Surface_Button_1, FlatDesignColourGroup, 0xffd4d4d4 }, // grey level 0.83
        { FlatDesign_Surface_Button_1_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Surface_Button_1_Active, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Surface_Button_2, FlatDesignColourGroup, 0xffbfbfbf }, // grey level 0.75
        { FlatDesign_Surface_Button_2_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Surface_Button_2_Active, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Surface_Button_3, FlatDesignColourGroup, 0xffd9d9d9 }, // grey level 0.85
        { FlatDesign_Surface_Button_3_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Surface_Button_3_Active, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Bottom_Button, FlatDesignColourGroup, 0xfff3f3f3 }, // grey level 0.95
        { FlatDesign_Bottom_Button_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Bottom_Button_Active, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Top_Button, FlatDesignColourGroup, 0xfff3f3f3 }, // grey level 0.95
        { FlatDesign_Top_Button_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Top_Button_Active, FlatDesignColourGroup, 0xffa6a6a6 }, // grey level 0.65
        { FlatDesign_Foldable_Panel_Gradient_1, FlatDesignColourGroup, 0xffdedede },
        { FlatDesign_Foldable_Panel_Gradient_2, FlatDesignColourGroup, 0xfff6f6f6 },
        { FlatDesign_Foldable_Panel_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Slider, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Slider_Indicator, FlatDesignColourGroup, 0x7f000000 }, // black with alpha 0.5
        { FlatDesign_Slider_Marker, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Fader_Gradient_1, FlatDesignColourGroup, 0xffb9b9b9 },
        { FlatDesign_Fader_Gradient_2, FlatDesignColourGroup, 0xffffffff },
        { FlatDesign_Fader_Gradient_3, FlatDesignColourGroup, 0xff848484 }, // 0xffb9b9b9 darker by 0.4
        { FlatDesign_Fader_Outline, FlatDesignColourGroup, 0x7f808080 }, // 0xff808080 with alpha 0.5
        { FlatDesign_Fader_Spike, FlatDesignColourGroup, 0x7f000000 }, // black with alpha 0.5
        { FlatDesign_Fader_Marker, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Fader_Ripple, FlatDesignColourGroup, 0xff808080 },
        { FlatDesign_Combo_Box_Background, FlatDesignColourGroup, 0xffd3d3d3 },
        { FlatDesign_Combo_Box_Button, FlatDesignColourGroup, 0xffadd8e6 },
        { FlatDesign_Combo_Box_Outline, FlatDesignColourGroup, 0xff0000ff },
        { FlatDesign_Combo_Box_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_File_Tree_Text, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_File_Tree_Lines, FlatDesignColourGroup, 0xff000000 },
        { FlatDesign_Level_Meter_Outline, FlatDesignColourGroup, 0x00000000 },
        { FlatDesign_Level_Meter_Green, FlatDesignColourGroup, 0xff32cd32 },
        { FlatDesign_Level_Meter_Yellow, FlatDesignColourGroup, 0xffffff00 },
        { FlatDesign_Level_Meter_Red, FlatDesignColourGroup, 0xffff0000 },
        { FlatDesign_Level_Meter_Background, FlatDesignColourGroup, 0xff000000 },
        { Spectrum_Display_Background_Top, SpectrumDisplayColourGroup, 0xffffffff },
        { Spectrum_Display_Background_Bottom, SpectrumDisplayColourGroup, 0xffffffff },
        { Spectrum_Display_Outer_Background_Top, SpectrumDisplayColourGroup, 0xffffffff },
        { Spectrum_Display_Outer_Background_Bottom, SpectrumDisplayColourGroup, 0xffffffff },
        { Spectrum_Display_Outer_Background, SpectrumDisplayColourGroup, 0xffffffff },
        { Spectrum_Display_Lines_and_Text, SpectrumDisplayColourGroup, 0xff000000 },
        { Spectrum_Display_Outline_Top, SpectrumDisplayColourGroup, 0xff000000 },
        { Spectrum_Display_Outline_Bottom, SpectrumDisplayColourGroup, 0xff000000 },
        { Spectrum_Display_Setup_Combo_Box_Background, SpectrumDisplayColourGroup, 0xffd3d3d3 },
        { Spectrum_Display_Setup_Combo_Box_Button, SpectrumDisplayColourGroup, 0xff808080 },
        { Spectrum_Display_Setup_Combo_Box_Text, SpectrumDisplayColourGroup, 0xff000000 },
        { Spectrum_Display_Setup_Button, SpectrumDisplayColourGroup, 0xffd3d3d3 },
        { Spectrum_Display_Setup_Button_Active, SpectrumDisplayColourGroup, 0xff808080 },
        { Spectrum_Display_Setup_Button_Text, SpectrumDisplayColourGroup, 0xffffffff },
        { Diagram_Background, DiagramColourGroup, 0xffffffff },
        { Diagram_Lines, DiagramColourGroup, 0xff000000 },
        { Diagram_NegativeLines, DiagramColourGroup, 0xffff0000 },
        { Diagram_Treshold, DiagramColourGroup, 0xffff0000 },
        { Diagram_Outline, DiagramColourGroup, 0xff000000 },
        { Diagram_Labels, DiagramColourGroup, 0xff000000 },
        { Diagram_Marker, DiagramColourGroup, 0xffff0000 },
        { Scrolling_Waveform_Background, ScrollingWaveform_DisplayGroup, 0xffffffff },
        { Scrolling_Waveform_Waveform, ScrollingWaveform_DisplayGroup, 0xff32cd32 },
        { Scrolling_Waveform_Waveform1, ScrollingWaveform_DisplayGroup, 0xffadd8e6 },
        { Scrolling_Waveform_Waveform2, ScrollingWaveform_DisplayGroup, 0xffff0000 },
        { Scrolling_Waveform_Waveform3, ScrollingWaveform_DisplayGroup, 0xff32cd32 },
        { Scrolling_Waveform_Waveform4, ScrollingWaveform_DisplayGroup, 0xffffa500 },
        { Scrolling_Waveform_Outline, ScrollingWaveform_DisplayGroup, 0xff000000 },
        { Scrolling_Waveform_Labels, ScrollingWaveform_DisplayGroup, 0xff000000 },
    };
    // How some literals trace back to the values in their comments: 0.83 * 255 = 211.65, stored as
    // 0xd4 (212), and 0.75 * 255 = 191.25, stored as 0xbf (191). For the darker fader stop, 0xb9
    // is 185 and 185 / 1.4 is about 132.1, stored as 0x84. The level meter outline default has
    // alpha 0, so it is fully transparent.
    return table;
}
} // namespace SkinColourIds
} // namespace ZaVoz

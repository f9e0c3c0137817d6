/*
 * Lists every standard skin colour as one row, in registration order: an id, a default ARGB value,
 * the colourInitialized flag and the name of its group. The rows are grouped: 53 flat design rows,
 * then 14 spectrum display rows, then 7 diagram rows, 74 in all. These are the counts the editor
 * tests expect for its tabs and colour items. The table holds only data and includes nothing but
 * fixed-width integer types, so it can be compiled as a constant array.
 */
#pragma once

// The standard skin's colours as the product's design lists them, in registration order.

#include <cstdint>

namespace StandardSkinTable
{
// One colour of the standard skin. Every field is a literal, so a row carries no state and needs
// no construction.
struct Row
{
    // The ids in the flat design group use two different spellings: most have a double underscore
    // after "FlatDesign" and the later ones a single one. They are kept exactly as listed.
    const char* id;
    // The colour is stored as one 32-bit number. The editor tests compare skin colours as ARGB
    // values of this width, for example the reset value of the top gradient 1 row.
    std::uint32_t argb;
    // This is true on only two rows, Fader_Outline and Fader_Marker; every other row has it false.
    bool colourInitialized;
    // Each group name appears on one unbroken run of rows, so the rows of a group can be found as
    // a single slice of the table.
    const char* group;
};

// This is an inline constexpr array, so the header can be included in several files without
// duplicate definitions, and its size is known when compiling. The rows go flat design, spectrum
// display, diagram. The editor's tabs put diagram before spectrum display, so tab order does not
// follow this table.
inline constexpr Row rows[] = {
    { "FlatDesign__Text", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Default_Background", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Top_Gradient_1", 0xff88b3ed, false, "FlatDesignColourGroup" },
    { "FlatDesign__Top_Gradient_2", 0xff88b3ed, false, "FlatDesignColourGroup" },
    { "FlatDesign__Top_Bottom_Line", 0xff959595, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Top_Line", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Gradient_1", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Gradient_2", 0xff88b3ed, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Gradient_3", 0xff88b3ed, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Bottom_line", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Bottom_TopLine", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Bottom_Gradient_1", 0xff2c7eba, false, "FlatDesignColourGroup" },
    { "FlatDesign__Bottom_Gradient_2", 0xff2c7eba, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Text", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_1", 0xffd4d4d4, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_1_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_1_Active", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_2", 0xffbfbfbf, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_2_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_2_Active", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_3", 0xffd9d9d9, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_3_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Surface_Button_3_Active", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Bottom_Button", 0xfff3f3f3, false, "FlatDesignColourGroup" },
    { "FlatDesign__Bottom_Button_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Bottom_Button_Active", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Top_Button", 0xfff3f3f3, false, "FlatDesignColourGroup" },
    { "FlatDesign__Top_Button_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Top_Button_Active", 0xffa6a6a6, false, "FlatDesignColourGroup" },
    { "FlatDesign__Foldable_Panel_Gradient_1", 0xffdedede, false, "FlatDesignColourGroup" },
    { "FlatDesign__Foldable_Panel_Gradient_2", 0xfff6f6f6, false, "FlatDesignColourGroup" },
    { "FlatDesign__Foldable_Panel_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Slider", 0xffffffff, false, "FlatDesignColourGroup" },
    { "FlatDesign__Slider_Indicator", 0x7f000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Slider_Marker", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Gradient_1", 0xffbfbfbf, false, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Gradient_2", 0xffd9d9d9, false, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Gradient_3", 0xffbfbfbf, false, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Outline", 0xffffffff, true, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Spike", 0xff566c83, false, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Marker", 0xffd8d8d8, true, "FlatDesignColourGroup" },
    { "FlatDesign__Fader_Ripple", 0x13000000, false, "FlatDesignColourGroup" },
    { "FlatDesign_Combo_Box_Background", 0xffd3d3d3, false, "FlatDesignColourGroup" },
    { "FlatDesign_Combo_Box_Button", 0xffadd8e6, false, "FlatDesignColourGroup" },
    { "FlatDesign_Combo_Box_Outline", 0xff0000ff, false, "FlatDesignColourGroup" },
    { "FlatDesign_Combo_Box_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign_File_Tree_Text", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign_File_Tree_Lines", 0xff000000, false, "FlatDesignColourGroup" },
    { "FlatDesign_Level_Meter_Outline", 0xff5fb2df, false, "FlatDesignColourGroup" },
    { "FlatDesign_Level_Meter_Green", 0xff5fb2df, false, "FlatDesignColourGroup" },
    { "FlatDesign_Level_Meter_Yellow", 0xff5fb2df, false, "FlatDesignColourGroup" },
    { "FlatDesign_Level_Meter_Red", 0xfff10101, false, "FlatDesignColourGroup" },
    { "FlatDesign_Level_Meter_Background", 0xff000000, false, "FlatDesignColourGroup" },
    { "Spectrum_Display_Background_Top", 0xffb1c9e9, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Background_Bottom", 0xffd1e2f9, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Outer_Background_Top", 0xffffffff, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Outer_Background_Bottom", 0xffffffff, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Outer_Background", 0xffffffff, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Lines_and_Text", 0xff000000, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Outline_Top", 0xff000000, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Outline_Bottom", 0xff000000, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Setup_Combo_Box_Background", 0xffd3d3d3, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Setup_Combo_Box_Button", 0xff808080, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Setup_Combo_Box_Text", 0xff000000, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Setup_Button", 0xffd3d3d3, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Setup_Button_Active", 0xff808080, false, "SpectrumDisplayColourGroup" },
    { "Spectrum_Display_Setup_Button_Text", 0xffffffff, false, "SpectrumDisplayColourGroup" },
    { "Diagram_Background", 0xffffffff, false, "DiagramColourGroup" },
    { "Diagram_Lines", 0xff000000, false, "DiagramColourGroup" },
    { "Diagram_NegativeLines", 0xffff0000, false, "DiagramColourGroup" },
    { "Diagram_Treshold", 0xffff0000, false, "DiagramColourGroup" },
    { "Diagram_Outline", 0xff000000, false, "DiagramColourGroup" },
    { "Diagram_Labels", 0xff565656, false, "DiagramColourGroup" },
    { "Diagram_Marker", 0xffff0000, false, "DiagramColourGroup" },
};
} // namespace StandardSkinTable

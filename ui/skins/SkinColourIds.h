#pragma once

#include <juce_core/juce_core.h>

namespace ZaVoz
{
/** The named colours the widgets draw with. Every id belongs to one colour group; a product's
    skin is a choice of groups. The identifiers are created when the module loads and are compared
    as pooled identifiers, never by text. (C++ names use one underscore where a colour's own name
    has two.) */
namespace SkinColourIds
{
// Colour groups
extern const juce::Identifier ToolTipColourGroup;
extern const juce::Identifier HostColourGroup;
extern const juce::Identifier FlatDesignColourGroup;
extern const juce::Identifier SpectrumDisplayColourGroup;
extern const juce::Identifier DiagramColourGroup;
extern const juce::Identifier ScrollingWaveform_DisplayGroup;

// "ToolTipColourGroup"
extern const juce::Identifier Tool_Tip_Colour;

// "HostColourGroup"
extern const juce::Identifier Plugin_Host_Audio_Wire_Colour;
extern const juce::Identifier Plugin_Host_Midi_Wire_Colour;

// "FlatDesignColourGroup"
extern const juce::Identifier FlatDesign_Text;
extern const juce::Identifier FlatDesign_Default_Background;
extern const juce::Identifier FlatDesign_Top_Gradient_1;
extern const juce::Identifier FlatDesign_Top_Gradient_2;
extern const juce::Identifier FlatDesign_Top_Bottom_Line;
extern const juce::Identifier FlatDesign_Surface_Top_Line;
extern const juce::Identifier FlatDesign_Surface_Gradient_1;
extern const juce::Identifier FlatDesign_Surface_Gradient_2;
extern const juce::Identifier FlatDesign_Surface_Gradient_3;
extern const juce::Identifier FlatDesign_Surface_Bottom_line;
extern const juce::Identifier FlatDesign_Bottom_TopLine;
extern const juce::Identifier FlatDesign_Bottom_Gradient_1;
extern const juce::Identifier FlatDesign_Bottom_Gradient_2;
extern const juce::Identifier FlatDesign_Surface_Text;
extern const juce::Identifier FlatDesign_Surface_Button_1;
extern const juce::Identifier FlatDesign_Surface_Button_1_Text;
extern const juce::Identifier FlatDesign_Surface_Button_1_Active;
extern const juce::Identifier FlatDesign_Surface_Button_2;
extern const juce::Identifier FlatDesign_Surface_Button_2_Text;
extern const juce::Identifier FlatDesign_Surface_Button_2_Active;
extern const juce::Identifier FlatDesign_Surface_Button_3;
extern const juce::Identifier FlatDesign_Surface_Button_3_Text;
extern const juce::Identifier FlatDesign_Surface_Button_3_Active;
extern const juce::Identifier FlatDesign_Bottom_Button;
extern const juce::Identifier FlatDesign_Bottom_Button_Text;
extern const juce::Identifier FlatDesign_Bottom_Button_Active;
extern const juce::Identifier FlatDesign_Top_Button;
extern const juce::Identifier FlatDesign_Top_Button_Text;
extern const juce::Identifier FlatDesign_Top_Button_Active;
extern const juce::Identifier FlatDesign_Foldable_Panel_Gradient_1;
extern const juce::Identifier FlatDesign_Foldable_Panel_Gradient_2;
extern const juce::Identifier FlatDesign_Foldable_Panel_Text;
extern const juce::Identifier FlatDesign_Slider;
extern const juce::Identifier FlatDesign_Slider_Indicator;
extern const juce::Identifier FlatDesign_Slider_Marker;
extern const juce::Identifier FlatDesign_Fader_Gradient_1;
extern const juce::Identifier FlatDesign_Fader_Gradient_2;
extern const juce::Identifier FlatDesign_Fader_Gradient_3;
extern const juce::Identifier FlatDesign_Fader_Outline;
extern const juce::Identifier FlatDesign_Fader_Spike;
extern const juce::Identifier FlatDesign_Fader_Marker;
extern const juce::Identifier FlatDesign_Fader_Ripple;
extern const juce::Identifier FlatDesign_Combo_Box_Background;
extern const juce::Identifier FlatDesign_Combo_Box_Button;
extern const juce::Identifier FlatDesign_Combo_Box_Outline;
extern const juce::Identifier FlatDesign_Combo_Box_Text;
extern const juce::Identifier FlatDesign_File_Tree_Text;
extern const juce::Identifier FlatDesign_File_Tree_Lines;
extern const juce::Identifier FlatDesign_Level_Meter_Outline;
extern const juce::Identifier FlatDesign_Level_Meter_Green;
extern const juce::Identifier FlatDesign_Level_Meter_Yellow;
extern const juce::Identifier FlatDesign_Level_Meter_Red;
extern const juce::Identifier FlatDesign_Level_Meter_Background;

// "SpectrumDisplayColourGroup"
extern const juce::Identifier Spectrum_Display_Background_Top;
extern const juce::Identifier Spectrum_Display_Background_Bottom;
extern const juce::Identifier Spectrum_Display_Outer_Background_Top;
extern const juce::Identifier Spectrum_Display_Outer_Background_Bottom;
extern const juce::Identifier Spectrum_Display_Outer_Background;
extern const juce::Identifier Spectrum_Display_Lines_and_Text;
extern const juce::Identifier Spectrum_Display_Outline_Top;
extern const juce::Identifier Spectrum_Display_Outline_Bottom;
extern const juce::Identifier Spectrum_Display_Setup_Combo_Box_Background;
extern const juce::Identifier Spectrum_Display_Setup_Combo_Box_Button;
extern const juce::Identifier Spectrum_Display_Setup_Combo_Box_Text;
extern const juce::Identifier Spectrum_Display_Setup_Button;
extern const juce::Identifier Spectrum_Display_Setup_Button_Active;
extern const juce::Identifier Spectrum_Display_Setup_Button_Text;

// "DiagramColourGroup"
extern const juce::Identifier Diagram_Background;
extern const juce::Identifier Diagram_Lines;
extern const juce::Identifier Diagram_NegativeLines;
extern const juce::Identifier Diagram_Treshold;
extern const juce::Identifier Diagram_Outline;
extern const juce::Identifier Diagram_Labels;
extern const juce::Identifier Diagram_Marker;

// "ScrollingWaveform_DisplayGroup"
extern const juce::Identifier Scrolling_Waveform_Background;
extern const juce::Identifier Scrolling_Waveform_Waveform;
extern const juce::Identifier Scrolling_Waveform_Waveform1;
extern const juce::Identifier Scrolling_Waveform_Waveform2;
extern const juce::Identifier Scrolling_Waveform_Waveform3;
extern const juce::Identifier Scrolling_Waveform_Waveform4;
extern const juce::Identifier Scrolling_Waveform_Outline;
extern const juce::Identifier Scrolling_Waveform_Labels;

// Exists as an id but belongs to no group and is never registered.
extern const juce::Identifier Plugin_Selector_Tabulator_Background;

/** One registration of the skin database: an id, its group and its code default (ARGB). */
struct DefaultColour
{
    const juce::Identifier& id;
    const juce::Identifier& group;
    juce::uint32 argb;
};

/** The 85 registered ids in registration order: tool tip, host, flat design, spectrum display,
    diagram, scrolling waveform. This is the order of every skin tree the database writes. */
const std::vector<DefaultColour>& getDefaultColours();
} // namespace SkinColourIds
} // namespace ZaVoz

#include "ui/widgets/FaderThumbArt.h"

namespace ZEP2Resources
{
extern const unsigned char faderThumb2Png[];
extern const int faderThumb2PngSize;
extern const unsigned char faderThumb3Png[];
extern const int faderThumb3PngSize;
extern const unsigned char faderThumb4Png[];
extern const int faderThumb4PngSize;
}

namespace ZaVoz
{
namespace FaderThumbArt
{
namespace
{
// The colours of one knob: a cap whose upper and lower halves slope towards the centre line.
struct ThumbPalette
{
    juce::uint32 capTop, capUpperMiddle, capLowerMiddle, capBottom;
    juce::uint32 outline;
    juce::uint32 gripDark, gripLight;
    juce::uint32 centreLine;
};

ThumbPalette thumbArtPalette (int number)
{
    switch (number)
    {
        case 2: // brushed silver, black line
            return { 0xfff4f4f4, 0xffa9a9a9, 0xffe2e2e2, 0xff8c8c8c, 0xff4a4a4a, 0x50000000, 0x90ffffff, 0xff101010 };
        case 4: // black, red line
            return { 0xff5a5a5a, 0xff1c1c1c, 0xff444444, 0xff101010, 0xff000000, 0x90000000, 0x30ffffff, 0xffe02020 };
        default: // 3: graphite, white line
            return { 0xff8e949c, 0xff4b5057, 0xff767c84, 0xff373a3f, 0xff1d1f22, 0x70000000, 0x40ffffff, 0xfff8f8f8 };
    }
}
} // namespace

int normalisedNumber (int thumbImage) noexcept
{
    return thumbImage == 2 || thumbImage == 4 ? thumbImage : 3;
}

juce::Image draw (int thumbImage)
{
    const auto palette = thumbArtPalette (normalisedNumber (thumbImage));

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // The cap: 34 x 48 with its centre line on the picture's centre row (53 / 2 = 26).
    const juce::Rectangle<float> cap (3.0f, 2.0f, 34.0f, 48.0f);
    const float corner = 4.0f;
    const float centreY = (float) (height / 2);

    // A soft shadow below and to the right.
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRoundedRectangle (cap.translated (1.0f, 1.5f).expanded (1.5f - (float) i * 0.5f), corner + 1.0f);
    }

    juce::ColourGradient face (juce::Colour (palette.capTop), 0.0f, cap.getY(), juce::Colour (palette.capBottom), 0.0f,
                               cap.getBottom(), false);
    const auto middle = (centreY - cap.getY()) / cap.getHeight();
    face.addColour (middle - 0.02, juce::Colour (palette.capUpperMiddle));
    face.addColour (middle + 0.02, juce::Colour (palette.capLowerMiddle));
    g.setGradientFill (face);
    g.fillRoundedRectangle (cap, corner);

    // Grip ridges, a dark and a light row each, in both halves.
    for (int offset = 7; offset <= 19; offset += 4)
    {
        for (int sign : { -1, 1 })
        {
            const float y = centreY + (float) (sign * offset);
            g.setColour (juce::Colour (palette.gripDark));
            g.fillRect (cap.getX() + 3.0f, y, cap.getWidth() - 6.0f, 1.0f);
            g.setColour (juce::Colour (palette.gripLight));
            g.fillRect (cap.getX() + 3.0f, y + 1.0f, cap.getWidth() - 6.0f, 1.0f);
        }
    }

    // The line that marks the value, two pixels over the full width of the cap.
    g.setColour (juce::Colour (palette.centreLine));
    g.fillRect (cap.getX() + 1.0f, centreY - 1.0f, cap.getWidth() - 2.0f, 2.0f);

    // A light top edge and the outline.
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillRect (cap.getX() + corner, cap.getY() + 1.0f, cap.getWidth() - 2.0f * corner, 1.0f);
    g.setColour (juce::Colour (palette.outline));
    g.drawRoundedRectangle (cap.reduced (0.5f), corner, 1.0f);

    return image;
}

const void* getPngData (int thumbImage) noexcept
{
    switch (normalisedNumber (thumbImage))
    {
        case 2: return ZEP2Resources::faderThumb2Png;
        case 4: return ZEP2Resources::faderThumb4Png;
        default: return ZEP2Resources::faderThumb3Png;
    }
}

int getPngSize (int thumbImage) noexcept
{
    switch (normalisedNumber (thumbImage))
    {
        case 2: return ZEP2Resources::faderThumb2PngSize;
        case 4: return ZEP2Resources::faderThumb4PngSize;
        default: return ZEP2Resources::faderThumb3PngSize;
    }
}

juce::Image getBuiltInThumb (int thumbImage)
{
    return juce::ImageCache::getFromMemory (getPngData (thumbImage), getPngSize (thumbImage));
}
} // namespace FaderThumbArt
} // namespace ZaVoz

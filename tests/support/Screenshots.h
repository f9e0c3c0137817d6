#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TestSupport
{
/** The folder GUI tests write their PNG screenshots into: <build folder>/screenshots. */
juce::File getScreenshotFolder();

/** Message thread only: paints the component (and its children) into an image at the given
    scale, headless (no window needed), writes it as <screenshot folder>/<name>.png and returns
    the image so that a test can read pixels from it. */
juce::Image saveScreenshot (juce::Component& component, const juce::String& name, float scale = 1.0f);

/** Writes an image that a test painted itself as <screenshot folder>/<name>.png. */
bool writeScreenshot (const juce::Image& image, const juce::String& name);

/** What draw (called with a Graphics) paints into a transparent ARGB image of the given size. */
template <typename Draw>
juce::Image renderImage (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}
}

/*
 * Writes test images as PNG files into one folder, fixed at build time by ZEP2_SCREENSHOT_DIR or
 * else a screenshots child of the working directory; saveScreenshot snapshots a component and
 * returns the image even when writing fails.
 */
#include "support/Screenshots.h"

namespace TestSupport
{
juce::File getScreenshotFolder()
{
#ifdef ZEP2_SCREENSHOT_DIR
    return juce::File (ZEP2_SCREENSHOT_DIR);
#else
    return juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
#endif
}

bool writeScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = getScreenshotFolder();
    if (! folder.createDirectory())
        return false;

    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an older, larger PNG of the same name would
    // otherwise leave trailing bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

juce::Image saveScreenshot (juce::Component& component, const juce::String& name, float scale)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    writeScreenshot (image, name);
    return image;
}
}

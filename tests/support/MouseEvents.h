#pragma once

#include <optional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace TestSupport
{
/** A point in a component's pixels, written with ints or with floats. */
struct MousePoint
{
    MousePoint() = default;
    MousePoint (float x, float y) : point (x, y) {}
    MousePoint (int x, int y) : point ((float) x, (float) y) {}
    MousePoint (juce::Point<float> p) : point (p) {}
    MousePoint (juce::Point<int> p) : point (p.toFloat()) {}

    juce::Point<float> point;
};

/** A mouse event on the component as its mouse handlers receive it, from the main mouse source,
    now. The button went down at downPosition (where the event is, unless given). */
inline juce::MouseEvent mouseEvent (juce::Component& c, MousePoint position, juce::ModifierKeys mods = {},
                                    int clicks = 1, std::optional<MousePoint> downPosition = std::nullopt,
                                    bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = downPosition.value_or (position).point;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.point, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                             clicks, dragged);
}

/** A wheel move of deltaY, nothing else set. */
inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    return details;
}
} // namespace TestSupport

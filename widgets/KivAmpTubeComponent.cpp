/*
 * Shows the frame of an image sequence that matches a parameter value held in a device's data
 * mirror. loadPlistImage fills the frame list, updatePlist turns the current value into a frame,
 * and bus notifications for the bound controller trigger that update again. The binding is read
 * from the component ID at each use, so the ID must be set before an update can find its
 * parameter.
 */
#include "widgets/KivAmpTubeComponent.h"

KivAmpTubeComponent::KivAmpTubeComponent (int mirrorDeviceId) : deviceId (mirrorDeviceId)
{
    getWidgetServices().addBusListener (this);
    addAndMakeVisible (picture);
    setSize (41, 61);
}

KivAmpTubeComponent::~KivAmpTubeComponent()
{
    getWidgetServices().removeBusListener (this);
}

void KivAmpTubeComponent::resized()
{
    picture.setBounds (getLocalBounds());
}

void KivAmpTubeComponent::loadPlistImage (double frameCount, const juce::String& namePattern)
{
    // The range ends at the last index, not the count: 21 frames give 0 to 20.
    frameRange = juce::NormalisableRange<double> (0.0, frameCount - 1.0);
    for (int i = 0; i < (int) frameCount; ++i)
    {
        const auto image = widgetServices::image (juce::String::formatted (namePattern, i));
        frames.add (image);
        // The component ends up at half the pixel size of the last frame loaded, or at zero if
        // that frame is missing.
        setSize (image.isValid() ? image.getWidth() / 2 : 0, image.isValid() ? image.getHeight() / 2 : 0);
    }
}

int KivAmpTubeComponent::frameForValue (int value, double lastFrame)
{
    // Truncation means the last frame needs the full value: with lastFrame 20, 50 gives 10, 99
    // gives 19 and 100 gives 20.
    const double p = juce::jlimit (0.0, 1.0, value / 100.0);
    return (int) (p * lastFrame);
}

WidgetDataMirror* KivAmpTubeComponent::boundMirror (int& cc) const
{
    if (deviceId < 0)
        return nullptr;
    auto* mirror = widgetServices::mirrorFor (deviceId);
    if (mirror == nullptr)
        return nullptr;
    const auto parts = juce::StringArray::fromTokens (getComponentID(), " ", {});
    const int block = parts[0].getIntValue();
    const int parameter = parts[1].getIntValue();
    cc = mirror->getCurrentPresetMidiCC (block, (juce::uint8) (parameter & 0xff));
    return mirror;
}

void KivAmpTubeComponent::updatePlist()
{
    int cc = 0;
    auto* mirror = boundMirror (cc);
    if (mirror == nullptr)
        return;
    const auto value = (juce::uint8) mirror->getCurrentPresetMidiCCValue ((juce::uint8) cc);
    const int index = frameForValue (value, frameRange.end);
    if (juce::isPositiveAndBelow (index, frames.size()) && frames[index].isValid())
    {
        const auto frame = frames[index];
        if (picture.getImage() != frame)
            picture.setImage (frame);
        picture.setSize (frame.getWidth() / 2, frame.getHeight() / 2);
    }
    else
    {
        // With no usable frame the old picture is cleared, so it does not go on showing an
        // outdated value.
        if (picture.getImage().isValid())
            picture.setImage ({});
        picture.setSize (0, 0);
    }
}

void KivAmpTubeComponent::handleNotification (int id, void* data, int size)
{
    ControlChangePayload change;
    if (id != WidgetNotifications::parameterCC || ! ControlChangePayload::read (data, size, change))
        return;
    int cc = 0;
    if (boundMirror (cc) != nullptr && change.controller == cc)
        updatePlist();
}

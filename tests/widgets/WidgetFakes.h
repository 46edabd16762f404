#pragma once

#include <map>
#include <utility>
#include <vector>

#include "catalogue/DeviceId.h"
#include "widgets/WidgetServices.h"

namespace widgettest
{
/** A data mirror whose CC table maps entry i to CC number (i + 1) & 0x7f, so a widget that
    confuses entries and CC numbers sends the wrong number. */
class FakeMirror : public WidgetDataMirror
{
public:
    int getCCTableEntry (int index) const override { return (index + 1) & 0x7f; }
    int getCurrentPresetMidiCC (int block, juce::uint8 parameter) const override { return (block * 10 + parameter) & 0x7f; }
    int getCurrentPresetMidiCCValue (juce::uint8 cc) const override
    {
        auto it = values.find (cc);
        return it == values.end() ? 0 : it->second;
    }
    void setCurrentPresetMidiCCValue (juce::uint8 cc, juce::uint8 value) override
    {
        values[cc] = value;
        stored.emplace_back (cc, value);
    }
    void setCurrentPresetMasterVolume (juce::uint8 value) override { masterVolume = value; }
    void sendControlChange (int cc, int value, int) override
    {
        if (sink != nullptr)
            sink->emplace_back (cc, value);
    }

    std::map<int, int> values;
    std::vector<std::pair<int, int>> stored;
    int masterVolume = -1;
    /** Where the control changes sent through this mirror are kept (the services' list). */
    std::vector<std::pair<int, int>>* sink = nullptr;
};

/** Installs fake services for one test and restores the defaults afterwards. */
struct FakeServices
{
    explicit FakeServices (int deviceId = DEVICE_ID_OSTRA)
    {
        auto& s = getWidgetServices();
        s.reset();
        device = deviceId;
        s.getDeviceID = [this] { return device; };
        s.getDataMirror = [this] (int id) -> WidgetDataMirror*
        {
            mirrorRequests.push_back (id);
            auto it = mirrors.find (id);
            if (it == mirrors.end())
                return nullptr;
            it->second.sink = &sent;   // a widget sends through the mirror it was given
            return &it->second;
        };
        s.showGlobalTips = [this] (juce::Component*, const juce::String& text, int) { tips.add (text); };
        s.getImageFromMemory = [this] (const juce::String& name)
        {
            auto it = images.find (name);
            return it == images.end() ? juce::Image() : it->second;
        };
        s.addBusListener = [this] (WidgetBusListener* l) { bus.push_back (l); };
        s.removeBusListener = [this] (WidgetBusListener* l) { bus.erase (std::remove (bus.begin(), bus.end(), l), bus.end()); };
        for (int id : { 1, 2, 3, 5, 6, 7 })
            mirrors[id];
    }

    ~FakeServices() { getWidgetServices().reset(); }

    FakeMirror& mirror (int id) { return mirrors[id]; }
    /** A small solid picture registered under a resource name. */
    juce::Image addImage (const juce::String& name, int w, int h, juce::Colour c = juce::Colours::red)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        images[name] = image;
        return image;
    }
    void post (int id, int payload)
    {
        for (auto* l : std::vector<WidgetBusListener*> (bus))
            l->handleNotification (id, &payload, 4);
    }

    int device;
    std::map<int, FakeMirror> mirrors;
    std::vector<int> mirrorRequests;
    std::vector<std::pair<int, int>> sent;
    juce::StringArray tips;
    std::map<juce::String, juce::Image> images;
    std::vector<WidgetBusListener*> bus;
};

/** Mouse event at a position on a component. */
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, { x, y }, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), clicks, false);
}

inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}
} // namespace widgettest

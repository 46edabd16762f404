/*
 * Holds the single table of callbacks through which widgets reach the rest of the program, and the
 * shortcuts that call it. Each shortcut looks an entry up at call time, so replacing an entry
 * takes effect on the next call. A user's move goes from the device id to that model's mirror,
 * which stores the value and then sends it.
 */
#include "widgets/WidgetServices.h"
#include "catalogue/DeviceId.h"

void WidgetServices::reset()
{
    getDeviceID = [] { return (int) DEVICE_ID_NONE; };
    getDataMirror = [] (int) -> WidgetDataMirror* { return nullptr; };
    getImageFromMemory = [] (const juce::String&) { return juce::Image(); };
    showGlobalTips = [] (juce::Component*, const juce::String&, int) {};
    hideGlobalTipsOf = [] (juce::Component*) {};
    getCurrentLanguageSuffix = [] { return juce::String ("_png"); };
    getLanguageType = [] { return 1; };
    // Only direct children are visited, and a label that already has text keeps it.
    addChildLabel = [] (juce::Component* parent)
    {
        // Without the language service the labels show their English text key.
        for (auto* child : parent->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->getText().isEmpty())
                    label->setText (label->getName(), juce::dontSendNotification);
    };
    removeChildLabel = [] (juce::Component*) {};
    languageRegistry = nullptr;
    addBusListener = [] (WidgetBusListener*) {};
    removeBusListener = [] (WidgetBusListener*) {};
    fontPlain = [] { return juce::Font (14.0f); };
    fontBold = [] { return juce::Font (14.0f, juce::Font::bold); };
    fontPlainSY = [] { return juce::Font (14.0f); };
}

WidgetServices& getWidgetServices()
{
    // Built on the first call and filled by reset() before anyone can see it, because calling an
    // empty std::function throws.
    static WidgetServices services = []
    {
        WidgetServices s;
        s.reset();
        return s;
    }();
    return services;
}

namespace widgetServices
{
int deviceId()
{
    return getWidgetServices().getDeviceID();
}

WidgetDataMirror* mirrorFor (int id)
{
    return getWidgetServices().getDataMirror (id);
}

// With the default entries this is null, so check it before passing a reference to the senders.
WidgetDataMirror* connectedMirror()
{
    return mirrorFor (deviceId());
}

void sendController (WidgetDataMirror& mirror, int cc, int value)
{
    mirror.sendControlChange (cc, value, 5);
}

void storeAndSendEntry (WidgetDataMirror& mirror, int entry, int value)
{
    // The entry is a table index, not a CC number: if entry 3 holds CC 20, value 64 is stored
    // under CC 20 and sent as 20, 64.
    const int cc = mirror.getCCTableEntry (entry);
    mirror.setCurrentPresetMidiCCValue ((juce::uint8) cc, (juce::uint8) value);
    sendController (mirror, cc, value);
}

juce::Image image (const juce::String& resourceName)
{
    return getWidgetServices().getImageFromMemory (resourceName);
}

void showTips (juce::Component* target, const juce::String& text, int placement)
{
    // Returning here leaves a bubble that is already showing untouched.
    if (text.isEmpty() || text == "nan")
        return;
    getWidgetServices().showGlobalTips (target, text, placement);
}

void hideTipsOf (juce::Component* target)
{
    getWidgetServices().hideGlobalTipsOf (target);
}

juce::String languageSuffix()
{
    return getWidgetServices().getCurrentLanguageSuffix();
}

bool isEnglish()
{
    return getWidgetServices().getLanguageType() == 1;
}

juce::Font plainFontForLanguage (float height)
{
    auto& s = getWidgetServices();
    if (isEnglish())
        return s.fontPlain().withHeight (height);
    // The with... calls return changed copies, so the shared font keeps its own height and style.
    return s.fontPlainSY().withStyle (juce::Font::plain).withHeight (height);
}
} // namespace widgetServices

void setKivImageButtonImages (juce::ImageButton& button, const juce::Image& normal,
                              const juce::Image& over, const juce::Image& down)
{
    // The first false keeps the button's present size; the final 0.0f makes transparent pixels
    // clickable too.
    button.setImages (false, true, true,
                      normal, 1.0f, juce::Colours::transparentBlack,
                      over, 1.0f, juce::Colours::transparentBlack,
                      down, 1.0f, juce::Colours::transparentBlack, 0.0f);
}


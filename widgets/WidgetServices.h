#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include "link/NotificationId.h"
#include "widgets/WidgetDataMirror.h"

/** Notification ids of the bus that widgets handle (the bus's own ids). */
struct WidgetNotifications
{
    static constexpr int parameterCC = NOTIFY_PARAMETER_CC;   // payload int (cc << 8) | value
};

/** A widget that takes notifications from the program-wide bus (message thread). */
class WidgetBusListener
{
public:
    virtual ~WidgetBusListener() = default;
    virtual void handleNotification (int id, void* data, int size) = 0;
};

class KivImageLanguage;
class KivToggleLanguage;
class KivButtonLanguage;

/** Keeps the language-dependent widgets so a language change can reload their pictures. */
class LanguageWidgetRegistry
{
public:
    virtual ~LanguageWidgetRegistry() = default;
    virtual void addWidget (KivImageLanguage*) = 0;
    virtual void removeWidget (KivImageLanguage*) = 0;
    virtual void addWidget (KivToggleLanguage*) = 0;
    virtual void removeWidget (KivToggleLanguage*) = 0;
    virtual void addWidget (KivButtonLanguage*) = 0;
    virtual void removeWidget (KivButtonLanguage*) = 0;
};

/** The services of the other subsystems that the widgets call, gathered behind one seam.

    The application wires each entry to the catalogue, the interface services, the data
    mirrors, the port object and the bus; tests replace them with fakes. Every entry has a
    harmless default, so a widget works (showing nothing, sending nothing) before wiring.
    All entries are called on the message thread.
*/
struct WidgetServices
{
    /** Connected model's device id (catalogue/DeviceId.h; DEVICE_ID_NONE before one is recognised). */
    std::function<int()> getDeviceID;
    /** The data mirror of a model, or null for an id that has none. */
    std::function<WidgetDataMirror* (int deviceId)> getDataMirror;
    /** Embedded picture by resource name ("_Fader_1_Normal_png"); null image when unknown. */
    std::function<juce::Image (const juce::String& resourceName)> getImageFromMemory;
    /** Shows the shared value bubble next to the target (placement: BubbleComponent flags). */
    std::function<void (juce::Component* target, const juce::String& text, int placement)> showGlobalTips;
    /** Takes the value bubble down when it stands next to the target; leaves any other. */
    std::function<void (juce::Component* target)> hideGlobalTipsOf;
    /** Image-name suffix of the current language ("_German_png"; "_png" for English). */
    std::function<juce::String()> getCurrentLanguageSuffix;
    /** Current interface language, 1 English .. 10 Russian. */
    std::function<int()> getLanguageType;
    /** Registers or unregisters the named label children of a component for re-translation. */
    std::function<void (juce::Component* parent)> addChildLabel;
    std::function<void (juce::Component* parent)> removeChildLabel;
    /** The language registry (null: language widgets are not followed). */
    LanguageWidgetRegistry* languageRegistry = nullptr;
    /** Registers a widget on the notification bus, or removes it. */
    std::function<void (WidgetBusListener*)> addBusListener;
    std::function<void (WidgetBusListener*)> removeBusListener;
    /** The shared fonts: plain Latin, bold Latin and the CJK-capable plain font (height 14). */
    std::function<juce::Font()> fontPlain;
    std::function<juce::Font()> fontBold;
    std::function<juce::Font()> fontPlainSY;

    /** Resets every entry to its default. */
    void reset();
};

/** The one set of services the widgets use. */
WidgetServices& getWidgetServices();

/** Shortcuts used throughout the widget library. */
namespace widgetServices
{
int deviceId();
/** The connected model's data mirror, or null. */
WidgetDataMirror* connectedMirror();
WidgetDataMirror* mirrorFor (int deviceId);
/** Sends a control change the user made through the model's device (mirror.sendControlChange,
    at the widgets' pacing). */
void sendController (WidgetDataMirror& mirror, int cc, int value);
/** Stores `value` under the CC of CC-table entry `entry` in the mirror's current preset, then
    sends that control change (what a widget does when the user moves it). */
void storeAndSendEntry (WidgetDataMirror& mirror, int entry, int value);
juce::Image image (const juce::String& resourceName);
void showTips (juce::Component* target, const juce::String& text, int placement);
/** Takes the bubble of `target` down (a button's hint goes when the button opens its panel). */
void hideTipsOf (juce::Component* target);
juce::String languageSuffix();
bool isEnglish();
/** The plain interface font of the current language (fontPlain in English, else fontPlainSY
    with its style flags cleared), at the given height. */
juce::Font plainFontForLanguage (float height);
} // namespace widgetServices

/** Gives an image button its three pictures with the program-wide settings: rescaled to the
    button with proportions kept, opacity 1 in every state, no overlay colour, hit-test alpha 0. */
void setKivImageButtonImages (juce::ImageButton& button, const juce::Image& normal,
                              const juce::Image& over, const juce::Image& down);


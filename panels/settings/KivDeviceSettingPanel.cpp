/*
 * Runs the settings panel for several device models from one table-driven class: the edition says
 * which controls exist, where they stand and how changes reach the device. Changes travel as fixed
 * USB controllers, as a control change plus an edit of the settings block, or as the whole block
 * sent by a timer. They go out while the user works, so the values found at the start are kept for
 * Cancel, and OK stores what remains. Notifications from the device refresh the controls without
 * sending anything back. Controls an edition leaves out are null, which is why many lookups are
 * tested first.
 */
#include "KivDeviceSettingPanel.h"
#include "SettingsLogic.h"
#include "SettingsPanelParts.h"

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "app/ShellConstants.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/LocalUserConfig.h"
#include "widgets/KivImageLanguage.h"

namespace
{
using C = SettingsControl;
using settingslogic::playbackLevelByte;
using settingslogic::recordLevelByte;
using settingslogic::routingByte;

// System settings bytes of the microphone and AUX IN inputs (Cindra, BorelPlus).
constexpr int micThresholdByte = 4, micDecayByte = 5, auxVolumeByte = 6, micVolumeByte = 20;
// CC-table entries of the settings' control changes.
constexpr int micVolumeEntry = 86, micThresholdEntry = 87, micDecayEntry = 88, auxVolumeEntry = 89, recordEntry = 90, playbackEntry = 91;
// Handed to sendController as its wait with the control changes of the level faders and the knobs.
constexpr int framingAWaitMs = 5;
using Usb = device::SettingsDevice::Usb;

// Decides which widget build creates for a control and which listener it gets.
enum class Kind { label, valueLabel, toggle, fader, knob, icon, picture, combo, button };

// What a control is in itself, apart from where an edition puts it. The field order matters, since
// infoOf fills it by position. Toggles that share a group number other than 0 exclude one another.
struct ControlInfo
{
    Kind kind;
    const char* key = nullptr;
    float height = 16.0f;
    bool bold = false;
    juce::Justification just = juce::Justification::centredLeft;
    int group = 0;
};

// The routing toggles form group 1 and the two knob modes group 3, so choosing one switches its
// partners off. Loopback has no group because it is combined with Normal.
ControlInfo infoOf (C c)
{
    const auto centred = juce::Justification::centred, right = juce::Justification::centredRight;
    switch (c)
    {
        case C::recordValue:
        case C::playbackValue:       return { Kind::valueLabel };
        case C::routingPicture:      return { Kind::picture };
        case C::reampToggle:
        case C::normalToggle:
        case C::dryOutToggle:        return { Kind::toggle, nullptr, 0.0f, false, juce::Justification::centredLeft, 1 };
        case C::straightToggle:
        case C::roundToggle:         return { Kind::toggle, nullptr, 0.0f, false, juce::Justification::centredLeft, 3 };
        case C::loopbackToggle:      return { Kind::toggle };
        case C::title:               return { Kind::label, "Settings", 21.0f, true, centred };
        case C::usbHeading:          return { Kind::label, "USB Settings", 17.0f, true };
        case C::recordCaption:       return { Kind::label, "Recording Level" };
        case C::playbackCaption:     return { Kind::label, "Playback Level" };
        case C::routingHeading:      return { Kind::label, "Routing Mode", 17.0f, true };
        case C::normalCaption:       return { Kind::label, "Normal", 17.0f, true };
        case C::reampCaption:        return { Kind::label, "Reamp", 17.0f, true };
        case C::dryOutCaption:       return { Kind::label, "Dry Out", 17.0f, true };
        case C::knobHeading:         return { Kind::label, "Knob Control", 17.0f, true };
        case C::straightCaption:     return { Kind::label, "Straight", 16.0f, false, right };
        case C::roundCaption:        return { Kind::label, "Round", 16.0f, false, right };
        case C::resetLink:           return { Kind::label, "Setting Reset To Default", 17.0f, true };
        case C::recordFader:
        case C::playbackFader:       return { Kind::fader };
        case C::resetIcon:           return { Kind::icon };
        case C::version:             return { Kind::label, "Version" };
        case C::firmware:            return { Kind::label, "Firmware" };
        case C::cpu1:                return { Kind::label, "Cpu1" };
        case C::cpu2:                return { Kind::label, "Cpu2" };
        case C::loopbackCaption:     return { Kind::label, "Loopback" };
        case C::languageHeading:     return { Kind::label, "Language", 17.0f, true };
        case C::languageBox:         return { Kind::combo };
        case C::cancelButton:
        case C::okButton:
        case C::midiButton:          return { Kind::button };
        case C::midiHeading:         return { Kind::label, "MIDI", 17.0f, true };
        case C::micVolumeKnob:
        case C::micThresholdKnob:
        case C::micDecayKnob:
        case C::auxVolumeKnob:       return { Kind::knob };
        case C::micVolumeCaption:    return { Kind::label, "Volume", 16.0f, false, centred };
        case C::micThresholdCaption: return { Kind::label, "Thre", 16.0f, false, centred };
        case C::micDecayCaption:     return { Kind::label, "Decay", 16.0f, false, centred };
        case C::noiseGateCaption:    return { Kind::label, "Noise Gate", 16.0f, false, centred };
        case C::auxVolumeCaption:    return { Kind::label, "Volume", 16.0f, false, centred };
        case C::microphoneHeading:   return { Kind::label, "Microphone Settings", 17.0f, true };
        case C::auxInHeading:        return { Kind::label, "AUX IN", 17.0f, true };
        case C::count_:              break;
    }
    // Reached for `count_` alone, which is a bound and not a control.
    return { Kind::label };
}

/** The knobs of the microphone and AUX IN inputs: system byte, CC-table entry, double-click value. */
struct KnobRow { C control; int byte; int entry; float defaultValue; };
// The link between a knob and its two addresses, walked by filling, editing, resetting and
// incoming control changes. A new knob needs a row here, and also a place in `saved` and
// revertEdits if Cancel is to restore it.
constexpr KnobRow knobRows[] = { { C::micVolumeKnob, micVolumeByte, micVolumeEntry, 50.0f },
                                 { C::micThresholdKnob, micThresholdByte, micThresholdEntry, 0.0f },
                                 { C::micDecayKnob, micDecayByte, micDecayEntry, 50.0f },
                                 { C::auxVolumeKnob, auxVolumeByte, auxVolumeEntry, 50.0f } };
} // namespace

//==============================================================================
KivDeviceSettingPanel::KivDeviceSettingPanel (const DeviceSettingsEdition& e)
    : KivSettingsPanelBase (e.cardArea, { e.card, e.separatorX, e.separatorWidth, e.separatorYs.get() }, micVolumeByte + 1), edition (e)
{
    // Must come first: the lines below look up the controls it creates.
    build();
    LanguageManager::GetInstancePtr()->addChildLabel (this);
    refreshTexts();
    for (auto c : { C::cpu1, C::cpu2 })
        if (auto* l = label (c))
            l->setText (juce::translate (c == C::cpu1 ? "CPU1" : "CPU2") + ":0", juce::dontSendNotification);

    // With fixed controllers the starting values come from the protocol object and not from the
    // settings block, and are kept in `usbCancel` for revertEdits. Filling afterwards changes the
    // display alone.
    if (edition.link == SettingsLink::fixedControllers)
    {
        for (auto which : { Usb::routing, Usb::record, Usb::playback })
            usbCancel[(size_t) which] = settings().usb (which);
        fillBorel();
    }
    else
        fill();
    setSize (980, 735);

    // Level faders of this link just mark the block as pending; this timer sends it.
    if (edition.link == SettingsLink::wholeBlock)
        startTimer (sendTimer, 100);
    // Editions without processor lines do not ask for the load at all. The first question goes out
    // now, so that the display need not wait a second.
    if (control (C::cpu1) != nullptr)
    {
        startTimer (cpuTimer, 1000);
        pollCpu();
    }
}

// The timers stop before anything is taken apart, so that no tick meets a half-destroyed panel.
KivDeviceSettingPanel::~KivDeviceSettingPanel()
{
    stopTimer (sendTimer);
    stopTimer (cpuTimer);
    if (auto* lm = LanguageManager::getInstanceWithoutCreating())
        lm->removeChildLabel (this);
    // The combo box uses the panel's own look-and-feel object and has to let go of it before that
    // object is destroyed.
    if (auto* box = languageBox())
        box->setLookAndFeel (nullptr);
}

// Turns the edition's list of placements into widgets and files each one in `controls` under its
// control's index. What the list does not name stays null there, and the typed lookups return null
// for it.
void KivDeviceSettingPanel::build()
{
    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    for (auto& place : edition.placements.get())
    {
        const auto info = infoOf (place.control);
        auto& slot = controls[(size_t) place.control];
        switch (info.kind)
        {
            case Kind::label:
            {
                // A caption a model weighs otherwise takes that weight's size too (plain 16,
                // bold 17), so that it matches the captions beside it.
                const bool bold = place.bold < 0 ? info.bold : place.bold == 1;
                const float height = place.bold < 0 ? info.height : bold ? 17.0f : 16.0f;
                auto l = settingsparts::makeLabel (*this, place.key != nullptr ? place.key : info.key, place.bounds, height, bold, info.just);
                slot = std::move (l);
                break;
            }
            case Kind::valueLabel:
                slot = settingsparts::makeValueLabel (*this, place.bounds);
                break;
            case Kind::toggle:
            {
                // The group number makes the toggle part of its radio group, with 0 for a toggle
                // that stands alone.
                auto t = settingsparts::makeToggle (*this, place.bounds, info.group);
                t->addListener (this);
                slot = std::move (t);
                break;
            }
            case Kind::fader:
            {
                auto f = settingsparts::makeFader (*this, place.bounds, edition.levelMax);
                f->addListener (this);
                slot = std::move (f);
                break;
            }
            case Kind::knob:
            {
                // The starting values are the same as the defaults in `knobRows`: 0 for the
                // threshold and 50 for the other knobs.
                auto k = settingsparts::makeKnob (*this, place.control == C::micThresholdKnob ? 0.0 : 50.0);
                k->setBounds (place.bounds);
                k->addListener (this);
                slot = std::move (k);
                break;
            }
            case Kind::icon:
                slot = settingsparts::makeIcon (*this, "Setting_Icon_Reset_png", place.bounds);
                break;
            case Kind::picture:
            {
                auto p = std::make_unique<KivImageLanguage>();
                p->setBounds (place.bounds);
                // The picture is mere illustration and lets clicks through to the panel.
                p->setInterceptsMouseClicks (false, false);
                p->setImage ("Setting_Image2", suffix);
                addAndMakeVisible (*p);
                slot = std::move (p);
                break;
            }
            case Kind::combo:
            {
                auto box = std::make_unique<juce::ComboBox>();
                box->setBounds (place.bounds);
                addAndMakeVisible (*box);
                settingsparts::setUpLanguageBox (*box, lookAndFeel);
                box->addListener (this);
                // A plain pointer beside the owning slot, valid as long as the slot is not
                // replaced.
                languageSelector = box.get();
                slot = std::move (box);
                break;
            }
            case Kind::button:
            {
                const char* base = place.control == C::cancelButton ? "UI_Button_Cancel" : place.control == C::okButton ? "UI_Button_OK" : "UI_Button_List";
                auto b = settingsparts::makeButton (*this, place.bounds, base);
                b->addListener (this);
                slot = std::move (b);
                break;
            }
        }
    }

    // The knobs' captions stand 60 apart: each has the whole of its width, so that two words
    // never run into each other.
    for (auto c : { C::micVolumeCaption, C::micThresholdCaption, C::micDecayCaption })
        if (auto* l = label (c))
            l->setBorderSize ({ 1, 0, 1, 0 });

    // The reset link takes no clicks, so a release on it reaches the panel's mouseUp.
    if (auto* reset = label (C::resetLink))
    {
        // The link is registered in `links` so that the panel can treat it as one although it
        // receives no mouse events itself.
        reset->setInterceptsMouseClicks (false, false);
        reset->setColour (juce::Label::textColourId, settingsparts::linkNormalColour);
        links.add (reset);
    }
    // The information lines compose their texts (refreshTexts): unnamed, so that a language
    // update does not set them back to their bare keys.
    for (auto c : { C::version, C::firmware, C::cpu1, C::cpu2 })
        if (auto* l = label (c))
            l->setName ({});
}

//==============================================================================
juce::String KivDeviceSettingPanel::levelTextFor (const DeviceSettingsEdition& e, int level)
{
    // A range of 100 is shown by levelText. Other ranges are spread over -12 to +12 dB, and the
    // cast cuts toward zero: with a range of 127, level 64 gives 0.09 and level 60 gives -0.66,
    // and both read "0dB".
    if (e.levelMax == 100)
        return settingslogic::levelText (level);
    const float db = juce::jlimit (0.0f, 1.0f, (float) level / (float) e.levelMax) * 24.0f - 12.0f;
    return juce::String ((int) db) + "dB";
}

device::SettingsDevice& KivDeviceSettingPanel::settings() const { return settingsparts::settingsOf (edition.deviceId); }

void KivDeviceSettingPanel::sendController (int controller, int value, int waitMs)
{
    // When sending is not possible the change is dropped, not queued; the control on screen keeps
    // its new position.
    if (canSend())
        settings().sendController (controller, value, waitMs);
}

void KivDeviceSettingPanel::sendUsb (Usb which, int value)
{
    if (canSend())
        settings().sendUsb (which, value);
}

int KivDeviceSettingPanel::ccOfEntry (int entry) const
{
    // A negative answer means that the table has no controller for this entry, and the entry's own
    // number is used: entry 86 is then sent as controller 86.
    const int cc = settings().ccOfEntry (entry);
    return cc >= 0 ? cc : entry;
}

//==============================================================================
void KivDeviceSettingPanel::fill()
{
    // The routing byte holds the mode in its low four bits and Loopback in bit 4: 0x11 is mode 1,
    // Normal, with Loopback on, and is saved as 1 and 1.
    const uint8_t routing = blockByte (routingByte);
    // What Cancel restores, taken anew whenever the settings arrive. revertEdits reads it by
    // position: record, playback, mode, microphone volume, threshold, decay, AUX volume, Loopback.
    saved = { blockByte (recordLevelByte), blockByte (playbackLevelByte), (uint8_t) (routing & 0x0F), blockByte (micVolumeByte),
              blockByte (micThresholdByte), blockByte (micDecayByte), blockByte (auxVolumeByte), (uint8_t) ((routing >> 4) & 1) };

    // Both are cleared before one is set, so the result does not depend on the earlier state.
    // These two toggles, Loopback and the faders are used without a null test, so an edition
    // filled here must place them.
    toggle (C::straightToggle)->setToggleState (false, juce::dontSendNotification);
    toggle (C::roundToggle)->setToggleState (false, juce::dontSendNotification);
    toggle (LocalUserConfig::knobMode() == 1 ? C::roundToggle : C::straightToggle)->setToggleState (true, juce::dontSendNotification);

    showLevels (saved[0], saved[1]);

    // The false keeps the knobs from reporting the change; otherwise showing the device's values
    // would send them back to it.
    for (auto& row : knobRows)
        if (auto* k = knob (row.control))
            k->setValue ((float) blockByte (row.byte), false);

    // Editions without the routing toggles skip the mode and show Loopback by itself.
    auto* loopback = toggle (C::loopbackToggle);
    if (toggle (C::normalToggle) != nullptr)
    {
        // Loopback can be switched in Normal only.
        loopback->setEnabled (false);
        switch (saved[2])
        {
            case 0: toggle (C::dryOutToggle)->setToggleState (true, juce::dontSendNotification); break;
            case 1:
                loopback->setEnabled (true);
                toggle (C::normalToggle)->setToggleState (true, juce::dontSendNotification);
                break;
            case 2: toggle (C::reampToggle)->setToggleState (true, juce::dontSendNotification); break;
            default: break;   // no mode the panel knows: the toggles stay as they are
        }
    }
    loopback->setToggleState (saved[7] != 0, juce::dontSendNotification);
}

void KivDeviceSettingPanel::fillBorel()
{
    // The knob mode is a setting of this computer and not of the device, so it comes from
    // LocalUserConfig here as in fill.
    toggle (C::straightToggle)->setToggleState (false, juce::dontSendNotification);
    toggle (C::roundToggle)->setToggleState (false, juce::dontSendNotification);
    toggle (LocalUserConfig::knobMode() == 1 ? C::roundToggle : C::straightToggle)->setToggleState (true, juce::dontSendNotification);
    showUsb();
}

void KivDeviceSettingPanel::showUsb()
{
    showLevels (settings().usb (Usb::record), settings().usb (Usb::playback));

    // Routing byte: 0 Normal, 1 Reamp, 2 Dry Out, 3 Normal with Loopback.
    const int routing = settings().usb (Usb::routing);
    const C modes[] = { C::normalToggle, C::reampToggle, C::dryOutToggle, C::normalToggle };
    // A larger value matches no entry of the table and leaves the toggles alone. 3 switches on
    // Normal and Loopback together, and 1 switches on Reamp with Loopback off.
    if (routing <= 3)
    {
        toggle (modes[routing])->setToggleState (true, juce::dontSendNotification);
        toggle (C::loopbackToggle)->setToggleState (routing == 3, juce::dontSendNotification);
    }
}

void KivDeviceSettingPanel::showLevels (int record, int playback)
{
    // A level the device reports beyond the faders' range is shown, and kept, at its end.
    record = juce::jlimit (0, edition.levelMax.get(), record);
    playback = juce::jlimit (0, edition.levelMax.get(), playback);
    fader (C::recordFader)->setVolume (record, false);
    fader (C::playbackFader)->setVolume (playback, false);
    label (C::recordValue)->setText (levelTextFor (edition, record), juce::dontSendNotification);
    label (C::playbackValue)->setText (levelTextFor (edition, playback), juce::dontSendNotification);
}

void KivDeviceSettingPanel::refreshTexts()
{
    // The information lines are not registered with the language manager (their texts are
    // composed here), so they take the language's face here too.
    for (auto c : { C::version, C::firmware, C::cpu1, C::cpu2 })
        if (auto* l = label (c))
            l->setFont (settingsparts::labelFont (l->getFont().getHeight(), false));
    // The translated word and the value are joined here, so this has to run again after a change
    // of language.
    if (auto* l = label (C::version))
        l->setText (juce::translate ("Version") + ":" + shell::currentApplicationVersion(), juce::dontSendNotification);
    if (auto* l = label (C::firmware))
        l->setText (juce::translate ("Firmware") + ":" + settings().firmwareVersion(), juce::dontSendNotification);
}

void KivDeviceSettingPanel::overlayNotification (int id, void* data, int size)
{
    // New settings refresh the display, and through fill also the values Cancel returns to. With
    // fixed controllers just the display changes: showUsb leaves `usbCancel` as it was.
    if (id == NOTIFY_SYSTEM_SETTINGS)
    {
        // Borel: a read-back found the device without what was sent; its values are shown.
        if (edition.link == SettingsLink::fixedControllers)
            showUsb();
        else
            fill();
    }
    else if (id == NOTIFY_LANGUAGE_REFRESH)
    {
        // The language manager goes first and sets the registered labels; the composed lines
        // follow. The processor lines are rebuilt through the load branch of this same method,
        // which needs no payload.
        LanguageManager::GetInstancePtr()->updateCurrentLanguage();
        refreshTexts();
        if (control (C::cpu1) != nullptr)
            overlayNotification (NOTIFY_CPU_LOAD, nullptr, 0);
    }
    else if (id == NOTIFY_CPU_LOAD && control (C::cpu1) != nullptr)
    {
        // The values come from the protocol object and not from the notification, which is why a
        // null payload is enough.
        auto& s = settings();
        label (C::cpu1)->setText (juce::translate ("CPU1") + juce::String::formatted (":%d%%", s.cpuLoad (1)), juce::dontSendNotification);
        label (C::cpu2)->setText (juce::translate ("CPU2") + juce::String::formatted (":%d%%", s.cpuLoad (2)), juce::dontSendNotification);
    }
    else if (ControlChangePayload change; id == NOTIFY_DEVICE_CC && ControlChangePayload::read (data, size, change))
    {
        const int cc = change.controller, value = change.value;
        if (edition.link == SettingsLink::fixedControllers)
        {
            // Control changes for other functions of the device pass through the same notification
            // and are ignored here.
            if (! settings().isUsbController (cc))
                return;
            // The device's own change is what Cancel restores from now on.
            for (auto which : { Usb::routing, Usb::record, Usb::playback })
                if (settings().usbController (which) == cc)
                    usbCancel[(size_t) which] = value;
            fillBorel();
            return;
        }
        // The device turned a microphone or AUX IN knob: shown, nothing sent back.
        for (auto& row : knobRows)
            if (auto* k = knob (row.control); k != nullptr && ccOfEntry (row.entry) == cc)
            {
                // Shown silently, since a reported change would run kivKnobValueChanged and send
                // the value back. The block's copy in this panel is not edited here.
                k->setValue ((float) value, false);
                break;
            }
    }
}

//==============================================================================
void KivDeviceSettingPanel::volumeValueChanged (KivSettingVolumeComponent* f)
{
    // One handler serves both faders. The second test lets a fader that is neither of them pass
    // without effect.
    const bool record = f == fader (C::recordFader);
    if (! record && f != fader (C::playbackFader))
        return;
    const int v = f->getVolume();
    label (record ? C::recordValue : C::playbackValue)->setText (levelTextFor (edition, v), juce::dontSendNotification);

    // Fixed controllers get the value at once. With `ccAndBlock` the control change makes it
    // audible now, and the edited block follows on OK. With `wholeBlock` nothing but the block
    // carries it.
    switch (edition.link)
    {
        case SettingsLink::fixedControllers:
            sendUsb (record ? Usb::record : Usb::playback, v);
            break;
        case SettingsLink::ccAndBlock:
            sendController (ccOfEntry (record ? recordEntry : playbackEntry), v, framingAWaitMs);
            editBlock ({ { record ? recordLevelByte : playbackLevelByte, (uint8_t) v } });
            break;
        case SettingsLink::wholeBlock:
        {
            // Both levels are written, so the block agrees with the two faders whichever of them
            // moved.
            const auto r = (uint8_t) fader (C::recordFader)->getVolume(), p = (uint8_t) fader (C::playbackFader)->getVolume();
            editBlock ({ { recordLevelByte, r }, { playbackLevelByte, p } });
            pendingSend = true;   // sent by the 100-ms timer: one block per tick, not one per drag event
            break;
        }
    }
}

void KivDeviceSettingPanel::kivKnobValueChanged (KivKnob* k)
{
    for (auto& row : knobRows)
    {
        if (k != knob (row.control))
            continue;
        // The fraction is cut off, so 49.8 is sent as 49. The block and the control change use the
        // same byte.
        const auto v = (uint8_t) (int) k->getValue();
        editBlock ({ { row.byte, v } });
        showKnobTip (k);
        sendController (ccOfEntry (row.entry), v, framingAWaitMs);
        return;
    }
}

void KivDeviceSettingPanel::buttonClicked (juce::Button* b)
{
    // Cancel and OK are handed on to the base class's routines; the branches below deal with
    // controls that act while the panel stays open.
    if (b == button (C::cancelButton))
        logicCancel();
    else if (b == button (C::okButton))
        logicOK();
    else if (b == button (C::midiButton))
    {
        CommonCode::GetInstancePtr()->showMidiListPanel();
        // Posted after the list panel is up, so that its texts take the current language too.
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    }
    else if (b == toggle (C::straightToggle) || b == toggle (C::roundToggle))
        return;   // the knob mode is stored by OK
    else if (edition.link == SettingsLink::fixedControllers)
        borelRoutingClicked (b);
    else
        routingClicked (b);
}

// Handles the routing of the editions that use the settings block. The mode and Loopback share one
// byte, so the edits carry a mask and leave the other part alone.
void KivDeviceSettingPanel::routingClicked (juce::Button* b)
{
    auto* loopback = toggle (C::loopbackToggle);
    // The mask 0x0F limits the edit to the mode: setting mode 1 in 0x12 gives 0x11, with the
    // Loopback bit kept.
    auto setMode = [this] (uint8_t mode) { editBlock ({ { routingByte, mode, 0x0F } }); };

    // Every click a routing toggle reports runs its branch, also the one its radio group
    // sends when it is switched off: the device follows each step.
    if (b == toggle (C::reampToggle) || b == toggle (C::dryOutToggle))
    {
        loopback->setEnabled (false);
        // From 0x11 a click on Dry Out thus first clears bit 4, which sends 0x01, and then the
        // mode, which sends 0x00. When Loopback is off already nothing changes and no extra block
        // goes out.
        loopback->setToggleState (false, juce::sendNotificationSync);   // when on, its own branch sends first
        setMode (b == toggle (C::reampToggle) ? 2 : 0);
    }
    else if (b == toggle (C::normalToggle))
    {
        loopback->setEnabled (true);
        setMode (1);
    }
    else if (b == loopback)
    {
        const bool on = loopback->getToggleState();
        // Touches bit 4 alone: switching on turns 0x01 into 0x11.
        editBlock ({ { routingByte, (uint8_t) (on ? 0x10 : 0), 0x10 } });
    }
    else
        return;
    sendBlock();
}

void KivDeviceSettingPanel::borelRoutingClicked (juce::Button* b)
{
    // Here one controller carries the mode and Loopback as a single number, so the click that
    // switches a toggle off sends nothing; the one switched on sends the full state.
    auto* loopback = toggle (C::loopbackToggle);
    const bool on = b->getToggleState();
    if (b == toggle (C::reampToggle) || b == toggle (C::dryOutToggle))
    {
        if (! on)
            return;
        // Cleared silently, because values 1 and 2 already mean no Loopback; a click would send 0
        // first and pass through Normal.
        loopback->setToggleState (false, juce::dontSendNotification);
        sendUsb (Usb::routing, b == toggle (C::reampToggle) ? 1 : 2);
    }
    else if (b == toggle (C::normalToggle))
    {
        if (on)
            sendUsb (Usb::routing, 0);
    }
    else if (b == loopback)
    {
        // Loopback implies Normal, so that toggle follows silently and the single value 3 covers
        // both. Switching Loopback off sends 0, plain Normal.
        if (on)
            toggle (C::normalToggle)->setToggleState (true, juce::dontSendNotification);
        sendUsb (Usb::routing, on ? 3 : 0);
    }
}

void KivDeviceSettingPanel::timerCallback (int timerId)
{
    // Sends a block just when a fader has marked one as pending, so an idle panel causes no
    // traffic.
    if (timerId == sendTimer)
        flushPendingSend();
    else if (timerId == cpuTimer)
    {
        // One question at a time: a device that is slow to answer is not asked again until it
        // has answered or the question has run out of sends.
        if (! canSend() || cpuQueryOpen->exchange (true))
            return;
        // The flag was set by the exchange above, after canSend had passed, so a closed link does
        // not leave it set. The callback holds the flag and not the panel, as an answer can come
        // after closing. A question that could not be sent has no answer to wait for, so the flag
        // is cleared here.
        if (! settings().askCpuLoad ([open = cpuQueryOpen] { open->store (false); }))
            cpuQueryOpen->store (false);
    }
}

//==============================================================================
void KivDeviceSettingPanel::resetToDefault()
{
    // The defaults are set with notifications, so that they take the same route to the device as
    // the user's own changes. A toggle already in the wanted state reports nothing.
    toggle (C::straightToggle)->setToggleState (true, juce::sendNotificationSync);
    if (auto* normal = toggle (C::normalToggle))
        normal->setToggleState (true, juce::sendNotificationSync);
    if (edition.link != SettingsLink::fixedControllers)
        toggle (C::loopbackToggle)->setToggleState (false, juce::sendNotificationSync);
    // Half the range by integer division: 50 of 100, or 63 of 127, which levelTextFor shows as
    // 0dB.
    fader (C::recordFader)->setVolume (edition.levelMax / 2, true);
    fader (C::playbackFader)->setVolume (edition.levelMax / 2, true);
    for (auto& row : knobRows)
        if (auto* k = knob (row.control))
            k->setValue (row.defaultValue, true);
}

void KivDeviceSettingPanel::revertEdits()
{
    if (edition.link == SettingsLink::fixedControllers)
    {
        // Sent as separate controllers whether or not the user changed them; no comparison is
        // made.
        for (auto which : { Usb::record, Usb::playback, Usb::routing })
            sendUsb (which, usbCancel[(size_t) which]);
    }
    else
    {
        // The microphone volume knob stands for the four input knobs. Editions without it leave
        // those four bytes out, so that Cancel does not write them.
        const bool inputs = knob (C::micVolumeKnob) != nullptr;
        const auto s = saved;
        // The routing byte is put together again from its two saved parts: mode 1 with Loopback
        // gives 0x11. The mask 0x1F leaves the top three bits as the block has them.
        std::vector<device::SettingsEdit> edits { { recordLevelByte, s[0] },
                                                  { playbackLevelByte, s[1] },
                                                  { routingByte, (uint8_t) (s[2] | (s[7] << 4)), 0x1F } };
        if (inputs)
            edits.insert (edits.end(), { { micVolumeByte, s[3] }, { micThresholdByte, s[4] }, { micDecayByte, s[5] }, { auxVolumeByte, s[6] } });
        // The edits are gathered first, so the device gets the old state in one block and not in
        // steps.
        editBlock (edits);
        sendBlock();
    }
}

void KivDeviceSettingPanel::keepEdits()
{
    // Fader and knob edits of this link have reached the device as control changes so far; the
    // block carries them now.
    if (edition.link == SettingsLink::ccAndBlock)
        sendBlock();
    else if (edition.link == SettingsLink::wholeBlock)
        flushPendingSend();   // a level moved within the last tick still goes out
    // Clicks on the two knob mode toggles have no effect until this point, so Cancel has nothing
    // to undo for them. The notification follows the store, so that a listener reads the new mode.
    LocalUserConfig::setKnobMode (isOn (C::roundToggle) ? 1 : 0);
    juce::KivMessageManager::postNotification (NOTIFY_KNOB_MODE_CHANGED, nullptr, 0);

    if (edition.link == SettingsLink::fixedControllers)
    {
        // Starts from the device's value, so that a routing the panel does not know survives OK
        // when no toggle is on.
        uint8_t routing = (uint8_t) settings().usb (Usb::routing);
        if (isOn (C::reampToggle)) routing = 1;
        else if (isOn (C::normalToggle)) routing = 0;
        else if (isOn (C::dryOutToggle)) routing = 2;
        // Tested last because Normal is on together with Loopback: the toggles would give 0, and
        // this makes it 3.
        if (isOn (C::loopbackToggle))
            routing = 3;
        const auto record = (uint8_t) fader (C::recordFader)->getVolume(), playback = (uint8_t) fader (C::playbackFader)->getVolume();
        // The controllers sent while editing changed the values in use; this hands over the three
        // together to be stored.
        settings().storeUsb (routing, record, playback);
    }
}

//==============================================================================
void KivDeviceSettingPanel::resized()
{
    // Puts the title back at its listed place. A title that exists was built from a placement, so
    // find has an entry for it.
    if (auto* t = control (C::title))
        t->setBounds (edition.find (C::title)->bounds);
}

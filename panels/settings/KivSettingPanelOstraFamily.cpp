/*
 * Builds the panel's controls at fixed positions and carries values between them and the device's
 * settings block. The constructor attaches the listeners and then calls fill(), which copies the
 * block's bytes into the snapshot and shows them without notifications. User changes come back
 * through the listener callbacks, which patch single bytes with editBlock() and either call
 * sendBlock() directly or set pendingSend for the timer. revertEdits() packs the snapshot into the
 * block again, so the bit layout it uses must stay the mirror of the one in fill(). Each system
 * settings notification runs fill() again and so renews that snapshot.
 */
#include "KivSettingPanelOstraFamily.h"
#include "SettingsLogic.h"
#include "SettingsPanelParts.h"

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "app/ShellConstants.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/LocalUserConfig.h"

using namespace settingslogic;
using settingsparts::linkNormalColour;

KivSettingPanelOstraFamily::KivSettingPanelOstraFamily (const OstraSettingsRow& modelTraits)
    : KivSettingsPanelBase ({ 178, 54, 625, 630 }, { { 178, 53, 625, 630 }, -1, 567, { 102, 216, 458, 510 } }, dryWetByte + 1),
      traits (modelTraits)
{
    auto label = [this] (std::unique_ptr<juce::Label>& l, const char* key, juce::Rectangle<int> bounds, float height, bool bold,
                         juce::Justification just = juce::Justification::centredLeft)
    { l = settingsparts::makeLabel (*this, key, bounds, height, bold, just); };
    // Group 1 holds the three routing modes, 2 the two output pairs and 3 the two knob modes.
    // Loopback and wet sync pass 0, which JUCE takes as no radio group, so they switch
    // independently.
    auto toggle = [this] (std::unique_ptr<KivToggle>& t, juce::Rectangle<int> bounds, int group)
    { t = settingsparts::makeToggle (*this, bounds, group); };
    auto icon = [this] (std::unique_ptr<juce::ImageComponent>& ic, const char* picture, juce::Rectangle<int> bounds)
    { ic = settingsparts::makeIcon (*this, picture, bounds); };

    // Added before the other controls, so it lies behind them.
    cardArea = std::make_unique<juce::Component>();
    addAndMakeVisible (*cardArea);
    recordLevelValue = settingsparts::makeValueLabel (*this, { 700, 135, 50, 25 });
    playbackLevelValue = settingsparts::makeValueLabel (*this, { 700, 170, 50, 25 });
    toggle (reampToggle, { 222, 321, 19, 19 }, 1);
    toggle (normalToggle, { 222, 266, 19, 19 }, 1);
    toggle (dryOutToggle, { 222, 396, 19, 19 }, 1);
    toggle (straightToggle, { 537, 472, 19, 19 }, 3);
    toggle (roundToggle, { 662, 472, 19, 19 }, 3);
    label (titleLabel, "Settings", { 390, 65, 200, 24 }, 21.0f, true, juce::Justification::centred);
    label (usbSettingsLabel, "USB Settings", { 204, 107, 200, 18 }, 17.0f, true);
    label (recordLevelLabel, "Recording Level", { 232, 140, 180, 18 }, 16.0f, false);
    label (playbackLevelLabel, "Playback Level", { 232, 177, 180, 18 }, 16.0f, false);
    label (routingModeLabel, "Routing Mode", { 204, 222, 200, 18 }, 17.0f, true);
    label (normalLabel, "Normal", { 258, 267, 80, 18 }, 17.0f, true);
    label (reampLabel, "Reamp", { 258, 322, 155, 18 }, 17.0f, true);
    label (dryOutLabel, "Dry Out", { 258, 397, 155, 18 }, 17.0f, true);
    label (knobControlLabel, "Knob Control", { 204, 464, 200, 18 }, 17.0f, true);
    label (straightLabel, "Straight", { 400, 473, 133, 18 }, 16.0f, false, juce::Justification::centredRight);
    label (roundLabel, "Round", { 578, 473, 80, 18 }, 16.0f, false, juce::Justification::centredRight);
    label (resetLink, "Setting Reset To Default", { 250, 570, 260, 45 }, 17.0f, true);
    // The faders span x 416 to 696 and leave 4 pixels before the value labels at 700.
    recordLevelBar = settingsparts::makeFader (*this, { 416, 140, 280, 18 }, 100);
    playbackLevelBar = settingsparts::makeFader (*this, { 416, 175, 280, 18 }, 100);
    label (bootPictureLink, "Custom Boot Up Picture", { 250, 549, 280, 18 }, 17.0f, true);
    label (customMidiLink, "Custom MIDI", { 250, 515, 280, 18 }, 17.0f, true);
    icon (customMidiIcon, "Setting_Icon_Midi_png", { 220, 515, 20, 20 });
    icon (bootPictureIcon, "Setting_Icon_Boot_png", { 220, 549, 20, 20 });
    icon (resetIcon, "Setting_Icon_Reset_png", { 220, 583, 20, 20 });
    label (versionLabel, "Version", { 250, 617, 256, 18 }, 16.0f, false);
    label (firmwareLabel, "Firmware", { 250, 651, 256, 18 }, 16.0f, false);
    label (cpu1Label, "Cpu1", { 514, 593, 120, 18 }, 16.0f, false);
    label (cpu2Label, "Cpu2", { 653, 593, 120, 18 }, 16.0f, false);
    toggle (loopbackToggle, { 222, 286, 19, 19 }, 0);
    label (loopbackLabel, "Loopback", { 258, 287, 70, 18 }, 16.0f, false);   // up to the Dry/Wet caption
    toggle (wetSyncToggle, { 222, 416, 19, 19 }, 0);
    label (wetSyncLabel, "Wet Sync in Input 3/4", { 258, 416, 155, 36 }, 16.0f, false);   // room for two lines and their gap
    toggle (output12Toggle, { 222, 341, 19, 19 }, 2);
    label (output12Label, "Input 1/2 - Output 1/2", { 258, 342, 155, 18 }, 16.0f, false);
    toggle (output34Toggle, { 222, 361, 19, 19 }, 2);
    label (output34Label, "Input 1/2 - Output 3/4", { 258, 362, 155, 18 }, 16.0f, false);
    // Gets its bounds only in resized().
    dryWetKnob = settingsparts::makeKnob (*this, 50.0);
    // Spans x 330 to 418: the Loopback label ends at 328 and the routing picture starts at 419, so
    // widening any of the three makes them overlap.
    label (dryWetLabel, "Dry/Wet", { 330, 292, 88, 20 }, 16.0f, false, juce::Justification::centred);
    dryWetLabel->setBorderSize ({ 1, 0, 1, 0 });   // the whole width between the Loopback word and the picture
    label (languageLabel, "Language", { 546, 515, 120, 18 }, 17.0f, true);
    languageBox = std::make_unique<juce::ComboBox>();
    languageBox->setBounds (590, 540, 150, 24);
    addAndMakeVisible (*languageBox);
    cancelButton = settingsparts::makeButton (*this, { 514, 641, 124, 33 }, "UI_Button_Cancel");
    okButton = settingsparts::makeButton (*this, { 653, 641, 124, 33 }, "UI_Button_OK");
    routingPicture = std::make_unique<KivImageLanguage>();
    routingPicture->setBounds (419, 257, 326, 177);
    routingPicture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*routingPicture);

    // Clicks on the links and the card reach the panel, which tests the position.
    for (auto* c : { static_cast<juce::Component*> (customMidiLink.get()), static_cast<juce::Component*> (bootPictureLink.get()),
                     static_cast<juce::Component*> (resetLink.get()), cardArea.get() })
        c->setInterceptsMouseClicks (false, false);
    links = { resetLink.get(), customMidiLink.get(), bootPictureLink.get() };
    for (auto* l : links)
        l->setColour (juce::Label::textColourId, linkNormalColour);

    // The listeners are attached before fill() runs, so fill() has to set the controls silently; a
    // notification there would be handled as a user edit.
    playbackLevelBar->addListener (this);
    recordLevelBar->addListener (this);
    for (auto* t : { reampToggle.get(), normalToggle.get(), dryOutToggle.get(), loopbackToggle.get(), wetSyncToggle.get(),
                     output12Toggle.get(), output34Toggle.get(), straightToggle.get(), roundToggle.get() })
        t->addListener (this);

    dryWetKnob->addListener (this);

    routingPicture->setImage ("Setting_Image2_1", CommonCode::GetInstancePtr()->getCurrentLanguageSuffix());
    cancelButton->addListener (this);
    okButton->addListener (this);

    // The information lines compose their texts (refreshTexts): unnamed, so that no language
    // update elsewhere sets them back to their bare keys.
    for (auto* l : { versionLabel.get(), firmwareLabel.get(), cpu1Label.get(), cpu2Label.get() })
        l->setName ({});
    LanguageManager::GetInstancePtr()->addChildLabel (this);
    refreshTexts();
    // Hidden here, though refreshTexts() and the CPU load notification still update their texts.
    cpu1Label->setVisible (false);
    cpu2Label->setVisible (false);

    settingsparts::setUpLanguageBox (*languageBox, lookAndFeel);
    languageBox->addListener (this);
    // A second pointer for the base class; languageBox keeps the ownership. The box is destroyed
    // with this class's members, before the base, so base teardown can't rely on it.
    languageSelector = languageBox.get();

    fill();
    // resized() dereferences cardArea, titleLabel and dryWetKnob, so the size is set only after
    // they exist.
    setSize (980, 735);
    startTimer (sendTimer, 100);
}

KivSettingPanelOstraFamily::~KivSettingPanelOstraFamily()
{
    // Stopped first, so that no tick can arrive while the rest is taken down.
    stopTimer (sendTimer);
    // At shutdown the manager may already be gone; this access avoids creating a new one just to
    // unregister from it.
    if (auto* lm = LanguageManager::getInstanceWithoutCreating())
        lm->removeChildLabel (this);
    // The box was given lookAndFeel in the constructor. JUCE expects no component to refer to a
    // look and feel that is being destroyed, so the link is cut here.
    languageBox->setLookAndFeel (nullptr);
}

//==============================================================================
device::SettingsDevice& KivSettingPanelOstraFamily::settings() const
{
    // Looked up by device id on each call, so the panel holds no reference of its own to the
    // device.
    return settingsparts::settingsOf (traits.deviceId);
}

// Runs from the constructor and on every system settings notification. Replacing the snapshot
// means Cancel returns to the latest fill, not necessarily to the values at opening.
void KivSettingPanelOstraFamily::fill()
{
    const uint8_t routing = blockByte (routingByte);
    // The routing byte holds the mode in bits 0 to 3, loopback in bit 4, wet sync in bit 5 and the
    // output pair in bit 6. For example, 0x42 gives mode 2, loopback 0, wet sync 0 and output pair
    // 1. The initialiser follows the member order of Snapshot, where outputPair comes before
    // wetSync, so bit 6 is read before bit 5.
    saved = { blockByte (recordLevelByte), blockByte (playbackLevelByte), (uint8_t) (routing & 0x0F), blockByte (dryWetByte),
              (uint8_t) ((routing >> 4) & 1), (uint8_t) ((routing >> 6) & 1), (uint8_t) ((routing >> 5) & 1) };

    // The knob mode comes from the local user configuration, not from the device block: 1 selects
    // Round, every other value Straight.
    straightToggle->setToggleState (false, juce::dontSendNotification);
    roundToggle->setToggleState (false, juce::dontSendNotification);
    (LocalUserConfig::knobMode() == 1 ? roundToggle : straightToggle)->setToggleState (true, juce::dontSendNotification);

    // A level the device reports beyond 100 is shown, and kept, at the faders' end.
    const int record = juce::jlimit (0, 100, (int) saved.record), playback = juce::jlimit (0, 100, (int) saved.playback);
    // The faders get the limited values while the snapshot keeps the raw ones: a reported 120
    // shows as 100, but Cancel writes 120 back.
    recordLevelBar->setVolume (record, false);
    playbackLevelBar->setVolume (playback, false);
    recordLevelValue->setText (levelText (record), juce::dontSendNotification);
    playbackLevelValue->setText (levelText (playback), juce::dontSendNotification);

    // All four options are disabled first, so each case below only has to enable those that belong
    // to its mode.
    for (auto* t : { loopbackToggle.get(), wetSyncToggle.get(), output12Toggle.get(), output34Toggle.get() })
        t->setEnabled (false);
    switch (saved.mode)
    {
        case 0: wetSyncToggle->setEnabled (true); dryOutToggle->setToggleState (true, juce::dontSendNotification); break;
        case 1: loopbackToggle->setEnabled (true); normalToggle->setToggleState (true, juce::dontSendNotification); break;
        case 2:
            output12Toggle->setEnabled (true);
            output34Toggle->setEnabled (true);
            reampToggle->setToggleState (true, juce::dontSendNotification);
            break;
        // Four bits can hold modes 3 to 15, which have no toggle. They leave no mode selected and
        // all the options disabled.
        default:
            for (auto* t : { dryOutToggle.get(), normalToggle.get(), reampToggle.get() })
                t->setToggleState (false, juce::dontSendNotification);
            break;
    }
    // The options show their stored bits even when the current mode leaves them disabled.
    loopbackToggle->setToggleState (saved.loopback != 0, juce::dontSendNotification);
    wetSyncToggle->setToggleState (saved.wetSync != 0, juce::dontSendNotification);
    output12Toggle->setToggleState (saved.outputPair == 0, juce::dontSendNotification);
    output34Toggle->setToggleState (saved.outputPair != 0, juce::dontSendNotification);
    dryWetKnob->setValue ((float) saved.dryWet, false);
}

// Joins a translated caption to its value, so it has to run again after a language change. This
// also sets the CPU lines back to 0% until the next load notification.
void KivSettingPanelOstraFamily::refreshTexts()
{
    firmwareLabel->setText (juce::translate ("Firmware") + ":" + settings().firmwareVersion(), juce::dontSendNotification);
    versionLabel->setText (juce::translate ("Version") + ":" + shell::currentApplicationVersion(), juce::dontSendNotification);
    cpu1Label->setText (juce::translate ("CPU1") + ":0%", juce::dontSendNotification);
    cpu2Label->setText (juce::translate ("CPU2") + ":0%", juce::dontSendNotification);
}

void KivSettingPanelOstraFamily::overlayNotification (int id, void*, int)
{
    if (id == NOTIFY_SYSTEM_SETTINGS)
        fill();
    else if (id == NOTIFY_LANGUAGE_REFRESH)
    {
        // The language has to be updated before refreshTexts(), which translates the captions. The
        // four unnamed labels then get the new language's font here, at the 16-point height the
        // constructor gave them.
        LanguageManager::GetInstancePtr()->updateCurrentLanguage();
        refreshTexts();
        for (auto* l : { versionLabel.get(), firmwareLabel.get(), cpu1Label.get(), cpu2Label.get() })
            l->setFont (LanguageManager::getLabelFont (LanguageManager::GetInstancePtr()->getType(), false).withHeight (16.0f));
    }
    else if (id == NOTIFY_CPU_LOAD)
    {
        cpu1Label->setText (juce::String::formatted ("CPU1:%d%%", settings().cpuLoad (1)), juce::dontSendNotification);
        cpu2Label->setText (juce::String::formatted ("CPU2:%d%%", settings().cpuLoad (2)), juce::dontSendNotification);
    }
}

//==============================================================================
void KivSettingPanelOstraFamily::buttonClicked (juce::Button* b)
{
    if (b == cancelButton.get()) { logicCancel(); return; }
    if (b == okButton.get()) { logicOK(); return; }

    // The third value is a mask of the bits to replace. With the routing byte at 0x51, setMode (2)
    // gives 0x52: the option bits in the upper half stay.
    auto setMode = [this] (uint8_t mode) { editBlock ({ { routingByte, mode, 0x0F } }); };
    // Value and mask cover the same single bit: switching bit 5 on writes 0x20 under mask 0x20,
    // switching it off writes 0 under that mask.
    auto setBit = [this] (int bit, bool on) { editBlock ({ { routingByte, (uint8_t) (on ? 1 << bit : 0), (uint8_t) (1 << bit) } }); };

    if (b == dryOutToggle.get())
    {
        wetSyncToggle->setEnabled (true);
        for (auto* t : { loopbackToggle.get(), output12Toggle.get(), output34Toggle.get() })
            t->setEnabled (false);
        // Loopback belongs to Normal mode only. If it was on, the synchronous notification
        // re-enters buttonClicked(), which clears bit 4 before the mode is written; if it was
        // already off, JUCE sends no click and the bit is left alone.
        loopbackToggle->setToggleState (false, juce::sendNotificationSync);
        setMode (0);
    }
    else if (b == normalToggle.get())
    {
        loopbackToggle->setEnabled (true);
        for (auto* t : { wetSyncToggle.get(), output12Toggle.get(), output34Toggle.get() })
            t->setEnabled (false);
        // The same for wet sync, which belongs to Dry Out: a nested call clears bit 5 if it was
        // on.
        wetSyncToggle->setToggleState (false, juce::sendNotificationSync);
        setMode (1);
    }
    else if (b == reampToggle.get())
    {
        output12Toggle->setEnabled (true);
        output34Toggle->setEnabled (true);
        loopbackToggle->setEnabled (false);
        wetSyncToggle->setEnabled (false);
        // Reamp uses neither loopback nor wet sync, so both are switched off, each clearing its
        // own bit through a nested call.
        loopbackToggle->setToggleState (false, juce::sendNotificationSync);
        wetSyncToggle->setToggleState (false, juce::sendNotificationSync);
        // Entering Reamp selects output 1/2. If 3/4 was selected before, the nested call clears
        // bit 6.
        output12Toggle->setToggleState (true, juce::sendNotificationSync);
        setMode (2);
    }
    else if (b == loopbackToggle.get())
        setBit (4, loopbackToggle->getToggleState());
    else if (b == wetSyncToggle.get())
        setBit (5, wetSyncToggle->getToggleState());
    else if (b == output12Toggle.get())
        setBit (6, false);
    else if (b == output34Toggle.get())
        setBit (6, true);
    else
        return;   // the knob mode toggles: stored by OK
    sendBlock();
}

void KivSettingPanelOstraFamily::volumeValueChanged (KivSettingVolumeComponent* fader)
{
    if (fader == recordLevelBar.get())
        recordLevelValue->setText (levelText (fader->getVolume()), juce::dontSendNotification);
    else if (fader == playbackLevelBar.get())
        playbackLevelValue->setText (levelText (fader->getVolume()), juce::dontSendNotification);
    // Both levels are written whichever fader moved. If the device reported 120 for playback,
    // moving the recording fader therefore also writes playback as 100.
    const auto record = (uint8_t) recordLevelBar->getVolume(), playback = (uint8_t) playbackLevelBar->getVolume();
    editBlock ({ { recordLevelByte, record }, { playbackLevelByte, playback } });
    pendingSend = true;
}

void KivSettingPanelOstraFamily::kivKnobValueChanged (KivKnob* knob)
{
    if (knob != dryWetKnob.get())
        return;
    // The cast drops the fraction, so 49.7 is stored as 49.
    const auto v = (uint8_t) (int) knob->getValue();
    editBlock ({ { dryWetByte, v } });
    pendingSend = true;
    showKnobTip (knob);
}

void KivSettingPanelOstraFamily::timerCallback (int timerId)
{
    if (timerId == sendTimer)
        flushPendingSend();
}

//==============================================================================
void KivSettingPanelOstraFamily::resetToDefault()
{
    // Works through the controls with notifications on, so the listeners above make the edits.
    // Selecting Normal writes mode 1 and switches wet sync off; the levels and dry/wet go to 50
    // and wait for the timer. The snapshot isn't touched here, and the Straight choice is stored
    // only by OK.
    straightToggle->setToggleState (true, juce::sendNotificationSync);
    normalToggle->setToggleState (true, juce::sendNotificationSync);
    loopbackToggle->setToggleState (false, juce::sendNotificationSync);
    recordLevelBar->setVolume (50, true);
    playbackLevelBar->setVolume (50, true);
    dryWetKnob->setValue (50.0f, true);
}

void KivSettingPanelOstraFamily::revertEdits()
{
    // Packs the byte the way fill() unpacked it: mode 2 with output pair 1 gives 0x42 again. The
    // mask 0x7F leaves bit 7 as it is, since the snapshot doesn't hold it.
    const auto routing = (uint8_t) ((saved.mode & 0x0F) | (saved.loopback << 4) | (saved.wetSync << 5) | (saved.outputPair << 6));
    editBlock ({ { recordLevelByte, saved.record }, { playbackLevelByte, saved.playback }, { dryWetByte, saved.dryWet },
                 { routingByte, routing, 0x7F } });
    // Sent directly rather than through pendingSend, because the panel is closing and its timer
    // stops with it.
    sendBlock();
}

void KivSettingPanelOstraFamily::keepEdits()
{
    // Stored before the notification is posted, so that a receiver reading the configuration finds
    // the new mode.
    LocalUserConfig::setKnobMode (roundToggle->getToggleState() ? 1 : 0);
    juce::KivMessageManager::postNotification (NOTIFY_KNOB_MODE_CHANGED, nullptr, 0);
}

//==============================================================================
void KivSettingPanelOstraFamily::resized()
{
    cardArea->setBounds (178, 54, 625, 630);
    // Centred on the panel's width: at 980 this gives 490 - 100 = 390, the x position set in the
    // constructor.
    titleLabel->setBounds (juce::roundToInt (getWidth() / 2.0f) - 100, 65, 200, 24);
    dryWetKnob->setBounds (358, 263, 30, 30);
}

void KivSettingPanelOstraFamily::linkClicked (juce::Label* l)
{
    if (l == resetLink.get())
        resetToDefault();
    else if (l == bootPictureLink.get())
    {
        CommonCode::GetInstancePtr()->showBootUpPicturePanel();
        // This panel handles the same notification in overlayNotification(), where it rebuilds its
        // information lines.
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    }
    else if (l == customMidiLink.get())
    {
        CommonCode::GetInstancePtr()->showMidiSettingPanel();
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    }
}

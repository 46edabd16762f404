/*
 * Shows and edits the drum machine and looper of one model, with the layout and limits taken from
 * its Edition row. A user's change is stored in the drum or loop block and then sent, either as a
 * single control or by writing the block. The other way, notifications reach overlayNotification,
 * which reads the blocks again and updates the controls. The transport buttons only send a
 * request: their pictures, captions and locks follow the loop state byte through updateLoopState,
 * and a timer blinks the main button. The constructor creates the children, lays them out, and
 * posts the notification that fills them.
 */
#include "panels/drumloop/KivDrumLoopPanel.h"

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "catalogue/SharedFonts.h"
#include "device/ModelDevice.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/LocalUserConfig.h"
#include "panels/common/PanelServices.h"
#include "widgets/TextFit.h"

namespace
{
const juce::Colour Kiv_Label_Normal_Preset_User_Colour (0xff333333);
const juce::Colour Kiv_Label_Choose_Colour (0xfff4cc10);
const juce::Colour volColour (0xfff4cc10);

// The time between two phases, so a full lit and dim cycle takes 1600 ms.
constexpr int blinkPeriodMs = 800;
constexpr int controlWaitMs = 5;
using Control = device::DrumLoopDevice::Control;

// Drum block bytes.
constexpr int drumOn = 0, drumStyle = 1, drumLevel = 2, drumBass = 3, drumMiddle = 4, drumTreble = 5, tempoHigh = 6, tempoLow = 7;
// Loop block bytes.
constexpr int loopLevel = 0, loopState = 1, loopRecordMode = 2, loopStereo = 3;

// A running counter, not the time of day, so setting the system clock does not disturb a tap
// measurement. Fractions of a millisecond are cut off.
juce::int64 monotonicMs() { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

/** The pill the drum style's name stands on (a click on it opens the style menu), and the radius
    of its round ends, which the name keeps clear of. */
const juce::Rectangle<int> stylePill (706, 11, 150, 20);
// Half of the pill's height of 20, which makes its ends full half circles.
constexpr int stylePillRadius = 10;
} // namespace

// Both cards end at x = 958 (600 + 358 and 608 + 350), so the wide one grows only to the left and
// the controls keep the same places in either layout.
KivDrumLoopPanel::KivDrumLoopPanel (const drumloop::Edition& e)
    : KivOverlayPanel (Ownership::toolbarSlot, e.wideBody ? juce::Rectangle<int> (600, 0, 358, 345) : juce::Rectangle<int> (608, 0, 350, 345)),
      edition (e), tapClock (monotonicMs)
{
    // Translated once and kept in style number order, so the label and the menu can both use a
    // style number as the index.
    for (int i = 0; i < edition.styleCount; ++i)
        styleNames.add (juce::translate (drumloop::styleName (edition, i)));

    auto label = [this] (const juce::String& name, const juce::String& text, juce::Colour colour)
    {
        auto l = std::make_unique<juce::Label> (name, juce::translate (text));
        l->setEditable (false);
        l->setJustificationType (juce::Justification::centred);
        l->setColour (juce::Label::textColourId, colour);
        // These two colours apply to the text editor that a label opens while it is edited, which
        // here happens only for the tempo field.
        l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        l->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*l);
        return l;
    };
    auto title = [&] (const char* text, juce::Rectangle<int> bounds)
    {
        auto l = label (text, text, Kiv_Label_Normal_Preset_User_Colour);
        l->setJustificationType (juce::Justification::centredRight);
        l->setBorderSize ({ 1, 0, 1, 0 });   // the whole width for the word, up to the controls' edge
        // In the wide layout resized() places the titles from the panel's width, so the bounds
        // passed here are not used.
        if (! edition.wideBody)
            l->setBounds (bounds);
        return l;
    };
    auto imageButton = [this] (juce::Rectangle<int> bounds)
    {
        auto b = std::make_unique<juce::ImageButton> (juce::String());
        addAndMakeVisible (*b);
        b->setBounds (bounds);
        b->addListener (this);
        return b;
    };
    auto knob = [this] (juce::Rectangle<int> bounds)
    {
        auto k = std::make_unique<KivKnob>();
        addAndMakeVisible (*k);
        k->setBounds (bounds);
        return k;
    };

    panelFrame = std::make_unique<juce::Component> (juce::String());
    addAndMakeVisible (*panelFrame);
    panelFrame->setBounds (getCardBounds());
    drumTitleLabel = title ("DRUM", { 616, 8, 86, 26 });
    tempoTitleLabel = title ("TEMPO", { 616, 35, 86, 26 });
    loopTitleLabel = title ("LOOP", { 616, 170, 70, 26 });
    loopLevelTitleLabel = title ("LEVEL", { 616, 227, 70, 26 });
    styleLabel = label ({}, "DRUM", juce::Colours::white);
    // The style's name on the straight part of its pill, never into the round ends (where it
    // would stand as close to the section's title as a word-space): a long name takes narrower
    // letters there, then is cut visibly, as a name.
    styleLabel->setBounds (stylePill.reduced (stylePillRadius, 0));
    styleLabel->setBorderSize ({});
    textfit::markAsName (*styleLabel);
    // The text is only a starting value; refresh() replaces it with the tempo stored in the drum
    // block.
    tempoLabel = label ({}, "120", juce::Colours::white);
    tempoLabel->setBounds (711, 38, 40, 20);
    // Opens the editor on a single or a double click. The last argument makes a loss of focus keep
    // the typed text instead of discarding it, so clicking elsewhere also commits the tempo.
    tempoLabel->setEditable (true, true, false);
    tempoLabel->addListener (this);
    drumOnOffButton = imageButton ({ 895, 18, 30, 30 });
    levelKnobLabel = label ("DRUM", "DRUM", Kiv_Label_Normal_Preset_User_Colour);
    bassKnobLabel = label ("BASS", "BASS", Kiv_Label_Normal_Preset_User_Colour);
    middleKnobLabel = label ("MIDDLE", "MIDDLE", Kiv_Label_Normal_Preset_User_Colour);
    trebleKnobLabel = label ("TREBLE", "TREBLE", Kiv_Label_Normal_Preset_User_Colour);
    volLabel = label ("VOL", "VOL", volColour);
    volLabel->setBorderSize ({});
    levelKnob = knob ({ 636, 70, 53, 50 });
    bassKnob = knob ({ 716, 70, 53, 50 });
    middleKnob = knob ({ 796, 70, 53, 50 });
    trebleKnob = knob ({ 876, 70, 53, 50 });
    loopLevelFader = std::make_unique<KivIRFaderComponent>();
    addAndMakeVisible (*loopLevelFader);
    loopLevelFader->setBounds (690, 231, 240, 18);
    loopMainButton = imageButton ({ 636, 263, 52, 52 });
    loopStopButton = imageButton ({ 716, 263, 52, 52 });
    loopClearButton = imageButton ({ 796, 263, 52, 52 });
    loopUndoButton = imageButton ({ 876, 263, 52, 52 });
    loopMainLabel = label ({}, "REC", Kiv_Label_Normal_Preset_User_Colour);
    loopStopLabel = label ("STOP", "STOP", Kiv_Label_Normal_Preset_User_Colour);
    loopClearLabel = label ("CLEAR", "CLEAR", Kiv_Label_Normal_Preset_User_Colour);
    loopUndoLabel = label ({}, "UNDO", Kiv_Label_Normal_Preset_User_Colour);

    // Only creates and places the button. Its listener and pictures are set near the end of the
    // constructor, after either of the two calls has run.
    auto makeTap = [this]
    {
        tapButton = std::make_unique<KivButtonLanguage> (juce::String());
        addAndMakeVisible (*tapButton);
        tapButton->setBounds (775, 38, 50, 20);
    };
    // The second layout creates the tap button before the toggles.
    if (edition.wideBody)
        makeTap();
    loopMonoStereoToggle = std::make_unique<KivToggleLanguage> (juce::String());
    addAndMakeVisible (*loopMonoStereoToggle);
    loopMonoStereoToggle->setBounds (690, 172, 125, 20);
    loopRecordModeToggle = std::make_unique<KivToggleLanguage> (juce::String());
    addAndMakeVisible (*loopRecordModeToggle);
    loopRecordModeToggle->setBounds (690, 200, 230, 20);
    if (! edition.wideBody)
        makeTap();

    // Must come after all titles and captions exist, because a size change runs resized(), which
    // dereferences them. The explicit call that follows covers the case where the size was already
    // this one and no change was reported.
    setSize (980, 768);
    resized();

    // Fonts: the section titles bold, everything else plain; the looper captions in the
    // language's own face, since their texts are translated at run time.
    drumTitleLabel->setFont (fontBold.withHeight (20.0f).boldened());
    loopTitleLabel->setFont (fontBold.withHeight (20.0f).boldened());
    for (auto* l : { tempoTitleLabel.get(), loopLevelTitleLabel.get(), styleLabel.get(), tempoLabel.get(), levelKnobLabel.get(),
                     bassKnobLabel.get(), middleKnobLabel.get(), trebleKnobLabel.get(), volLabel.get(), loopMainLabel.get(),
                     loopStopLabel.get(), loopClearLabel.get(), loopUndoLabel.get() })
        l->setFont (fontPlain.withHeight (16.0f));
    const int language = getPanelServices().languageType();
    // Has to follow the loop above, which gives these four captions the plain face as well; the
    // later call wins. The same holds for the style label below.
    for (auto* l : { loopMainLabel.get(), loopStopLabel.get(), loopClearLabel.get(), loopUndoLabel.get() })
        l->setFont (LanguageManager::getLabelFont (language, false).withHeight (16.0f));
    // Style names may be in any script: the language's plain face, which covers it.
    styleLabel->setFont (LanguageManager::getLabelFont (language, false).withHeight (16.0f));

    // Fetched once and given to all four knobs.
    const auto strip = getPanelServices().getImage (drumloop::knobStrip);
    const int knobMode = LocalUserConfig::knobMode();
    for (auto* k : { levelKnob.get(), bassKnob.get(), middleKnob.get(), trebleKnob.get() })
    {
        k->setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
        k->setKnobMode (knobMode);
        k->setRotaryAngles (30.0f, 330.0f);
        // The range fits one byte of the drum block, so a knob's value is stored as it is, without
        // scaling.
        k->setRange (0.0, 100.0);
        k->setKnobImage (strip);
        k->addListener (this);
        k->setDefaultValue (50.0);
    }

    loopLevelFader->setRange (0.0f, 100.0f);
    loopLevelFader->setValue (0);
    // Added after the starting value, so that setting 0 cannot reach irFaderValueChanged and be
    // sent to the device.
    loopLevelFader->addListener (this);

    // Clicks must fall through the style label and the frame to the panel itself, because mouseUp
    // opens the style menu only for events whose component is the panel. The frame covers the
    // whole card and would otherwise take every click between the controls.
    styleLabel->setInterceptsMouseClicks (false, false);
    panelFrame->setInterceptsMouseClicks (false, false);

    styleMenu.lookAndFeel.cornerSize = 5;
    styleMenu.lookAndFeel.setFont (fontPlain, fontBold);
    styleMenu.lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfeffffff));
    styleMenu.lookAndFeel.setColour (juce::PopupMenu::textColourId, Kiv_Label_Normal_Preset_User_Colour);
    styleMenu.lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, Kiv_Label_Choose_Colour);
    styleMenu.lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, Kiv_Label_Normal_Preset_User_Colour);
    // The menu keeps only a pointer to this look and feel, so the destructor has to take it away
    // again.
    styleMenu.setLookAndFeel (&styleMenu.lookAndFeel);

    // These are the pictures of looper state 0, shown until the first refresh reads the real
    // state. Going through setPictures also gives each transport button its entry in `shown`.
    setPictures (*loopMainButton, drumloop::Picture::recordLit, drumloop::Picture::recordDim);
    setPictures (*loopStopButton, drumloop::Picture::stopDim, drumloop::Picture::stopDim);
    setPictures (*loopClearButton, drumloop::Picture::clearDim, drumloop::Picture::clearDim);
    setPictures (*loopUndoButton, drumloop::Picture::undoDim, drumloop::Picture::undoDim);
    updateDrumEnable();

    // Fill every control from the data mirror (the panel's own handler answers, with any other
    // listener of the notification).
    juce::KivMessageManager::postNotification (NOTIFY_DRUM_LOOP_STATE, nullptr, 0);

    auto* common = CommonCode::GetInstancePtr();
    const auto suffix = common->getCurrentLanguageSuffix();
    tapButton->addListener (this);
    tapButton->setImages ("UI_Drum_Button_Tap_N", "UI_Drum_Button_Tap_O", "UI_Drum_Button_Tap_D", suffix);
    common->initToggleLanguage (loopMonoStereoToggle.get(), "UI_Loop_Toggle_Mono", "UI_Loop_Toggle_Stereo", suffix, this);
    common->initToggleLanguage (loopRecordModeToggle.get(), "UI_Loop_Toggle_NormalRecord", "UI_Loop_Toggle_AutoRecord", suffix, this);

    LanguageManager::GetInstancePtr()->addChildLabel (this);
    getPanelServices().clearTips();
}

KivDrumLoopPanel::~KivDrumLoopPanel()
{
    stopTimer();
    // Undoes the addChildLabel call at the end of the constructor, so that the language manager
    // does not keep a pointer to a deleted panel.
    LanguageManager::GetInstancePtr()->removeChildLabel (this);
    // Open menus are closed before their look and feel is detached. The call is static in JUCE and
    // closes popup menus of the whole program, not just this one. A callback that arrives
    // afterwards finds a null panel and does nothing.
    styleMenu.dismissAllActiveMenus();
    styleMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void KivDrumLoopPanel::resized()
{
    if (edition.wideBody)
    {
        // With the constructor's width of 980, w - 364 is 616, the left edge in the other layout.
        // The loop title is wider here, from 586 to 686, and so keeps the same right edge as the
        // 70-pixel box at 616.
        const int w = getWidth();
        drumTitleLabel->setBounds (w - 364, 8, 86, 26);
        tempoTitleLabel->setBounds (w - 364, 35, 86, 26);
        loopTitleLabel->setBounds (w - 394, 170, 100, 26);
        loopLevelTitleLabel->setBounds (w - 364, 227, 70, 26);
    }
    const juce::Label* knobCaptions[] = { levelKnobLabel.get(), bassKnobLabel.get(), middleKnobLabel.get(), trebleKnobLabel.get() };
    // Captions 86 wide on an 80 pitch, centred under their knobs and buttons: neighbouring boxes
    // overlap, so each translation is short enough to leave two word-spaces between its word and
    // the next one's. The level knob's word shows through the open middle of the knob's ring,
    // whose inner edge lies about 7 pixels in from each side of the knob: its box is that opening,
    // so a word too long for it is found by its box, not hidden by the ring.
    for (int i = 0; i < 4; ++i)
        const_cast<juce::Label*> (knobCaptions[i])->setBounds (620 + 80 * i, 120, 86, 26);
    // Spans 644 to 681 inside the level knob's 636 to 689, leaving 8 pixels free on each side.
    volLabel->setBounds (644, 82, 37, 26);
    // These start one pixel further left than the knob captions: 619 + 43 = 662 is the exact
    // centre of a 52-pixel button at 636, while the knobs are 53 wide.
    const juce::Label* loopCaptions[] = { loopMainLabel.get(), loopStopLabel.get(), loopClearLabel.get(), loopUndoLabel.get() };
    for (int i = 0; i < 4; ++i)
        const_cast<juce::Label*> (loopCaptions[i])->setBounds (619 + 80 * i, 315, 86, 26);
}

// Only the card's background follows cardArea. The line and the two pills use the same fixed panel
// coordinates as the controls on them, so moving a control means moving its drawing here too.
void KivDrumLoopPanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle (cardArea, 5.0f);
    g.setColour (juce::Colour (0xffdddddd));
    g.fillRect (618, 156, 330, 1);
    g.setColour (juce::Colour (0xff666666));
    // Drawn from the rectangle that mouseUp tests, so what is seen and what can be clicked stay
    // the same.
    g.fillRoundedRectangle (stylePill.toFloat(), (float) stylePillRadius);
    // The background of the tempo field, whose label at 711 to 751 lies 5 pixels inside each end.
    g.fillRoundedRectangle (706.0f, 38.0f, 50.0f, 20.0f, 10.0f);
}

//==============================================================================
device::DrumLoopDevice& KivDrumLoopPanel::drumLoop() const
{
    // Looked up on each call, so the panel holds no pointer to a device. The model must be known
    // to device::forId and must have a drum machine and looper; jassert checks this in debug
    // builds.
    auto* d = device::forId (edition.deviceId);
    jassert (d != nullptr && d->drumLoop() != nullptr);
    return *d->drumLoop();
}

// A negative answer from the device object reads as 0, so the callers can use the result directly
// as a value or an index.
uint8_t KivDrumLoopPanel::drumByte (int index) const { return (uint8_t) juce::jmax (0, drumLoop().drumByte (index)); }
// Each caller follows this with sendControl() or writeDrum(); a new caller needs one of them as
// well.
void KivDrumLoopPanel::setDrumByte (int index, int value) { drumLoop().setDrumByte (index, (uint8_t) value); }
uint8_t KivDrumLoopPanel::loopByte (int index) const { return (uint8_t) juce::jmax (0, drumLoop().loopByte (index)); }
void KivDrumLoopPanel::setLoopByte (int index, int value) { drumLoop().setLoopByte (index, (uint8_t) value); }

void KivDrumLoopPanel::sendControl (device::DrumLoopDevice::Control control, int value)
{
    drumLoop().send (control, value, controlWaitMs);
}

void KivDrumLoopPanel::tip (juce::Component* target, int value, int placement)
{
    getPanelServices().showTipText (target, juce::String (value), placement);
}

void KivDrumLoopPanel::setButtonImages (juce::ImageButton& button, const juce::String& normal, const juce::String& pressed)
{
    auto& services = getPanelServices();
    const auto n = services.getImage (normal), d = services.getImage (pressed);
    // The first argument keeps the button's own bounds, so a 104-pixel picture is scaled down to
    // the 52-pixel button. The empty middle image makes the button show its normal picture while
    // the mouse is over it.
    button.setImages (false, true, true, n, 1.0f, {}, {}, 1.0f, {}, d, 1.0f, {});
}

void KivDrumLoopPanel::setPictures (juce::ImageButton& button, drumloop::Picture normal, drumloop::Picture pressed)
{
    setButtonImages (button, drumloop::pictureName (normal), drumloop::pictureName (pressed));
    // Records what the button shows, since the button itself holds only images and not which
    // Picture they came from.
    shown[&button] = { normal, pressed };
}

std::pair<drumloop::Picture, drumloop::Picture> KivDrumLoopPanel::shownPictures (const juce::Button& button) const
{
    const auto it = shown.find (&button);
    // A button that never went through setPictures answers the wait pair. That includes the drum
    // button, whose pictures are set by setButtonImages directly.
    return it != shown.end() ? it->second : std::make_pair (drumloop::Picture::wait, drumloop::Picture::wait);
}

//==============================================================================
// Drum machine.

void KivDrumLoopPanel::mouseUp (const juce::MouseEvent& e)
{
    // The event's position is relative to its component, so it can be compared with the pill only
    // when that component is the panel. Everything else is left to the overlay's own handling.
    if (e.eventComponent == this && stylePill.contains (e.getPosition()))
    {
        showStyleMenu();
        return;
    }
    KivOverlayPanel::mouseUp (e);
}

void KivDrumLoopPanel::buildStyleMenu()
{
    // The menu is rebuilt each time it opens, so the tick follows the style now stored in the drum
    // block.
    const int current = drumByte (drumStyle);
    styleMenu.clear();
    for (int g = 0; g < edition.groupCount; ++g)
    {
        const auto& group = edition.groups[g];
        juce::PopupMenu sub;
        // An item's id is its style number plus one, because JUCE reports 0 for a menu closed
        // without a choice: style 22 gets id 23, and chooseStyle subtracts the one again.
        for (int i = group.first; i < group.first + group.count && i < edition.styleCount; ++i)
            sub.addItem (i + 1, styleNames[i], true, i == current);
        styleMenu.addSubMenu (juce::translate (group.label), sub, true);
    }
}

void KivDrumLoopPanel::showStyleMenu()
{
    buildStyleMenu();
    styleMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (styleLabel.get()),
                             juce::ModalCallbackFunction::forComponent (menuCallback, this));
}

void KivDrumLoopPanel::menuCallback (int result, KivDrumLoopPanel* panel)
{
    // The menu runs asynchronously and the panel may be gone when it closes; forComponent then
    // passes null.
    if (panel != nullptr)
        panel->chooseStyle (result);
}

void KivDrumLoopPanel::chooseStyle (int result)
{
    // Drops the 0 of a dismissed menu and any id beyond the edition's list before a style number
    // is formed.
    if (result <= 0 || result > edition.styleCount)
        return;
    const int style = result - 1;
    setDrumByte (drumStyle, style);
    sendControl (Control::drumStyle, style);
    // Brings the new name onto the label by way of refresh(), which reads the byte stored above,
    // so the byte has to be set first.
    juce::KivMessageManager::postNotification (NOTIFY_DRUM_LOOP_STATE, nullptr, 0);
}

void KivDrumLoopPanel::updateDrumEnable()
{
    const bool on = drumByte (drumOn) != 0;
    setButtonImages (*drumOnOffButton, drumloop::drumButtonPicture (on, false), drumloop::drumButtonPicture (on, true));
}

// The level has a control of its own and is sent alone. Bass, middle and treble have none among
// those this panel handles, so they are stored and the drum block is written.
void KivDrumLoopPanel::kivKnobValueChanged (KivKnob* knob)
{
    const float v = knob->getValue();
    getPanelServices().showTipText (knob, juce::String (v), 4);
    // The fraction is cut off for the device: 62.7 is stored and sent as 62, while the bubble
    // shows the knob's own value.
    const int n = (int) v;
    if (knob == levelKnob.get())
    {
        setDrumByte (drumLevel, n);
        sendControl (Control::drumLevel, n);
        return;
    }
    const int index = knob == bassKnob.get() ? drumBass : knob == middleKnob.get() ? drumMiddle : knob == trebleKnob.get() ? drumTreble : -1;
    if (index < 0)
        return;
    setDrumByte (index, n);
    drumLoop().writeDrum();
}

// Runs the handler itself after setting the knob, so the value is stored and sent as for a turn by
// hand, even if it equals the present one.
void KivDrumLoopPanel::moveKnob (KivKnob& knob, float value)
{
    knob.setValue (value, false);
    kivKnobValueChanged (&knob);
}

void KivDrumLoopPanel::labelTextChanged (juce::Label* label)
{
    // Text without leading digits counts as 0 and ends at the lower limit: "abc" gives 30 on Ostra
    // and 40 on Cindra, while "90 bpm" gives 90.
    if (label == tempoLabel.get())
        changeBpm (drumloop::leadingInt (label->getText()));
}

void KivDrumLoopPanel::typeTempo (const juce::String& text)
{
    // The synchronous notification runs labelTextChanged before this returns, so the tempo is
    // already stored and written. A text equal to the present one causes no notification.
    tempoLabel->setText (text, juce::sendNotificationSync);
}

// Typing, tapping, the wheel and the arrow keys all come through here, so this is where the limits
// apply. Entering 600 on Ostra shows 480 and stores 3 and 96.
void KivDrumLoopPanel::changeBpm (int bpm)
{
    const int tempo = drumloop::clampTempo (edition, bpm);
    // Writes the limited value back into the field without a notification, which would otherwise
    // lead through labelTextChanged into this method again.
    tempoLabel->setText (juce::String (tempo), juce::dontSendNotification);
    const auto [high, low] = drumloop::encodeTempo (tempo);
    setDrumByte (tempoHigh, high);
    setDrumByte (tempoLow, low);
    drumLoop().writeDrum();
}

void KivDrumLoopPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! edition.wheelTempo)
    {
        KivOverlayPanel::mouseWheelMove (e, wheel);
        return;
    }
    // The event may come from a child component, so its position is converted to the panel's
    // coordinates before the comparison.
    const auto at = e.getEventRelativeTo (this).getPosition();
    if (! tempoLabel->getBounds().contains (at))
        return;
    const float d = wheel.deltaY;
    // Rounds away from zero, so even a small movement counts as a full step: 0.2 becomes 1 and
    // -0.2 becomes -1. Plain truncation would turn both into 0.
    const int step = d > 0 ? (int) std::ceil (d) : (int) std::floor (d);
    changeBpm (drumloop::leadingInt (tempoLabel->getText()) + step);
}

//==============================================================================
// Looper.

void KivDrumLoopPanel::buttonClicked (juce::Button* button)
{
    if (button == drumOnOffButton.get())
    {
        const int s = drumByte (drumOn) == 0 ? 1 : 0;
        setDrumByte (drumOn, s);
        sendControl (Control::drumOn, s);
        updateDrumEnable();
    }
    else if (button == loopMainButton.get())
        sendControl (Control::loopState, drumloop::mainValue);
    else if (button == loopStopButton.get())
        sendControl (Control::loopState, drumloop::stopValue);
    else if (button == loopClearButton.get())
        sendControl (Control::loopState, drumloop::clearValue);
    else if (button == loopUndoButton.get())
        sendControl (Control::loopState, drumloop::undoValue);
    else if (button == tapButton.get())
    {
        // The first tap, and a tap after a long pause, only starts the measuring.
        if (const auto tempo = tapTempo.tap (tapClock()))
            changeBpm (*tempo);
    }
    else if (button == loopMonoStereoToggle.get() || button == loopRecordModeToggle.get())
    {
        setLoopByte (button == loopMonoStereoToggle.get() ? loopStereo : loopRecordMode, button->getToggleState() ? 1 : 0);
        drumLoop().writeLoop();
    }
}

// Takes the same order as the drum level: store the byte, send the control, then show the value in
// a bubble.
void KivDrumLoopPanel::irFaderValueChanged (KivIRFaderComponent* fader)
{
    if (fader != loopLevelFader.get())
        return;
    const int v = fader->getValue();
    setLoopByte (loopLevel, v);
    sendControl (Control::loopLevel, v);
    tip (fader, v, 8);
}

void KivDrumLoopPanel::moveLoopLevel (int value)
{
    loopLevelFader->setValue (value);
    irFaderValueChanged (loopLevelFader.get());
}

void KivDrumLoopPanel::updateLoopState()
{
    // Stops the blinking of the previous state first, so a state that does not blink, or is
    // unknown, leaves no timer running.
    stopTimer();
    const int s = loopByte (loopState);

    // Applied before the look is checked, so an unknown state still locks the tap button, the
    // tempo field and the toggles. Its pictures and captions stay those of the state before.
    const auto locks = drumloop::loopLocks (s);
    tapButton->setEnabled (locks.tapEnabled);
    tempoLabel->setEditable (locks.tempoEditable, locks.tempoEditable, false);
    loopMonoStereoToggle->setEnabled (locks.togglesEnabled);
    loopRecordModeToggle->setEnabled (locks.togglesEnabled);
    drumOnOffButton->setEnabled (locks.drumButtonEnabled);

    const auto look = drumloop::loopLook (edition, s);
    if (! look)
        return;
    const std::pair<juce::ImageButton*, const drumloop::ButtonLook*> buttons[] = {
        { loopMainButton.get(), &look->main }, { loopStopButton.get(), &look->stop },
        { loopClearButton.get(), &look->clear }, { loopUndoButton.get(), &look->undo } };
    for (auto& [button, b] : buttons)
        setPictures (*button, b->normal, b->pressed);
    for (auto& [button, b] : buttons)
        button->setEnabled (b->enabled);
    loopMainLabel->setText (juce::translate (look->mainCaption), juce::dontSendNotification);
    loopUndoLabel->setText (juce::translate (look->undoCaption), juce::dontSendNotification);

    if (look->blinks)
    {
        // Sets the phase that the first tick draws, 800 ms from now. State 18 starts with false,
        // so its lit picture goes dim at the first tick; state 34 starts with true, stays lit
        // through that tick and goes dim at the second.
        blinkOn = look->blinkOn;
        startTimer (blinkPeriodMs);
    }
}

void KivDrumLoopPanel::timerCallback()
{
    // Reads the state byte again at each tick. Where the state has no blink pictures, as with 9,
    // only the phase changes and the wait picture stays.
    if (const auto p = drumloop::blinkPictures (loopByte (loopState), blinkOn))
        setPictures (*loopMainButton, p->first, p->second);
    blinkOn = ! blinkOn;
}

//==============================================================================
// The device and the keyboard.

void KivDrumLoopPanel::overlayNotification (int id, void* data, int size)
{
    // A control change whose payload cannot be read falls through the remaining tests and is
    // ignored. For a pressed key the data must point to an int holding the key code.
    if (id == NOTIFY_DRUM_LOOP_STATE)
        refresh();
    else if (ControlChangePayload cc; id == NOTIFY_DEVICE_CC && ControlChangePayload::read (data, size, cc))
        deviceControlChange (cc.controller, cc.value);
    else if (id == NOTIFY_KEY_PRESSED && data != nullptr)
        keyPressedOnWindow (*static_cast<const int*> (data));
}

void KivDrumLoopPanel::deviceControlChange (int number, int value)
{
    // Control changes that belong to neither the drum machine nor the looper have no entry and are
    // ignored.
    const auto control = drumLoop().controlOf (number);
    if (! control)
        return;
    // The controls are set from the stored bytes, and `value` only feeds the bubbles. The byte
    // must therefore already hold the new value when the notification arrives, or the control
    // would show the old one.
    switch (*control)
    {
        case Control::drumOn: updateDrumEnable(); break;
        case Control::drumStyle: styleLabel->setText (styleNames[drumByte (drumStyle)], juce::dontSendNotification); break;
        case Control::drumLevel:
            levelKnob->setValue ((float) drumByte (drumLevel), false);
            tip (levelKnob.get(), value, 4);
            break;
        case Control::loopState: updateLoopState(); break;
        case Control::loopLevel:
            loopLevelFader->setValue (loopByte (loopLevel));
            tip (loopLevelFader.get(), value, 8);
            break;
    }
}

void KivDrumLoopPanel::refresh()
{
    // A style number beyond the list (StringArray answers an empty text) shows no name.
    styleLabel->setText (styleNames[drumByte (drumStyle)], juce::dontSendNotification);
    // Bytes 3 and 96 show as 480. The stored tempo is shown as it is, without the edition's
    // limits, and nothing is sent back.
    tempoLabel->setText (juce::String (drumloop::decodeTempo (drumByte (tempoHigh), drumByte (tempoLow))), juce::dontSendNotification);

    KivKnob* tones[] = { bassKnob.get(), middleKnob.get(), trebleKnob.get() };
    float before[3];
    // Remembers the tone knobs' values so that, after the update, a bubble appears only for those
    // that moved. deviceControlChange has no case for the tones, so this is where a change made on
    // the device gets its bubble; the level gets one there.
    for (int i = 0; i < 3; ++i)
        before[i] = tones[i]->getValue();
    levelKnob->setValue ((float) drumByte (drumLevel), false);
    // Relies on bass, middle and treble being bytes 3, 4 and 5 in a row and on `tones` listing the
    // knobs in that order.
    for (int i = 0; i < 3; ++i)
        tones[i]->setValue ((float) drumByte (drumBass + i), false);
    for (int i = 0; i < 3; ++i)
        if (tones[i]->getValue() != before[i])
            tip (tones[i], (int) tones[i]->getValue(), 4);

    loopLevelFader->setValue (loopByte (loopLevel));
    // Set without a notification, so buttonClicked does not run and the loop block just read is
    // not written back.
    loopMonoStereoToggle->setToggleState (loopByte (loopStereo) != 0, juce::dontSendNotification);
    loopRecordModeToggle->setToggleState (loopByte (loopRecordMode) != 0, juce::dontSendNotification);
    updateDrumEnable();
    updateLoopState();
}

void KivDrumLoopPanel::keyPressedOnWindow (int keyCode)
{
    // Only the arrow keys step the tempo, and only while the looper is idle.
    if (loopByte (loopState) == 0 && (keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey))
        changeBpm (drumloop::leadingInt (tempoLabel->getText()) + (keyCode == juce::KeyPress::upKey ? 1 : -1));
    // Works in any looper state, unlike the arrows. The click is posted and reaches buttonClicked
    // on a later turn of the message loop, by the same path as a mouse click.
    if (keyCode == juce::KeyPress::spaceKey)
        loopMainButton->triggerClick();
}

#include "KivFootPedalPanel.h"
#include "link/DelayedCalls.h"
#include "SettingsPanelParts.h"

#include "app/LanguageManager.h"
#include "catalogue/DeviceId.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "panels/editing/PanelServices.h"
#include "protocol/FramingAModels.h"

using settingslogic::FootFunctions;

namespace footPedalEditions
{
const FootPedalEdition cindra { DEVICE_ID_CINDRA, FootFunctions::expression, { 647, 0, 270, 112 }, "Pedal_Device_Cindra",
                                { 667, 21, 110, 72 }, { 808, 30, 86, 50 }, { 808, 54, 86, 20 }, {}, {}, {}, {},
                                0, {}, 0, {}, false };
const FootPedalEdition borelPlus { DEVICE_ID_BORELPLUS, FootFunctions::expression, { 584, 0, 333, 334 }, "Pedal_Device_BorelPlus",
                                   { 608, 24, 90, 59 }, { 608, 106, 90, 47 }, { 608, 130, 90, 20 }, {}, { 720, 16, 180, 146 },
                                   { 776, 130, 50, 20 }, { 611, 175, 284, 146 }, 730, { 44, 76, 107 }, 295, { 650, 714, 778, 843 }, true };
const FootPedalEdition elvar { DEVICE_ID_ELVAR, FootFunctions::footswitches, { 625, 0, 310, 335 }, "Pedal_Device_Elvar",
                               { 662, 21, 240, 138 }, {}, { 654, 131, 100, 20 }, { 811, 131, 100, 20 }, {}, {},
                               { 640, 175, 284, 146 }, 0, {}, 295, { 679, 743, 807, 872 }, false };
} // namespace footPedalEditions

namespace
{
// Scene bytes and CC-table entries of the functions and the wah type; system bytes of BorelPlus.
constexpr int expFunctionByte = 125, expCompanionByte = 124, ctrl1Byte = 121, ctrl2Byte = 122, wahByte = 0;
constexpr int expFunctionEntry = 79, wahEntry = 0;
constexpr int footswitchModeByte = 22, s3Byte = 23;
constexpr uint8_t wahOffFlag = 0x40;
} // namespace

KivFootPedalPanel::KivFootPedalPanel (const FootPedalEdition& e)
    : KivOverlayPanel (Ownership::toolbarSlot, e.card), edition (e)
{
    auto& services = getPanelServices();
    auto picture = [this, &services] (juce::ImageComponent& ic, const char* name, juce::Rectangle<int> bounds)
    {
        if (bounds.isEmpty())
            return;
        ic.setImage (services.getImage (juce::String (name) + "_png"), juce::RectanglePlacement::centred);
        ic.setBounds (bounds);
        ic.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (ic);
    };
    picture (devicePicture, edition.devicePicture, edition.device);
    picture (expPicture, "Pedal_Exp_Box", edition.exp);
    picture (fsPicture, "Pedal_FS_Box", edition.fs);
    picture (wahPicture, "Pedal_Wah_Box", edition.wah);

    const juce::Rectangle<int> labelPlaces[] = { edition.ctrl1, edition.ctrl2 };
    for (size_t i = 0; i < functionLabels.size(); ++i)
    {
        if (labelPlaces[i].isEmpty())
            continue;
        auto l = std::make_unique<juce::Label> (juce::String(), juce::translate ("---"));
        l->setJustificationType (juce::Justification::centred);
        l->setColour (juce::Label::textColourId, juce::Colours::black);
        l->setFont (settingsparts::labelFont (16.0f, false));
        l->setBounds (labelPlaces[i]);
        l->setInterceptsMouseClicks (false, false);   // the panel's mouseUp opens the menu
        addAndMakeVisible (*l);
        functionLabels[i] = std::move (l);
    }

    auto toggle = [this] (juce::Rectangle<int> bounds, int group)
    {
        auto t = settingsparts::makeToggle (*this, bounds, group);
        t->addListener (this);
        return t;
    };
    if (! edition.fs.isEmpty())
    {
        for (size_t i = 0; i < footswitchModeToggles.size(); ++i)
            footswitchModeToggles[i] = toggle ({ edition.fsToggleX, edition.fsToggleY[i], 19, 19 }, 1);
        s3Toggle = std::make_unique<KivToggle>();
        addAndMakeVisible (*s3Toggle);
        s3Toggle->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
        s3Toggle->setImages (services.getImage ("Pedal_S3_Off_png"), services.getImage ("Pedal_S3_On_png"));
        s3Toggle->setBounds (edition.s3);
        s3Toggle->addListener (this);
    }
    if (! edition.wah.isEmpty())
        for (size_t i = 0; i < wahToggles.size(); ++i)
            wahToggles[i] = toggle ({ edition.wahToggleX[i], edition.wahToggleY, 19, 19 }, 2);

    {
        auto* lf = &functionMenu.lookAndFeel;
        lf->setFont (settingsparts::labelFont (18.0f, false), settingsparts::labelFont (18.0f, true));
        lf->cornerSize = 5;
        lf->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfeffffff));
        lf->setColour (juce::PopupMenu::textColourId, settingsparts::linkNormalColour);
        lf->setColour (juce::PopupMenu::headerTextColourId, settingsparts::linkNormalColour);
        lf->setColour (juce::PopupMenu::highlightedTextColourId, settingsparts::linkChosenColour);
    }
    setSize (980, 768);
    refresh();
}

KivFootPedalPanel::~KivFootPedalPanel()
{
    juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
int KivFootPedalPanel::functionByte (int which) const
{
    if (edition.functions == FootFunctions::expression)
        return expFunctionByte;
    return which == 0 ? ctrl1Byte : ctrl2Byte;
}

int KivFootPedalPanel::sceneByte (int index) const
{
    auto* m = framingA::dataMirror (edition.deviceId);
    const juce::ScopedLock sl (m->getLock());
    return m->currentScene != nullptr && index < m->traits.scene.size ? m->currentScene[index] : 0;
}

int KivFootPedalPanel::ccOfEntry (int entry) const
{
    auto* m = framingA::dataMirror (edition.deviceId);
    const juce::ScopedLock sl (m->getLock());
    return entry < (int) m->ccTable.size() ? m->ccTable[(size_t) entry] : entry;
}

void KivFootPedalPanel::sendController (int controller, int value)
{
    if (auto* io = getPanelServices().port())
        io->addControllerEvent (controller, value, 5);
}

void KivFootPedalPanel::refresh()
{
    juce::PopupMenu::dismissAllActiveMenus();
    for (int i = 0; i < 2; ++i)
        if (functionLabels[(size_t) i] != nullptr)
            functionLabels[(size_t) i]->setText (settingslogic::footFunctionText (edition.functions, sceneByte (functionByte (i))),
                                                 juce::dontSendNotification);
    if (s3Toggle != nullptr)
    {
        auto* m = framingA::dataMirror (edition.deviceId);
        int mode = 0xFF, s3 = 0;
        {
            const juce::ScopedLock sl (m->getLock());
            if ((int) m->systemSettings.size() > s3Byte)
            {
                mode = m->systemSettings[footswitchModeByte];
                s3 = m->systemSettings[s3Byte];
            }
        }
        if (mode <= 2)
            footswitchModeToggles[(size_t) mode]->setToggleState (true, juce::dontSendNotification);
        s3Toggle->setToggleState (s3 != 0, juce::dontSendNotification);
    }
    refreshWah();
}

void KivFootPedalPanel::refreshWah()
{
    if (wahToggles[0] == nullptr)
        return;
    const int type = sceneByte (wahByte) & ~wahOffFlag;
    if (type >= 1 && type <= 4)
        wahToggles[(size_t) type - 1]->setToggleState (true, juce::dontSendNotification);
}

void KivFootPedalPanel::overlayNotification (int id, void* data, int size)
{
    if (id == NOTIFY_PEDAL_SETTINGS || (id == NOTIFY_SYSTEM_SETTINGS && s3Toggle != nullptr))
        refresh();
    else if (id == NOTIFY_DEVICE_CC && data != nullptr && size == (int) sizeof (int)
             && ((*static_cast<const int*> (data) >> 8) & 0xFF) == ccOfEntry (wahEntry))
        refreshWah();
}

//==============================================================================
void KivFootPedalPanel::openMenu (int which)
{
    auto* label = functionLabels[(size_t) which].get();
    if (label == nullptr)
        return;
    const int own = sceneByte (functionByte (which)), other = which == 0 ? sceneByte (functionByte (1)) : sceneByte (functionByte (0));
    functionMenu.clear();
    for (auto& item : settingslogic::footFunctionMenu (edition.functions, own, other))
        functionMenu.addItem (item.resultId, item.text, item.enabled, item.ticked);
    functionMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (label),
                                juce::ModalCallbackFunction::forComponent<KivFootPedalPanel, int> (
                                    [] (int result, KivFootPedalPanel* panel, int w)
                                    {
                                        if (panel != nullptr)
                                            panel->chooseFunction (w, result);
                                    },
                                    this, which));
}

void KivFootPedalPanel::chooseFunction (int which, int resultId)
{
    if (resultId <= 0 || functionLabels[(size_t) which] == nullptr)
        return;   // dismissed
    const auto code = (uint8_t) (resultId - 1);
    auto* m = framingA::dataMirror (edition.deviceId);
    {
        const juce::ScopedLock sl (m->getLock());
        if (m->currentScene == nullptr)
            return;
        m->currentScene[functionByte (which)] = code;
        if (edition.copiesIntoAllScenes)
        {
            const int sceneSize = m->traits.scene.size;
            for (int s = 0; (s + 1) * sceneSize <= (int) m->editBuffer.size(); ++s)
                for (int b : { expCompanionByte, expFunctionByte })
                    m->editBuffer[(size_t) (s * sceneSize + b)] = m->currentScene[b];
        }
    }
    if (edition.functions == FootFunctions::expression)
        sendController (ccOfEntry (expFunctionEntry), code);
    else if (auto* p = framingA::protocolObject (edition.deviceId))
        p->setPedalSet();
    if (edition.copiesIntoAllScenes)
        juce::KivDelayedCalls::callAfterDelay (1, [] { juce::KivMessageManager::postNotification (NOTIFY_PRESET_EDITED, nullptr, 0); });
    juce::KivMessageManager::postNotification (NOTIFY_PEDAL_SETTINGS, nullptr, 0);
}

void KivFootPedalPanel::buttonClicked (juce::Button* b)
{
    // A radio button that its group switched off reports a click too: only the one that is on
    // (also when clicked again) stores and sends its value.
    if (b != s3Toggle.get() && ! b->getToggleState())
        return;
    auto* m = framingA::dataMirror (edition.deviceId);
    for (size_t i = 0; i < footswitchModeToggles.size(); ++i)
        if (b == footswitchModeToggles[i].get() || (b == s3Toggle.get() && i == 0))
        {
            const bool s3 = b == s3Toggle.get();
            {
                const juce::ScopedLock sl (m->getLock());
                if ((int) m->systemSettings.size() <= s3Byte)
                    return;
                m->systemSettings[s3 ? s3Byte : footswitchModeByte] = (uint8_t) (s3 ? (s3Toggle->getToggleState() ? 1 : 0) : (int) i);
            }
            if (auto* p = framingA::protocolObject (edition.deviceId))
                p->setSystemSet();
            return;
        }
    for (size_t i = 0; i < wahToggles.size(); ++i)
        if (b == wahToggles[i].get())
        {
            const auto n = (uint8_t) (i + 1);
            {
                const juce::ScopedLock sl (m->getLock());
                if (m->currentScene == nullptr)
                    return;
                m->currentScene[wahByte] = (uint8_t) ((m->currentScene[wahByte] & wahOffFlag) | n);
            }
            sendController (ccOfEntry (wahEntry), n);
            return;
        }
}

void KivFootPedalPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    for (int i = 0; i < 2; ++i)
        if (functionLabels[(size_t) i] != nullptr && functionLabels[(size_t) i]->getBounds().contains (p))
        {
            openMenu (i);
            return;
        }
    KivOverlayPanel::mouseUp (e);
}

void KivFootPedalPanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle (cardArea, 5.0f);
}

/*
 * Shows and edits what the pedals and footswitches of Cindra, BorelPlus and Elvar do. A constant
 * row per model gives positions, byte indices and control-change entries, and the constructor
 * creates only the controls whose box is not empty, so later code takes a null control to mean
 * that the model lacks it. Values are read from the model's device settings whenever they are
 * shown. An edit goes into those settings first and is sent only when they accept it, as a control
 * change, the pedal settings or the system block. Notifications lead back to the refresh methods,
 * which keeps the display in step with the settings.
 */
#include "KivFootPedalPanel.h"
#include "link/DelayedCalls.h"
#include "SettingsPanelParts.h"

#include "catalogue/DeviceId.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "panels/common/PanelServices.h"
#include "device/SettingsDevice.h"
#include "panels/settings/SettingsPanelParts.h"

#include <stdexcept>
#include <string>

using settingslogic::FootFunctions;

namespace footPedalEditions
{
namespace
{
using Box = FootPedalEdition::Box;

// The smallest row: one function label and no toggles. Boxes set to none keep controls from being
// created, and -1 marks a byte or table entry the model does not have.
constexpr FootPedalEdition cindraRow()
{
    FootPedalEdition e {};
    e.modelName = "Cindra";
    e.deviceId = DEVICE_ID_CINDRA;
    e.functions = FootFunctions::expression;
    e.card = Box { 647, 0, 270, 112 };
    e.devicePicture = "Pedal_Device_Cindra";
    e.device = Box { 667, 21, 110, 72 };
    e.exp = Box { 808, 30, 86, 50 };
    e.ctrl1 = Box { 808, 54, 86, 20 };
    e.ctrl2 = FootPedalEdition::none;
    e.fs = FootPedalEdition::none;
    e.s3 = FootPedalEdition::none;
    e.wah = FootPedalEdition::none;
    e.fsToggleX = 0;
    e.fsToggleY = std::array<int, 3> {};
    e.wahToggleY = 0;
    e.wahToggleX = std::array<int, 4> {};
    e.ctrl1Byte = 125;          // the EXP function of the edit buffer's one record
    e.ctrl2Byte = -1;
    e.functionEntry = 79;
    e.copiesIntoAllScenes = false;   // one record, no scenes
    e.companionByte = -1;
    e.footswitchModeByte = -1;
    e.s3Byte = -1;
    e.wahByte = -1;
    e.wahEntry = -1;
    return FootPedalEdition::checked (e);
}

// The one row with a footswitch box, and so the one that gets the mode toggles and S3. A function
// chosen here goes into all scenes, with byte 124 passed along as its companion.
constexpr FootPedalEdition borelPlusRow()
{
    FootPedalEdition e {};
    e.modelName = "BorelPlus";
    e.deviceId = DEVICE_ID_BORELPLUS;
    e.functions = FootFunctions::expression;
    e.card = Box { 584, 0, 333, 334 };
    e.devicePicture = "Pedal_Device_BorelPlus";
    e.device = Box { 608, 24, 90, 59 };
    e.exp = Box { 608, 106, 90, 47 };
    e.ctrl1 = Box { 608, 130, 90, 20 };
    e.ctrl2 = FootPedalEdition::none;
    e.fs = Box { 720, 16, 180, 146 };
    e.s3 = Box { 776, 130, 50, 20 };
    e.wah = Box { 611, 175, 284, 146 };
    e.fsToggleX = 730;
    e.fsToggleY = std::array<int, 3> { 44, 76, 107 };
    e.wahToggleY = 295;
    e.wahToggleX = std::array<int, 4> { 650, 714, 778, 843 };
    e.ctrl1Byte = 125;          // the current scene's EXP function
    e.ctrl2Byte = -1;
    e.functionEntry = 79;
    e.copiesIntoAllScenes = true;
    e.companionByte = 124;
    e.footswitchModeByte = 22;
    e.s3Byte = 23;
    e.wahByte = 0;              // block byte 0 of the current scene
    e.wahEntry = 0;
    return FootPedalEdition::checked (e);
}

// Two function labels, one per control footswitch. With functionEntry at -1, chooseFunction sends
// the pedal settings instead of a control change. The wah entry 0 is a real entry, which is why
// absence is tested as below zero.
constexpr FootPedalEdition elvarRow()
{
    FootPedalEdition e {};
    e.modelName = "Elvar";
    e.deviceId = DEVICE_ID_ELVAR;
    e.functions = FootFunctions::footswitches;
    e.card = Box { 625, 0, 310, 335 };
    e.devicePicture = "Pedal_Device_Elvar";
    e.device = Box { 662, 21, 240, 138 };
    e.exp = FootPedalEdition::none;
    e.ctrl1 = Box { 654, 131, 100, 20 };
    e.ctrl2 = Box { 811, 131, 100, 20 };
    e.fs = FootPedalEdition::none;
    e.s3 = FootPedalEdition::none;
    e.wah = Box { 640, 175, 284, 146 };
    e.fsToggleX = 0;
    e.fsToggleY = std::array<int, 3> {};
    e.wahToggleY = 295;
    e.wahToggleX = std::array<int, 4> { 679, 743, 807, 872 };
    e.ctrl1Byte = 121;          // the control footswitches' functions of the current scene
    e.ctrl2Byte = 122;
    e.functionEntry = -1;       // the pedal settings message carries them
    e.copiesIntoAllScenes = false;   // each scene keeps its own
    e.companionByte = -1;
    e.footswitchModeByte = -1;
    e.s3Byte = -1;
    e.wahByte = 0;
    e.wahEntry = 0;
    return FootPedalEdition::checked (e);
}
} // namespace

constexpr FootPedalEdition cindra = cindraRow();
constexpr FootPedalEdition borelPlus = borelPlusRow();
constexpr FootPedalEdition elvar = elvarRow();
} // namespace footPedalEditions

namespace
{
// The off flag of a block byte; the type sits in the other bits.
constexpr uint8_t wahOffFlag = 0x40;
} // namespace

KivFootPedalPanel::KivFootPedalPanel (const FootPedalEdition& e)
    : KivOverlayPanel (Ownership::toolbarSlot, e.card.get().rect()), edition (e)
{
    auto& services = getPanelServices();
    auto picture = [this, &services] (juce::ImageComponent& ic, const char* name, const FootPedalEdition::Box& box)
    {
        // For an empty box the picture gets neither image nor parent, so it does not appear.
        const auto bounds = box.rect();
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

    // The index here is the `which` of functionByte, openMenu and chooseFunction: 0 for ctrl1, 1
    // for ctrl2. The labels are added after the pictures and so lie over them: Cindra's covers y
    // 54 to 74 of the expression picture, which spans 30 to 80.
    const juce::Rectangle<int> labelPlaces[] = { edition.ctrl1.get().rect(), edition.ctrl2.get().rect() };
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

    // The two group numbers keep the radio sets apart: choosing a footswitch mode (group 1) leaves
    // the wah type (group 2) as it is.
    auto toggle = [this] (juce::Rectangle<int> bounds, int group)
    {
        auto t = settingsparts::makeToggle (*this, bounds, group);
        t->addListener (this);
        return t;
    };
    if (! edition.fs.get().rect().isEmpty())
    {
        // A toggle's index is the mode value it stores: on BorelPlus the one at y 76 has index 1
        // and writes 1 to byte 22.
        for (size_t i = 0; i < footswitchModeToggles.size(); ++i)
            footswitchModeToggles[i] = toggle ({ edition.fsToggleX, edition.fsToggleY[i], 19, 19 }, 1);
        // S3 is an on/off switch outside both radio groups, which is why buttonClicked also
        // accepts it when it has just gone off.
        s3Toggle = std::make_unique<KivToggle>();
        addAndMakeVisible (*s3Toggle);
        s3Toggle->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
        s3Toggle->setImages (services.getImage ("Pedal_S3_Off_png"), services.getImage ("Pedal_S3_On_png"));
        s3Toggle->setBounds (edition.s3.get().rect());
        s3Toggle->addListener (this);
    }
    if (! edition.wah.get().rect().isEmpty())
        for (size_t i = 0; i < wahToggles.size(); ++i)
            wahToggles[i] = toggle ({ edition.wahToggleX[i], edition.wahToggleY, 19, 19 }, 2);

    {
        auto* lf = &functionMenu.lookAndFeel;
        lf->setFont (settingsparts::labelFont (18.0f, false), settingsparts::labelFont (18.0f, true));
        lf->cornerSize = 5;
        // JUCE makes a menu window opaque when its background colour is. An alpha of 0xfe keeps
        // the window non-opaque, so the area outside the rounded corners need not be filled.
        lf->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfeffffff));
        lf->setColour (juce::PopupMenu::textColourId, settingsparts::linkNormalColour);
        lf->setColour (juce::PopupMenu::headerTextColourId, settingsparts::linkNormalColour);
        lf->setColour (juce::PopupMenu::highlightedTextColourId, settingsparts::linkChosenColour);
    }
    // The boxes of the rows are coordinates within this area. The refresh has to come last because
    // it fills the labels and toggles created above.
    setSize (980, 768);
    refresh();
}

KivFootPedalPanel::~KivFootPedalPanel()
{
    // The function menu is shown asynchronously and can still be open here, so it is closed before
    // the members it was built from are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
int KivFootPedalPanel::functionByte (int which) const
{
    return which == 0 ? edition.ctrl1Byte : edition.ctrl2Byte;
}

int KivFootPedalPanel::sceneByte (int index) const
{
    // The index can be -1: openMenu also asks for the second function on Cindra and BorelPlus,
    // which have none.
    return settingsparts::settingsOf (edition.deviceId).sceneByte (index);
}

bool KivFootPedalPanel::systemBytesHeld (int size) const
{
    // Both bytes must exist and lie within the block. BorelPlus uses 22 and 23, so a size of 24
    // passes and 23 does not; a model with -1 fails at any size.
    return edition.footswitchModeByte >= 0 && edition.s3Byte >= 0
           && edition.footswitchModeByte < size && edition.s3Byte < size;
}

int KivFootPedalPanel::ccOfEntry (int entry) const
{
    if (entry < 0)
        return -1;
    const int cc = settingsparts::settingsOf (edition.deviceId).ccOfEntry (entry);
    // Without a controller in the device's table the entry number itself is used, so entry 79
    // becomes controller 79.
    return cc >= 0 ? cc : entry;
}

void KivFootPedalPanel::sendController (int controller, int value)
{
    settingsparts::settingsOf (edition.deviceId).sendController (controller, value, 5);
}

void KivFootPedalPanel::refresh()
{
    // An open menu shows ticks and enabled items worked out from the earlier values, so it is
    // closed before new ones are shown.
    juce::PopupMenu::dismissAllActiveMenus();
    for (int i = 0; i < 2; ++i)
        if (functionLabels[(size_t) i] != nullptr)
            functionLabels[(size_t) i]->setText (settingslogic::footFunctionText (edition.functions, sceneByte (functionByte (i))),
                                                 juce::dontSendNotification);
    if (s3Toggle != nullptr)
    {
        const auto block = settingsparts::settingsOf (edition.deviceId).block();
        // These defaults stand while the system bytes are not held: 0xFF fails the range test
        // below, so no mode toggle is touched, and S3 shows as off.
        int mode = 0xFF, s3 = 0;
        if (systemBytesHeld ((int) block.size()))
        {
            mode = block[(size_t) edition.footswitchModeByte];
            s3 = block[(size_t) edition.s3Byte];
        }
        // Without dontSendNotification, showing a value would run buttonClicked, which would store
        // and send back what was just read.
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
    // The off flag is masked out so that a switched-off wah still shows its type: 0x43 gives 3 and
    // selects the third toggle. A type outside 1 to 4 changes no toggle.
    const int type = sceneByte (edition.wahByte) & ~wahOffFlag;
    if (type >= 1 && type <= 4)
        wahToggles[(size_t) type - 1]->setToggleState (true, juce::dontSendNotification);
}

void KivFootPedalPanel::overlayNotification (int id, void* data, int size)
{
    // System settings matter only where S3 exists. A control change for the wah entry refreshes
    // just the wah toggles, so an open function menu stays. Its value is not taken from the
    // payload: refreshWah reads the scene byte, which must already hold the new type.
    if (id == NOTIFY_PEDAL_SETTINGS || (id == NOTIFY_SYSTEM_SETTINGS && s3Toggle != nullptr))
        refresh();
    else if (ControlChangePayload cc; id == NOTIFY_DEVICE_CC && ControlChangePayload::read (data, size, cc)
             && edition.wahEntry >= 0 && cc.controller == ccOfEntry (edition.wahEntry))
        refreshWah();
}

//==============================================================================
void KivFootPedalPanel::openMenu (int which)
{
    auto* label = functionLabels[(size_t) which].get();
    if (label == nullptr)
        return;
    // The menu is built from this pedal's function and the other one's, in that order, so swapping
    // them would tick the wrong item.
    const int own = sceneByte (functionByte (which)), other = which == 0 ? sceneByte (functionByte (1)) : sceneByte (functionByte (0));
    functionMenu.clear();
    for (auto& item : settingslogic::footFunctionMenu (edition.functions, own, other))
        functionMenu.addItem (item.resultId, item.text, item.enabled, item.ticked);
    functionMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (label),
                                juce::ModalCallbackFunction::forComponent<KivFootPedalPanel, int> (
                                    [] (int result, KivFootPedalPanel* panel, int w)
                                    {
                                        // The panel may be deleted while the menu is open; JUCE
                                        // then passes a null pointer.
                                        if (panel != nullptr)
                                            panel->chooseFunction (w, result);
                                    },
                                    this, which));
}

void KivFootPedalPanel::chooseFunction (int which, int resultId)
{
    if (resultId <= 0 || functionLabels[(size_t) which] == nullptr)
        return;   // dismissed
    // Menu ids are the function code plus one, because JUCE reports 0 for a dismissed menu. Id 3
    // therefore stores code 2.
    const auto code = (uint8_t) (resultId - 1);
    auto& s = settingsparts::settingsOf (edition.deviceId);
    const int byte = functionByte (which);
    // If the settings refuse the change, nothing is sent or announced.
    if (! (edition.copiesIntoAllScenes ? s.setSceneByteInAllScenes (byte, code, (int) edition.companionByte) : s.setSceneByte (byte, code)))
        return;
    if (edition.functionEntry >= 0)
        sendController (ccOfEntry (edition.functionEntry), code);
    else
        s.writePedals();
    // The lambda captures nothing, so it can still run after the panel is gone.
    if (edition.copiesIntoAllScenes)
        juce::KivDelayedCalls::callAfterDelay (1, [] { juce::KivMessageManager::postNotification (NOTIFY_PRESET_EDITED, nullptr, 0); });
    // The label is not set here: this notification reaches overlayNotification, whose refresh
    // shows the stored function.
    juce::KivMessageManager::postNotification (NOTIFY_PEDAL_SETTINGS, nullptr, 0);
}

void KivFootPedalPanel::buttonClicked (juce::Button* b)
{
    // A radio button that its group switched off reports a click too: only the one that is on
    // (also when clicked again) stores and sends its value.
    if (b != s3Toggle.get() && ! b->getToggleState())
        return;
    auto& s = settingsparts::settingsOf (edition.deviceId);
    // S3 is handled in the first pass because it shares the block check and the write with the
    // modes. The third mode toggle puts 2 in byte 22, while S3 puts 1 or 0 in byte 23.
    for (size_t i = 0; i < footswitchModeToggles.size(); ++i)
        if (b == footswitchModeToggles[i].get() || (b == s3Toggle.get() && i == 0))
        {
            const bool s3 = b == s3Toggle.get();
            if (! systemBytesHeld (s.blockSize()))
                return;
            if (s.editBlock ({ { s3 ? edition.s3Byte : edition.footswitchModeByte, (uint8_t) (s3 ? (s3Toggle->getToggleState() ? 1 : 0) : (int) i) } }))
                s.writeBlock();
            return;
        }
    for (size_t i = 0; i < wahToggles.size(); ++i)
        if (b == wahToggles[i].get())
        {
            // Wah types count from 1, so the second toggle gives 2. The mask 0xBF leaves out the
            // off flag, and the control change carries the plain type.
            const auto n = (uint8_t) (i + 1);
            if (! s.setSceneBits (edition.wahByte, n, (uint8_t) ~wahOffFlag))
                return;
            sendController (ccOfEntry (edition.wahEntry), n);
            return;
        }
}

void KivFootPedalPanel::mouseUp (const juce::MouseEvent& e)
{
    // The event may come from a child component, so its position is converted to the panel's
    // coordinates before it is compared with the label bounds. A hit on a label opens its menu and
    // does not reach the base class.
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
    // Only the card's background is drawn here; pictures, labels and toggles are child components
    // that paint themselves.
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle (cardArea, 5.0f);
}

/*
 * Draws and edits Borel's current preset: the effect chain on top, the amp page with cabinet and
 * microphone below, and the page of another block laid over them when one is opened. Values are
 * read from the device object when needed, and control edits are stored there before they are
 * sent. News from outside enters through handleNotification(), which either rebuilds the view with
 * fullRefresh() or adjusts single parts in handleDeviceCC(). The order of the modulation and delay
 * icons stands for the routing: it is read from controllers on refresh and written back after a
 * drag.
 */
#include "KivInstrumentPanelBorel.h"
#include "BorelPanelLogic.h"

#include "panels/editing/PanelPictures.h"
#include "panels/common/PanelServices.h"
#include "panels/editing/EditingPanelDetail.h"

#include "catalogue/DeviceId.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "device/EditingDevice.h"
#include "device/ModelDevice.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/WidgetServices.h"

using namespace borelpanel;
namespace bp = framingB::preset;

namespace
{
const juce::Colour userPresetColour (0xFFFBA800);      // Kiv_Label_Normal_Preset_User_Instrument_Panel_Colour
const juce::Colour factoryPresetColour (0xFF9E9E9E);   // Kiv_Label_Normal_Preset_Factory_Colour

/** The chooser: one column of up to 101 rows, one row wide at each opening; the choice comes
    back to the panel, which stores and sends it. */
constexpr int chooserRowCount = 101;

/** Borel's device, which outlives every panel. */
editing::EditingDevice& borel() { return *device::forId (DEVICE_ID_BOREL)->editing(); }

// Takes a position in the edit buffer. For the blocks cmp to rvb the position is the block number,
// and the byte is the index of the model in the list that listOf() returns.
int editByte (int i) { return borel().presetByte (i); }
/** A block's state: 0 its byte is 0, 1 off in the editor, 2 in use. */
int blockState (int n) { return borel().blockUse (n); }
// Takes a controller number, not a buffer position as editByte() does; the two must not be mixed
// up.
int ccValue (int cc) { return borel().ccValue (cc); }
/** The current slot as the device names it (0xFF after a factory restore). */
int currentSlot() { return borel().stateByte (framingB::global::currentSlot); }

/** The catalogue list of a block (1..8, 9 cabinet, 10 microphone), or null. */
const juce::StringArray* listOf (int block)
{
    // The returned pointer refers to a list inside the shared configuration object, so it must not
    // be kept beyond that object's life.
    auto* c = ModelerConfig::GetInstancePtr();
    switch (block)
    {
        case cmp: return &c->cmpNameList;
        case efx: return &c->efxNameList;
        case amp: return &c->ampNameList;
        case eq: return &c->eqNameList;
        case nr: return &c->gateNameList;
        case mod: return &c->modNameList;
        case dly: return &c->dlyNameList;
        case rvb: return &c->rvbNameList;
        case cabinet: return &c->cabinetNameList;
        case mic: return &c->micNameList;
        default: return nullptr;
    }
}

/** Entry `index` of a block's list; empty at or beyond its end. */
juce::String entryOf (int block, int index)
{
    const auto* list = listOf (block);
    return list != nullptr && index >= 0 && index < list->size() ? (*list)[index] : juce::String();
}

/** The CC a control's component ID names; 0 for none (an unbound control sends nothing). */
int controlCC (const juce::Component* c)
{
    // An empty or non-numeric component ID reads as 0, so it counts as unbound, as does a number
    // above 127.
    const int cc = c != nullptr ? c->getComponentID().getIntValue() : 0;
    return cc >= 1 && cc <= 127 ? cc : 0;
}

juce::Image picture (const juce::String& name)
{
    // An empty name gives a null image without asking the image service.
    return name.isEmpty() ? juce::Image() : getPanelServices().getImage (name);
}

int nearest (float v) { return juce::roundToInt (v); }

/** The microphone's left edge over its stand at position 0..2 (the stand stays in front of every cabinet). */
int microphoneXOffset (int position)
{
    // The limit keeps the table index valid for an odd stored position: 5 is treated as 2.
    return editing::micStandOffsets[0][juce::jlimit (0, 2, position)];
}

juce::String micStandPicture (int position) { return panelart::micStage (position, false); }

/** Borel's microphone tips. The microphone stands on the window's lower edge: its tip goes above
    it, where the whole word is seen. */
const editing::MicRow& micRow()
{
    static const editing::MicRow row = []
    {
        editing::MicRow r;
        r.tipKeys = std::array<const char*, 3> { "MIC EDGE", "MIC MIDDLE", "MIC CENTER" };
        r.tipPlacement = juce::BubbleComponent::above;
        return r;
    }();
    return row;
}
} // namespace

//==============================================================================
int KivInstrumentPanelBorel::modelId() { return DEVICE_ID_BOREL; }

KivInstrumentPanelBorel::KivInstrumentPanelBorel()
{
    juce::KivMessageManager::getInstance()->addListener (this);

    // The order of this list is the stacking order, back to front: the background comes first, and
    // the page cover and block page picture come after the cabinet pictures they hide.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &background, &chainLine, &cabinetViewAmp, &cabinetViewAmpHead, &cabinetViewBackground, &ampPagePicture,
             &cabinetViewCabinet, &presetNameLabel, &iconCMP, &iconEFX, &iconNR, &iconAMP, &iconEQ, &iconMOD, &iconDLY, &iconRVB,
             &labelWAH, &labelCMP, &labelEFX, &labelNR, &labelAMP, &labelEQ, &labelMOD, &labelDLY, &labelRVB, &micArea, &micPicture,
             &cabinetViewHeadBack, &pageCover, &blockPagePicture, &wahToggle, &irNameLabel, &iconPL, &labelPL })
        addAndMakeVisible (c);
    chainLine.setBounds (57, 135, 629, 11);
    micPicture.setBounds (470, 528, 111, 81);
    pageCover.setBounds (0, 204, 734, 531);

    struct Caption { juce::Label& label; const char* text; };
    const Caption captions[] = { { labelWAH, "WAH" }, { labelCMP, "CMP" }, { labelEFX, "EFX" }, { labelNR, "NR" },
                                 { labelAMP, "AMP" }, { labelEQ, "EQ" }, { labelMOD, "MOD" }, { labelDLY, "DLY" },
                                 { labelRVB, "RVB" }, { labelPL, "P.L" }, { presetNameLabel, "Preset Name" }, { irNameLabel, "User1" } };
    for (auto& c : captions)
    {
        c.label.setText (juce::translate (c.text), juce::dontSendNotification);
        c.label.setJustificationType (juce::Justification::centred);
        c.label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        c.label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        c.label.setEditable (false, false, false);
        c.label.setFont (fontPlain.withHeight (13.0f));
    }
    // This overrides the setting made in the loop above: one click starts editing, and losing the
    // focus keeps the typed text, which then reaches labelTextChanged().
    irNameLabel.setEditable (true, true, false);
    irNameLabel.addListener (this);
    presetNameLabel.setColour (juce::Label::textColourId, userPresetColour);
    presetNameLabel.setFont (fontBold.withHeight (24.0f));
    irNameLabel.setFont (fontBold.withHeight (22.0f));

    pageCover.setVisible (false);
    pageCover.setImage (picture (panelart::shade), juce::RectanglePlacement::stretchToFit);
    blockPagePicture.setImage ({}, juce::RectanglePlacement::stretchToFit);
    ampPagePicture.setImage ({}, juce::RectanglePlacement::stretchToFit);
    background.setImage (picture (panelart::background));
    chainLine.setImage (picture (panelart::chainLine));
    micArea.setImage (picture (micStandPicture (0)));

    // Setting the size runs resized(), which places all parts. The pictures loaded further down
    // change the icons' sizes afterwards, so the chain is laid out once more near the end of the
    // constructor.
    setSize (734, 735);

    // The pictures let clicks fall through to the panel, whose own mouse methods do the hit tests
    // for icons, cabinet and microphone. The three exceptions have to follow this loop. Page
    // controls are created later and keep taking their clicks.
    for (auto* c : getChildren())
        c->setInterceptsMouseClicks (false, false);
    blockPagePicture.setInterceptsMouseClicks (true, false);
    irNameLabel.setInterceptsMouseClicks (true, false);
    wahToggle.setInterceptsMouseClicks (true, false);

    wahToggle.addListener (this);
    wahToggle.addKivListener (this);
    wahToggle.setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    {
        // One picture serves both states. The off state needs a real copy, because juce::Image
        // objects share their pixels and fading a plain assignment would fade the on picture as
        // well. If the picture is missing, both stay null and the toggle gets size 0.
        const auto on = picture (panelart::defaultIcon (wah));
        auto off = on.isValid() ? on.createCopy() : juce::Image();
        if (off.isValid())
            off.multiplyAllAlphas (0.4f);
        wahToggle.setImages (off, on);
        wahToggle.setSize (off.getWidth() / 2, off.getHeight() / 2);
    }

    // Only these two can be dragged. The longer list below holds what a click can select; the wah
    // is absent there because its toggle handles its own clicks.
    movableIcons.addArray ({ &iconMOD, &iconDLY });
    chainIcons.addArray ({ &iconCMP, &iconEFX, &iconNR, &iconAMP, &iconEQ, &iconMOD, &iconDLY, &iconRVB, &iconPL });

    const auto comboAmp = picture (panelart::defaultAmp);
    for (auto* v : { &cabinetViewAmp, &cabinetViewCabinet })
    {
        v->setImage (comboAmp, juce::RectanglePlacement::stretchToFit);
        v->setSize (comboAmp.getWidth() / 2, comboAmp.getHeight() / 2);
    }
    {
        // The shading under amp and cabinet: black at a low alpha.
        juce::Image shading (juce::Image::ARGB, 30, 30, true);
        shading.clear (shading.getBounds(), juce::Colour (0x38000000));
        cabinetViewBackground.setImage (shading, juce::RectanglePlacement::stretchToFit);
    }

    for (int block : { cmp, efx, amp, eq, nr, mod, dly, rvb })
    {
        auto* icon = static_cast<KivImage*> (chainComponent (block));
        const auto p = picture (panelart::defaultIcon (block == nr ? 5 : block));
        icon->setImage (p, juce::RectanglePlacement::stretchToFit);
        icon->setSize (p.getWidth(), p.getHeight());
    }
    // The wah toggle has just taken its picture's size, so the compressor icon is set on its new
    // bottom line.
    iconCMP.setTopLeftPosition (iconCMP.getX(), wahToggle.getBottom() - iconCMP.getHeight());
    {
        const auto p = picture (panelart::patchLevelIcon);
        iconPL.setImage (p, juce::RectanglePlacement::stretchToFit);
        iconPL.setSize (p.getWidth() / 2, p.getHeight() / 2);
    }

    // Type 0 reads the order from where the icons stand, which gives iconLayoutType its first
    // value before any routing is known.
    updateElementIconLayout (nullptr, 0);
    updateMic();
    // The name "BYPASS" keeps the amp page hidden and still arranges the cabinet pictures. The
    // amp's controls appear with the first fullRefresh().
    if (blockState (amp) != 0)
        showElement (amp, "BYPASS");
    // This panel listens too, so the notice comes back to applyKnobMode().
    juce::KivMessageManager::postNotification (NOTIFY_KNOB_MODE_CHANGED, nullptr, 0);
}

KivInstrumentPanelBorel::~KivInstrumentPanelBorel()
{
    // Leaves the bus first, so no notification can reach controls that are being deleted. The
    // popups sit in the window's holder but belong to this panel, so they are deleted here as
    // well.
    juce::KivMessageManager::getInstance()->removeListener (this);
    editing::clearPageControls (*this, ampPageControls);
    editing::clearPageControls (*this, pageControls);
    modelChooser.reset();
    cabinetPopup.reset();
}

//==============================================================================
std::pair<juce::Component*, juce::Label*> KivInstrumentPanelBorel::chainEntry (int block) const
{
    // One table serves const and non-const callers, hence the cast. Blocks without a place in the
    // chain, such as the cabinet and the microphone, give a pair of nulls.
    auto* self = const_cast<KivInstrumentPanelBorel*> (this);
    switch (block)
    {
        case wah: return { &self->wahToggle, &self->labelWAH };
        case cmp: return { &self->iconCMP, &self->labelCMP };
        case efx: return { &self->iconEFX, &self->labelEFX };
        case amp: return { &self->iconAMP, &self->labelAMP };
        case eq: return { &self->iconEQ, &self->labelEQ };
        case nr: return { &self->iconNR, &self->labelNR };
        case mod: return { &self->iconMOD, &self->labelMOD };
        case dly: return { &self->iconDLY, &self->labelDLY };
        case rvb: return { &self->iconRVB, &self->labelRVB };
        case patchLevel: return { &self->iconPL, &self->labelPL };
        default: return { nullptr, nullptr };
    }
}

const KivImage* KivInstrumentPanelBorel::chainIcon (int block) const
{
    // The wah is a toggle and not a KivImage, so casting it would be invalid.
    return block == wah ? nullptr : static_cast<const KivImage*> (chainComponent (block));
}

KivInstrumentPanelBorel::Stage KivInstrumentPanelBorel::stage() const noexcept
{
    return { cabinetViewCabinet, cabinetViewHeadBack, cabinetViewAmp, cabinetViewAmpHead, cabinetViewBackground,
             micPicture, micArea, pageCover, blockPagePicture, ampPagePicture };
}

// Finds the block by comparing addresses; the result is -1 for the wah and for everything outside
// the chain.
int KivInstrumentPanelBorel::blockOfIcon (const juce::Component* c) const
{
    for (int block : { cmp, efx, amp, eq, nr, mod, dly, rvb, patchLevel })
        if (chainComponent (block) == c)
            return block;
    return -1;
}

bool KivInstrumentPanelBorel::english() const
{
    auto& s = getPanelServices();
    return ! s.languageType || s.languageType() == 1;
}

void KivInstrumentPanelBorel::sendCC (int cc, int value, int waitMs)
{
    if (cc >= 1 && cc <= 127)
        borel().sendCC (cc, value, waitMs);
}

// Stores first and sends second, so code that runs after the call already reads the new value from
// the device object. A number outside 1 to 127, such as the 0 of an unbound control, neither
// stores nor sends.
void KivInstrumentPanelBorel::storeAndSend (int cc, int value, int waitMs)
{
    if (cc < 1 || cc > 127)
        return;
    borel().storeCC (cc, value);
    sendCC (cc, value, waitMs);
}

//==============================================================================
void KivInstrumentPanelBorel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1A2630));
}

void KivInstrumentPanelBorel::resized()
{
    // Most places are a centre given as a fraction of the panel, minus half a fixed size. At 734
    // by 735 the amp page picture gets x 367 - 150 = 217 and y 452 - 250 = 202.
    const int W = getWidth(), H = getHeight();
    background.setBounds (0, 0, W, H);
    cabinetViewAmp.setBounds (nearest (0.4496f * W) - 150, nearest (0.8f * H) - 192, 300, 192);
    cabinetViewAmpHead.setBounds (nearest (0.3869f * W) - 100, nearest (0.5347f * H) - 50, 200, 50);
    cabinetViewBackground.setBounds (nearest (0.5f * W) - 367, H - 399, 734, 399);
    ampPagePicture.setBounds (nearest (0.5f * W) - 150, nearest (0.615f * H) - 250, 300, 500);
    cabinetViewCabinet.setBounds (nearest (0.7194f * W) - 150, nearest (0.8395f * H) - 192, 300, 192);
    {
        const int w = nearest (0.5995f * W), h = nearest (0.0503f * H);
        presetNameLabel.setBounds (nearest (0.5f * W) - w / 2, nearest (0.0306f * H) - h / 2, w, h);
    }
    // The icon places are absolute. Their bottom edges meet at y 172, except for the patch level
    // at 170, and at a height of 735 the labels start just below at 174. The x values are only a
    // start, as the chain layout spaces the icons by their widths.
    struct Place { int block; juce::Rectangle<int> icon; int labelX; };
    const Place places[] = { { wah, { 29, 59, 49, 113 }, 28 }, { cmp, { 84, 113, 34, 59 }, 76 }, { efx, { 123, 108, 56, 64 }, 126 },
                             { nr, { 366, 106, 39, 66 }, 361 }, { amp, { 184, 55, 133, 117 }, 225 }, { eq, { 323, 106, 38, 66 }, 317 },
                             { mod, { 408, 106, 95, 66 }, 430 }, { dly, { 506, 107, 42, 65 }, 502 }, { rvb, { 551, 107, 54, 65 }, 553 },
                             { patchLevel, { 657, 105, 54, 65 }, 659 } };
    const int labelY = nearest (0.2503f * H) - 10;
    for (auto& p : places)
    {
        chainComponent (p.block)->setBounds (p.icon);
        chainLabel (p.block)->setBounds (p.labelX, labelY, 50, 20);
    }
    micArea.setBounds (nearest (0.3924f * W), editing::micStageTop, editing::micStageWidth, editing::micStageHeight);
    // Needs the cabinet's bounds set above, because the microphone is placed relative to the
    // cabinet.
    placeMicStage();
    cabinetViewHeadBack.setBounds (nearest (0.7234f * W) - 100, nearest (0.5796f * H) - 50, 200, 50);
    blockPagePicture.setBounds (nearest (0.5f * W) - 150, nearest (0.6503f * H) - 250, 300, 500);
    irNameLabel.setBounds (nearest (0.7194f * W) - 75, nearest (0.7401f * H) - 12, 150, 24);
}

//==============================================================================
// The chain.

juce::String KivInstrumentPanelBorel::presetNameLine() const
{
    return borel().slotLabel (currentSlot()) + " " + borel().presetName();
}

void KivInstrumentPanelBorel::refreshIcon (int block, KivImage& icon, const char* fallback)
{
    // The byte selects the model's name and the name selects its display record. With a record, a
    // block that is switched off is drawn at 30 percent. Without one, the icon gets the fallback
    // picture and an empty name, and mouseUp() opens no page for a nameless icon.
    auto* record = getPanelServices().getDisplayConfig (entryOf (block, editByte (block)));
    if (record != nullptr)
    {
        updateElementIcon (&icon, picture (record->icon), record->name);
        icon.imageAlpha = blockState (block) == 1 ? 0.3f : 1.0f;
        icon.repaint();
    }
    else
    {
        updateElementIcon (&icon, picture (fallback), {});
    }
}

void KivInstrumentPanelBorel::updateCurrentPreset()
{
    for (int block : { cmp, efx, eq, nr, mod, dly, rvb })
        refreshIcon (block, *static_cast<KivImage*> (chainComponent (block)), "_Icon_Null_1_png");
    refreshIcon (amp, iconAMP, "_Icon_Null_2_png");

    // Runs after all icons are set. Each new icon respaces the chain by the present positions, and
    // only this call puts modulation and delay where the routing wants them.
    updateIconLayout();
    updateLoudspeaker();
    updateMic();

    const int p = currentSlot();
    presetNameLabel.setText (presetNameLine(), juce::dontSendNotification);
    presetNameLabel.setColour (juce::Label::textColourId, p < traits::borel.userPresetCount ? userPresetColour : factoryPresetColour);
    // An open chooser lists the models for the former state, so it is closed.
    if (modelChooser != nullptr)
        modelChooser->setVisible (false);
}

void KivInstrumentPanelBorel::updateElementIcon (KivImage* icon, const juce::Image& p, const juce::String& name)
{
    if (icon == nullptr)
        return;
    // Icons at half their picture's size, standing on the wah pedal's bottom line.
    editing::setChainIcon (*icon, p, name, 2.0, wahToggle.getBottom());
    // A new picture can have another width, so all the icons are spaced again.
    updateElementIconLayout (nullptr, 0);
}

void KivInstrumentPanelBorel::updateIconLayout()
{
    // The low four bits of a byte choose which controller holds the routing flag. If byte 46 is
    // 0x12, the flag is controller 40 + 2 = 42; if byte 53 is 0x31, it is 46 + 1 = 47. The upper
    // four bits are ignored. dropRouting() must use the same formula, or a dropped order would not
    // be read back.
    const int a = ccValue (40 + (editByte (46) & 0x0F));
    const int b = ccValue (46 + (editByte (53) & 0x0F));
    iconLayoutType = layoutFromRouting (a, b, iconLayoutType);
    updateElementIconLayout (nullptr, iconLayoutType);
}

// Spaces the whole chain for a layout type. Type 0 means that the order is worked out from the
// icons' positions and remembered in iconLayoutType; any other type is used as given. A dragged
// icon counts with its width but is not moved, so it stays under the pointer while the others make
// room.
void KivInstrumentPanelBorel::updateElementIconLayout (juce::Component* dragged, int type)
{
    if (type == 0)
    {
        // Centres are compared, not left edges. With the places from resized(), modulation is at
        // 408 + 47 = 455, delay at 506 + 21 = 527 and the amp at 184 + 66 = 250.
        auto centre = [] (const juce::Component& c) { return c.getX() + c.getWidth() / 2; };
        type = layoutFromCentres (centre (iconMOD), centre (iconDLY), centre (iconAMP));
        iconLayoutType = type;
    }
    const auto order = chainOrder (type);
    // There is room for ten widths, so chainOrder() must not return more than ten blocks.
    std::array<int, 10> widths {};
    for (size_t i = 0; i < order.size(); ++i)
        widths[i] = chainComponent (order[i])->getWidth();
    const auto xs = chainXs (widths, getWidth());
    for (size_t i = 0; i < order.size(); ++i)
    {
        auto* icon = chainComponent (order[i]);
        auto* label = chainLabel (order[i]);
        if (icon == dragged)
            continue;
        // Only the horizontal place changes; icons and labels keep their heights.
        icon->setTopLeftPosition (xs[i], icon->getY());
        label->setCentrePosition (icon->getX() + icon->getWidth() / 2, label->getY() + label->getHeight() / 2);
    }
}

//==============================================================================
// Block pages.

void KivInstrumentPanelBorel::showSubpanel (int, const juce::String& modelName)
{
    showElement (patchLevel, modelName);
}

// Builds the page of one block. The amp page is the lower layer, and building it closes any other
// page. Every other block gets a page on top while the amp's controls stay alive beneath it.
// fullRefresh() relies on this and shows the amp first.
void KivInstrumentPanelBorel::showElement (int type, const juce::String& modelName)
{
    const bool ampPage = type == amp;
    if (ampPage)
    {
        ampPagePicture.setVisible (true);
        cabinetViewAmpHead.setVisible (false);
        cabinetViewAmp.setVisible (false);
        pageCover.setVisible (false);
        blockPagePicture.setVisible (false);
        updateLoudspeaker();
        // Both lists are emptied: the block page is gone, and the amp's controls are built again
        // for the new model.
        editing::clearPageControls (*this, pageControls);
        editing::clearPageControls (*this, ampPageControls);
        if (modelName == "BYPASS")
        {
            ampPagePicture.setVisible (false);
            cabinetViewAmpHead.setVisible (false);
            return;
        }
    }
    else
    {
        // A bypassed block has no page, and what is on screen stays. A caller that wants an open
        // page gone has to call closeBlockPage().
        if (modelName == "BYPASS")
            return;
        pageCover.setVisible (true);
        // The cover is raised first and the page picture second; controls added later land above
        // both. The argument false keeps the keyboard focus where it is.
        pageCover.toFront (false);
        blockPagePicture.setVisible (true);
        blockPagePicture.toFront (false);
        editing::clearPageControls (*this, pageControls);
        // The cover lets clicks through, so without this the amp's controls under the block page
        // could still be operated.
        editing::setPageInteractive (ampPageControls, false);
    }

    auto* record = getPanelServices().getDisplayConfig (modelName);
    // A model without a display record gets no controls; the old ones have been removed by now.
    if (record == nullptr)
        return;

    auto& holder = ampPage ? ampPagePicture : blockPagePicture;
    // The picture is placed before the controls are built, because its position is the origin of
    // their coordinates.
    editing::placePage (holder, *record, getLocalBounds());

    // The patch level is outside this range: its icon does not depend on a model.
    if (type >= cmp && type <= rvb)
        updateElementIcon (static_cast<KivImage*> (chainComponent (type)), picture (record->icon), record->name);

    const auto binding = pageBinding();
    for (auto& e : record->elements)
        if (e != nullptr)
            buildElement (*e, holder.getPosition(), binding, ampPage ? ampPageControls : pageControls);
}

editing::PageBinding KivInstrumentPanelBorel::pageBinding()
{
    // Every control carries its controller number as its component ID, also an unbound one ("0").
    editing::PageBinding binding;
    binding.listener = this;
    binding.isBound = [] (const ElementDisplayConfig& e) { return e.midiCC != 0; };
    binding.valueOf = [] (const ElementDisplayConfig& e) { return ccValue (e.midiCC); };
    binding.idOf = [] (const ElementDisplayConfig& e) { return juce::String ((int) e.midiCC); };
    binding.unboundControlsCarryId = true;
    // A toggle is on from the switch threshold up; a switch of block 1..10 shows that block's
    // state (2: on), any other switch its value.
    binding.toggleState = [] (const ElementDisplayConfig& e, bool bound, int value)
    {
        // The element type is tested first, so a toggle uses the threshold whatever its controller
        // number is. For controllers 1 to 10 the value is a model number, which cannot tell on
        // from off, so the block state is asked instead.
        const int cc = e.midiCC;
        if (e.elementType == ELEMENT_TYPE_TOGGLE)
            return bound && value >= traits::borel.switchThreshold;
        if (cc >= 1 && cc <= 10)
            return blockState (cc) == 2;
        return cc > 10 && value != 0;
    };
    // This is the mode at the time of building; applyKnobMode() updates existing knobs when the
    // setting changes.
    binding.knobMode = borel().knobMode();
    // Faders keep their own range of 0..99.
    binding.faderRangeFromElement = false;
    binding.harmonyKeyPictures = KivHarmonyLEDComponent::KeyPictures::setB;
    binding.bindHarmonyLED = [] (KivHarmonyLEDComponent& led, const ElementDisplayConfig& e) { led.bindController (e.midiCC); };
    return binding;
}

void KivInstrumentPanelBorel::buildElement (const ElementDisplayConfig& e, juce::Point<int> origin, const editing::PageBinding& binding,
                                            juce::OwnedArray<juce::Component>& target)
{
    // The shared builder returns null for an element it does not make. The patch level slider is
    // then built here, and any other such element is left out.
    auto widget = editing::buildPageControl (e, origin, binding);
    if (widget == nullptr && e.elementType == ELEMENT_TYPE_PATCH_LEVEL)
    {
        auto p = std::make_unique<KivPatchLevelComponent>();
        p->setTopLeftPosition (e.elementX, e.elementY);
        p->setComponentID (juce::String ((int) e.midiCC));
        p->addListener (this);
        p->setValue ((float) ccValue (e.midiCC), false);
        widget = std::move (p);
    }
    if (widget == nullptr)
        return;
    addAndMakeVisible (widget.get());
    // The list becomes the owner; as a child component, the control is only displayed by the
    // panel, not owned by it.
    target.add (widget.release());
}

// Undoes what showElement() did for a block page and gives the amp's controls their clicks back.
// Pass true for a user's click, which moves the selection to the amp. fullRefresh() passes false,
// because it only displays the selection and must not change it.
void KivInstrumentPanelBorel::closeBlockPage (bool selectAmp)
{
    pageCover.setVisible (false);
    blockPagePicture.setVisible (false);
    editing::clearPageControls (*this, pageControls);
    editing::setPageInteractive (ampPageControls, true);
    if (selectAmp)
        borel().selectBlock (amp);
}

void KivInstrumentPanelBorel::applyKnobMode()
{
    for (auto* list : { &ampPageControls, &pageControls })
        for (auto* c : *list)
            if (auto* k = dynamic_cast<KivKnob*> (c))
                k->setKnobMode (borel().knobMode());
}

//==============================================================================
// The cabinet and the microphone.

editing::CabinetViewParts KivInstrumentPanelBorel::cabinetViewParts()
{
    return { cabinetViewCabinet, cabinetViewHeadBack, cabinetViewAmp, cabinetViewAmpHead };
}

bool KivInstrumentPanelBorel::updateLoudspeakerFront (const juce::String& cabinetName, const juce::String& ampName)
{
    // Everything is hidden first, so a name without a display record leaves no old cabinet on
    // screen.
    editing::hideCabinetView (cabinetViewParts());
    juce::String name = cabinetName;
    bool result = true;
    // With a bypassed cabinet and an active amp, the amp's place in its list picks the cabinet
    // picture: the amp at index i shows cabinet entry i, as long as i is below the number of
    // cabinet models. This relies on both lists having the same order. The result false tells
    // updateLoudspeaker() not to place the amp again beside it.
    if (cabinetName == "BYPASS" && ampName != "BYPASS")
    {
        const auto* amps = listOf (amp);
        for (int i = 0; amps != nullptr && i < traits::borel.customIRCabinetIndex && i < amps->size(); ++i)
            if ((*amps)[i] == ampName)
            {
                result = false;
                name = i < traits::borel.cabinetModelCount ? entryOf (cabinet, i) : juce::String();
                break;
            }
    }

    if (auto* record = getPanelServices().getAmpCabinetDisplayConfig (name))
        editing::placeCabinet (cabinetViewParts(), *record, getLocalBounds());
    return result;
}

void KivInstrumentPanelBorel::updateLoudspeaker()
{
    const int a = editByte (amp), c = editByte (bp::cabinet);
    const auto ampName = entryOf (amp, a), cabinetName = entryOf (cabinet, c);
    auto& s = getPanelServices();

    // Equal numbers mean that amp and cabinet form one unit, so one picture is enough. With amp 3
    // and cabinet 5, neither named "BYPASS", the cabinet is placed first and the amp is then put
    // beside it.
    if (a == c)
        updateLoudspeakerFront (cabinetName, ampName);
    else if (updateLoudspeakerFront (cabinetName, ampName))
        editing::placeAmpBesideCabinet (cabinetViewParts(), s.getAmpCabinetDisplayConfig (ampName), s.getAmpCabinetDisplayConfig (cabinetName),
                                        cabinetName == "BYPASS", getLocalBounds());
    cabinetViewBackground.setVisible (a != 0 && c != 0);
    // Comes last, because the microphone is aligned with the cabinet just placed.
    placeMicStage();
}

void KivInstrumentPanelBorel::placeMicStage()
{
    // Borel's cabinets have one speaker: the microphone's centre place stands over its cone.
    micArea.setTopLeftPosition (editing::micStageX (cabinetViewCabinet, 0, micPicture.getWidth(), nearest (0.3924f * (float) getWidth()),
                                                    getWidth(), 2),
                                micArea.getY());
    // Uses the position last shown, not the stored byte, so a resize keeps the picture at a valid
    // place.
    micPicture.setTopLeftPosition (micArea.getX() + microphoneXOffset (micStandPosition), micArea.getY() + editing::micStandDrop);
}

void KivInstrumentPanelBorel::updateMic()
{
    // The microphone byte counts from 1, with 0 for none: byte 1 is list entry 0. With no name or
    // no display record, micDisplayConfig becomes null and updateMicPoint() does nothing.
    const int micNumber = editByte (mic), c = editByte (bp::cabinet);
    const auto name = micNumber > 0 ? entryOf (mic, micNumber - 1) : juce::String();
    micDisplayConfig = name.isNotEmpty() ? getPanelServices().getMicDisplayConfig (name) : nullptr;
    if (micDisplayConfig != nullptr)
        if (const auto p = picture (micDisplayConfig->image); p.isValid())
        {
            micPicture.setImage (p, juce::RectanglePlacement::stretchToFit);
            micPicture.setSize (p.getWidth() / 2, p.getHeight() / 2);
            placeMicStage();   // the microphone's width centres it before the cabinet
        }

    // All three parts are hidden first and at most one group returns: the IR name for the custom
    // IR cabinet, or stand and microphone for an ordinary cabinet. With cabinet 0 nothing is
    // shown.
    irNameLabel.setVisible (false);
    micArea.setVisible (false);
    micPicture.setVisible (false);
    if (c == traits::borel.customIRCabinetIndex)
    {
        if (! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
            irNameLabel.setVisible (showPresetIRName());
    }
    else if (c >= 1 && c < traits::borel.cabinetModelCount)
    {
        micArea.setVisible (true);
        micPicture.setVisible (true);
    }
}

bool KivInstrumentPanelBorel::showPresetIRName()
{
    _IRCrcAndName record;
    // Returns false when there is no IR record; the callers use the result directly as the label's
    // visibility.
    if (! borel().presetIR (record))
        return false;
    irNameLabel.setText (editing::detail::irNameOf (record), juce::dontSendNotification);
    // Keeps the last accepted name, which labelTextChanged() hands to the filter together with the
    // typed one.
    irNameText = irNameLabel.getText();
    return true;
}

void KivInstrumentPanelBorel::updateMicPoint (bool showTip)
{
    if (micDisplayConfig == nullptr)
        return;
    const int p = editByte (bp::microphonePosition);
    // Only 0, 1 and 2 are drawn; with any other value the stand stays where it is.
    if (p >= 3)
        return;
    micStandPosition = p;
    micArea.setImage (picture (micStandPicture (p)));
    micPicture.setTopLeftPosition (micArea.getX() + microphoneXOffset (p), micArea.getY() + editing::micStandDrop);
    // Callers pass true when the position moved, by hand or by the device, and false on a full
    // refresh, so loading a preset shows no tip.
    if (showTip && micPicture.isVisible())
        editing::showMicTip (micPicture, micRow(), p);
}

//==============================================================================
// Edits.

void KivInstrumentPanelBorel::valueTip (juce::Component* c, int value, int cc, int placement)
{
    // In English, or for an unnamed control, the tip is the controller's own; otherwise the
    // control's translated name and its value.
    auto& s = getPanelServices();
    if (english() || c->getName().isEmpty())
    {
        if (s.showTipBorelCC)
            s.showTipBorelCC (c, cc, placement);
    }
    else if (s.showTipText)
    {
        s.showTipText (c, juce::translate (c->getName()) + ":" + juce::String (value), placement);
    }
}

void KivInstrumentPanelBorel::knobTip (KivKnob* knob, int cc)
{
    valueTip (knob, (int) knob->getValue(), cc, 2);
}

void KivInstrumentPanelBorel::kivKnobValueChanged (KivKnob* knob)
{
    // Only knobs on the current pages are served. The value is cut to a whole number, so 63.9 is
    // sent as 63, and it is stored before the tip appears.
    if (! ampPageControls.contains (knob) && ! pageControls.contains (knob))
        return;
    const int cc = controlCC (knob);
    if (cc == 0)
        return;
    storeAndSend (cc, (int) knob->getValue(), 5);
    knobTip (knob, cc);
}

void KivInstrumentPanelBorel::kivFaderValueChanged (KivFaderComponent* fader)
{
    const int cc = controlCC (fader);
    if (cc == 0)
        return;
    storeAndSend (cc, (int) fader->getValue(), 5);
    valueTip (fader, (int) fader->getValue(), cc, 4);
}

void KivInstrumentPanelBorel::kivPlistButtonValueChanged (KivPlistButton* button)
{
    // Controller 0 ends the method here, so an unbound button sends nothing.
    if (const int cc = controlCC (button))
        storeAndSend (cc, button->getIndex(), 20);
}

void KivInstrumentPanelBorel::kivPatchLevelChanged (KivPatchLevelComponent* slider)
{
    if (const int cc = controlCC (slider))
        storeAndSend (cc, (int) slider->getValue(), 20);
}

void KivInstrumentPanelBorel::buttonClicked (juce::Button* button)
{
    if (button == &wahToggle)
    {
        storeAndSend (62, wahToggle.getToggleState() ? 1 : 0, 20);
        return;
    }

    // The page a button belongs to decides what it may do, so this is settled first. A button on
    // neither page is ignored.
    const bool onAmpPage = ampPageControls.contains (button);
    if (! onAmpPage && ! pageControls.contains (button))
        return;
    const int n = controlCC (button);
    if (n == 0)
        return;
    // A null toggle marks a plain picture button, which has no on and off state of its own to
    // read.
    auto* toggle = dynamic_cast<KivToggle*> (button);
    const bool imageButton = toggle == nullptr;
    const auto type = toggle != nullptr ? toggle->getElementType() : ELEMENT_TYPE_BUTTON;

    // Several toggles on a page can carry the same controller. The others are brought to the new
    // state without a notification, otherwise each of them would come back here as another click.
    auto followers = [&] (const juce::OwnedArray<juce::Component>& list, bool on)
    {
        for (auto* c : list)
            if (auto* t = dynamic_cast<KivToggle*> (c); t != nullptr && t != button && controlCC (t) == n)
                t->setToggleState (on, juce::dontSendNotification);
    };

    // Controllers 1 to 10 stand for whole blocks. The new state is the opposite of the device's
    // block state, not the button's own: state 2 switches off, 0 and 1 switch on. Toggle elements,
    // and picture buttons on the amp page, do not take this path.
    if (n <= 10 && (type == ELEMENT_TYPE_SWITCH || (imageButton && ! onAmpPage)))
    {
        const bool on = blockState (n) != 2;
        // The switched block's own model goes out: the device turns that block on with it.
        borel().switchBlock (n, on);
        if (onAmpPage)
            followers (ampPageControls, on);
        else if (imageButton)
            followers (pageControls, on);
        updateCurrentPreset();
        return;
    }
    if (type == ELEMENT_TYPE_TOGGLE)
    {
        storeAndSend (n, toggle->getToggleState() ? traits::borel.switchOnValue : traits::borel.switchOffValue, 20);
        return;
    }
    // On the amp page only block switches and toggle elements send anything.
    if (onAmpPage)
        return;
    if (type == ELEMENT_TYPE_SWITCH)
    {
        storeAndSend (n, toggle->getToggleState() ? 1 : 0, 20);
        return;
    }
    if (imageButton)
    {
        // The stored value takes the place of the missing button state: 0 becomes 1, and any other
        // value becomes 0. The toggles with the same controller follow.
        const int old = ccValue (n);
        storeAndSend (n, old != 0 ? 0 : 1, 20);
        followers (pageControls, old == 0);
    }
}

void KivInstrumentPanelBorel::labelTextChanged (juce::Label* label)
{
    if (label != &irNameLabel)
        return;
    // The filter can change what was typed, so its result goes back into the label. This is done
    // without a notification, which would call this method again.
    const auto name = filterIRName (irNameLabel.getText(), irNameText);
    irNameText = name;
    irNameLabel.setText (name, juce::dontSendNotification);
    borel().renamePresetIR (currentSlot(), name);
}

//==============================================================================
// Mouse.

void KivInstrumentPanelBorel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // The position is in the panel's coordinates because the icons let clicks through. The first
    // icon hit is taken, and its left edge is kept as the base of the drag.
    for (auto* icon : movableIcons)
        if (icon->getBounds().contains (at))
        {
            draggedIcon = icon;
            xDragStart = icon->getX();
            icon->toFront (false);
            break;
        }
    if (micArea.getBounds().contains (at) || micPicture.getBounds().contains (at))
    {
        xDragStartMic = at.x;
        pressedComponent = &micArea;
        // A stored position outside the three places is not trusted: the drag starts at the nearest.
        micPosition = (uint8_t) juce::jlimit (0, 2, (int) editByte (bp::microphonePosition));
    }
    // Until a drag is confirmed, the press counts as a click; mouseUp() decides by iconDragged.
    firstDragPending = true;
    iconDragged = false;
}

void KivInstrumentPanelBorel::mouseDrag (const juce::MouseEvent& e)
{
    // The first drag event after a press is dropped, so a single small movement still ends as a
    // click on the icon.
    if (firstDragPending)
    {
        firstDragPending = false;
        return;
    }
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;

    if (draggedIcon != nullptr)
    {
        iconDragged = true;
        // The icon stays inside the panel. At width 734 an icon 95 wide can reach x 639: starting
        // at 408 and moved by 300, it stops there and not at 708. The inner maximum keeps the
        // upper limit from falling below 0.
        const int x = juce::jlimit (0, juce::jmax (0, getWidth() - draggedIcon->getWidth()),
                                    xDragStart + juce::roundToInt (e.position.x - e.mouseDownPosition.x));
        draggedIcon->setTopLeftPosition (x, draggedIcon->getY());
        (draggedIcon == &iconMOD ? labelMOD : labelDLY).setVisible (false);
        // Type 0 works the order out again at every movement, so the other icons step aside during
        // the drag. The remembered type is what dropRouting() sends in the end.
        updateElementIconLayout (draggedIcon, 0);
        return;
    }

    if (pressedComponent != nullptr && pressedComponent->isVisible() && ! blockPagePicture.isVisible())
    {
        const auto step = editing::micDragStep (micPosition, e.x - xDragStartMic, editing::micStepWidth (getWidth()));
        micPosition = (uint8_t) step.position;
        // The distance counts from here again, so the next step is measured from the pointer's
        // present place.
        if (step.restart)
            xDragStartMic = e.x;
        // A drag gives many events for one position; comparing with the stored byte sends
        // controller 59 only when the position really changes.
        if (editByte (bp::microphonePosition) != micPosition)
            storeAndSend (59, micPosition, 20);
        updateMicPoint (true);
    }
}

void KivInstrumentPanelBorel::dropRouting()
{
    // A layout without routing flags sends nothing. Otherwise both flags go out, even if only one
    // of them changed, so the pair on the device matches the order shown.
    const auto flags = routingFlags (iconLayoutType);
    if (! flags)
        return;
    const int modCC = 40 + (editByte (46) & 0x0F), dlyCC = 46 + (editByte (53) & 0x0F);
    storeAndSend (modCC, flags->first, 20);
    storeAndSend (dlyCC, flags->second, 20);
}

void KivInstrumentPanelBorel::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    auto finish = [this] { draggedIcon = nullptr; pressedComponent = nullptr; };

    // A context click opens the model chooser and never counts as a drag or a selection, so it is
    // handled completely before the rest.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || e.mods.isPopupMenu())
    {
        const auto origin = getPosition();
        // The wah has no model to choose; a context click there only closes an open chooser.
        if (wahToggle.getBounds().contains (at))
        {
            if (modelChooser != nullptr)
                modelChooser->setVisible (false);
        }
        else
        {
            int block = -1;
            juce::Point<int> anchor;
            for (int b : { cmp, efx, amp, nr, eq, mod, dly, rvb })
                if (chainComponent (b)->getBounds().contains (at))
                {
                    block = b;
                    anchor = origin + chainComponent (b)->getBounds().getBottomRight();
                    break;
                }
            // Chain icons come first. Microphone and cabinet count only while no block page covers
            // them, and the microphone is tested first because it stands in front of the cabinet.
            if (block < 0 && ! blockPagePicture.isVisible())
            {
                if (micPicture.isVisible() && micPicture.getBounds().contains (at))
                {
                    block = mic;
                    anchor = origin + juce::Point<int> (micPicture.getRight(), micPicture.getBounds().getCentreY());
                }
                else if (cabinetViewCabinet.getBounds().contains (at))
                {
                    block = cabinet;
                    anchor = origin + juce::Point<int> (cabinetViewCabinet.getX() + (int) (0.7f * (float) cabinetViewCabinet.getWidth()),
                                                        nearest (0.3f * (float) getHeight()));
                }
            }
            if (block >= 0)
                openModelChooser (block, anchor);
        }
        finish();
        return;
    }

    // With no icon excluded this time, the dragged one snaps into its place and the final order is
    // remembered. Its label returns only after that, already centred under the icon.
    updateElementIconLayout (nullptr, 0);
    if (draggedIcon == &iconMOD || draggedIcon == &iconDLY)
        (draggedIcon == &iconMOD ? labelMOD : labelDLY).setVisible (true);

    // A real drag ends here; going on would also treat it as a click and open the block's page.
    if (iconDragged)
    {
        dropRouting();
        finish();
        return;
    }

    for (auto* icon : chainIcons)
    {
        if (! icon->getBounds().contains (at))
            continue;
        const int n = blockOfIcon (icon);
        if (n == patchLevel)
        {
            // The patch level always opens. Other blocks need a model name and a state other than
            // 0, but the clicked block is selected in either case.
            showSubpanel (patchLevel, iconPL.getName());
        }
        else if (icon->getName().isNotEmpty() && blockState (n) != 0)
        {
            showElement (n, icon->getName());
        }
        borel().selectBlock (n);
        finish();
        return;
    }

    // The cover starts at y 204, below the chain, so the icons stay clickable while a page is
    // open. A click on the cover closes the page. Without a cover, a click on the cabinet opens
    // the IR popup, provided that the custom IR cabinet is in use.
    if (pageCover.isVisible() && pageCover.getBounds().contains (at))
        closeBlockPage (true);
    else if (cabinetViewCabinet.isVisible() && cabinetViewCabinet.getBounds().contains (at)
             && editByte (bp::cabinet) == traits::borel.customIRCabinetIndex
             && ! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
        openCabinetPopup();
    finish();
}

void KivInstrumentPanelBorel::mouseMove (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    auto& s = getPanelServices();
    if (! s.showTipText)
        return;
    if (! english())
    {
        struct Key { int block; const char* key; };
        const Key keys[] = { { cmp, "ICON_CMP" }, { efx, "ICON_EFX" }, { amp, "ICON_AMP" }, { eq, "ICON_EQ" }, { nr, "ICON_NG" },
                             { mod, "ICON_MOD" }, { dly, "ICON_DLY" }, { rvb, "ICON_RVB" }, { patchLevel, "ICON_PL" } };
        for (auto& k : keys)
            for (juce::Component* c : { chainComponent (k.block), static_cast<juce::Component*> (chainLabel (k.block)) })
                if (c->getBounds().contains (at))
                {
                    s.showTipText (c, juce::translate (k.key), 2);
                    return;
                }
        // The wah's toggle takes its own mouse events, so only its label is tested here.
        if (labelWAH.getBounds().contains (at))
        {
            s.showTipText (&labelWAH, juce::translate ("ICON_WAH"), 2);
            return;
        }
    }
    if (micPicture.isVisible() && micPicture.getBounds().contains (at))
        editing::showMicTip (micPicture, micRow(), editByte (bp::microphonePosition));
}

void KivInstrumentPanelBorel::kivKnobMouseEnter (KivKnob* knob)
{
    auto& s = getPanelServices();
    if (! s.showTipText)
        return;
    const auto value = juce::String ((int) knob->getValue());
    // In English, or for a nameless knob, the tip is the bare number; otherwise the translated
    // name stands before it.
    s.showTipText (knob, english() || knob->getName().isEmpty() ? value : juce::translate (knob->getName()) + ":" + value, 2);
}

void KivInstrumentPanelBorel::kivFaderMouseEnter (KivFaderComponent* fader)
{
    valueTip (fader, (int) fader->getValue(), controlCC (fader), 4);
}

//==============================================================================
// Popups.

void KivInstrumentPanelBorel::openModelChooser (int block, juce::Point<int> anchor)
{
    auto* holder = getPanelServices().magnifier ? getPanelServices().magnifier() : nullptr;
    if (holder == nullptr)
        return;
    // Made on first use and kept. The holder displays the list, but this panel owns it.
    if (modelChooser == nullptr)
    {
        modelChooser = std::make_unique<KivPopupList> (chooserRowCount, true);
        holder->addChildComponent (modelChooser.get());
        modelChooser->setBounds (holder->getLocalBounds());
    }
    const auto* list = listOf (block);
    if (list == nullptr)
    {
        modelChooser->setVisible (false);
        return;
    }

    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    // The block and its entries are remembered because the callback reports only a row number, and
    // the rows need not match the catalogue's own numbering.
    chooserBlock = block;
    chooserRowEntries = chooserEntries (*list, block, currentSlot());
    juce::StringArray rows;
    for (int k : chooserRowEntries)
        rows.add ((*list)[k]);

    // The chooser shares the panel parent's coordinates; in the holder they are shifted by the parent's place.
    const auto offset = getParentComponent() != nullptr && getParentComponent() != holder
                            ? holder->getLocalPoint (getParentComponent(), juce::Point<int>())
                            : juce::Point<int>();
    // The left edge is worked out in the parent's coordinates and shifted into the holder's
    // afterwards.
    const int x = chooserLeft (anchor.x, parentWidth) + offset.x, y = anchor.y + offset.y;
    modelChooser->updateCustomMenu (rows, x, y, [this] (int row) { chooseRow (row); });
    // The current model is shown in bold. The loop stops at the shorter of the two lists, since
    // the popup's labels and the entries can differ in number.
    const int current = chooserCurrent (block, editByte (block));
    for (int s = 0; s < chooserRowEntries.size() && s < modelChooser->itemLabels.size(); ++s)
        modelChooser->itemLabels[s]->setFont (chooserRowEntries[s] == current ? modelChooser->boldFont : modelChooser->normalFont);
}

void KivInstrumentPanelBorel::chooseRow (int row)
{
    const int b = chooserBlock;
    // A row outside the remembered entries or a block outside 0 to 10 is ignored.
    if (row < 0 || row >= chooserRowEntries.size() || b < 0 || b > 10)
        return;
    const int v = chooserValue (b, chooserRowEntries[row]);
    // The wah, cabinet and microphone are no selectable blocks. For the others the selection moves
    // before the new model is stored, so a refresh that follows opens the right page.
    if (b != wah && b != cabinet && b != mic)
        borel().selectBlock (b);
    // The block's byte and its use go together (the amp off takes the cabinet with it).
    storeAndSend (b, v, 20);
    // Switching a block off, or choosing a cabinet or microphone, affects more than one part of
    // the view, so a full refresh is requested.
    if (v == 0 || b == cabinet || b == mic)
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
}

void KivInstrumentPanelBorel::openCabinetPopup()
{
    auto* holder = getPanelServices().magnifier ? getPanelServices().magnifier() : nullptr;
    if (holder == nullptr)
        return;
    if (cabinetPopup == nullptr)
    {
        cabinetPopup = std::make_unique<KivCabinetPopupMenu>();
        holder->addChildComponent (cabinetPopup.get());
        cabinetPopup->setBounds (holder->getLocalBounds());
    }
    cabinetPopup->toFront (false);
    // Showing it posts the notices that make the popup read the current preset, so nothing has to
    // be handed over here.
    cabinetPopup->setVisible (true);
}

//==============================================================================
// Notifications.

void KivInstrumentPanelBorel::fullRefresh()
{
    // The order matters: the chain first, then the amp page, which clears every page, and then the
    // selected block's page on top. Opening the block page earlier would lose it again.
    updateCurrentPreset();
    {
        const int a = editByte (amp);
        const auto* amps = listOf (amp);
        // An index beyond the list gives an empty name and not an invalid access.
        showElement (amp, amps != nullptr && a < amps->size() ? (*amps)[a] : juce::String());
    }
    const int s = borel().selectedBlock();
    juce::String name;
    bool page = true;
    if (s == cmp || s == efx || (s >= eq && s <= rvb))
    {
        name = entryOf (s, editByte (s));
        // mouseUp() opens a page by the icon's name, so the name is kept in step with the preset.
        chainComponent (s)->setName (name);
    }
    else if (s == amp)
    {
        iconAMP.setName (entryOf (amp, editByte (amp)));
        page = false;
    }
    else if (s == patchLevel)
    {
        name = iconPL.getName();
    }
    else
    {
        page = false;
    }
    if (page)
    {
        // showElement() ignores a bypassed block, so the page is closed explicitly here.
        if (name == "BYPASS")
            closeBlockPage (false);
        else
            showElement (s, name);
    }
    updateMic();
    updateMicPoint (false);
    if (cabinetPopup != nullptr)
        cabinetPopup->setVisible (false);
}

void KivInstrumentPanelBorel::handleDeviceCC (int cc, int value)
{
    auto& s = getPanelServices();
    // These are the controllers that page controls can carry. The block page is searched before
    // the amp page because it lies on top, and a control found there ends the handling. If nothing
    // matches, the code goes on to the end, where a changed routing flag, such as controller 42,
    // still rearranges the chain.
    if ((cc >= 11 && cc <= 58) || cc == 74)
    {
        for (auto* c : pageControls)
        {
            if (controlCC (c) != cc)
                continue;
            // The result is true when the shared helper could show the value. The patch level
            // slider is built by this panel and is therefore set separately.
            if (editing::showPageValue (*c, value))
            {
                if (auto* k = dynamic_cast<KivKnob*> (c))
                    knobTip (k, cc);
                else if (auto* f = dynamic_cast<KivFaderComponent*> (c); f != nullptr && s.showTipBorelCC)
                    s.showTipBorelCC (f, cc, 4);
            }
            else if (auto* pl = dynamic_cast<KivPatchLevelComponent*> (c))
            {
                pl->setValue ((float) value, false);
            }
            return;
        }
        for (auto* c : ampPageControls)
        {
            if (controlCC (c) != cc)
                continue;
            if (auto* k = dynamic_cast<KivKnob*> (c))
            {
                k->setValue ((float) value, false);
                knobTip (k, cc);
                return;
            }
            if (auto* t = dynamic_cast<KivToggle*> (c))
            {
                // A switch on the amp page is left as it is; only a toggle element follows the
                // value, with the same threshold as when it was built.
                if (t->getElementType() == ELEMENT_TYPE_TOGGLE)
                    t->setToggleState (value >= traits::borel.switchThreshold, juce::dontSendNotification);
                return;
            }
        }
    }

    // Controllers up to 10 change a block's model, which affects its icon, page and name, so the
    // whole view is refreshed through the bus.
    if (cc <= 10)
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    if (cc == 9)
    {
        updateLoudspeaker();
        updateMic();
    }
    else if (cc == 10)
        updateMic();
    else if (cc == 59)
        updateMicPoint (true);
    else if (cc == 62)
        wahToggle.setToggleState (value != 0, juce::dontSendNotification);
    else if (cc == 66)
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    // Reached by every controller that no page control has used up.
    updateIconLayout();
}

void KivInstrumentPanelBorel::handleNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_CONNECTION_STATE:
            // A first byte of 0 means that no device is left, so both popups close. An empty
            // payload is ignored.
            if (size >= 1 && data != nullptr && static_cast<const uint8_t*> (data)[0] == 0)
            {
                if (modelChooser != nullptr)
                    modelChooser->setVisible (false);
                if (cabinetPopup != nullptr)
                    cabinetPopup->setVisible (false);
            }
            break;
        case NOTIFY_KNOB_MODE_CHANGED:
            applyKnobMode();
            break;
        case NOTIFY_PRESET_NAME_EDITED:
        {
            if (borel().userFactoryState() == 0)
                presetNameLabel.setText (presetNameLine(), juce::dontSendNotification);
            break;
        }
        case NOTIFY_TEMPO_VOLUME_CHANGED:
            wahToggle.setToggleState (borel().stateByte (framingB::global::wahSwitch) > 0, juce::dontSendNotification);
            break;
        case NOTIFY_CURRENT_PRESET_LOADED:
            fullRefresh();
            break;
        case NOTIFY_IR_NAME_CHANGED:
            irNameLabel.setVisible (showPresetIRName());
            break;
        case NOTIFY_DEVICE_CC:
            // A payload of the wrong size is dropped. For example, 15106 is (59 << 8) | 2:
            // controller 59 with value 2, which moves the microphone to its last position.
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc))
                handleDeviceCC (cc.controller, cc.value);
            break;
        default:
            break;
    }
}

#pragma once

#include "KivCabinetPopupMenu.h"
#include "panels/editing/KivPopupList.h"
#include "panels/editing/CabinetView.h"
#include "panels/editing/PageBuilder.h"

#include "app/DisplayConfig.h"
#include "link/KivMessageManagerListener.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivImage.h"
#include "widgets/KivKnob.h"
#include "widgets/KivPatchLevelComponent.h"
#include "widgets/KivPlistButton.h"
#include "widgets/KivToggle.h"

#include <array>
#include <utility>

/** The live editing panel of model Borel (734 x 735): the preset's slot label and name; the chain
    of ten icons (WAH, CMP, EFX, AMP, EQ, NR, MOD, DLY, RVB, P.L) in one of four arrangements, of
    which the modulation and delay icons can be dragged before or after the amp; the amp page
    over the stage where amp, cabinet and microphone stand; and the page of another block laid
    over a dark cover. Every control is bound to the device's fixed control-change number, which
    is its component ID.

    Edits are stored in Borel's data mirror and queued as control changes; the device's own
    changes arrive as bus notifications. The model chooser and the IR popup of the user cabinet
    are built on first use over the window's zoom holder and owned here.

    The fixed children ignore the mouse, so the panel hit-tests presses and releases by child
    bounds. Message thread only. */
class KivInstrumentPanelBorel : public juce::Component,
                                public editing::PageControlListener,
                                public juce::KivMessageManagerListener,
                                public KivPatchLevelComponent::Listener,
                                public juce::Label::Listener
{
public:
    KivInstrumentPanelBorel();
    ~KivInstrumentPanelBorel() override;

    /** The model the panel serves (Borel). */
    static int modelId();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;
    void buttonClicked (juce::Button*) override;
    void kivKnobValueChanged (KivKnob*) override;
    void kivFaderValueChanged (KivFaderComponent*) override;
    void kivPlistButtonValueChanged (KivPlistButton*) override;
    void kivPatchLevelChanged (KivPatchLevelComponent*) override;
    void kivKnobMouseEnter (KivKnob*) override;
    void kivFaderMouseEnter (KivFaderComponent*) override;
    void labelTextChanged (juce::Label*) override;

    //==============================================================================
    /** The page of block `type` (1..8, 20 the patch level) for its model `modelName`. */
    void showElement (int type, const juce::String& modelName);
    void openCabinetPopup();

    /** The chain component of a block number (0 wah, 1..8, 20 patch level), or null. */
    juce::Component* chainComponent (int block) const { return chainEntry (block).first; }
    juce::Label* chainLabel (int block) const { return chainEntry (block).second; }
    /** The chain icon of block 1..8 or 20 (the patch level); null for the wah and another number. */
    const KivImage* chainIcon (int block) const;
    /** The block number of a chain icon, -1 for anything else. */
    int blockOfIcon (const juce::Component* c) const;

    //==============================================================================
    // What outside the panel reads of it, and the parts a user presses.

    /** The chain's arrangement, 1..4. */
    int getIconLayoutType() const noexcept { return iconLayoutType; }
    /** The model chooser, null until first opened, and the number of rows it shows. */
    KivPopupList* getModelChooser() const noexcept { return modelChooser.get(); }
    int getChooserRowCount() const noexcept { return chooserRowEntries.size(); }
    /** The IR popup of the user cabinet, null until first opened. */
    KivCabinetPopupMenu* getCabinetPopup() const noexcept { return cabinetPopup.get(); }
    /** The controls of the open block page and those of the amp page. */
    const juce::OwnedArray<juce::Component>& getPageControls() const noexcept { return pageControls; }
    const juce::OwnedArray<juce::Component>& getAmpPageControls() const noexcept { return ampPageControls; }
    const KivToggle& getWahToggle() const noexcept { return wahToggle; }
    const juce::Label& getPresetNameLabel() const noexcept { return presetNameLabel; }
    /** The user cabinet's IR name, edited in place. */
    juce::Label& getIRNameLabel() noexcept { return irNameLabel; }

    /** The stage under the chain: cabinet and amp pictures, the microphone and its area, and the
        pictures of an open page. */
    struct Stage
    {
        const KivImage& cabinet;
        const KivImage& cabinetHead;   ///< an amp head standing on the cabinet
        const KivImage& amp;           ///< a combo beside the cabinet
        const KivImage& ampHead;       ///< an amp head behind the cabinet
        const KivImage& shading;
        const KivImage& microphone;
        const KivImage& microphoneArea;
        const KivImage& pageCover;
        const KivImage& blockPage;
        const KivImage& ampPage;
    };
    Stage stage() const noexcept;

private:
    void updateCurrentPreset();
    void updateIconLayout();
    /** Lays the chain out for arrangement `type` (1..4), or for the arrangement of the icons'
        present places when `type` is 0 (then stored); `dragged` and its label stay put. */
    void updateElementIconLayout (juce::Component* dragged, int type);
    void updateElementIcon (KivImage* icon, const juce::Image& picture, const juce::String& name);
    void showSubpanel (int type, const juce::String& modelName);

    void updateLoudspeaker();
    bool updateLoudspeakerFront (const juce::String& cabinetName, const juce::String& ampName);
    editing::CabinetViewParts cabinetViewParts();
    /** Puts the microphone stage in front of the cabinet shown: its middle place at the cabinet's centre. */
    void placeMicStage();
    void updateMic();
    void updateMicPoint (bool showTip);
    /** Shows the current preset's IR name in the name label; false where the preset has none. */
    bool showPresetIRName();

    /** The model chooser for block 1..10 anchored at `anchor` (the panel parent's coordinates). */
    void openModelChooser (int block, juce::Point<int> anchor);
    /** The chain icon and caption of a block number; nulls for another. */
    std::pair<juce::Component*, juce::Label*> chainEntry (int block) const;

    /** How this panel's page controls are tied to the device: by their controller number. */
    editing::PageBinding pageBinding();
    void buildElement (const ElementDisplayConfig& e, juce::Point<int> origin, const editing::PageBinding& binding,
                       juce::OwnedArray<juce::Component>& target);
    void closeBlockPage (bool selectAmp);
    void refreshIcon (int block, KivImage& icon, const char* fallback);
    void fullRefresh();
    void handleDeviceCC (int cc, int value);
    void chooseRow (int row);
    void dropRouting();
    void sendCC (int cc, int value, int waitMs);
    void storeAndSend (int cc, int value, int waitMs);
    void knobTip (KivKnob* knob, int cc);
    /** The tip of a page control after a change: the controller's in English, else name and value. */
    void valueTip (juce::Component* c, int value, int cc, int placement);
    bool english() const;
    void applyKnobMode();
    juce::String presetNameLine() const;
    int micStandPosition = 0;

    int iconLayoutType = 1;
    juce::String irNameText;
    bool firstDragPending = false, iconDragged = false;
    KivImage* draggedIcon = nullptr;
    uint8_t micPosition = 0;
    juce::Component* pressedComponent = nullptr;
    int xDragStart = 0, xDragStartMic = 0;
    MicDisplayConfig* micDisplayConfig = nullptr;
    std::unique_ptr<KivPopupList> modelChooser;
    /** Block of the open chooser and the list index of each of its rows. */
    int chooserBlock = -1;
    juce::Array<int> chooserRowEntries;
    std::unique_ptr<KivCabinetPopupMenu> cabinetPopup;
    juce::OwnedArray<juce::Component> pageControls, ampPageControls;
    juce::Array<KivImage*> chainIcons, movableIcons;

    KivImage background, chainLine, cabinetViewAmp, cabinetViewAmpHead, cabinetViewBackground, ampPagePicture, cabinetViewCabinet;
    juce::Label presetNameLabel;
    KivImage iconCMP, iconEFX, iconNR, iconAMP, iconEQ, iconMOD, iconDLY, iconRVB;
    juce::Label labelWAH, labelCMP, labelEFX, labelNR, labelAMP, labelEQ, labelMOD, labelDLY, labelRVB;
    KivImage micArea, micPicture, cabinetViewHeadBack, pageCover, blockPagePicture;
    KivToggle wahToggle { "ICON_WAH" };
    juce::Label irNameLabel;
    KivImage iconPL { "PL" };
    juce::Label labelPL;

    JUCE_DECLARE_NON_COPYABLE (KivInstrumentPanelBorel)
};

/** Borel's editing panel by its plain name. */
using KivInstrumentPanel = KivInstrumentPanelBorel;

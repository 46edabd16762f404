#pragma once

#include "ChainLogic.h"
#include "device/EditingDevice.h"
#include "device/ModelDevice.h"
#include "CabinetView.h"
#include "KivEditingPopupMenu.h"
#include "PageBuilder.h"
#include "EditingPanelTraits.h"

#include "app/DisplayConfig.h"
#include "link/KivMessageManagerListener.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivImage.h"
#include "widgets/KivImageButton.h"
#include "widgets/KivKnob.h"
#include "widgets/KivPatchLevelComponent.h"
#include "widgets/KivPlistButton.h"
#include "widgets/KivSideKnob.h"
#include "widgets/KivToggle.h"
#include "widgets/KivWahComponent.h"

#include <array>
#include <map>

namespace editing { class PanelFamily; }

/** The live editing panel (734 x 735): a header with USER <--> FACTORY,
    the preset name, the edited mark, three scene toggles, the scene-copy button (and on models
    that have them three footswitch-function buttons); the chain row of twelve block icons with
    two routing marks; the amp page and the page of the selected block, built from the display
    documents; the cabinet view with the microphone and the preset IR's name. The model chooser
    lives outside the panel, over the whole window content.

    One implementation for every model, driven by the traits row; the per-model classes
    (KivInstrumentPanelOstra, ...) are its editions (KivEditingPanelEditions.h). Where the protocol
    families differ in what the panel does, the row names the family (PanelFamily.h): the
    framing-A chain in the device's order, dragged into any order; the framing-B
    chain (a wah switch, the patch level last) in four arrangements that the routing parameters
    of its modulation and delay blocks choose, with controls bound to fixed controllers. The
    fixed children ignore the mouse, so the panel's own handlers hit-test every press and release
    by child bounds.

    Message thread only. Deferred steps hold a SafePointer to the panel. */
class KivEditingPanel : public juce::Component,
                        public editing::PageControlListener,
                        public juce::KivMessageManagerListener,
                        public KivWahComponent::Listener,
                        public KivSideKnob::Listener,
                        public KivPatchLevelComponent::Listener,
                        public juce::Label::Listener
{
public:
    explicit KivEditingPanel (const EditingPanelTraits& traits);
    ~KivEditingPanel() override;

private:
    device::EditingDevice* const deviceLink;   // the model device's, which outlives the panel

public:

    const EditingPanelTraits& traits;
    /** The device data and protocol, whatever the model's framing. */
    device::EditingDevice& device() const { return *deviceLink; }

    //==============================================================================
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
    void kivWahValueChanged (KivWahComponent*) override;
    void kivSideKnobValueChanged (KivSideKnob*) override;
    void kivKnobMouseEnter (KivKnob*) override;
    void kivSideKnobMouseEnter (KivSideKnob*) override;
    void kivFaderMouseEnter (KivFaderComponent*) override;
    void kivPatchLevelChanged (KivPatchLevelComponent*) override;
    void labelTextChanged (juce::Label*) override;

    //==============================================================================
    /** Builds the page of `module` for the block model `modelName` from its display record. */
    void showElement (int module, const juce::String& modelName);
    /** showElement, nothing for an empty name. */
    void showSubpanel (int module, const juce::String& modelName);
    /** Faders and LED displays of the block page follow the selected block's on/off bit. */
    void updateElementEnabled();
    /** One picture on one chain icon; the row is laid out again. */
    void updateElementIcon (KivImage* icon, const juce::Image& picture, const juce::String& modelName);

    void updateIcon();
    void updateIconLayout();
    void updateElementIconLayout (juce::Component* draggedIcon, juce::Component* anchorIcon);
    void updateCurrentPreset();
    void updateCurrentPresetPanel();
    void hidePanel();

    void updateLoudspeaker();
    void updateLoudspeakerFront (const juce::String& cabinetName);
    editing::CabinetViewParts cabinetViewParts();
    void updateMic();
    void updateMicPoint (bool showHint);

    void updateScene();
    void updateIsEditPreset();
    /** Footswitch buttons show the function of their CC-table entry (86..88). */
    void updateStomp();

    //==============================================================================
    /** The model's chain has block `block` as an icon (the wah and volume blocks are not on every model). */
    bool hasBlock (int block) const;
    /** Block number of a chain icon, or -1. */
    int blockOfIcon (const juce::Component* icon) const;
    KivImage* iconOfBlock (int block) const { return block >= 0 && block < 12 ? icons[(size_t) block] : nullptr; }
    juce::Label* labelOfBlock (int block) const { return block >= 0 && block < 12 ? labels[(size_t) block] : nullptr; }
    /** The display name of a block's current model (the name rules of the chain row). */
    juce::String modelNameOfBlock (int block) const;
    /** The CC a control id ("module parameter") resolves to. */
    int resolveControlId (const juce::String& id) const;

    //==============================================================================
    // What the panel shows now, for its routing box, the harness and the tests.

    /** The chain icons in their order on the row. */
    const juce::Array<juce::Component*>& chain() const { return chainIcons; }
    /** The controls of the amp page and of the selected block's page. */
    const juce::OwnedArray<juce::Component>& ampPage() const { return ampPageControls; }
    const juce::OwnedArray<juce::Component>& blockPage() const { return blockPageControls; }
    /** The framing-B chain's arrangement, 1..4. */
    int arrangement() const { return iconLayoutType; }
    /** The rows of the framing-B chooser: the list index of each. */
    const juce::Array<int>& chooserRows() const { return chooserRowEntries; }

    /** The model chooser and the cabinet's sub-panels (made on first use), over the magnifier. */
    std::unique_ptr<KivEditingPopupMenu> modelChooser;
    std::unique_ptr<juce::Component> cabinetParameterPanel, customIRPanel, irLibraryPanel;

    //==============================================================================
    // Fixed children, in stacking order.
    std::unique_ptr<KivImage> backgroundImage, chainLineImage, ampImage, ampHeadImage, cabinetViewOverlay, ampPageImage,
                              cabinetImage;
    std::unique_ptr<juce::Label> presetNameLabel;
    std::unique_ptr<KivImage> cmpIcon, efxIcon, gateIcon, ampIcon, eqIcon, modIcon, dlyIcon, rvbIcon;
    std::unique_ptr<juce::Label> wahLabel, cmpLabel, efxLabel, gateLabel, ampLabel, eqLabel, modLabel, dlyLabel, rvbLabel;
    std::unique_ptr<KivImage> micStage, micImage, cabinetHeadImage, pageShade, blockPageImage, wahIcon;
    std::unique_ptr<juce::Label> irNameLabel;
    std::unique_ptr<KivImage> irIcon;
    std::unique_ptr<juce::Label> irLabel;
    /** Block 10's chain icon and caption: the send/return loop or the patch level, as the row says. */
    std::unique_ptr<KivImage> block10Icon;
    std::unique_ptr<juce::Label> block10Label;
    std::unique_ptr<KivImage> routingMark0, routingMark1;
    std::unique_ptr<KivToggle> userFactoryToggle, scene2Toggle, scene1Toggle, scene3Toggle;
    std::unique_ptr<KivImage> volIcon;
    std::unique_ptr<juce::Label> volLabel;
    std::unique_ptr<KivToggle> copySceneButton, editedMark;
    /** Footswitch captions and function buttons; null on models without footswitches. */
    std::unique_ptr<KivImage> footswitchLabelA, footswitchLabelB, footswitchLabelC;
    std::unique_ptr<KivImageButton> footswitchButtonA, footswitchButtonB, footswitchButtonC;
    /** The wah switch in the wah icon's place (models whose row names its controller), else null. */
    std::unique_ptr<KivToggle> wahSwitch;

    /** Chain icon and label of each block, by block number (not owning). */
    std::array<KivImage*, 12> icons {};
    std::array<juce::Label*, 12> labels {};

    /** What a click on the cabinet picture does: shows the sub-panel of the current scene's
        cabinet type (preset IR, IR library or the stock cabinet's tuning), created on first use
        over the magnifier. */
    void showCabinetSubPanel();

private:
    friend class editing::PanelFamily;
    /** The steps in which the model's protocol family differs (PanelFamily.h), as its row names them. */
    const std::unique_ptr<editing::PanelFamily> family;

    //==============================================================================
    // State.
    juce::String irNameText;
    bool swapHoldArmed = false;
    /** Counts presses: a hold task runs only for the press that started it. */
    int pressToken = 0;
    bool dragFirstEvent = false;
    bool dragMoved = false;
    juce::Component* pressedIcon = nullptr;
    uint8_t micDragStartPosition = 0;
    juce::Component* micDragTarget = nullptr;
    juce::Button* pressedButton = nullptr;
    MicDisplayConfig* micDisplayConfig = nullptr;
    juce::OwnedArray<juce::Component> blockPageControls, ampPageControls;
    juce::Array<juce::Component*> chainIcons;
    std::map<juce::Component*, juce::Component*> iconLabels;
    juce::Point<int> mouseDownPosition;
    float dragThreshold = 3.0f;
    /** The framing-B chain's arrangement, 1..4. */
    int iconLayoutType = 1;
    /** The framing-B chooser: the list index of each row. */
    juce::Array<int> chooserRowEntries;

    bool blockOn (int block) const;
    std::vector<editing::ChainIcon> rowOf (const juce::Array<juce::Component*>& list) const;
    void sendValue (int cc, int value, int pacing = 5);
    void queueController (int cc, int value, int pacing = 5);
    void scheduleElementEnabled();
    /** How this panel's page controls of block `module` are tied to the device. */
    editing::PageBinding pageBinding (int module);
    /** The value page element `e` of block `module` shows (0 for block switches and unbound ones). */
    int pageValue (const ElementDisplayConfig& e, int module) const;
    void buildElement (const ElementDisplayConfig& e, int module, bool ampPage, juce::Point<int> pageOrigin,
                       const editing::PageBinding& binding, bool& stop);
    /** The page elements only this panel has (wah pedal, side knob, capture name, send/return,
        EQ and compressor, pedal lamps, amp tubes, patch levels); null for any other. */
    std::unique_ptr<juce::Component> buildOwnElement (const ElementDisplayConfig& e, int module, bool ampPage,
                                                      juce::Point<int> pageOrigin, bool& stop);
    void clearBlockPage();
    void setAmpPageInteractive (bool interactive);
    void hideSubPanels();
    void openModelChooser (juce::Point<int> position);
    void headerButtonReleased (juce::Button* button);
    void copyScene (int fromScene, int row);
    void showStompMenu (KivImageButton* button);
    void dropChain();
    void holdTask (int block, int token);
    void handleDeviceCC (int cc, int value);
    void refreshCaptureLabels();
    void updateTitle();
    juce::Point<int> menuAnchor (const juce::Component& c) const;
    void showNamedTip (juce::Component* c, const juce::String& valueText, int cc, int placement, bool fallbackIsNumber);
    /** The tip after the user moved a control, by the model's rule for its kind. */
    void showChangeTip (juce::Component* c, const juce::String& valueText, int cc, int placement, EditingPanelTraits::ChangeTip rule);
    bool english() const;
    void applyKnobMode();

    JUCE_DECLARE_NON_COPYABLE (KivEditingPanel)
};

/** Opens the serial/parallel routing box of `panel` for routing pair 0 (`firstPair`) or 1 in
    the popup-panel slot; only while the connected model is the panel's model (the slot is
    emptied either way). */
void showSignalSerialAndParallelPanel (bool firstPair, KivEditingPanel* panel);

#pragma once

#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DisplayConfig.h"

/** What the editing panels use of the interface services, behind one seam.
    Every entry starts wired to the real service (CommonCode, LanguageManager); tests
    replace single entries (display documents of their own, a magnifier of their own).
    Message thread only. */
struct PanelServices
{
    std::function<ImageDisplayConfig* (const juce::String&)> getDisplayConfig;
    std::function<AmpCabinetDisplayConfig* (const juce::String&)> getAmpCabinetDisplayConfig;
    std::function<MicDisplayConfig* (const juce::String&)> getMicDisplayConfig;
    std::function<juce::Image (const juce::String&)> getImage;
    /** A text bubble, and a bubble with the stored value of a control change. */
    std::function<void (juce::Component*, const juce::String&, int placement)> showTipText;
    std::function<void (juce::Component*, int cc, int placement)> showTipCC;
    /** Removes the bubble on screen, if any. */
    std::function<void()> clearTips;
    /** Interface language, 1 English. */
    std::function<int()> languageType;
    /** The window's zoom holder that receives the popups, or null. */
    std::function<juce::Component*()> magnifier;
    /** Puts a panel into the single popup-panel slot over the magnifier (null only empties it),
        and closes the panel in the slot (deleted on the next turn of the message loop). */
    std::function<void (std::unique_ptr<juce::Component>)> openPopupPanel;
    std::function<void()> closePopupPanel;
    std::function<juce::Component*()> currentPopupPanel;
    /** A success hint (HintType) and an error hint (LumenfoldCode). */
    std::function<void (int)> showHint;
    std::function<void (int)> showError;
    /** The folder the next file chooser opens in (kept in memory for the whole program). */
    std::function<juce::String()> lastChooserFolder;
    std::function<void (juce::String)> setLastChooserFolder;

    /** Back to the real services. */
    void reset();
};

/** The one set the panels use. */
PanelServices& getPanelServices();

/** The three cabinet sub-panels that the cabinet picture opens (built by the IR subsystems). */
enum class CabinetSubPanel { cabinetParameters, presetIR, irLibrary };

/** Where the IR subsystems register their sub-panel classes per model. A kind without a
    registered class opens nothing. */
struct CabinetSubPanels
{
    using Creator = std::function<std::unique_ptr<juce::Component>()>;
    static void registerCreator (CabinetSubPanel kind, int deviceId, Creator creator);
    static std::unique_ptr<juce::Component> create (CabinetSubPanel kind, int deviceId);
};

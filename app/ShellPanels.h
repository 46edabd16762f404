#pragma once

#include <functional>
#include <map>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "link/link.h"

/** The panels the shell opens by device id: the toolbar's panels, the single-preset import
    panel, and the editing panel and side preset list of the main
    window. The panel subsystems register their classes per model (the program's entry wires
    them in at start-up); a kind that a model does not have, or whose class is not registered,
    creates nothing. Message thread only. */
namespace shell
{
/** The eight toolbar panel slots, in the order closePanel empties them after the settings slot. */
enum class ToolbarPanel { settings, saveAs, presetList, exportPanel, saveSelect, pedal, drumLoop, capture };

/** The shown name of a kind ("Settings", "Preset", ...). */
const char* toolbarPanelName (ToolbarPanel kind);

/** True when the model has a panel of this kind. Settings, save-as, preset list and export
    exist for every id (an unknown id takes Borel's); pedal and drum & loop for all but Borel;
    capture for Ostra, OstraPlus, Elvar and BorelPlus. The save drop-down is built by the
    window itself and is not listed here. */
bool modelHasToolbarPanel (ToolbarPanel kind, int deviceId);

/** What a settings panel in the window's settings slot adds to its component: closePanel runs
    its cancel step (restore the settings it last showed and send them to the device); the
    window deletes the panel afterwards. */
class ToolbarSettingsPanel
{
public:
    virtual ~ToolbarSettingsPanel() = default;
    virtual void logicCancel() = 0;
};

class PanelFactory
{
public:
    using Creator = std::function<std::unique_ptr<juce::Component>()>;
    using ImportCreator = std::function<std::unique_ptr<juce::Component> (juce::File)>;

    static void registerToolbarPanel (ToolbarPanel kind, int deviceId, Creator creator);
    /** The model's registered panel of this kind, or null when it has none. */
    static std::unique_ptr<juce::Component> createToolbarPanel (ToolbarPanel kind, int deviceId);
    /** Whether a panel family registered a class of this kind for exactly this model (whatever
        modelHasToolbarPanel says: the two lists are compared by the tests). */
    static bool isToolbarPanelRegistered (ToolbarPanel kind, int deviceId);

    static void registerImportPanel (int deviceId, ImportCreator creator);
    /** The single-preset import panel for a chosen file; null when none is registered for the
        model. The panel closes itself (deferred) and is owned by its parent until then. */
    static std::unique_ptr<juce::Component> createImportPanel (int deviceId, juce::File file);

    static void registerModelPanels (int deviceId, Creator editingPanel, Creator sidePanel);
    /** The editing panel (placed at 246, 0) and the side preset list (246 x 735 at 0, 0); null
        when none is registered for the id. */
    static std::unique_ptr<juce::Component> createEditingPanel (int deviceId);
    static std::unique_ptr<juce::Component> createSidePanel (int deviceId);

    /** Forgets every registration (tests). */
    static void reset();
};

/** Closes the window's open toolbar panel on the next turn of the message loop (the caller may
    be a handler of the panel that is about to be deleted). */
void closeToolbarPanelLater();

/** The base of every overlay panel that covers the content area (980 x 768): the toolbar's
    panels, the import panel and the MIDI panels opened from the settings. It dims what lies
    beneath and draws a card; a click outside the card or Escape closes the panel, and a lost
    connection closes it without its cancel step.

    Who owns it decides how it closes: a panel held by one of the window's slots (a toolbar
    slot, the import-panel slot) asks the window to empty that slot; a panel that owns itself
    (a sub-panel) deletes itself. Either way the deletion runs on the next turn of the message loop through a
    SafePointer, so a handler may call closeOverlay() and return normally. A panel kept by an
    owner that shows it again later (the cabinet sub-panels) is only hidden, at once, and
    leaves a lost connection to its owner. Subclasses place their
    controls inside getCardBounds() and may draw their own card in paintCard. Message thread. */
class KivOverlayPanel : public juce::Component,
                        private juce::KivMessageManagerListener
{
public:
    /** toolbarSlot: one of the window's toolbar slots holds it; self: it deletes itself;
        hiddenByOwner: its owner keeps it and closing only hides it; popupSlot: CommonCode's popup
        slot holds it (dialogs and messages over a toolbar panel); importSlot: the window's
        import-panel slot holds it (a panel that slot does not hold deletes itself). */
    enum class Ownership { toolbarSlot, self, hiddenByOwner, popupSlot, importSlot };

    explicit KivOverlayPanel (Ownership ownership = Ownership::toolbarSlot,
                              juce::Rectangle<int> cardBounds = { 290, 250, 400, 160 });
    ~KivOverlayPanel() override;

    juce::Rectangle<int> getCardBounds() const noexcept { return card; }
    void setCardBounds (juce::Rectangle<int> newCard);

    /** Closes the panel on the next turn of the loop (see the class note); safe to call twice. */
    void closeOverlay();
    bool isClosing() const noexcept { return closing; }

    /** Whether a click outside the card closes the panel (true by default). */
    void setClosesOnOutsideClick (bool shouldClose) noexcept { outsideClickCloses = shouldClose; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

protected:
    /** Draws the card; the default is a dark rounded card with a thin accent rim. */
    virtual void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea);
    /** Bus notifications for subclasses (message thread); connection loss is handled here first. */
    virtual void overlayNotification (int /*id*/, void* /*data*/, int /*size*/) {}
    /** Called once when the connection drops, before the panel closes (no cancel step runs). */
    virtual void connectionLost() {}

private:
    void handleNotification (int id, void* data, int size) override;

    Ownership ownership;
    juce::Rectangle<int> card;
    bool closing = false;
    bool outsideClickCloses = true;
};

} // namespace shell

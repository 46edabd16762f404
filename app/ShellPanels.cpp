/*
 * Creates panels by device id from registered creator functions and supplies the common behaviour
 * of overlay panels. Registration fills one process-wide registry; the create functions first
 * check the id against the model table, then run the stored creator and hand the new component to
 * the caller. An overlay listens on the message bus from construction to destruction. Escape, a
 * click outside the card or a lost connection can lead to closeOverlay, which chooses the way to
 * close by ownership and defers deletion so that the calling handler can still return.
 */
#include "ShellPanels.h"
#include "CommonCode.h"
#include "ShellModels.h"
#include "StandaloneFilterWindow.h"
#include "catalogue/ModelCatalogueData.h"

namespace shell
{
namespace
{
struct Registry
{
    std::map<std::pair<ToolbarPanel, int>, PanelFactory::Creator> toolbar;
    std::map<int, PanelFactory::ImportCreator> importPanels;
    // The first creator makes the editing panel, the second the side panel.
    std::map<int, std::pair<PanelFactory::Creator, PanelFactory::Creator>> modelPanels;
};

Registry& registry()
{
    static Registry r;
    return r;
}


} // namespace

void closeToolbarPanelLater()
{
    juce::MessageManager::callAsync ([]
    {
        // The window is looked up when the callback runs, since it may have gone between the
        // request and this turn of the loop.
        if (auto* common = CommonCode::getInstanceWithoutCreating())
            if (auto* window = common->getStandaloneFilterWindow())
                window->closePanel();
    });
}

const char* toolbarPanelName (ToolbarPanel kind)
{
    switch (kind)
    {
        case ToolbarPanel::settings:    return "Settings";
        case ToolbarPanel::saveAs:      return "Save As";
        case ToolbarPanel::presetList:  return "Preset";
        case ToolbarPanel::exportPanel: return "Export";
        case ToolbarPanel::saveSelect:  return "Save";
        case ToolbarPanel::pedal:       return "EXP & Pedal";
        case ToolbarPanel::drumLoop:    return "Drum & Loop";
        case ToolbarPanel::capture:     return "Capture";
    }
    return "";
}

bool modelHasToolbarPanel (ToolbarPanel kind, int deviceId)
{
    // An unknown id has no row, and only save-as, preset list and export answer true without one.
    auto* row = modelForDeviceId (deviceId);
    switch (kind)
    {
        case ToolbarPanel::settings:     return row != nullptr;
        case ToolbarPanel::saveAs:
        case ToolbarPanel::presetList:
        case ToolbarPanel::exportPanel:  return true;
        case ToolbarPanel::saveSelect:   return row != nullptr;
        case ToolbarPanel::pedal:        return row != nullptr && row->panels.pedal;
        case ToolbarPanel::drumLoop:     return row != nullptr && row->panels.drumLoop;
        case ToolbarPanel::capture:      return row != nullptr && row->panels.capture;
    }
    return false;
}

void PanelFactory::registerToolbarPanel (ToolbarPanel kind, int deviceId, Creator creator)
{
    // Registering the same kind and id again replaces the earlier creator.
    registry().toolbar[{ kind, deviceId }] = std::move (creator);
}

std::unique_ptr<juce::Component> PanelFactory::createToolbarPanel (ToolbarPanel kind, int deviceId)
{
    // The model table has the first say: a creator registered for a kind the model lacks is never
    // run from here.
    if (! modelHasToolbarPanel (kind, deviceId))
        return nullptr;

    // An unknown id takes the stand-in model's panel for the kinds every id has.
    const int id = modelForDeviceId (deviceId) != nullptr ? deviceId : lumen::catalogue::unknownModelStandIn();
    auto& table = registry().toolbar;
    // An empty creator counts as not registered; calling an empty std::function would throw.
    if (auto found = table.find ({ kind, id }); found != table.end() && found->second)
        return found->second();
    return nullptr;
}

bool PanelFactory::isToolbarPanelRegistered (ToolbarPanel kind, int deviceId)
{
    auto& table = registry().toolbar;
    const auto found = table.find ({ kind, deviceId });
    return found != table.end() && found->second != nullptr;
}

void PanelFactory::registerImportPanel (int deviceId, ImportCreator creator)
{
    registry().importPanels[deviceId] = std::move (creator);
}

std::unique_ptr<juce::Component> PanelFactory::createImportPanel (int deviceId, juce::File file)
{
    if (modelForDeviceId (deviceId) == nullptr)
        return nullptr;
    auto& table = registry().importPanels;
    if (auto found = table.find (deviceId); found != table.end() && found->second)
        return found->second (file);
    return nullptr;
}

void PanelFactory::registerModelPanels (int deviceId, Creator editingPanel, Creator sidePanel)
{
    // Both creators are replaced together. Either may be empty, in which case only its own create
    // function returns null.
    registry().modelPanels[deviceId] = { std::move (editingPanel), std::move (sidePanel) };
}

std::unique_ptr<juce::Component> PanelFactory::createEditingPanel (int deviceId)
{
    if (modelForDeviceId (deviceId) == nullptr)
        return nullptr;
    auto& table = registry().modelPanels;
    if (auto found = table.find (deviceId); found != table.end() && found->second.first)
        return found->second.first();
    return nullptr;
}

std::unique_ptr<juce::Component> PanelFactory::createSidePanel (int deviceId)
{
    if (modelForDeviceId (deviceId) == nullptr)
        return nullptr;
    auto& table = registry().modelPanels;
    if (auto found = table.find (deviceId); found != table.end() && found->second.second)
        return found->second.second();
    return nullptr;
}

void PanelFactory::reset()
{
    registry() = Registry();
}

//==============================================================================
KivOverlayPanel::KivOverlayPanel (Ownership owner, juce::Rectangle<int> cardBounds)
    : ownership (owner), card (cardBounds)
{
    setSize (980, 768);
    // Escape reaches keyPressed only while this panel or a child has the keyboard focus.
    setWantsKeyboardFocus (true);
    juce::KivMessageManager::getInstance()->addListener (this);
}

KivOverlayPanel::~KivOverlayPanel()
{
    // The bus pointer is read directly and tested, so a panel destroyed when there is no bus skips
    // the removal.
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
}

void KivOverlayPanel::setCardBounds (juce::Rectangle<int> newCard)
{
    card = newCard;
    repaint();
}

void KivOverlayPanel::closeOverlay()
{
    // This case leaves closing unset, so the owner can show the panel again and a later call hides
    // it again.
    if (ownership == Ownership::hiddenByOwner)
    {
        setVisible (false);
        return;
    }
    if (closing)
        return;

    // Set before the request goes out and not cleared again, so a second click or Escape in the
    // meantime does not queue another close.
    closing = true;
    if (ownership == Ownership::toolbarSlot)
    {
        closeToolbarPanelLater();
        return;
    }
    if (ownership == Ownership::popupSlot)
    {
        // The slot lets go of the panel now and deletes it on the next turn of the loop.
        // A panel that is not (or no longer) in the slot has another owner, who deletes it.
        if (auto* common = CommonCode::getInstanceWithoutCreating(); common != nullptr && common->getCurrentPopupPanel() == this)
            common->closePopupPanel();
        return;
    }

    // The panel may be deleted before this runs. The SafePointer is then null and the delete does
    // nothing; the ownership test is copied as a flag so that the callback need not touch the
    // panel's members. When the window reports that it closed the import panel, the delete here is
    // skipped, which avoids deleting it twice.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this), slot = ownership == Ownership::importSlot]
    {
        if (slot)
            if (auto* common = CommonCode::getInstanceWithoutCreating())
                if (auto* window = common->getStandaloneFilterWindow(); window != nullptr && window->closeImportPanel (self.getComponent()))
                    return;
        delete self.getComponent();
    });
}

void KivOverlayPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    paintCard (g, card.toFloat());
}

void KivOverlayPanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (0xff2f393f));
    g.fillRoundedRectangle (cardArea, 10.0f);
    g.setColour (juce::Colour (0xff81ecc0));
    // The rim is one pixel wide and centred on its path, so moving the path in by half a pixel
    // keeps it inside the card.
    g.drawRoundedRectangle (cardArea.reduced (0.5f), 10.0f, 1.0f);
}

void KivOverlayPanel::mouseUp (const juce::MouseEvent& e)
{
    // Right and bottom edges count as outside: the default card covers x 290 to 689 and y 250 to
    // 409, so a release at (690, 300) closes the panel.
    if (outsideClickCloses && e.eventComponent == this && ! card.contains (e.getPosition()))
        closeOverlay();
}

bool KivOverlayPanel::keyPressed (const juce::KeyPress& key)
{
    // False passes other keys on to the parent component.
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeOverlay();
    return true;
}

void KivOverlayPanel::handleNotification (int id, void* data, int size)
{
    // Size and pointer are tested before the first byte is read; 0 there means the connection is
    // lost. Any other notification, a connected state included, goes on to overlayNotification, so
    // subclasses see the return of the device but not its loss.
    if (id == NOTIFY_CONNECTION_STATE && data != nullptr && size >= 1
        && *static_cast<const juce::uint8*> (data) == 0)
    {
        // Runs for each kind of ownership and before any closing starts, so a subclass can still
        // use its whole state here.
        connectionLost();
        // The window empties its toolbar slots itself on a lost connection; a panel that owns
        // itself has nobody else to close it.
        if (ownership == Ownership::self || ownership == Ownership::importSlot)
            closeOverlay();
        return;
    }

    overlayNotification (id, data, size);
}

} // namespace shell

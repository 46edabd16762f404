/*
 * Keeps the interface's overlay components, each kind in a single owning slot: popup panel, hint,
 * news and value bubble. A new one displaces the old through deleteLater, which empties the slot
 * at once but puts off the deletion. Popups are built by creators looked up under kind and
 * connected device, first in the instance's table and then in the process-wide one, and panel,
 * hint and news are placed on the magnifier of the overlay host. The host therefore has to be set
 * before they can appear. The display documents parsed in the constructor and the picture cache
 * serve look-ups by name.
 */
#include "CommonCode.h"
#include <algorithm>
#include <vector>
#include "device/NameFilters.h"
#include "link/DelayedCalls.h"
#include "LanguageManager.h"
#include "catalogue/ModelCatalogueData.h"

namespace
{
/** Takes a component off the screen at once and deletes it on the next turn of the message
    loop, so a component may be discarded from inside one of its own event handlers. Without a
    message loop (at shutdown) it is deleted at once. */
void deleteLater (std::unique_ptr<juce::Component> component)
{
    // Callers pass their slot without testing it, so an empty slot must be harmless here.
    if (component == nullptr)
        return;

    // Hidden and detached now, because the deletion comes later and the old component must not be
    // drawn or clicked beside its successor meanwhile.
    component->setVisible (false);
    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent (component.get());

    // The posted callable has to be copyable, which a unique_ptr capture is not. Once this
    // function returns, the message holds the last reference, and destroying the message deletes
    // the component.
    std::shared_ptr<juce::Component> held (std::move (component));
    juce::MessageManager::callAsync ([held] {});
}

juce::int64 nowMs() { return juce::Time::currentTimeMillis(); }
} // namespace

//==============================================================================
CommonCode::CommonCode()
{
    // Every model's three display documents, named after the model ("Ostra_ModuleDisplay_json").
    for (auto& model : lumen::catalogue::models())
    {
        // Each catalogue model needs toolbar facts as well: the pointer is dereferenced without a
        // test, and the model name found there forms the resource names.
        const int deviceId = model.deviceId;
        const juce::String name (lumen::catalogue::toolbarFactsFor (deviceId)->modelName);
        // Creates the model's entry. Entries are added only here and std::map does not move them,
        // so record pointers handed out later stay usable.
        auto& maps = displayMaps[deviceId];
        int size = 0;

        auto* text = services::getNamedResource ((name + "_ModuleDisplay_json").toRawUTF8(), size);
        DisplayDocuments::parseModuleDocument (text, (size_t) size, maps.modules);

        text = services::getNamedResource ((name + "_MicDisplay_json").toRawUTF8(), size);
        DisplayDocuments::parseMicDocument (text, (size_t) size, maps.mics);

        text = services::getNamedResource ((name + "_AmpCabinetDisplay_json").toRawUTF8(), size);
        DisplayDocuments::parseAmpCabinetDocument (text, (size_t) size, maps.ampCabinets,
                                                   lumen::catalogue::ampCabinetDocumentHasMicKeys (deviceId));
    }
}

CommonCode::~CommonCode()
{
    // At quit: everything goes at once, the message loop may not turn again.
    if (auto* strip = overlayHost != nullptr ? overlayHost->getBlackComponent() : nullptr)
        strip->setVisible (false);

    // Reset directly rather than through deleteLater, so that no component waits for a message
    // that may not be delivered.
    currentPopupPanel.reset();
    hintPanel.reset();
    cutNews.reset();
    tipsComponent.reset();
}

//==============================================================================
bool CommonCode::getLockApp() const { return lockApp.load(); }
void CommonCode::setLockApp (bool locked) { lockApp.store (locked); }

juce::String CommonCode::getLastFileChooserDirectory() const { return lastFileChooserDirectory; }
void CommonCode::setLastFileChooserDirectory (juce::String folder) { lastFileChooserDirectory = folder; }

MainWindow* CommonCode::getMainWindow() const { return mainWindow; }
void CommonCode::setMainWindow (MainWindow* window) { mainWindow = window; }
StandaloneFilterWindow* CommonCode::getStandaloneFilterWindow() const { return standaloneFilterWindow; }
void CommonCode::setStandaloneFilterWindow (StandaloneFilterWindow* window) { standaloneFilterWindow = window; }
// The pointer is borrowed and also used by the destructor, so the host must outlive this object or
// be replaced with null first.
void CommonCode::setOverlayHost (OverlayHost* host) { overlayHost = host; }

//==============================================================================
void CommonCode::registerPopupPanel (PopupKind kind, int deviceId, PopupCreator creator)
{
    // Registering the same kind and device again replaces the earlier creator. An empty creator
    // counts as none, and the look-up then goes on to the process-wide table.
    popupCreators[{ kind, deviceId }] = std::move (creator);
}

namespace
{
std::map<std::pair<CommonCode::PopupKind, int>, CommonCode::PopupCreator>& defaultPopupCreators()
{
    // A function-local static is built on first use, so registration works even from another
    // file's static initialisers, whatever order they run in.
    static std::map<std::pair<CommonCode::PopupKind, int>, CommonCode::PopupCreator> creators;
    return creators;
}
} // namespace

void CommonCode::registerDefaultPopupPanel (PopupKind kind, int deviceId, PopupCreator creator)
{
    defaultPopupCreators()[{ kind, deviceId }] = std::move (creator);
}

// Empties the slot at once and leaves the black strip as it is; closePopupPanel is the one that
// hides the strip as well.
void CommonCode::discardPopupPanel()
{
    deleteLater (std::move (currentPopupPanel));
}

void CommonCode::openPopupPanel (std::unique_ptr<juce::Component> panel, bool showBlackStrip)
{
    // Does nothing when the caller has already emptied the slot, as showPopupFromTable does; other
    // callers rely on it.
    discardPopupPanel();

    if (panel == nullptr)
        return;

    if (showBlackStrip && overlayHost != nullptr)
        if (auto* strip = overlayHost->getBlackComponent())
            strip->setVisible (true);

    currentPopupPanel = std::move (panel);

    // Without a host or magnifier the panel still occupies the slot, but is neither sized nor
    // shown.
    if (auto* magnifier = overlayHost != nullptr ? overlayHost->getMagnifier() : nullptr)
    {
        // Only the size comes from the magnifier. A panel that placed itself at (10, 20) before a
        // 1200 by 800 magnifier gets the bounds (10, 20, 1200, 800).
        currentPopupPanel->setBounds (currentPopupPanel->getX(), currentPopupPanel->getY(),
                                      magnifier->getWidth(), magnifier->getHeight());
        currentPopupPanel->setVisible (true);
        magnifier->addAndMakeVisible (currentPopupPanel.get());
        currentPopupPanel->toFront (false);
    }
}

void CommonCode::showPopupFromTable (PopupKind kind, bool showBlackStrip)
{
    // The old panel leaves before the creator runs, so it goes even when no creator is found for
    // the connected model.
    discardPopupPanel();

    // Only the models that have the panel registered it; the others empty the slot.
    const auto key = std::make_pair (kind, services::currentDeviceId());
    // The instance's creator wins; the process-wide table is asked only if that one is absent or
    // empty. The device is read at each call, so the same method opens another panel after a
    // different model connects.
    auto creator = popupCreators.find (key);
    if (creator != popupCreators.end() && creator->second)
        openPopupPanel (creator->second(), showBlackStrip);
    else if (auto fallback = defaultPopupCreators().find (key); fallback != defaultPopupCreators().end() && fallback->second)
        openPopupPanel (fallback->second(), showBlackStrip);
}

void CommonCode::showBootUpPicturePanel()
{
    showPopupFromTable (PopupKind::bootUpPicture, false);
}

void CommonCode::showMidiSettingPanel()
{
    showPopupFromTable (PopupKind::midiSetting, false);
}

void CommonCode::showMidiListPanel()
{
    showPopupFromTable (PopupKind::midiList, true);
}

void CommonCode::showRestorePanel()
{
    showPopupFromTable (PopupKind::factoryRestore, true);
}

void CommonCode::showRestorePanelEnd()
{
    // RestoreMessage is not itself a Component, so this casts across to a second base of the
    // panel. An empty slot or a panel of another kind gives null.
    if (auto* restore = dynamic_cast<RestoreMessage*> (currentPopupPanel.get()))
        restore->restoreEnd();
}

void CommonCode::closePopupPanel (const juce::Component* panel)
{
    // Only addresses are compared; the argument is not dereferenced. The null test matters because
    // an empty slot would otherwise match a null argument and the strip would be hidden.
    if (panel != nullptr && currentPopupPanel.get() == panel)
        closePopupPanel();
}

void CommonCode::closePopupPanel()
{
    // The strip is hidden even when the slot is already empty, so calling this twice does no harm.
    if (auto* strip = overlayHost != nullptr ? overlayHost->getBlackComponent() : nullptr)
        strip->setVisible (false);

    discardPopupPanel();
}

//==============================================================================
void CommonCode::showHints (HintType kind)
{
    // A kind without a key shows nothing and leaves the hint on screen alone.
    if (auto* key = hintKey (kind))
        showHintWithKey (key, KivHintPanel::successIconName);
}

void CommonCode::showHints (LumenfoldCode code)
{
    if (auto* key = hintKey (code))
        showHintWithKey (key, KivHintPanel::errorIconName);
}

void CommonCode::showErrorText (const juce::String& text)
{
    showHintText (text, KivHintPanel::errorIconName);
}

void CommonCode::showHintWithKey (const char* key, const char* iconResource)
{
    showHintText (juce::translate (key), iconResource);
}

void CommonCode::showHintText (const juce::String& text, const char* iconResource)
{
    // At most one hint is on screen: the previous one goes at once, however much of its time is
    // left.
    deleteLater (std::move (hintPanel));
    hintPanel = std::make_unique<KivHintPanel>();

    // A success hint keeps the icon the panel was made with; another icon name makes the picture
    // be fetched from the resources.
    if (juce::String (iconResource) != KivHintPanel::successIconName)
        hintPanel->getIcon().setImage (getImageFromMemory (iconResource));

    hintPanel->getTextLabel().setText (text, juce::dontSendNotification);

    hintPanel->setVisible (true);
    if (auto* magnifier = overlayHost != nullptr ? overlayHost->getMagnifier() : nullptr)
        magnifier->addAndMakeVisible (hintPanel.get());

    // A hint that comes while a transfer's progress shows (the close button refused during an
    // import, a second operation refused as busy) stands beside its card, not over it.
    if (auto* progress = dynamic_cast<KivPresetProgressPanel*> (currentPopupPanel.get());
        progress != nullptr && progress->isVisible() && progress->getParentComponent() == hintPanel->getParentComponent())
        hintPanel->standClearOf (progress->getCardBounds() + progress->getPosition() - hintPanel->getPosition());

    // Every hint schedules its own removal; a newer hint has another token, so an older
    // hint's timer leaves it alone.
    const auto token = ++hintToken;
    // This object may be deleted before the two seconds are over. The weak reference then yields
    // null and the timer does nothing. For the token, take hint 1 shown at 0 ms and hint 2 at 1500
    // ms: the first timer fires at 2000 ms, finds token 2 instead of 1 and leaves; the second
    // removes hint 2 at 3500 ms.
    juce::WeakReference<CommonCode> weakThis (this);
    juce::KivDelayedCalls::callAfterDelay (2000, [weakThis, token]
    {
        if (auto* services = weakThis.get())
            if (services->hintToken == token)
                services->removeHint();
    });
}

void CommonCode::removeHint()
{
    deleteLater (std::move (hintPanel));
}

void CommonCode::showCutNews (const juce::String& text)
{
    deleteLater (std::move (cutNews));
    cutNews = std::make_unique<KivCutNewsPanel> (text);
    if (auto* magnifier = overlayHost != nullptr ? overlayHost->getMagnifier() : nullptr)
    {
        magnifier->addAndMakeVisible (cutNews.get());
        // Above the panels and hints: it stays until closed, not under what opens later.
        cutNews->setAlwaysOnTop (true);
        cutNews->toFront (false);
    }
}

void CommonCode::closeCutNews()
{
    deleteLater (std::move (cutNews));
}

//==============================================================================
KivTipsComponent* CommonCode::getTipsFor (juce::Component* target, int placement)
{
    // A bubble belongs to one target. For the same target it is reused and keeps the placement it
    // was created with; a different target gets a new bubble.
    if (tipsComponent != nullptr && tipsComponent->getTarget() != target)
        deleteLater (std::move (tipsComponent));

    if (tipsComponent == nullptr)
    {
        tipsComponent = std::make_unique<KivTipsComponent> (target, placement);
        tipsComponent->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffffffff));
        tipsComponent->setColour (KivTipsComponent::textColourId, juce::Colour (0xff4a4a4a));

        // The bubble becomes a child of the target's top-level component, not of the magnifier,
        // and is added hidden so that its colours and parent are set before it shows.
        if (target != nullptr)
            target->getTopLevelComponent()->addChildComponent (tipsComponent.get());

        tipsComponent->setVisible (true);
        tipsComponent->toFront (false);
    }

    return tipsComponent.get();
}

void CommonCode::showTipText (KivTipsComponent* tips, juce::Component* target, const juce::String& text)
{
    tips->setText (text);
    // Positioned again after each text, since the text may change the bubble's size; without a
    // parent there is nothing to place it in.
    if (target != nullptr && tips->getParentComponent() != nullptr)
        tips->setPosition (target);
    tips->repaint();
    // Each update starts the countdown afresh, so a bubble whose value keeps changing stays up.
    tips->restartCountdown();
}

void CommonCode::removeTips (KivTipsComponent* tips)
{
    // The address test keeps a bubble that has already been replaced from removing its successor.
    if (tipsComponent.get() == tips)
        deleteLater (std::move (tipsComponent));
}

void CommonCode::removeGlobalTips()
{
    if (tipsComponent != nullptr)
        removeTips (tipsComponent.get());
}

void CommonCode::showGlobalTips (juce::Component* target, const juce::String& text, int placement)
{
    // A ready text is filtered only here; controlTipsSuppressed applies to the control-change
    // overload alone.
    if (text.isEmpty() || text == "nan")
        return;

    showTipText (getTipsFor (target, placement), target, text);
}

bool CommonCode::controlTipsSuppressed() const
{
    // Tips pause for 800 ms after a block change: with the change at 10000 ms, a call at 10799 is
    // refused and one at 10800 passes. The initial value 0 lies so far back that it holds up
    // nothing.
    if (nowMs() - lastBlockChangeTime.load() < 800)
        return true;

    if (overlayHost != nullptr && overlayHost->havePanel())
        return true;

    return currentPopupPanel != nullptr;
}

void CommonCode::showGlobalTips (juce::Component* target, unsigned char cc, int placement)
{
    // Tested before the tip source is asked, so a suppressed tip costs no look-up and leaves a
    // bubble already on screen untouched.
    if (controlTipsSuppressed())
        return;

    // Without a text (no model, no preset read) an empty bubble would show.
    const auto text = valueTipSource ? valueTipSource (cc) : juce::String();
    if (text.isEmpty())
        return;

    showTipText (getTipsFor (target, placement), target, text);
}

//==============================================================================
KivPresetProgressPanel* CommonCode::showPresetProgressPanel (short total, KivPresetProgressPanel::Type type)
{
    discardPopupPanel();
    // A transfer starts (an export too, which changes nothing on the device): the news of an
    // earlier cut would stand over its progress and read as its result.
    closeCutNews();

    auto panel = std::make_unique<KivPresetProgressPanel>();
    // The plain pointer is taken before ownership moves into the slot. Callers receive the same
    // pointer and must not use it after the panel has left the slot; closePopupPanel with that
    // pointer closes this panel and no later one.
    auto* progress = panel.get();
    openPopupPanel (std::move (panel), false);
    progress->start (total, type);
    return progress;
}

void CommonCode::closeFinishedProgressPanel()
{
    // The cast gives null for an empty slot or another kind of panel, so a settings popup is not
    // closed here.
    if (auto* progress = dynamic_cast<KivPresetProgressPanel*> (currentPopupPanel.get()); progress != nullptr && progress->isFinished())
        closePopupPanel();
}

void CommonCode::clearForNextOperation()
{
    closeFinishedProgressPanel();
    closeCutNews();
}

void CommonCode::addPresetProgress()
{
    if (auto* progress = dynamic_cast<KivPresetProgressPanel*> (currentPopupPanel.get()))
        progress->progressAdd();
}

//==============================================================================
juce::Image CommonCode::getImageFromMemory (const juce::String& name) const
{
    int size = 0;
    auto* data = services::getNamedResource (name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};

    // The key is the address of the resource data, not the name. A first look-up creates an entry
    // with a null image, which is filled below.
    auto& found = decodedImages[data];
    // Counted on hits too, so the order of eviction follows the last use and not the time of
    // decoding.
    found.lastUse = ++imageLookUps;
    // A hit returns without trimming; the budget is applied only after a decode.
    if (found.image.isValid())
        return found.image;
    found.image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    // This copy shares the pixels and raises the reference count to two, which keeps the new
    // picture out of the eviction below. It also outlives the reference into the map.
    auto image = found.image;

    // A picture was decoded: of the pictures nothing else holds, the ones used last stay up to
    // the budget.
    std::vector<std::pair<juce::uint64, const void*>> unheld;
    juce::int64 unheldBytes = 0;
    for (auto& [key, entry] : decodedImages)
    {
        // The map itself holds one reference, so a count above one means that something else still
        // uses the picture. Such pictures are neither evicted nor counted against the budget.
        if (entry.image.getReferenceCount() > 1)
            continue;
        unheld.emplace_back (entry.lastUse, key);
        // Reckoned at four bytes a pixel: 2000 by 1000 pixels count as 8000000 bytes.
        if (entry.image.isValid())
            unheldBytes += (juce::int64) entry.image.getWidth() * entry.image.getHeight() * 4;
    }
    // Pairs sort by last use first, so the oldest come first. With 30, 30 and 20 million bytes
    // unheld, the total of 80 million exceeds the budget of 67108864; dropping the oldest leaves
    // 50 million and the loop stops.
    std::sort (unheld.begin(), unheld.end());
    for (const auto& [lastUse, key] : unheld)
    {
        if (unheldBytes <= keptPictureBytes)
            break;
        const auto& entry = decodedImages[key].image;
        // Subtracted before the erase, which ends the life of the entry this reference points to.
        unheldBytes -= entry.isValid() ? (juce::int64) entry.getWidth() * entry.getHeight() * 4 : 0;
        decodedImages.erase (key);
    }
    return image;
}

juce::String CommonCode::getCurrentLanguageSuffix() const
{
    auto type = Singleton<LanguageManager>::GetInstancePtr()->getType();
    return LanguageManager::getSuffix (type) + "_png";
}

juce::StringArray CommonCode::stringSplit (juce::String text, const char* separator)
{
    juce::StringArray pieces;
    std::string bytes (text.toRawUTF8());
    std::string sep (separator != nullptr ? separator : "");

    // A null or empty separator gives the whole text as one piece; searching for an empty string
    // would match at every position and the loop would not end.
    if (sep.empty())
    {
        pieces.add (text);
        return pieces;
    }

    size_t start = 0;
    // For "a,,b" split at a comma, the matches at 1 and 2 give "a" and an empty piece, and start
    // ends at 3, where "b" is left over.
    for (auto found = bytes.find (sep, start); found != std::string::npos; found = bytes.find (sep, start))
    {
        pieces.add (juce::String::fromUTF8 (bytes.data() + start, (int) (found - start)));
        start = found + sep.size();
    }

    // The rest is added even when it is empty, so "a," gives two pieces and an empty text gives
    // one.
    pieces.add (juce::String::fromUTF8 (bytes.data() + start, (int) (bytes.size() - start)));
    return pieces;
}

//==============================================================================
juce::String CommonCode::censorStrWithOutSymbolIR (const juce::String& text)
{
    return device::names::filter (text, device::names::CharacterSet::irName);
}

//==============================================================================
const CommonCode::ModelDisplayMaps* CommonCode::mapsOfConnectedModel() const
{
    // Uses find and not the index operator, so an unknown device gives null instead of a new empty
    // entry.
    auto found = displayMaps.find (services::currentDeviceId());
    return found == displayMaps.end() ? nullptr : &found->second;
}

ImageDisplayConfig* CommonCode::getDisplayConfig (juce::String name) const
{
    auto* maps = mapsOfConnectedModel();
    return maps != nullptr ? maps->modules.find (name) : nullptr;
}

MicDisplayConfig* CommonCode::getMicDisplayConfig (juce::String name) const
{
    auto* maps = mapsOfConnectedModel();
    return maps != nullptr ? maps->mics.find (name) : nullptr;
}

AmpCabinetDisplayConfig* CommonCode::getAmpCabinetDisplayConfig (juce::String name) const
{
    auto* maps = mapsOfConnectedModel();
    return maps != nullptr ? maps->ampCabinets.find (name) : nullptr;
}

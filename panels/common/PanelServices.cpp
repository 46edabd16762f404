/*
 * Connects the panels to the program's services through a set of replaceable functions, and keeps
 * the table of makers for the cabinet sub-panels. Both live in function-local statics, so each is
 * built on its first use and can be reached from any start-up code. Panels call through
 * getPanelServices(), while sub-panels are registered by kind and model and made on request by
 * create().
 */
#include "panels/common/PanelServices.h"
#include "app/CommonCode.h"
#include "app/LanguageManager.h"

#include <map>

// Assigns every entry, so no replacement survives it. Each function looks up its singleton when it
// is called, not here, so filling the set needs neither service to exist yet.
void PanelServices::reset()
{
    getDisplayConfig = [] (const juce::String& n) { return CommonCode::GetInstancePtr()->getDisplayConfig (n); };
    getAmpCabinetDisplayConfig = [] (const juce::String& n) { return CommonCode::GetInstancePtr()->getAmpCabinetDisplayConfig (n); };
    getMicDisplayConfig = [] (const juce::String& n) { return CommonCode::GetInstancePtr()->getMicDisplayConfig (n); };
    getImage = [] (const juce::String& n) { return CommonCode::GetInstancePtr()->getImageFromMemory (n); };
    showTipText = [] (juce::Component* c, const juce::String& text, int placement)
    {
        CommonCode::GetInstancePtr()->showGlobalTips (c, text, placement);
    };
    showTipCC = [] (juce::Component* c, int cc, int placement)
    {
        CommonCode::GetInstancePtr()->showGlobalTips (c, (unsigned char) cc, placement);
    };
    clearTips = [] { CommonCode::GetInstancePtr()->removeGlobalTips(); };
    languageType = [] { return (int) LanguageManager::GetInstancePtr()->getType(); };
    magnifier = []() -> juce::Component*
    {
        auto* host = CommonCode::GetInstancePtr()->getOverlayHost();
        return host != nullptr ? host->getMagnifier() : nullptr;
    };
    openPopupPanel = [] (std::unique_ptr<juce::Component> panel)
    {
        CommonCode::GetInstancePtr()->openPopupPanel (std::move (panel), false);
    };
    closePopupPanel = [] { CommonCode::GetInstancePtr()->closePopupPanel(); };
    currentPopupPanel = [] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel(); };
    showHint = [] (int kind) { CommonCode::GetInstancePtr()->showHints ((HintType) kind); };
    // The enum type of the cast is what tells showHints an error code from the hint kinds above,
    // so the two entries cannot share one cast.
    showError = [] (int code) { CommonCode::GetInstancePtr()->showHints ((LumenfoldCode) code); };
    lastChooserFolder = [] { return CommonCode::GetInstancePtr()->getLastFileChooserDirectory(); };
    setLastChooserFolder = [] (juce::String folder) { CommonCode::GetInstancePtr()->setLastFileChooserDirectory (folder); };
}

PanelServices& getPanelServices()
{
    static PanelServices services = [] { PanelServices s; s.reset(); return s; }();
    return services;
}

//==============================================================================
static std::map<std::pair<CabinetSubPanel, int>, CabinetSubPanels::Creator>& subPanelCreators()
{
    static std::map<std::pair<CabinetSubPanel, int>, CabinetSubPanels::Creator> creators;
    return creators;
}

void CabinetSubPanels::registerCreator (CabinetSubPanel kind, int deviceId, Creator creator)
{
    // A second registration for the same kind and model replaces the first.
    subPanelCreators()[{ kind, deviceId }] = std::move (creator);
}

std::unique_ptr<juce::Component> CabinetSubPanels::create (CabinetSubPanel kind, int deviceId)
{
    auto& creators = subPanelCreators();
    // Looks up with find, since operator[] would add an empty entry for each unknown pair. An
    // empty creator counts as unregistered.
    if (auto found = creators.find ({ kind, deviceId }); found != creators.end() && found->second)
        return found->second();
    return nullptr;
}

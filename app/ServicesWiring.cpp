/*
 * Fills the widget library's table of service functions, so that widgets reach the program's
 * services without depending on them. Most entries forward to a singleton at the time of the call.
 * Bus listeners need more: each is wrapped in an adapter, kept in a map under the listener's
 * address until it is removed.
 */
#include "ServicesWiring.h"
#include "CommonCode.h"
#include "LanguageManager.h"
#include "link/KivMessageManager.h"

namespace
{
/** Lets a widget that listens on the widget seam hear the program's bus. */
struct BusAdapter : public juce::KivMessageManagerListener
{
    explicit BusAdapter (WidgetBusListener* l) : listener (l) {}
    void handleNotification (int id, void* data, int size) override { listener->handleNotification (id, data, size); }
    WidgetBusListener* listener;
};

// Owns the adapters. The bus is given plain pointers to them, so an entry must leave the bus
// before it leaves this map.
std::map<WidgetBusListener*, std::unique_ptr<BusAdapter>>& busAdapters()
{
    static std::map<WidgetBusListener*, std::unique_ptr<BusAdapter>> adapters;
    return adapters;
}

CommonCode& commonCode() { return *Singleton<CommonCode>::GetInstancePtr(); }
LanguageManager& languages() { return *Singleton<LanguageManager>::GetInstancePtr(); }
} // namespace

void connectWidgetServices()
{
    auto& s = getWidgetServices();

    s.getDeviceID = [] { return services::currentDeviceId(); };
    s.getImageFromMemory = [] (const juce::String& name) { return commonCode().getImageFromMemory (name); };
    s.showGlobalTips = [] (juce::Component* target, const juce::String& text, int placement)
    {
        commonCode().showGlobalTips (target, text, placement);
    };
    s.hideGlobalTipsOf = [] (juce::Component* target)
    {
        // Removes the tip only if it belongs to this component, so one widget hiding its tip
        // leaves another's in place.
        if (auto* tips = commonCode().getTipsComponent(); tips != nullptr && tips->getTarget() == target)
            commonCode().removeGlobalTips();
    };
    s.getCurrentLanguageSuffix = [] { return commonCode().getCurrentLanguageSuffix(); };
    s.getLanguageType = [] { return languages().getType(); };
    s.addChildLabel = [] (juce::Component* parent) { languages().addChildLabel (parent); };
    s.removeChildLabel = [] (juce::Component* parent)
    {
        // A widget may go after the language manager has; this avoids creating a new one just to
        // remove a label from it.
        if (auto* manager = Singleton<LanguageManager>::getInstanceWithoutCreating())
            manager->removeChildLabel (parent);
    };
    // Unlike the lambdas, this runs now, so the language manager exists from here on.
    s.languageRegistry = &languages();

    s.addBusListener = [] (WidgetBusListener* listener)
    {
        // The lookup inserts an empty entry for a new listener. Adding the same listener twice
        // finds the first adapter and registers nothing more, so one removal is enough.
        auto& adapter = busAdapters()[listener];
        if (adapter == nullptr)
        {
            adapter = std::make_unique<BusAdapter> (listener);
            juce::KivMessageManager::getInstance()->addListener (adapter.get());
        }
    };
    s.removeBusListener = [] (WidgetBusListener* listener)
    {
        auto found = busAdapters().find (listener);
        if (found == busAdapters().end())
            return;
        // Leaves the bus first, because erasing the entry destroys the adapter and the bus would
        // keep a dangling pointer.
        if (auto* bus = juce::KivMessageManager::manager)
            bus->removeListener (found->second.get());
        busAdapters().erase (found);
    };

    s.fontPlain = [] { return services::sharedFonts().plain; };
    s.fontBold = [] { return services::sharedFonts().bold; };
    s.fontPlainSY = [] { return services::sharedFonts().plainSY; };
}

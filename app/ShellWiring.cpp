#include "ShellWiring.h"
#include "CommonCode.h"
#include "LanguageManager.h"
#include "StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "link/KivMidi.h"
#include "protocol/ProtocolHost.h"
#include "widgets/WidgetServices.h"

namespace
{
/** Hands bus notifications to a widget that listens through the widgets' seam. */
class WidgetBusAdapter final : public juce::KivMessageManagerListener
{
public:
    explicit WidgetBusAdapter (WidgetBusListener* l) : listener (l) {}
    void handleNotification (int id, void* data, int size) override { listener->handleNotification (id, data, size); }
    using juce::KivMessageManagerListener::handleNotification;

    WidgetBusListener* const listener;
};

std::map<WidgetBusListener*, std::unique_ptr<WidgetBusAdapter>>& busAdapters()
{
    static std::map<WidgetBusListener*, std::unique_ptr<WidgetBusAdapter>> adapters;
    return adapters;
}

/** What the protocol objects ask of the shell. */
class ShellProtocolHost final : public ProtocolHost
{
public:
    void setLockApp (bool locked) override { CommonCode::GetInstancePtr()->setLockApp (locked); }
    bool getLockApp() const override { return CommonCode::GetInstancePtr()->getLockApp(); }
    void setLastBlockSwitchTime (juce::int64 ms) override { CommonCode::GetInstancePtr()->lastBlockChangeTime = ms; }
    void closeToolbarPanel() override
    {
        if (auto* window = CommonCode::GetInstancePtr()->getStandaloneFilterWindow())
            window->closePanel();
    }
    void closePopupPanel() override { CommonCode::GetInstancePtr()->closePopupPanel(); }
    void showLoadPresetHint() override { CommonCode::GetInstancePtr()->showHints (HINT_LOAD_PRESET); }
    void addPresetProgress() override { CommonCode::GetInstancePtr()->addPresetProgress(); }
};
} // namespace

namespace shell
{
void installServices()
{
    auto& s = getWidgetServices();
    s.getDeviceID = [] { return ModelerConfig::GetInstancePtr()->getDeviceID(); };
    s.addControllerEvent = [] (int cc, int value, int pacingMs)
    {
        if (auto* midi = KivMidi::getInstanceWithoutCreating())
            midi->midiIO->addControllerEvent (cc, value, pacingMs);
    };
    s.getImageFromMemory = [] (const juce::String& name) { return CommonCode::GetInstancePtr()->getImageFromMemory (name); };
    s.showGlobalTips = [] (juce::Component* target, const juce::String& text, int placement)
    {
        CommonCode::GetInstancePtr()->showGlobalTips (target, text, placement);
    };
    s.getCurrentLanguageSuffix = [] { return CommonCode::GetInstancePtr()->getCurrentLanguageSuffix(); };
    s.getLanguageType = [] { return LanguageManager::GetInstancePtr()->getType(); };
    s.addChildLabel = [] (juce::Component* parent) { LanguageManager::GetInstancePtr()->addChildLabel (parent); };
    s.removeChildLabel = [] (juce::Component* parent)
    {
        if (auto* languages = LanguageManager::getInstanceWithoutCreating())
            languages->removeChildLabel (parent);
    };
    s.languageRegistry = LanguageManager::GetInstancePtr();
    s.addBusListener = [] (WidgetBusListener* l)
    {
        auto& adapter = busAdapters()[l];
        if (adapter == nullptr)
        {
            adapter = std::make_unique<WidgetBusAdapter> (l);
            juce::KivMessageManager::getInstance()->addListener (adapter.get());
        }
    };
    s.removeBusListener = [] (WidgetBusListener* l)
    {
        auto& adapters = busAdapters();
        if (auto found = adapters.find (l); found != adapters.end())
        {
            if (auto* bus = juce::KivMessageManager::manager)
                bus->removeListener (found->second.get());
            adapters.erase (found);
        }
    };
    s.fontPlain = [] { return services::sharedFonts().plain; };
    s.fontBold = [] { return services::sharedFonts().bold; };
    s.fontPlainSY = [] { return services::sharedFonts().plainSY; };

    ProtocolHost::set (std::make_shared<ShellProtocolHost>());
}

void uninstallServices()
{
    getWidgetServices().reset();
    ProtocolHost::set (nullptr);
}
} // namespace shell

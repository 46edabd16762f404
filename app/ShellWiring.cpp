#include "ShellWiring.h"
#include "CommonCode.h"
#include "LanguageManager.h"
#include "ServicesWiring.h"
#include "StandaloneFilterWindow.h"
#include "link/KivMidi.h"
#include "protocol/ProtocolHost.h"
#include "widgets/WidgetServices.h"

namespace
{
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
    // The interface services wire the widgets' seam; the shell adds the port object.
    connectWidgetServices();
    getWidgetServices().addControllerEvent = [] (int cc, int value, int pacingMs)
    {
        if (auto* midi = KivMidi::getInstanceWithoutCreating())
            midi->midiIO->addControllerEvent (cc, value, pacingMs);
    };

    ProtocolHost::set (std::make_shared<ShellProtocolHost>());
}

void uninstallServices()
{
    getWidgetServices().reset();
    ProtocolHost::set (nullptr);
}
} // namespace shell

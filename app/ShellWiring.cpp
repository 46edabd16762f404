#include "ShellWiring.h"
#include "CommonCode.h"
#include "LanguageManager.h"
#include "ServicesWiring.h"
#include "ShellFileChooser.h"
#include "StandaloneFilterWindow.h"
#include "device/Operations.h"
#include "link/KivMessageManager.h"
#include "link/KivMessageManagerListener.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "protocol/ProtocolHost.h"
#include "protocol/FramingAModels.h"
#include "protocol/UserDataBorel.h"
#include "widgets/WidgetServices.h"

namespace
{
/** The value tips' reading of the connected model's data mirror (the models whose mirror the
    program holds). Message thread. */
class MirrorValueSource final : public ControlValueSource
{
public:
    std::optional<ControlTipState> readControlTip (unsigned char cc) override
    {
        ControlTipState state;
        auto* mirror = framingA::dataMirror (services::currentDeviceId());
        if (mirror == nullptr)
            return std::nullopt;
        state.value = mirror->getCurrentPresetMidiCCValue (cc, false);
        const juce::ScopedLock sl (mirror->getLock());
        auto byteAt = [] (const std::vector<uint8_t>& table, size_t i, int otherwise)
        { return i < table.size() ? (int) table[i] : otherwise; };
        state.selectedModule = byteAt (mirror->deviceState, 1, 0);
        if (mirror->currentScene != nullptr && MODULE_EQ < mirror->traits.scene.blockCount)
            state.equaliserModel = mirror->currentScene[MODULE_EQ] & ~0x40;
        state.ccTable32 = byteAt (mirror->ccTable, 32, -1);
        state.ccTable43 = byteAt (mirror->ccTable, 43, -1);
        return state;
    }

    /** Borel's mirror, once a Borel has made it (no tip before). */
    std::optional<BorelTipState> readBorelTip (unsigned char cc) override
    {
        auto* mirror = UserDataBorel::getInstanceWithoutCreating();
        if (mirror == nullptr)
            return std::nullopt;
        BorelTipState state;
        state.value = mirror->getCurrentPresetMidiCCValue (cc);
        const juce::ScopedLock sl (mirror->getLock());
        state.selectedBlock = mirror->globalParameters[3];
        state.presetByte4 = mirror->editBuffer[4];
        return state;
    }
};

/** What the protocol objects ask of the shell. */
class ShellProtocolHost final : public ProtocolHost,
                                private juce::KivMessageManagerListener
{
public:
    ShellProtocolHost() { juce::KivMessageManager::getInstance()->addListener (this); }
    ~ShellProtocolHost() override
    {
        if (auto* bus = juce::KivMessageManager::manager)
            bus->removeListener (this);
    }

    void setLockApp (bool locked) override { CommonCode::GetInstancePtr()->setLockApp (locked); }
    bool getLockApp() const override { return CommonCode::GetInstancePtr()->getLockApp(); }
    void setLastBlockSwitchTime (juce::int64 ms) override { CommonCode::GetInstancePtr()->lastBlockChangeTime = ms; }
    void closeToolbarPanel() override
    {
        if (auto* window = CommonCode::GetInstancePtr()->getStandaloneFilterWindow())
            window->closePanelWithoutCancel();
    }
    void closePopupPanel() override { CommonCode::GetInstancePtr()->closePopupPanel(); }
    void showLoadPresetHint() override { CommonCode::GetInstancePtr()->showHints (HINT_LOAD_PRESET); }
    void addPresetProgress() override { CommonCode::GetInstancePtr()->addPresetProgress(); }
    /** The device restores its factory presets from its own menu: until it reports the end (or
        goes away) that is the operation in progress. */
    void showRestorePanel() override
    {
        restore = device::operationsFor (services::currentDeviceId()).tryStart (device::Operations::Kind::factoryRestore);
        CommonCode::GetInstancePtr()->showRestorePanel();
    }
    void showRestorePanelEnd() override
    {
        restore.finish();
        CommonCode::GetInstancePtr()->showRestorePanelEnd();
    }

    void showPresetProgressPanel (int total, int type) override
    {
        const auto kind = type == 2 ? KivPresetProgressPanel::exportToFiles : KivPresetProgressPanel::importToDevice;
        CommonCode::GetInstancePtr()->showPresetProgressPanel ((short) juce::jlimit (0, 32767, total), kind);
    }

    void showFailure (Failure kind) override
    {
        CommonCode::GetInstancePtr()->showHints (failureHint (kind));
    }

    void showUnfitPresetRecord (int, const juce::String& presetLabel) override
    {
        CommonCode::GetInstancePtr()->showErrorText (TRANS ("Preset PRESET of this file holds what the device cannot store: nothing was imported.")
                                                         .replace ("PRESET", presetLabel));
    }

    void chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& pattern,
                           std::function<void (juce::File)> done) override
    {
        ShellFileChooser::get().chooseFileToSave (title, initial, pattern, std::move (done));
    }

    static LumenfoldCode failureHint (Failure kind)
    {
        switch (kind)
        {
            case Failure::presetImportStopped: return LUMENFOLD_PRESET_IMPORT_STOPPED;
            case Failure::fileWriteFailed:     return LUMENFOLD_FILE_WRITE_FAILED;
            case Failure::irReadIncomplete:    return LUMENFOLD_IR_READ_INCOMPLETE;
            case Failure::irFileSilent:        return LUMENFOLD_IR_SILENT_FILE;
            case Failure::presetWrongProduct:  return LUMENFOLD_PRESET_ERROR_PRODUCT;
            case Failure::presetWrongVersion:  return LUMENFOLD_PRESET_ERROR_VERSION;
            case Failure::presetFileUnreadable: return LUMENFOLD_PRESET_FILE_UNREADABLE;
            case Failure::transferRefused:     return LUMENFOLD_TRANSFER_REFUSED;
            case Failure::transferBusy:        return LUMENFOLD_TRANSFER_BUSY;
            case Failure::irUploadIncomplete:  return LUMENFOLD_IR_UPLOAD_INCOMPLETE;
        }
        return LUMENFOLD_FILE_WRITE_FAILED;
    }

private:
    void handleNotification (int id, void* data, int size) override
    {
        if (id == NOTIFY_CONNECTION_STATE && data != nullptr && size >= 1 && *static_cast<const uint8_t*> (data) == 0)
            restore.finish();
    }
    using juce::KivMessageManagerListener::handleNotification;

    device::Operations::Ticket restore;   // message thread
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

    static MirrorValueSource valueSource;
    CommonCode::GetInstancePtr()->setControlValueSource (&valueSource);
}

void uninstallServices()
{
    // The data-mirror hook belongs to the program parts, registered once per process before
    // the first window: a later window in the same process needs it again.
    auto& services = getWidgetServices();
    auto mirrors = std::move (services.getDataMirror);
    services.reset();
    services.getDataMirror = std::move (mirrors);
    ProtocolHost::set (nullptr);
    if (auto* common = Singleton<CommonCode>::getInstanceWithoutCreating())
        common->setControlValueSource (nullptr);
}
} // namespace shell

#include "ShellWiring.h"
#include "CommonCode.h"
#include "ServicesWiring.h"
#include "ShellFileChooser.h"
#include "StandaloneFilterWindow.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"
#include "link/KivMessageManager.h"
#include "link/KivMessageManagerListener.h"
#include "link/NotificationId.h"
#include "protocol/ProtocolHost.h"
#include "device/ModelDevice.h"
#include "widgets/WidgetServices.h"

namespace
{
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
        goes away) that is the operation in progress. A repeated start notice keeps the restore
        held; one that comes while another operation runs is held as soon as that one ends. */
    void showRestorePanel() override
    {
        if (! restoring)
        {
            restoring = true;
            ++restoreRun;
            holdRestore();
        }
        CommonCode::GetInstancePtr()->showRestorePanel();
    }
    void showRestorePanelEnd() override
    {
        endRestore();
        CommonCode::GetInstancePtr()->showRestorePanelEnd();
    }

    void showPresetProgressPanel (int total, int type) override
    {
        const auto kind = type == 2 ? KivPresetProgressPanel::exportToFiles : KivPresetProgressPanel::importToDevice;
        progressPanel = CommonCode::GetInstancePtr()->showPresetProgressPanel ((short) juce::jlimit (0, 32767, total), kind);
    }
    void closePresetProgressPanel() override
    {
        CommonCode::GetInstancePtr()->closePopupPanel (progressPanel.getComponent());
        progressPanel = nullptr;
    }

    void showFailure (Failure kind) override
    {
        // A transfer of an operation that ended because the device went is told by the
        // operation once the device is back (the news of the cut), not under the connect screen,
        // and not as the device's refusal.
        if (endedWithTheConnection (kind) && device::operationsFor (services::currentDeviceId()).cutByLostConnection())
            return;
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
            case Failure::settingNotStored:    return LUMENFOLD_SETTING_NOT_STORED;
            case Failure::operationUncertain:  return LUMENFOLD_OPERATION_UNCERTAIN;
            case Failure::presetSaveFailed:    return LUMENFOLD_PRESET_SAVE_FAILED;
            case Failure::pictureUploadFailed: return LUMENFOLD_PICTURE_UPLOAD_FAILED;
            case Failure::swapDropsEdit:       return LUMENFOLD_SWAP_DROPS_EDIT;
            case Failure::importIRNotKept:     return LUMENFOLD_IMPORT_IR_NOT_KEPT;
            case Failure::swapIRsUnread:       return LUMENFOLD_SWAP_IRS_UNREAD;
            case Failure::operationNotDone:    return LUMENFOLD_OPERATION_NOT_DONE;
        }
        return LUMENFOLD_FILE_WRITE_FAILED;
    }

private:
    /** The failures a lost connection brings about. */
    static bool endedWithTheConnection (Failure kind)
    {
        switch (kind)
        {
            case Failure::presetImportStopped:
            case Failure::transferRefused:
            case Failure::irUploadIncomplete:
            case Failure::operationUncertain:
            case Failure::operationNotDone:
            case Failure::presetSaveFailed:
            case Failure::pictureUploadFailed:
            case Failure::irReadIncomplete:
                return true;
            default:
                return false;
        }
    }

    void handleNotification (int id, void* data, int size) override
    {
        if (id != NOTIFY_CONNECTION_STATE || data == nullptr || size < 1)
            return;
        if (*static_cast<const uint8_t*> (data) == 0)
            endRestore();
        else
            // Connected again, with what the window shows read from the device: an operation
            // the lost connection cut says now what it left.
            device::operationsFor (services::currentDeviceId()).reconnected ([] (const device::Operations::CutNews& news) {
                CommonCode::GetInstancePtr()->showCutNews (shell::cutNewsText (news));
            });
    }
    using juce::KivMessageManagerListener::handleNotification;

    /** Holds the restore now, or once the operation that runs has ended (while the restore
        this run started still goes on). */
    void holdRestore()
    {
        auto& operations = device::operationsFor (services::currentDeviceId());
        // The device restores on its own: cut, what it holds is read again at the reconnect
        // and judged against what the program held when the restore began.
        restore = operations.tryStart (device::Operations::Kind::factoryRestore, device::factoryRestoreReport (services::currentDeviceId()));
        if (! restore)
            operations.whenIdle ([weak = std::weak_ptr<char> (alive), this, run = restoreRun] {
                if (weak.lock() != nullptr && restoring && run == restoreRun && ! restore)
                    holdRestore();
            });
    }

    void endRestore()
    {
        restoring = false;
        restore.finish();
        restore = {};
    }

    juce::Component::SafePointer<juce::Component> progressPanel;   ///< the last one opened (message thread)
    device::Operations::Ticket restore;   // message thread
    bool restoring = false;               ///< between a start notice and the end (message thread)
    int restoreRun = 0;                   ///< counts the restores started (message thread)
    std::shared_ptr<char> alive = std::make_shared<char> (0);
};
} // namespace

namespace shell
{
juce::String cutNewsText (const device::Operations::CutNews& news)
{
    using Kind = device::Operations::Kind;
    const char* what = "";
    switch (news.kind)
    {
        case Kind::save:             what = "The connection was lost while the preset was being saved."; break;
        case Kind::saveAs:           what = "The connection was lost while the preset was being saved under a new name."; break;
        case Kind::presetImport:     what = "The connection was lost during the preset import."; break;
        case Kind::allPresetsImport: what = "The connection was lost during the import of all presets."; break;
        case Kind::irUpload:         what = "The connection was lost during the IR upload."; break;
        case Kind::irApply:          what = "The connection was lost while the IR was being applied."; break;
        case Kind::irDelete:         what = "The connection was lost while the IR was being deleted."; break;
        case Kind::irPaste:          what = "The connection was lost while the IR was being pasted."; break;
        case Kind::captureUpload:    what = "The connection was lost during the capture upload."; break;
        case Kind::captureDelete:    what = "The connection was lost while the capture was being deleted."; break;
        case Kind::presetSwap:       what = "The connection was lost while the presets were being swapped."; break;
        case Kind::sceneCopy:        what = "The connection was lost while the scene was being copied."; break;
        case Kind::bootPicture:      what = "The connection was lost during the boot picture upload."; break;
        case Kind::settingsWrite:    what = "The connection was lost while the settings were being written."; break;
        case Kind::midiMapApply:     what = "The connection was lost while the MIDI map was being applied."; break;
        case Kind::factoryRestore:   what = "The connection was lost while the device restored its factory presets."; break;
    }
    return juce::translate (what) + "\n" + cutNewsFinding (news);
}

juce::String cutNewsFinding (const device::Operations::CutNews& news)
{
    using Holds = device::Operations::Holds;
    juce::String holds;
    switch (news.holds)
    {
        case Holds::done:      holds = TRANS ("The device holds the change: it took effect."); break;
        case Holds::untouched: holds = TRANS ("The device holds what it held before: nothing was changed."); break;
        case Holds::part:      holds = TRANS ("The device holds only part of the change; the window shows what it holds now."); break;
        case Holds::count:     holds = TRANS ("The device holds COUNT of the TOTAL presets of the file.")
                                           .replace ("COUNT", juce::String (news.held))
                                           .replace ("TOTAL", juce::String (news.total));
                               break;
        case Holds::shown:     holds = TRANS ("The window shows what the device holds now."); break;
        case Holds::unknown:   holds = TRANS ("Whether it reached the device cannot be read back: please do it again."); break;
    }
    if (! news.slots.empty() && (news.holds == Holds::part || news.holds == Holds::unknown))
    {
        juce::StringArray slots;
        for (const auto& s : news.slots)
            slots.add (juce::String::fromUTF8 (s.c_str()));
        holds << "\n" << TRANS ("Slots concerned: SLOTS").replace ("SLOTS", slots.joinIntoString (", "));
    }
    switch (news.unsent)
    {
        case device::Operations::Unsent::nothing: break;
        case device::Operations::Unsent::irNameAndCabinet:
            holds << "\n" << TRANS ("The IR's name and cabinet were not set: upload it again to set them.");
            break;
    }
    return holds;
}

void installServices()
{
    // The interface services wire the widgets' seam; the widgets send through their model's
    // device (its widget mirror).
    connectWidgetServices();

    ProtocolHost::set (std::make_shared<ShellProtocolHost>());

    CommonCode::GetInstancePtr()->setValueTipSource ([] (unsigned char cc)
    {
        auto* d = device::connected();
        return d != nullptr ? d->valueTips().tipText (cc) : juce::String();
    });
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
        common->setValueTipSource (nullptr);
}
} // namespace shell

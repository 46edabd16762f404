#pragma once

#include <juce_core/juce_core.h>
#include "link/KIV_MIDI_IO.h"
#include <atomic>
#include <functional>
#include <memory>

/** What the protocol objects need from the application shell, behind one small interface so
    that the protocol folder does not depend on the interface code. The shell installs its
    edition at start-up; until then (and in tests) the default edition keeps the editor lock
    itself and does nothing else.

    Threads: setLockApp and setLastBlockSwitchTime may be called on the MIDI input thread;
    every other call comes on the message thread.
*/
class ProtocolHost
{
public:
    virtual ~ProtocolHost() = default;

    virtual void setLockApp (bool locked) { lockApp = locked; }
    virtual bool getLockApp() const { return lockApp; }
    /** A block byte was changed on the device: value tips stay hidden for a while. */
    virtual void setLastBlockSwitchTime (juce::int64 /*msSinceEpoch*/) {}
    virtual void showRestorePanel() {}
    virtual void showRestorePanelEnd() {}
    /** Closes the toolbar panel that is open, without a settings panel's cancel step (which
        would send settings to a device that is busy restoring its presets). */
    virtual void closeToolbarPanel() {}
    /** Closes the panel in the shared popup slot. */
    virtual void closePopupPanel() {}
    /** The "Load Preset Successfully" hint. */
    virtual void showLoadPresetHint() {}
    virtual void addPresetProgress() {}
    /** Opens the progress panel for `total` items (type 1: bulk import, 2: export). */
    virtual void showPresetProgressPanel (int total, int type) { juce::ignoreUnused (total, type); }
    /** Closes the progress panel that showPresetProgressPanel opened while it is still the panel
        on show; a panel that took its place (the device's factory-restore message) stays. */
    virtual void closePresetProgressPanel() {}

    /** What a failure hint reports. */
    enum class Failure
    {
        presetImportStopped, ///< a bulk import ended early: a write was refused or not answered
        fileWriteFailed,     ///< an exported preset or IR file could not be written
        irReadIncomplete,    ///< an IR read back for export missed chunks the device never sent
        irFileSilent,        ///< an IR file refused by the import as silent or non-finite
                             ///  (the IR panels report irimport::silentFileError with it)
        presetWrongProduct,  ///< a preset file of another product
        presetWrongVersion,  ///< a preset file of an unknown version
        presetFileUnreadable,///< a preset file that cannot be read, or holds what the model cannot store
        transferRefused,     ///< the device refused a message of a transfer; the rest was dropped
        transferBusy,        ///< a transfer was not started: another one that it would disturb runs
        irUploadIncomplete,  ///< an IR upload failed: the slot on the device may hold part of it
        settingNotStored,    ///< an editor setting chosen by the user could not be written to the config file
        operationUncertain,  ///< the device did not confirm a write (no answer, or a read-back that
                             ///  cannot tell): what it holds now was read back and is shown
        presetSaveFailed,    ///< a preset save did not store the preset
        pictureUploadFailed, ///< a boot picture upload ended before the device confirmed it
        swapDropsEdit,       ///< a swap moves the current preset with an unsaved edit that only a
                             ///  Save keeps: the device plays the moved preset as stored
        importIRNotKept,     ///< a single import's IR, written twice, did not read back as sent: the
                             ///  device answered, and the preset was not sent
        swapIRsUnread,       ///< a swap of two equal presets was not sent: the IRs that tell them
                             ///  apart could not be read, so its result could never be told
        operationNotDone     ///< the device refused a write, or reads back without it: what it
                             ///  holds was read back and is shown
    };
    /** Shows an error hint for a failed transfer. */
    virtual void showFailure (Failure kind) { juce::ignoreUnused (kind); }
    /** An all-presets file was refused whole because of one record: its place in the file
        (from 0) and the label of the preset it holds. */
    virtual void showUnfitPresetRecord (int position, const juce::String& presetLabel) { juce::ignoreUnused (position, presetLabel); }
    /** The failure handler of a transfer (KIV_MIDI_IO::ScopedTransfer), any thread: on the
        message thread it runs `undo` (when given) and, for a refusal, shows transferRefused. A
        transfer whose request went unanswered already has the link's "not answering" hint, so
        the failure is reported once either way. */
    static std::function<void (juce::KIV_MIDI_IO::Transfer::Failure)> transferFailed (std::function<void()> undo = {});
    /** Asks where to save a file; calls `done` with the chosen file, or File() when cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& pattern,
                                   std::function<void (juce::File)> done)
    {
        juce::ignoreUnused (title, initial, pattern);
        done ({});
    }

    /** The installed edition (never null). */
    static ProtocolHost& get();
    /** Installs an edition; null restores the default. Message thread, before devices connect. */
    static void set (std::shared_ptr<ProtocolHost> host);

private:
    std::atomic<bool> lockApp { false };
};

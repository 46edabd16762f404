#include "device/EditingDevice.h"
#include "device/ModelDeviceEditions.h"
#include "device/IRDevice.h"
#include "device/NameFilters.h"
#include "device/PresetLibraryBorel.h"
#include "device/SettingsDevice.h"
#include "device/SideListSource.h"
#include "device/WriteRegions.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/WriteLists.h"
#include "link/KivMidi.h"

#include "protocol/codec/FramingB.h"
#include "protocol/ProtocolHost.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"

namespace device
{
namespace
{
using SendData = juce::KIV_MIDI_IO::SendData;

/** Counts the teardowns of Borel's protocol object and mirror: what holds them made before one
    is made again (a new object may take the old one's address). */
int teardowns = 0;

/** Borel: its parts reach the protocol object and data mirror singletons when they are used. */
class BorelDevice final : public ModelDevice
{
public:
    BorelDevice() : ModelDevice (traits::borel.deviceId, traits::borel.modelName), connectPart(), toolbarPart() {}

    ConnectTarget& connect() override { return connectPart; }
    ToolbarDevice& toolbar() override { return toolbarPart; }
    CaptureSlotAccess* captures() override { return nullptr; }
    SideListSource& sideList() override { return sideListPart; }
    device::EditingDevice* editing() override { return editingPart.get(); }
    SettingsDevice* settings() override { return settingsPart.get(); }
    DrumLoopDevice* drumLoop() override { return nullptr; }
    BootPictureDevice* bootPicture() override { return nullptr; }
    IRDevice* irs() override { return irsPart.get(); }

    /** Made again after a teardown of the protocol object or the mirror. */
    PresetLibrary& presets() override
    {
        if (library == nullptr || libraryTeardowns != teardowns)
        {
            auto& p = protocol();
            library = std::make_unique<PresetLibraryBorel> (p.mirror, p);
            libraryTeardowns = teardowns;
        }
        return *library;
    }
    WidgetDataMirror& widgetMirror() override { return mirrorPart; }
    ValueTips& valueTips() override { return tipsPart; }

private:
    static KivMidiTransmissionBorel& protocol() { return *KivMidiTransmissionBorel::GetInstancePtr(); }
    static UserDataBorel& mirror() { return *UserDataBorel::GetInstancePtr(); }

    //==============================================================================
    /** Borel has no rename message: a name reaches the device with the preset it is saved in. */
    struct Connect final : ConnectTarget
    {
        void prepareMirror (const juce::String&) override { protocol().prepareConnect(); }
        void registerListener() override { protocol().registerListener(); }

        /** Framing B exchanges no editor version. */
        std::vector<ConnectRequest> connectBurst (const std::string&) override
        {
            return bindConnectBurst (protocol(), framingB::connectBurst (traits::borel.totalPresetCount), false);
        }

        Check renameCheck() override { return nullptr; }
    };

    //==============================================================================
    struct Toolbar final : ToolbarDevice
    {
        /** The name is shown on every update; a factory preset's name cannot be edited. */
        Values read (bool) const override
        {
            auto& m = mirror();
            Values v;
            v.tempo = m.getTempo();
            v.name = m.getCurrentPresetName();
            v.nameEditable = m.getBankFlag() == 1;
            v.volume = m.getGlobalParameter (framingB::global::masterVolume);
            return v;
        }

        /** 0..99, sent as its fixed control change. */
        std::optional<Volume> volume() const override
        {
            Volume v;
            v.maximum = 99;
            v.ccTableEntry = -1;
            v.fixedCC = framingB::masterVolumeController;
            return v;
        }

        TempoEdit tempoEdit (const juce::String& typed) const override
        {
            TempoEdit edit;
            edit.value = juce::jlimit (traits::borel.bpmMin.get(), traits::borel.bpmMax.get(), parseLeadingInt (typed));
            edit.message = framingB::request::tempo (edit.value);
            return edit;
        }

        /** Stored in the edit buffer and sent by the protocol object. */
        int setTempo (const juce::String& typed) override
        {
            const int value = tempoEdit (typed).value;
            protocol().setTempo (value);
            return value;
        }

        juce::String filterName (const juce::String& typed) const override
        {
            return names::borelCharacters (typed, traits::borel.presetNameLength);
        }

        std::vector<uint8_t> renameMessage (uint8_t, const juce::String&) const override { return {}; }

        /** The name stays in the edit buffer until the preset is saved. */
        juce::String rename (const juce::String& typed, const juce::String& previous) override
        {
            auto name = filterName (typed);
            if (name.isEmpty())
                name = previous;
            uint8_t codes[traits::borel.presetNameLength + 1];
            UserDataBorel::asciiTransOrboTbl (name, codes);
            mirror().setCurrentPresetName (codes);
            return name;
        }

        /** The master volume lives in the global parameters, not in the preset: stored and shown,
            nothing read again. */
        Echo controller (int cc, int value) override
        {
            if (cc != framingB::masterVolumeController)
                return Echo::none;
            auto* m = UserDataBorel::getInstanceWithoutCreating();
            if (m == nullptr)
                return Echo::none;
            m->setCurrentPresetMasterVolume ((uint8_t) value);
            return Echo::volume;
        }
    };

    //==============================================================================
    /** The 36 rows of the user or the factory bank: a press sends control change 60, an exchange
        is SYXB_SWITCH_PRESET and reaches the mirror with the device's echo. */
    struct SideList final : SideListSource
    {
        explicit SideList (BorelDevice& device) : d (device) {}

        int rowCount() const override { return traits::borel.userPresetCount; }
        bool hasTabs() const override { return true; }
        int userPresetCount() const override { return traits::borel.userPresetCount; }
        int currentSlot() const override { return mirror().getCurrentPresetSlot(); }
        int bankFlag() const override { return mirror().getBankFlag(); }
        juce::String slotLabel (int slot) const override { return mirror().getUserPresetIndexName (slot); }
        juce::String presetName (int slot) const override { return mirror().getUserPresetName (slot); }

        bool select (int slot) override { return d.presets().recall (slot, PresetRecallOrigin::sideList); }

        bool busy() const override { return d.operations().busy(); }

        std::vector<uint8_t> stored (int slot) const
        {
            const auto p = mirror().getStoredPreset (slot);
            return p ? std::vector<uint8_t> (p->begin(), p->end()) : std::vector<uint8_t>();
        }

        void swap (int source, int target) override
        {
            const auto a = stored (source), b = stored (target);
            // Byte-equal presets read alike exchanged or not: their IRs tell, and the program
            // keeps no copy of Borel's IRs. They are read first, under the swap's ticket; where
            // they cannot be read, whether the swap was made could never be told: it is not sent.
            if (source != target && ! a.empty() && a == b)
            {
                // Cut while they are read, nothing was sent.
                auto reading = swapReport (source, target, a, b, std::nullopt);
                reading.check = Operations::CutReport::fixed (Operations::Holds::untouched).check;
                reading.ending = nullptr;
                auto ticket = d.operations().start (Operations::Kind::presetSwap, std::move (reading));
                if (! ticket)
                    return;
                auto send = [this, ticket, source, target, a, b] (std::optional<KivMidiTransmissionBorel::IRsBySlot> irs) mutable {
                    auto* midi = KivMidi::getInstanceWithoutCreating();
                    if (midi == nullptr || midi->getMidiIO() == nullptr || ! midi->getMidiIO()->isOutputOpen())
                        return;   // the connection went while they were read: nothing goes
                    if (! irs || irs->count (source) == 0 || irs->count (target) == 0)
                    {
                        ProtocolHost::get().showFailure (ProtocolHost::Failure::swapIRsUnread);
                        return;
                    }
                    ticket.whenCut (swapReport (source, target, a, b, irs));
                    const Operations::Ticket::Open open (ticket);
                    tellIfEditDropped (source, target);
                    protocol().switchPreset (source, target, *irs);
                };
                if (! protocol().readPresetIRs ({ source, target }, [send] (std::optional<KivMidiTransmissionBorel::IRsBySlot> irs) mutable {
                        juce::MessageManager::callAsync ([send, irs]() mutable { send (irs); });
                    }, KivMidiTransmissionBorel::IRReadFor::judgement))
                    send (std::nullopt);
                return;
            }
            auto ticket = d.operations().start (Operations::Kind::presetSwap, swapReport (source, target, a, b, std::nullopt));
            if (! ticket)
                return;
            const Operations::Ticket::Open open (ticket);
            tellIfEditDropped (source, target);
            protocol().switchPreset (source, target);
        }

        /** Before the swap goes out: the device plays the moved current preset as stored; its
            edit follows it only as far as live messages carry it again. The rest (the name typed
            in the toolbar among it) only a Save keeps: the user is told. The current row may be
            either of the two (dragged onto the current row). */
        void tellIfEditDropped (int source, int target)
        {
            const int current = mirror().getCurrentPresetSlot();
            const auto moved = mirror().getStoredPreset (current);
            if (source != target && (current == source || current == target) && moved && mirror().editedBeyondLiveEdits (*moved))
                ProtocolHost::get().showFailure (ProtocolHost::Failure::swapDropsEdit);
        }

        /** Cut by a lost connection, the swap is told from what the two slots read back as once
            the connect has read them again, each against the other's preset, and (read before
            it went) each IR against the other's. */
        Operations::CutReport swapReport (int source, int target, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                          const std::optional<KivMidiTransmissionBorel::IRsBySlot>& irs)
        {
            auto writes = writelist::borelSwap (source, target, a, b, traits::ownFormOf (traits::borel));
            // Equal presets: the IRs as read, or (not read) IRs the judgement cannot read.
            const bool read = irs && irs->count (source) != 0 && irs->count (target) != 0;
            if (a == b)
                for (auto& w : writelist::borelSwapIRs (source, target, read ? irs->at (source) : std::vector<uint8_t>(),
                                                        read ? irs->at (target) : std::vector<uint8_t>()))
                    writes.push_back (std::move (w));
            auto report = borelWritesReport (std::move (writes), protocol(), [this] (int slot) { return stored (slot); },
                                             [this] (int slot) { return d.presets().indexName (slot).toStdString(); });
            // Cut, it ends by the swap's one ending from what the reconnect reads.
            report.ending = [this, source, target] (const Operations::CutReport::Found& found) {
                SwapTransfer::endAfterReconnect (protocol(), source, target, swapFound (found.holds));
            };
            return report;
        }

        BorelDevice& d;
    };

    //==============================================================================
    struct Mirror final : WidgetDataMirror
    {
        int getCCTableEntry (int index) const override { return juce::jlimit (0, 127, index); }
        int getCurrentPresetMidiCC (int block, uint8_t parameter) const override
        {
            return juce::jmax (0, framingB::blockParameterController (block, parameter));
        }
        int getCurrentPresetMidiCCValue (uint8_t cc) const override { return mirror().getCurrentPresetMidiCCValue (cc); }
        void setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value) override { mirror().setCurrentPresetMidiCCValue (cc, value); }
        void setCurrentPresetMasterVolume (uint8_t value) override { mirror().setCurrentPresetMasterVolume (value); }
        void sendControlChange (int cc, int value, int pacingMs) override
        {
            if (auto* io = port())
                io->addControllerEvent (cc, value, pacingMs);
        }
    };

    //==============================================================================
    /** No tip before a Borel has made the mirror. */
    struct Tips final : ValueTips
    {
        juce::String tipText (int cc) const override
        {
            auto* m = UserDataBorel::getInstanceWithoutCreating();
            if (m == nullptr)
                return {};
            tips::BorelState state;
            state.value = m->getCurrentPresetMidiCCValue ((uint8_t) cc);
            state.selectedBlock = m->getGlobalParameter (framingB::global::selectedBlock);
            state.equaliserModel = m->getEditBufferByte (4);
            return tips::borelText (state);
        }
    };

    Connect connectPart;
    Toolbar toolbarPart;
    Mirror mirrorPart;
    Tips tipsPart;
    SideList sideListPart { *this };
    const std::unique_ptr<SettingsDevice> settingsPart = makeBorelSettings();
    std::unique_ptr<device::EditingDevice> editingPart = device::makeBorelEditing();
    const std::unique_ptr<IRDevice> irsPart { makeBorelIRDevice (operations()) };
    std::unique_ptr<PresetLibraryBorel> library;
    int libraryTeardowns = -1;
};
} // namespace

std::unique_ptr<ModelDevice> makeBorelDevice()
{
    return std::make_unique<BorelDevice>();
}

void destroyBorelProtocol()
{
    KivMidiTransmissionBorel::DestroyInstance();
    ++teardowns;
}

void destroyBorelMirror()
{
    UserDataBorel::DestroyInstance();
    ++teardowns;
}
} // namespace device

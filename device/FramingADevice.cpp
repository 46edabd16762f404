#include "device/ModelDeviceEditions.h"
#include "device/FramingAInstances.h"
#include "device/BootPictureDevice.h"
#include "device/CaptureSlotAccess.h"
#include "device/ConfirmedWrite.h"
#include "device/DrumLoopDevice.h"
#include "device/SettingsDevice.h"
#include "device/EditingDevice.h"
#include "device/IRDevice.h"
#include "device/MirrorReads.h"
#include "device/NameFilters.h"
#include "protocol/ProtocolHost.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"
#include "protocol/codec/WriteLists.h"
#include "device/PresetLibraryFramingA.h"
#include "device/SideListSource.h"
#include "catalogue/ModelCatalogueData.h"

#include "protocol/codec/FramingARequests.h"
#include "protocol/framingA/KivMidiTransmissionBorelPlus.h"
#include "protocol/framingA/KivMidiTransmissionCindra.h"
#include "protocol/framingA/KivMidiTransmissionElvar.h"
#include "protocol/framingA/KivMidiTransmissionOstra.h"
#include "protocol/framingA/KivMidiTransmissionOstraPlus.h"

namespace device
{
namespace
{
using SendData = juce::KIV_MIDI_IO::SendData;

/** The process-wide protocol object and data mirror of a framing-A model: getters that make
    them on first use, and their destroyers. */
struct Instances
{
    const FramingATraits* row;
    KivMidiTransmissionFramingA* (*object)();
    UserDataFramingA* (*mirror)();
    void (*destroyObject)();
    void (*destroyMirror)();
};

template <typename Object, typename Mirror>
constexpr Instances instancesOf (const FramingATraits& row)
{
    return { &row,
             [] () -> KivMidiTransmissionFramingA* { return Object::GetInstancePtr(); },
             [] () -> UserDataFramingA* { return Mirror::GetInstancePtr(); },
             [] { Object::DestroyInstance(); },
             [] { Mirror::DestroyInstance(); } };
}

/** One entry per framing-A model, by its protocol row. */
const Instances registry[] = {
    instancesOf<KivMidiTransmissionOstra, UserDataOstra> (traits::ostra),
    instancesOf<KivMidiTransmissionOstraPlus, UserDataOstraPlus> (traits::ostraPlus),
    instancesOf<KivMidiTransmissionCindra, UserDataCindra> (traits::cindra),
    instancesOf<KivMidiTransmissionBorelPlus, UserDataBorelPlus> (traits::borelPlus),
    instancesOf<KivMidiTransmissionElvar, UserDataElvar> (traits::elvar),
};

const Instances* instancesFor (int deviceId)
{
    for (const auto& r : registry)
        if (r.row->deviceId == deviceId)
            return &r;
    return nullptr;
}

/** A framing-A model: its parts reach the protocol object and the data mirror through the
    registry's getters each time they are used. */
class FramingADevice final : public ModelDevice
{
public:
    explicit FramingADevice (const Instances& i)
        : ModelDevice (i.row->deviceId, i.row->modelName), row (*i.row), instances (i),
          connectPart (*this), toolbarPart (*this), mirrorPart (*this), tipsPart (*this), capturePart (*this),
          sideListPart (*this), editingPart (device::makeFramingAEditing (row, operations())),
          settingsPart (makeFramingASettings (row.deviceId, operations())), drumLoopPart (makeFramingADrumLoop (row.deviceId)),
          bootPicturePart (row.hasBootPicture ? makeFramingABootPicture (row.deviceId, operations(), *settingsPart) : nullptr),
          irsPart (makeFramingAIRDevice (row, operations()))
    {
    }

    ConnectTarget& connect() override { return connectPart; }
    ToolbarDevice& toolbar() override { return toolbarPart; }
    CaptureSlotAccess* captures() override { return row.hasCaptureSlots ? &capturePart : nullptr; }
    SideListSource& sideList() override { return sideListPart; }
    device::EditingDevice* editing() override { return editingPart.get(); }
    SettingsDevice* settings() override { return settingsPart.get(); }
    DrumLoopDevice* drumLoop() override { return drumLoopPart.get(); }
    BootPictureDevice* bootPicture() override { return bootPicturePart.get(); }
    IRDevice* irs() override { return irsPart.get(); }

    /** Made again when the program has made new singletons (each window makes its own). */
    PresetLibrary& presets() override
    {
        auto& m = mirror();
        auto& p = protocol();
        if (library == nullptr || libraryMirror != &m || libraryProtocol != &p)
        {
            // The slots the panels treat as the user's are the ones an all-patch file carries.
            library = std::make_unique<PresetLibraryFramingA> (m, p, row.patchSlots());
            libraryMirror = &m;
            libraryProtocol = &p;
        }
        return *library;
    }
    WidgetDataMirror& widgetMirror() override { return mirrorPart; }
    ValueTips& valueTips() override { return tipsPart; }

    KivMidiTransmissionFramingA& protocol() const { return *instances.object(); }
    UserDataFramingA& mirror() const { return *instances.mirror(); }

    const FramingATraits& row;

private:
    //==============================================================================
    struct Connect final : ConnectTarget
    {
        explicit Connect (FramingADevice& device) : d (device) {}

        void prepareMirror (const juce::String& portName) override { d.mirror().initEffectorParameter (portName); }
        void registerListener() override { d.protocol().registerListener(); }
        std::vector<ConnectRequest> connectBurst (const std::string& editorVersion) override
        {
            auto& o = d.protocol();
            return bindConnectBurst (o, framingA::connectBurst (o.connectShape(), editorVersion), true);
        }

        Check renameCheck() override
        {
            return [&o = d.protocol()] (const juce::MidiMessage& m, const SendData* request) { return o.setCurrentPresetNameCheck (m, request); };
        }

        FramingADevice& d;
    };

    //==============================================================================
    struct Toolbar final : ToolbarDevice
    {
        explicit Toolbar (FramingADevice& device) : d (device) {}

        Values read (bool presetLoaded) const override
        {
            auto& m = d.mirror();
            const auto& t = d.row;
            const auto scene = m.getCurrentSceneBytes();
            auto at = [&scene] (int i) { return i >= 0 && i < (int) scene.size() ? (int) scene[(size_t) i] : 0; };

            Values v;
            v.tempo = (at (t.scene.tempoHigh) << 7) | at (t.scene.tempoLow);
            if (presetLoaded)
                v.name = m.getCurrentPresetName();
            // Where the row says so, a factory preset's name cannot be edited (bank flag 2).
            if (t.nameEditFollowsBankFlag)
                v.nameEditable = m.getBankFlag() == 1;
            if (t.scene.masterVolume >= 0)
                v.volume = at (t.scene.masterVolume);
            return v;
        }

        std::optional<Volume> volume() const override
        {
            if (d.row.cc.masterVolumeEntry < 0)
                return std::nullopt;
            Volume v;
            v.maximum = 100;
            v.ccTableEntry = d.row.cc.masterVolumeEntry;
            v.fixedCC = -1;
            return v;
        }

        TempoEdit tempoEdit (const juce::String& typed) const override
        {
            TempoEdit edit;
            edit.value = juce::jlimit ((int) d.row.bpmMin, (int) d.row.bpmMax, parseLeadingInt (typed));
            edit.message = framingA::request::setBPM (high (edit.value), low (edit.value), (uint8_t) d.row.tempoWriteExtra);
            return edit;
        }

        int setTempo (const juce::String& typed) override
        {
            const auto edit = tempoEdit (typed);
            d.mirror().setCurrentPresetBpm (high (edit.value), low (edit.value), (uint8_t) d.row.tempoWriteExtra);
            if (auto* io = port())
                io->addOutputMessageFromData (edit.message.data(), (int) edit.message.size(), nullptr, nullptr, 1000);
            return edit.value;
        }

        juce::String filterName (const juce::String& typed) const override
        {
            return names::printableAscii (typed, d.row.presetNameLength);
        }

        std::vector<uint8_t> renameMessage (uint8_t presetNumber, const juce::String& name) const override
        {
            std::vector<uint8_t> codes;
            for (int i = 0; i < name.length(); ++i)
                codes.push_back ((uint8_t) (name[i] & 0x7F));
            return framingA::request::renamePreset ((uint8_t) (presetNumber & 0x7F), codes.data(), codes.size(),
                                                    (size_t) d.row.presetNameLength);
        }

        juce::String rename (const juce::String& typed, const juce::String& previous) override
        {
            auto name = filterName (typed);
            if (name.isEmpty())
                name = previous;

            std::vector<uint8_t> bytes;
            for (int i = 0; i < name.length(); ++i)
                bytes.push_back ((uint8_t) name[i]);
            auto& m = d.mirror();
            m.setCurrentPresetName (bytes.data(), (uint8_t) bytes.size());

            // The rename message names the current preset by its number.
            const auto message = renameMessage ((uint8_t) m.getCurrentPresetSlot(), name);
            if (auto* io = port())
                io->addOutputMessageFromData (message.data(), (int) message.size(), d.connectPart.renameCheck(), nullptr, 1000);
            return name;
        }

        /** Only a model with a master volume in its presets follows these controllers here: its
            volume, and its scene control, on which the new scene's tempo and volume are shown. */
        Echo controller (int cc, int value) override
        {
            if (d.row.cc.masterVolumeEntry < 0)
                return Echo::none;
            auto& m = d.mirror();
            const int volumeCC = m.getCCOfEntry (d.row.cc.masterVolumeEntry);
            const int sceneCC = m.getCCOfEntry (d.row.cc.sceneEntry);
            if (cc == volumeCC)
            {
                m.setCurrentPresetMasterVolume ((uint8_t) value);
                return Echo::volume;
            }
            return cc == sceneCC ? Echo::scene : Echo::none;
        }

        static uint8_t high (int tempo) { return (uint8_t) (tempo >> 7); }
        static uint8_t low (int tempo) { return (uint8_t) (tempo & 0x7F); }

        FramingADevice& d;
    };

    //==============================================================================
    struct Mirror final : WidgetDataMirror
    {
        explicit Mirror (FramingADevice& device) : d (device) {}

        int getCCTableEntry (int index) const override { return juce::jmax (0, d.mirror().getCCOfEntry (index)); }
        int getCurrentPresetMidiCC (int block, uint8_t parameter) const override { return d.mirror().getCurrentPresetMidiCC ((iMODULE) block, parameter); }
        int getCurrentPresetMidiCCValue (uint8_t cc) const override { return d.mirror().getCurrentPresetMidiCCValue (cc, false); }
        void setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value) override { d.mirror().setCurrentPresetMidiCCValue (cc, value); }
        void setCurrentPresetMasterVolume (uint8_t value) override { d.mirror().setCurrentPresetMasterVolume (value); }
        void sendControlChange (int cc, int value, int pacingMs) override
        {
            if (auto* io = port())
                io->addControllerEvent (cc, value, pacingMs);
        }

        FramingADevice& d;
    };

    //==============================================================================
    struct Tips final : ValueTips
    {
        explicit Tips (FramingADevice& device) : d (device) {}

        juce::String tipText (int cc) const override
        {
            auto& m = d.mirror();
            tips::ControlState state;
            state.value = m.getCurrentPresetMidiCCValue ((uint8_t) cc, false);
            state.selectedBlock = juce::jmax (0, m.getDeviceStateByte (1));
            if (MODULE_EQ < m.traits.scene.blockCount)
                state.equaliserModel = m.getCurrentSceneByte (MODULE_EQ) & ~0x40;
            state.firstEqCC = m.getCCOfEntry (d.row.cc.eqFirstEntry);
            state.lastEqCC = m.getCCOfEntry (d.row.cc.eqLastEntry);
            return tips::controlText (d.row.eqTips, cc, state);
        }

        FramingADevice& d;
    };

    //==============================================================================
    struct Captures final : CaptureSlotAccess
    {
        explicit Captures (FramingADevice& device) : d (device) {}

        int slotCount() const override { return d.mirror().getCaptureSlotCount(); }
        juce::StringArray names() const override { return d.mirror().getCaptureNames(); }
        int selectedSlot() const override { return d.mirror().getSelectedCaptureSlot(); }
        void setSelectedSlot (int slot) override { d.mirror().setSelectedCaptureSlot (slot); }
        uint8_t headerByte() const override { return d.mirror().getCaptureHeaderByte(); }
        int maxSlots() const override { return d.mirror().traits.captureSlotLimit; }

        /** What a capture upload into `slot` writes: its info record (the whole record, read
            back whole), then its filters, of which it reads back nothing. A name that stays the
            same says nothing of the record after it, nor of the filters. */
        Operations::CutReport uploadReport (int slot, uint8_t type, const uint8_t* record, const float* g1, const float* g2,
                                            const SentCount& sent)
        {
            constexpr size_t infoBytes = 128;
            const auto filters = (int) framingA::request::loadBlackBox (headerByte(), (uint8_t) slot, type, g1, g2).size();
            // Without a record only the filters go.
            // What never left the link cannot have changed the slot: a cut before the filters
            // went leaves them as they were.
            auto reads = framingAReads (d.mirror(), d.protocol());
            reads.messagesSent = sent.reader();
            return writesReport (writelist::captureUpload (slot, d.mirror().getCaptureInfo (slot),
                                                           record != nullptr ? std::vector<uint8_t> (record, record + infoBytes) : std::vector<uint8_t>(),
                                                           filters),
                                 std::move (reads));
        }

        juce::String nameOf (int slot) const
        {
            const auto all = names();
            return slot >= 0 && slot < all.size() ? all[slot] : juce::String();
        }

        bool beginImport() override
        {
            // The slot is not known yet: the upload names it.
            auto ticket = d.operations().start (Operations::Kind::captureUpload, Operations::CutReport::fixed (Operations::Holds::untouched));
            if (! ticket)
                return false;
            importTicket = std::move (ticket);
            return true;
        }

        void abandonImport() override { std::exchange (importTicket, {}).finish(); }

        bool upload (uint8_t slot, uint8_t type, const uint8_t* record, const float* g1, const float* g2,
                     std::function<void (bool)> done) override
        {
            auto ticket = std::exchange (importTicket, {});
            const SentCount sent;
            if (! ticket)
                ticket = d.operations().start (Operations::Kind::captureUpload, uploadReport (slot, type, record, g1, g2, sent));
            else
                ticket.whenCut (uploadReport (slot, type, record, g1, g2, sent));
            if (! ticket)
                return false;
            const Operations::Ticket::Open open (ticket);
            const auto watch = sent.watch();
            // The transfer's end ends the operation; a transfer whose end never comes frees it
            // when the protocol object lets go of `done`.
            d.protocol().uploadCapture (headerByte(), slot, type, record, g1, g2,
                                        [ticket, done = std::move (done)] (bool ok) mutable
                                        {
                                            ticket.finish();
                                            if (done)
                                                done (ok);
                                        });
            return true;
        }

        bool deleteCapture (uint8_t slot) override
        {
            // What it writes: the slot's info record loses its name (its filters go with it,
            // unread). Cut by a lost connection, it is told from the record as read back.
            const auto writes = writelist::captureDelete (slot, d.mirror().getCaptureInfo (slot));
            auto ticket = d.operations().start (Operations::Kind::captureDelete, writesReport (writes, framingAReads (d.mirror(), d.protocol())));
            if (! ticket)
                return false;
            // Its answer names nothing (a repeat of an earlier one looks the same): the slot's
            // record is read back and judged before anything is told. Emptied, nothing is said
            // (the list shows the slot empty); the step tells a slot not emptied or not known.
            ConfirmedWrite c;
            c.send = [this, slot] (std::function<void()> answered) {
                d.protocol().deleteBlackBox (headerByte(), slot, [answered] (int type, void*, unsigned long) {
                    if (type > 0)
                        answered();
                });
            };
            c.list = [writes] { return writes; };
            confirmWrite (confirmations, d.operations(), std::move (ticket), [this] { return framingAReads (d.mirror(), d.protocol()); },
                          std::move (c));
            return true;
        }

        void resetAllNames() override { d.protocol().resetAllBlackBoxName(); }

        FramingADevice& d;
        /** The import begun and not yet handed to upload. */
        Operations::Ticket importTicket;
        /** The deletions under way (their delayed steps die with the facet). */
        TransferRuns confirmations;
    };

    //==============================================================================
    /** Every preset slot in one list, or (models with a factory bank) one bank at a time behind
        the tabs: a press sends a program change, an exchange is sent once as SYX_CMD_SWAP_PRESET
        and ends in the swap's one ending (SwapTransfer): the mirror exchanges the presets, IR
        records and cache files when the answer comes or the wait for it ends, and the two slots
        are read back where the answer does not settle the swap (after a lost connection, the
        reconnect's reads decide). */
    struct SideList final : SideListSource
    {
        explicit SideList (FramingADevice& device) : d (device) {}

        int rowCount() const override { return userPresetCount(); }
        bool hasTabs() const override { return d.row.sideListTabs; }
        int userPresetCount() const override { return d.row.sideListTabs ? d.mirror().traits.userPresetCount : d.mirror().traits.presetCount; }
        int currentSlot() const override { return device::deviceStateByte (d.mirror(), 0); }
        int bankFlag() const override
        {
            if (! d.row.sideListTabs)
                return 1;
            return d.mirror().getBankFlag();
        }
        juce::String slotLabel (int slot) const override { return d.mirror().getUserPresetIndexName (slot); }
        juce::String presetName (int slot) const override { return d.mirror().getUserPresetName (slot); }

        bool select (int i) override { return d.presets().recall (i, PresetRecallOrigin::sideList); }

        bool busy() const override { return d.operations().busy(); }

        void swap (int source, int target) override
        {
            // The rows keep their labels until the swap's answer, or its end without one: the
            // mirror and the IR cache exchange the slots then (read back where the answer leaves
            // it in doubt), and the device-state read of its ending relabels the list.
            auto& m = d.mirror();
            if (source < 0 || target < 0 || source >= m.traits.presetCount || target >= m.traits.presetCount)
                return;
            // Cut by a lost connection, the swap is told from what the two slots read back as:
            // each preset and each IR (record, samples, curve) against the other's.
            auto report = writesReport (writelist::framingASwap (m.traits, source, target, m.getStoredPreset (source), m.getStoredPreset (target),
                                                                 irContentOf (m, false, source), irContentOf (m, false, target)),
                                        framingAReads (m, d.protocol()));
            // Cut, it ends by the swap's one ending from what the reconnect reads.
            report.ending = [&protocol = d.protocol(), source, target] (const Operations::CutReport::Found& found) {
                SwapTransfer::endAfterReconnect (protocol, source, target, swapFound (found.holds));
            };
            auto ticket = d.operations().start (Operations::Kind::presetSwap, std::move (report));
            if (! ticket)
                return;
            const Operations::Ticket::Open open (ticket);
            // The device plays the moved current preset as stored; its edit follows it only as
            // far as live messages carry it again. The rest only a Save keeps: the user is told.
            const int current = m.getCurrentPresetSlot();
            if (source != target && (current == source || current == target) && m.editedBeyondLiveEdits (m.getStoredPreset (current)))
                ProtocolHost::get().showFailure (ProtocolHost::Failure::swapDropsEdit);
            d.protocol().swapPreset ((uint8_t) source, (uint8_t) target);
        }

        FramingADevice& d;
    };

    const Instances& instances;
    Connect connectPart;
    Toolbar toolbarPart;
    Mirror mirrorPart;
    Tips tipsPart;
    Captures capturePart;
    SideList sideListPart;
    const std::unique_ptr<device::EditingDevice> editingPart;
    const std::unique_ptr<SettingsDevice> settingsPart;
    const std::unique_ptr<DrumLoopDevice> drumLoopPart;
    const std::unique_ptr<BootPictureDevice> bootPicturePart;
    const std::unique_ptr<IRDevice> irsPart;
    std::unique_ptr<PresetLibraryFramingA> library;
    const UserDataFramingA* libraryMirror = nullptr;
    const KivMidiTransmissionFramingA* libraryProtocol = nullptr;
};
} // namespace

std::unique_ptr<ModelDevice> makeFramingADevice (int deviceId)
{
    if (auto* i = instancesFor (deviceId))
        return std::make_unique<FramingADevice> (*i);
    return nullptr;
}

KivMidiTransmissionFramingA* framingAProtocol (int deviceId)
{
    auto* i = instancesFor (deviceId);
    return i != nullptr ? i->object() : nullptr;
}

UserDataFramingA* framingAMirror (int deviceId)
{
    auto* i = instancesFor (deviceId);
    return i != nullptr ? i->mirror() : nullptr;
}

void destroyInstances()
{
    // What an operation cut by a lost connection left to tell would read the parts that go now.
    for (auto& model : lumen::catalogue::models())
        operationsFor (model.deviceId).forgetCut();
    for (const auto& r : registry)
        r.destroyObject();
    destroyBorelProtocol();
    for (const auto& r : registry)
        r.destroyMirror();
    destroyBorelMirror();
}
} // namespace device

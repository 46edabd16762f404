#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/ChainOrder.h"
#include "device/IRDevice.h"
#include "device/MirrorReads.h"
#include "device/ModelDevice.h"
#include "device/ModelDeviceEditions.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"

#include "protocol/codec/FramingATraits.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/LocalUserConfig.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/codec/WriteLists.h"

#include <cstring>

namespace device
{
int EditingDevice::currentSlot() const
{
    const int slot = stateByte (0);
    return slot >= 0 && slot < presetCount() ? slot : -1;
}

int EditingDevice::selectedBlock() const
{
    const int b = stateByte (1);
    return b >= 0 && b < 12 ? b : -1;
}

namespace
{
/** Framing A: the data mirror UserDataFramingA and the protocol object KivMidiTransmissionFramingA,
    reached through the row's device id on every call (the singletons may be replaced). */
class FramingAEditing final : public EditingDevice
{
    /** Bit 6 of a block's byte: the block is switched off; the other bits name its model. */
    static constexpr int blockOffBit = 0x40;

public:
    FramingAEditing (const FramingATraits& r, device::Operations& o) : traits (r), operations (o) {}

    UserDataFramingA& m() const { return *device::framingAMirror (traits.deviceId); }
    KivMidiTransmissionFramingA& protocol() const { return *device::framingAProtocol (traits.deviceId); }

    /** The patch-level position byte puts the patch level first when it is nonzero; with its top
        bit set only its low nibble counts. */
    bool patchLevelFirst() const
    {
        const int b = presetByte (traits.patchLevelPositionByte);
        return ((b & 0x80) != 0 ? (b & 0x0F) : b) != 0;
    }

    const std::array<int, 10>& fixedChain() const { return patchLevelFirst() ? traits.fixedChainFirst.get() : traits.fixedChainLast.get(); }

    int positionOfBlock (int block) const
    {
        const auto& chain = fixedChain();
        for (int p = 0; p < 10; ++p)
            if (chain[p] == block)
                return p;
        return -1;
    }

    /** The stored chain order as it stands, one block number per position (0: no block). */
    std::vector<int> storedChainOrder() const
    {
        auto& mm = m();
        const auto scene = sceneBytes (mm);
        const int at = mm.traits.scene.chainOrder;
        if (at < 0 || (int) scene.size() < at + mm.traits.chainLength)
            return {};
        return std::vector<int> (scene.begin() + at, scene.begin() + at + mm.traits.chainLength);
    }

    int selectedBlock() const override
    {
        const int p = stateByte (1);
        if (traits.fixedChainWithPatchLevel)
            return p >= 0 && p < 10 ? fixedChain()[p] : -1;
        if (traits.selectsByChainPosition)
        {
            // A place of the stored order without a block holds 0, which names no block on
            // models whose chain has no wah (block 0); nor does 11 (the volume block) there, nor
            // any number past the blocks: such a place shows the amp page alone.
            const auto order = storedChainOrder();
            if (p < 0 || p >= (int) order.size())
                return -1;
            const int block = order[(size_t) p];
            const bool wahAndVolume = traits.hasWahAndVolume;
            return block >= 0 && block < 12 && (wahAndVolume || (block != 0 && block != 11)) ? block : -1;
        }
        return EditingDevice::selectedBlock();
    }

    void selectBlock (int block) override
    {
        int value = block;
        if (traits.fixedChainWithPatchLevel)
            value = positionOfBlock (block);
        else if (traits.selectsByChainPosition)
            value = chainPositionOf (storedChainOrder(), block);
        if (value < 0)
            return;   // a block that is not in the chain is not selected
        setStateByte (1, value);
        sendCC (selectedBlockCC(), value, 5);
    }

    int selectedBlockCC() const override { return ccEntry (m().traits.cc.selectedBlockEntry); }
    int sceneCC() const override { return ccEntry (m().traits.cc.sceneEntry); }
    int micOrLibrarySlotCC() const override { return ccEntry (m().traits.cc.micOrLibrarySlotEntry); }
    int micPositionCC() const override { return ccEntry (m().traits.cc.micPositionEntry); }
    int sendLevelCC() const override { return ccEntry (m().traits.cc.sendLevelEntry); }
    int returnLevelCC() const override { return ccEntry (m().traits.cc.returnLevelEntry); }
    int sceneIndex() const override
    {
        const int s = stateByte (m().traits.sceneStateByte);
        return s >= 0 && s < m().traits.sceneCount ? s : -1;
    }

    int presetByte (int i) const override { return sceneByte (m(), i); }
    int blockModel (int block) const override { return presetByte (block) & ~blockOffBit; }
    bool blockOn (int block) const override { return (presetByte (block) & blockOffBit) == 0; }

    /** A block switch is the CC-table entry of the block's number; it carries the block's byte. */
    void switchBlock (int block, bool on) override
    {
        const int cc = ccEntry (block);
        if (cc < 0)
            return;
        const int byte = presetByte (block);
        const int value = juce::jlimit (0, 127, on ? (byte & ~blockOffBit) : (byte | blockOffBit));
        storeCC (cc, value);
        sendCC (cc, value, 5);
    }
    int routingFlags() const override { return sceneByte (m(), m().traits.scene.routing); }

    std::vector<int> chainOrder() const override
    {
        if (traits.fixedChainWithPatchLevel)
        {
            const auto& chain = fixedChain();
            return std::vector<int> (chain.begin(), chain.end());
        }
        auto& mm = m();
        const auto scene = sceneBytes (mm);
        const int at = mm.traits.scene.chainOrder;
        if ((int) scene.size() < at + mm.traits.chainLength)
            return {};
        return blocksFromChainOrder (scene.data() + at, mm.traits.chainLength);
    }

    int chainLength() const override { return m().traits.chainLength; }

    juce::String presetName() const override { return m().getCurrentPresetName(); }

    juce::String slotLabel (int slot) const override { return m().getUserPresetIndexName (slot); }

    bool presetEdited() const override { return m().isCurrentPresetEdited(); }

    int stateByte (int i) const override { return deviceStateByte (m(), i); }
    int userFactoryState() const override
    {
        const int at = m().traits.userFactoryStateByte;
        return at >= 0 ? juce::jmax (0, deviceStateByte (m(), at)) : 0;
    }
    void setStateByte (int i, int value) override { setDeviceStateByte (m(), i, value); }
    int presetCount() const override { return m().traits.presetCount; }

    int controlCC (int module, int parameter) const override
    {
        // A pair outside the CC table (no binding, a parameter the block does not have) names no
        // controller: nothing is stored or sent for it.
        const int entry = ::traits::ccEntryFor (m().traits, module, parameter);
        return entry < 0 ? -1 : ccEntry (entry);
    }

    int ccEntry (int i) const override { return device::ccEntry (m(), i); }
    std::vector<int> entriesOfCC (int cc) const override { return m().getEntriesOfCC (cc); }
    int ccValue (int cc) const override { return device::ccValue (m(), cc); }

    void storeCC (int cc, int value) override
    {
        if (cc >= 0)
            m().setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) (value & 0xFF));
    }

    void sendCC (int cc, int value, int pacing) override
    {
        if (cc < 0)
            return;
        if (auto* io = device::port())
            io->addControllerEvent (cc, value, pacing);
    }

    int switchOnValue() const override { return m().traits.switchOnValue; }
    int switchOffValue() const override { return m().traits.switchOffValue; }

    void requestCurrentPreset() override { protocol().getCurrentPreset(); }
    void setSceneIndex (int scene) override { m().setCurrentSceneIndex ((uint8_t) scene); }

    void requestUserFactory (bool factory) override
    {
        const auto message = framingA::request::setUserFactory (factory ? 1 : 0);
        if (auto* io = device::port())
            io->addOutputMessageFromData (message.data(), (int) message.size(), nullptr, nullptr, 1000);
    }

    bool applyChain (const std::vector<uint8_t>& order, int pair0Flag, int pair1Flag) override
    {
        auto& mm = m();
        // The order is the caller's: one of another length is refused before anything reads it.
        if (! mm.setCurrentPresetLink (order))
            return false;
        if (! traits.hasRoutingPairs)
        {
            protocol().setModuleOrder (order.data());
            return true;
        }
        mm.setCurrentPresetSerialAndParallel ((uint8_t) pair0Flag, true);
        mm.setCurrentPresetSerialAndParallel ((uint8_t) pair1Flag, false);
        protocol().setModuleLink ((uint8_t) routingFlags(), order.data());
        return true;
    }

    void setRoutingPair (bool firstPair, int choice) override
    {
        auto& mm = m();
        mm.setCurrentPresetSerialAndParallel ((uint8_t) choice, firstPair);
        const auto scene = sceneBytes (mm);
        const int routing = mm.traits.scene.routing, order = mm.traits.scene.chainOrder;
        if ((int) scene.size() >= order + mm.traits.chainLength)
            protocol().setModuleLink (scene[(size_t) routing], scene.data() + order);
    }

    bool flipRoutingBits (int bits) override
    {
        auto& mm = m();
        if (! mm.flipCurrentSceneBits (mm.traits.scene.routing, (uint8_t) bits))
            return false;
        mm.syncPresetGroup (SYNC_SCENE_LINK);
        return true;
    }

    bool copyCurrentSceneTo (int target) override
    {
        const int cc = sceneCC();
        // Cut by a lost connection, the copy is judged from the current preset as the connect
        // read it again: every scene goes again, with the copy in place.
        auto list = writelist::sceneCopy (m().traits, m().getEditBuffer(), m().getCurrentSceneIndex(), target);
        if (list.empty())
            return false;
        auto ticket = operations.start (device::Operations::Kind::sceneCopy, device::writesReport (std::move (list), device::framingAReads (m(), protocol())));
        if (! ticket)
            return false;
        // The edit buffer's read-back that confirms the copy holds the operation too: it ends
        // with the copy's ending, once that read is answered.
        const Operations::Ticket::Open open (ticket);
        return protocol().copyCurrentScene (target, [cc, target, ticket] (bool ok) mutable {
            ticket = {};
            // The device switches to the copy with the scene control, as after a scene toggle.
            if (ok)
                if (auto* io = device::port())
                    io->addControllerEvent (cc, target, 5);
            // Held or not, the window shows the edit buffer as read back.
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        });
    }

    int knobMode() const override { return LocalUserConfig::knobMode(); }
    juce::StringArray captureNames() const override { return m().getCaptureNames(); }
    int captureSlotLimit() const override { return m().traits.captureSlotLimit; }
    int customIRCabinet() const override { return m().traits.customIRCabinetIndex; }
    int libraryIRCabinet() const override { return m().traits.libraryIRCabinetIndex; }
    int micCabinetLimit() const override { return m().traits.micCabinetLimit; }

    bool presetIR (_IRCrcAndName& record) const override
    {
        auto& mm = m();
        const int slot = device::currentSlot (mm);
        if (slot < 0 || slot >= mm.getPresetIRCount())
            return false;
        record = mm.getPresetIRRecord (slot);
        return true;
    }

    int irNameLength() const override { return m().traits.irNameLength; }

    void renamePresetIR (int slot, const juce::String& name) override
    {
        if (auto* d = device::forId (traits.deviceId); d != nullptr && d->irs() != nullptr)
            d->irs()->renamePresetIR (slot, name);
    }

private:
    const FramingATraits& traits;
    device::Operations& operations;
};
} // namespace

std::unique_ptr<EditingDevice> makeFramingAEditing (const FramingATraits& row, device::Operations& operations)
{
    return std::make_unique<FramingAEditing> (row, operations);
}
} // namespace device

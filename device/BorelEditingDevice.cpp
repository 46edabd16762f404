#include "device/EditingDevice.h"
#include "device/ModelDeviceEditions.h"

#include "link/KIV_MIDI_IO.h"
#include "protocol/LocalUserConfig.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/codec/BorelTraits.h"

#include <algorithm>
#include <cstring>

namespace device
{
namespace
{
namespace global = framingB::global;
namespace preset = framingB::preset;

/** Borel: its edit buffer is the current preset, its global parameters the device state, and
    its controllers are fixed, CC n being entry n. Every edit is a control change, stored in the
    mirror as the device applies the same control change. Reaches the protocol object and the
    data mirror singletons when used (they may be made again). */
class BorelEditing final : public EditingDevice
{
    static constexpr int patchLevelBlock = 20, patchLevelPanelBlock = 10;

public:
    static UserDataBorel& m() { return *UserDataBorel::GetInstancePtr(); }
    static KivMidiTransmissionBorel& protocol() { return *KivMidiTransmissionBorel::GetInstancePtr(); }

    int presetByte (int i) const override { return m().getEditBufferByte (i); }
    /** A block's byte is its model; whether it is used is a flag of its own. */
    int blockModel (int block) const override { return presetByte (block); }
    bool blockOn (int block) const override { return blockUse (block) == 2; }
    int routingFlags() const override { return 0; }
    std::vector<int> chainOrder() const override { return {}; }
    int chainLength() const override { return 10; }
    juce::String presetName() const override { return m().getCurrentPresetName(); }
    juce::String slotLabel (int slot) const override { return m().getUserPresetIndexName (slot); }
    bool presetEdited() const override { return false; }

    /** The global parameter block: 0 the current slot, 3 the selected block, ... */
    int stateByte (int i) const override
    {
        return i >= 0 && i < framingB::globalParameterSize ? (int) m().getGlobalParameter (i) : -1;
    }
    void setStateByte (int i, int value) override { m().setGlobalParameter (i, (uint8_t) value); }
    int userFactoryState() const override { return m().getBankFlag() == 1 ? 0 : 1; }

    /** Blocks 0..8 are selected by their number; the panel's block 10, the patch level, is the
        device's block 20. */
    int selectedBlock() const override
    {
        const int block = m().getGlobalParameter (global::selectedBlock);
        return block == patchLevelBlock ? patchLevelPanelBlock : block;
    }
    void selectBlock (int block) override
    {
        const int number = block == patchLevelPanelBlock ? patchLevelBlock : block;
        m().setGlobalParameter (global::selectedBlock, (uint8_t) number);
        sendCC (selectedBlockCC(), number, 20);
    }
    int selectedBlockCC() const override { return framingB::controller::selectedBlock; }
    int sceneCC() const override { return -1; }
    /** Borel's microphone position is a controller of its own; it has no microphone choice, no
        library and no send/return loop. */
    int micOrLibrarySlotCC() const override { return -1; }
    int micPositionCC() const override { return framingB::controller::microphonePosition; }
    int sendLevelCC() const override { return -1; }
    int returnLevelCC() const override { return -1; }
    int sceneIndex() const override { return -1; }
    int presetCount() const override { return traits::borel.totalPresetCount; }

    int controlCC (int block, int parameter) const override
    {
        return framingB::blockParameterController (block, parameter);
    }
    int ccEntry (int i) const override { return i >= 0 && i < 128 ? i : -1; }
    std::vector<int> entriesOfCC (int cc) const override { return cc >= 0 && cc < 128 ? std::vector<int> { cc } : std::vector<int> {}; }
    int ccValue (int cc) const override { return cc > 0 && cc < 128 ? m().getCurrentPresetMidiCCValue ((uint8_t) cc) : 0; }

    void storeCC (int cc, int value) override
    {
        if (cc >= 0 && cc < 128)
            m().applyEditorControlChange (cc, (uint8_t) juce::jlimit (0, 255, value));
    }

    void sendCC (int cc, int value, int pacing) override
    {
        if (cc < 0 || cc > 127)
            return;
        if (auto* io = device::port())
            io->addControllerEvent (cc, juce::jlimit (0, 127, value), pacing);
    }

    int switchOnValue() const override { return traits::borel.switchOnValue; }
    int switchOffValue() const override { return traits::borel.switchOffValue; }

    void requestCurrentPreset() override { protocol().getCurrentPreset ({}); }
    void setSceneIndex (int) override {}
    /** Borel changes bank with the preset it chooses. */
    void requestUserFactory (bool) override {}
    bool applyChain (const std::vector<uint8_t>&, int, int) override { return false; }
    void setRoutingPair (bool, int) override {}
    bool flipRoutingBits (int) override { return false; }
    bool copyCurrentSceneTo (int) override { return false; }

    int knobMode() const override { return LocalUserConfig::knobMode(); }
    juce::StringArray captureNames() const override { return {}; }
    int captureSlotLimit() const override { return 0; }
    int customIRCabinet() const override { return traits::borel.customIRCabinetIndex; }
    int libraryIRCabinet() const override { return -1; }
    int micCabinetLimit() const override { return traits::borel.cabinetModelCount; }

    /** The current preset carries its IR's name; a length beyond the name field means none. */
    bool presetIR (_IRCrcAndName& record) const override
    {
        auto& mm = m();
        if (mm.getEditBufferByte (preset::irNameLengthByte) > traits::borel.irNameLength)
            return false;
        record = {};
        const auto utf8 = mm.getCurrentPresetIRName().toStdString();
        std::memcpy (record.name.data(), utf8.data(), std::min (utf8.size(), record.name.size()));
        return true;
    }

    int irNameLength() const override { return traits::borel.irNameLength; }
    /** The name goes into the edit buffer and to the device; it is kept with the next save. */
    void renamePresetIR (int slot, const juce::String& name) override { protocol().setIRName (name, slot, false); }

    int blockUse (int block) const override { return m().getBlockState (block); }

    void switchBlock (int block, bool on) override
    {
        // Off in the editor keeps the model in the edit buffer, so that switching on brings it
        // back; the use flag and the value sent are one step of the mirror.
        sendCC (block, m().switchBlockInEditor (block, on), 20);
    }
};
} // namespace

std::unique_ptr<EditingDevice> makeBorelEditing()
{
    return std::make_unique<BorelEditing>();
}
} // namespace device

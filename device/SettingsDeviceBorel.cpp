// Borel's edition of the settings facet: its global parameters, and the USB routing and levels
// that travel as controllers 67, 68 and 69.
#include "device/ModelDeviceEditions.h"
#include "device/Operations.h"
#include "device/SettingsDevice.h"
#include "device/WriteRegions.h"
#include "catalogue/DeviceId.h"

#include "protocol/borel/UserDataBorel.h"
#include "protocol/codec/FramingB.h"
#include "protocol/codec/WriteLists.h"

namespace device
{
namespace
{
/** The USB controllers, each with its global parameter byte. */
struct UsbRow { SettingsDevice::Usb which; int controller; int byte; };
constexpr UsbRow usbRows[] = {
    { SettingsDevice::Usb::routing, framingB::controller::usbRouting, framingB::global::usbRouting },
    { SettingsDevice::Usb::record, framingB::controller::usbRecord, framingB::global::usbRecord },
    { SettingsDevice::Usb::playback, framingB::controller::usbPlayback, framingB::global::usbPlayback },
};
/** The pause after each USB controller, ms. */
constexpr int usbWaitMs = 20;

const UsbRow& rowOf (SettingsDevice::Usb which)
{
    for (auto& r : usbRows)
        if (r.which == which)
            return r;
    return usbRows[0];
}

class BorelSettings final : public SettingsDevice
{
public:
    int blockSize() const override { return framingB::globalParameterSize; }
    int blockByte (int index) const override
    {
        return index >= 0 && index < framingB::globalParameterSize ? (int) m().getGlobalParameter (index) : -1;
    }
    std::vector<uint8_t> block() const override
    {
        const auto g = m().getGlobalParameters();
        return { g.begin(), g.end() };
    }
    /** The global parameters reach the device as the controllers that carry them. */
    bool editBlock (const std::vector<SettingsEdit>&) override { return false; }
    void writeBlock() override {}

    int ccOfEntry (int) const override { return -1; }

    juce::String firmwareVersion() const override { return {}; }
    int cpuLoad (int) const override { return 0; }
    bool askCpuLoad (std::function<void()>) override { return false; }

    std::vector<uint8_t> currentScene() const override { return {}; }
    int sceneByte (int) const override { return 0; }
    bool setSceneBytes (int, const uint8_t*, size_t) override { return false; }
    bool setSceneByte (int, uint8_t) override { return false; }
    bool setSceneByteInAllScenes (int, uint8_t, int) override { return false; }
    bool setSceneBits (int, uint8_t, uint8_t) override { return false; }
    void copyPedalsToAllScenes() override {}
    void readPedals() override {}
    void writePedals() override {}

    std::vector<uint8_t> midiMap() const override { return {}; }
    int entrySceneByte (int) const override { return 0; }
    bool applyMidiMap (const std::vector<uint8_t>&) override { return false; }

    int usb (Usb which) const override { return m().getGlobalParameter (rowOf (which).byte); }

    bool isUsbController (int controller) const override
    {
        for (auto& r : usbRows)
            if (r.controller == controller)
                return true;
        return false;
    }

    void sendUsb (Usb which, int value) override { sendController (rowOf (which).controller, value, usbWaitMs); }

    void storeUsb (int routing, int record, int playback) override
    {
        auto& g = m();
        const auto before = usbBytes();
        g.setGlobalParameter (rowOf (Usb::routing).byte, (uint8_t) routing);
        g.setGlobalParameter (rowOf (Usb::record).byte, (uint8_t) record);
        g.setGlobalParameter (rowOf (Usb::playback).byte, (uint8_t) playback);
        // The three controllers are a settings write of their own until they have gone out,
        // after the operation that runs, if one does; they carry the values stored when they
        // go out, one settings byte each, in this order. Cut by a lost connection, the write is
        // judged from the global parameters as the connect read them again.
        operationsFor (DEVICE_ID_BOREL).queueWhenIdleWith (Operations::Kind::settingsWrite, [before] {
            std::vector<int> bytes;
            for (auto& r : usbRows)
                bytes.push_back (r.byte);
            RegionReads reads;
            reads.now = [] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
                if (w.area != writecheck::Written::Area::settings || w.offset >= (size_t) framingB::globalParameterSize)
                    return std::nullopt;
                return std::vector<uint8_t> { m().getGlobalParameter ((int) w.offset) };
            };
            return writesReport (writelist::settingsControllers (bytes, before, usbBytes()), reads);
        }, [this] {
            for (auto& r : usbRows)
                sendUsb (r.which, usb (r.which));
        });
    }

private:
    static UserDataBorel& m() { return *UserDataBorel::GetInstancePtr(); }

    /** The USB settings bytes, in the order their controllers go. */
    static std::vector<uint8_t> usbBytes()
    {
        std::vector<uint8_t> bytes;
        for (auto& r : usbRows)
            bytes.push_back (m().getGlobalParameter (r.byte));
        return bytes;
    }
};
} // namespace

std::unique_ptr<SettingsDevice> makeBorelSettings()
{
    return std::make_unique<BorelSettings>();
}
} // namespace device

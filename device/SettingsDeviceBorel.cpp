// Borel's edition of the settings facet: its global parameters, and the USB routing and levels
// that travel as controllers 67, 68 and 69.
#include "device/ModelDeviceEditions.h"
#include "device/Operations.h"
#include "device/SettingsDevice.h"
#include "catalogue/DeviceId.h"

#include "protocol/borel/UserDataBorel.h"
#include "protocol/codec/FramingB.h"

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
    void sendController (int controller, int value, int waitMs) override
    {
        if (controller < 0 || controller > 127)
            return;
        if (auto* io = port())
            io->addControllerEvent (controller, value, waitMs);
    }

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
        g.setGlobalParameter (rowOf (Usb::routing).byte, (uint8_t) routing);
        g.setGlobalParameter (rowOf (Usb::record).byte, (uint8_t) record);
        g.setGlobalParameter (rowOf (Usb::playback).byte, (uint8_t) playback);
        // The three controllers are a settings write of their own until they have gone out,
        // after the operation that runs, if one does; they carry the values stored when they
        // go out. Cut by a lost connection, the write is told from the global parameters as
        // the connect read them again.
        const std::vector<uint8_t> sent { (uint8_t) routing, (uint8_t) record, (uint8_t) playback };
        operationsFor (DEVICE_ID_BOREL).queueWhenIdle (Operations::Kind::settingsWrite, Operations::CutReport::judged ([sent] {
            return Operations::holdsOf ({}, sent, { m().getGlobalParameter (rowOf (Usb::routing).byte), m().getGlobalParameter (rowOf (Usb::record).byte),
                                                    m().getGlobalParameter (rowOf (Usb::playback).byte) });
        }), [this] {
            for (auto which : { Usb::routing, Usb::record, Usb::playback })
                sendUsb (which, usb (which));
        });
    }

private:
    static UserDataBorel& m() { return *UserDataBorel::GetInstancePtr(); }
};
} // namespace

std::unique_ptr<SettingsDevice> makeBorelSettings()
{
    return std::make_unique<BorelSettings>();
}
} // namespace device

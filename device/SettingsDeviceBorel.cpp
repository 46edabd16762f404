// Borel's edition of the settings facet: its global parameters, and the USB routing and levels
// that travel as controllers 67, 68 and 69.
#include "device/ModelDeviceEditions.h"
#include "device/Operations.h"
#include "device/SettingsDevice.h"
#include "device/WriteRegions.h"
#include "catalogue/DeviceId.h"

#include "link/DeviceTime.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/RequestHold.h"
#include "protocol/WriteConfirmation.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/codec/FramingB.h"
#include "protocol/codec/WriteLists.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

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
/** How long the USB settings rest after the last one sent before they are read back, ms of
    device time: a fader drag sends a controller at every step, and one read follows its end. */
constexpr int usbSettleMs = 250;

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

    int usbController (Usb which) const override { return rowOf (which).controller; }

    void sendUsb (Usb which, int value) override
    {
        auto* io = port();
        if (io == nullptr || value < 0 || value > 127)
            return;
        const auto before = usbBytes();
        sendNow (rowOf (which), value);
        noteSent (rowOf (which).byte, before);
    }

    void storeUsb (int routing, int record, int playback) override
    {
        auto& g = m();
        const auto before = usbBytes();
        g.storeUsbSetting (rowOf (Usb::routing).byte, (uint8_t) routing);
        g.storeUsbSetting (rowOf (Usb::record).byte, (uint8_t) record);
        g.storeUsbSetting (rowOf (Usb::playback).byte, (uint8_t) playback);
        // The three controllers are a settings write of their own until the device's global
        // parameters were read back after them, after the operation that runs, if one does;
        // they carry the values stored when they go out, one settings byte each, in this order.
        // Cut by a lost connection, the write is judged from the global parameters as the
        // connect read them again.
        operationsFor (DEVICE_ID_BOREL).queueWhenIdleWith (Operations::Kind::settingsWrite, [before] {
            return reportOf (allBytes(), before);
        }, [this, before, weak = std::weak_ptr<Run> (run)] {
            auto r = weak.lock();
            if (r == nullptr)
                return;
            // A run of single changes still waiting for its read joins this one: this read
            // follows every controller sent.
            if (! r->active)
                *r = Run { true, false, r->sends, before, {}, {}, {}, {} };
            r->bytes = allBytes();
            r->hold = RequestHold::current();
            ++r->sends;
            for (auto& row : usbRows)
                sendNow (row, usb (row.which));
            queueRead (r);
        });
    }

private:
    static UserDataBorel& m() { return *UserDataBorel::GetInstancePtr(); }
    static KivMidiTransmissionBorel& protocol() { return *KivMidiTransmissionBorel::GetInstancePtr(); }
    static Operations& ops() { return operationsFor (DEVICE_ID_BOREL); }

    /** A run of USB settings sent one by one (a fader drag, a routing click, Cancel), or the
        three of OK, until the global parameters read back after its last one were judged. The
        controllers are answered by nothing, so the run is a settings write of its own from its
        first controller (where no other operation runs then; else from when its read can go),
        and ends with its read-back. Message thread. */
    struct Run
    {
        bool active = false;
        bool reading = false;          ///< a read-back is on its way
        int sends = 0;                 ///< controllers sent in the run so far
        std::vector<uint8_t> before;   ///< the USB settings as the program knew them before the run
        std::vector<uint8_t> shown;    ///< the USB settings in the program when its read-back was asked
        std::vector<int> bytes;        ///< the global bytes the run sent, in the order first sent
        Operations::Ticket ticket;     ///< the run's own operation, where it could start one
        std::shared_ptr<void> hold;    ///< the operation the run's read-back belongs to
    };
    const std::shared_ptr<Run> run = std::make_shared<Run>();
    /** The run's confirmations under way (their delayed steps die with the facet). */
    TransferRuns confirmations;

    /** The device's answer to a read-back, taken on the MIDI input thread. */
    struct Answer
    {
        std::mutex lock;
        std::optional<framingB::GlobalParameters> block;
    };

    static std::vector<int> allBytes()
    {
        std::vector<int> bytes;
        for (auto& r : usbRows)
            bytes.push_back (r.byte);
        return bytes;
    }

    /** What a write of the USB bytes `bytes` (their values before it: `before`, all three)
        leaves, judged from the global parameters after a reconnect. */
    static Operations::CutReport reportOf (const std::vector<int>& bytes, const std::vector<uint8_t>& before)
    {
        std::vector<uint8_t> was, sent;
        for (int b : bytes)
        {
            const size_t u = (size_t) (b - framingB::global::usbRouting);
            was.push_back (u < before.size() ? before[u] : 0);
            sent.push_back (m().getGlobalParameter (b));
        }
        RegionReads reads;
        reads.now = [] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
            if (w.area != writecheck::Written::Area::settings || w.offset >= (size_t) framingB::globalParameterSize)
                return std::nullopt;
            return std::vector<uint8_t> { m().getGlobalParameter ((int) w.offset) };
        };
        return writesReport (writelist::settingsControllers (bytes, was, sent), reads);
    }

    /** Sends one USB controller with `value`, which the program now awaits from the device. */
    void sendNow (const UsbRow& row, int value)
    {
        m().sendUsbSetting (row.byte, (uint8_t) value);
        sendController (row.controller, value, usbWaitMs);
    }

    /** A single USB controller went out: it joins the run, and the run's read-back waits until
        the settings have rested. */
    void noteSent (int byte, const std::vector<uint8_t>& before)
    {
        auto& r = *run;
        if (! r.active)
        {
            r = Run { true, false, r.sends, before, {}, {}, {}, {} };
            r.ticket = ops().tryStart (Operations::Kind::settingsWrite, reportOf ({ byte }, before));
            r.hold = r.ticket.hold();
        }
        if (std::find (r.bytes.begin(), r.bytes.end(), byte) == r.bytes.end())
            r.bytes.push_back (byte);
        ++r.sends;
        if (r.ticket)
            r.ticket.whenCut (reportOf (r.bytes, r.before));
        settleThenRead();
    }

    /** Reads back once no further controller of the run has gone out for usbSettleMs. */
    void settleThenRead()
    {
        juce::Timer::callAfterDelay (juce::KivDeviceTime::scaled (usbSettleMs), [this, weak = std::weak_ptr<Run> (run), at = run->sends] {
            auto r = weak.lock();
            // A later controller waits on; a read on its way is judged first (and then waits).
            if (r == nullptr || ! r->active || r->sends != at || r->reading)
                return;
            if (r->hold != nullptr)
            {
                const RequestHold hold (r->hold);
                queueRead (r);
                return;
            }
            // The run started beside another operation: its read-back waits for that one's end
            // and runs as a settings write, which no other operation interrupts.
            ops().queueWhenIdleWith (Operations::Kind::settingsWrite, [weak] {
                auto again = weak.lock();
                return again != nullptr ? reportOf (again->bytes, again->before) : reportOf ({}, {});
            }, [this, weak] {
                if (auto again = weak.lock(); again != nullptr && again->active && ! again->reading)
                {
                    again->hold = RequestHold::current();
                    queueRead (again);
                }
            }, [this, weak] {
                if (auto again = weak.lock(); again != nullptr && again->active)
                    settleThenRead();
            });
        });
    }

    /** Confirms the controllers of the run sent so far: the global parameters are read back
        once behind them (the link sends in order) and judged with the run's write list. The
        mirror takes the answer by its read rule (a USB value the user changed or stored since
        the read was asked stays the user's); nothing is sent again: a block without what was
        sent, read twice, tells that the device lacks it, no block that it is not known, and
        either way the panel shows what the device holds. */
    void queueRead (const std::shared_ptr<Run>& r)
    {
        r->reading = true;
        r->shown = usbBytes();
        const int asked = r->sends;
        std::vector<uint8_t> was, sent;
        for (int b : r->bytes)
        {
            const size_t u = (size_t) (b - framingB::global::usbRouting);
            was.push_back (u < r->before.size() ? r->before[u] : 0);
            sent.push_back (m().getGlobalParameter (b));
        }
        auto answer = std::make_shared<Answer>();
        WriteConfirmation::Steps s;
        // The controllers have gone already, and nothing answers them.
        s.send = [] (std::function<void()> answered) { answered(); };
        s.list = [list = writelist::settingsControllers (r->bytes, was, sent)] { return list; };
        s.reads.queue = [answer] (const writecheck::Written&) {
            {
                const std::lock_guard<std::mutex> l (answer->lock);
                answer->block.reset();
            }
            m().askUsbReadBack();
            protocol().readGlobalParameters ([answer] (const framingB::GlobalParameters& g) {
                const std::lock_guard<std::mutex> l (answer->lock);
                answer->block = g;
            });
        };
        // The read's answer names nothing either: an earlier read's, come again in its place,
        // reads the same. A block without what was sent is read once more before the doubt is
        // told.
        s.rereadSource = [queue = s.reads.queue] { queue ({}); };
        s.reads.now = [answer] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
            std::optional<framingB::GlobalParameters> read;
            {
                const std::lock_guard<std::mutex> l (answer->lock);
                read = answer->block;
            }
            if (! read.has_value() || w.area != writecheck::Written::Area::settings || w.offset >= read->size())
                return std::nullopt;
            // A value the user sent again since the read was asked is the next read's to judge:
            // where every value still awaited reads back, the run holds what it sent.
            if (m().usbSettingsHold (*read))
                return w.bytes.sent;
            return std::vector<uint8_t> { (*read)[w.offset] };
        };
        s.open = [hold = r->hold] (const std::function<void()>& fn) {
            const RequestHold h (hold);
            fn();
        };
        // Cut by a lost connection: its news tells what the device holds after the reconnect.
        // Gone without an operation to tell it: the connect reads what the device holds.
        s.cut = [this] { return ops().cutByLostConnection() || ! linkOpen(); };
        s.ended = [this, weak = std::weak_ptr<Run> (r), asked] (std::optional<writecheck::Ending> e) {
            auto again = weak.lock();
            if (again == nullptr)
                return;
            again->reading = false;
            if (! e)
                return finish (*again);
            m().endUsbReadBack();
            if (usbBytes() != again->shown)
                juce::KivMessageManager::postNotification (NOTIFY_SYSTEM_SETTINGS, nullptr, 0);
            // Sent again since the read was asked: the run reads once more after those.
            if (again->sends != asked)
                return settleThenRead();
            finish (*again);
        };
        WriteConfirmation::start (confirmations, std::move (s));
    }

    static void finish (Run& r)
    {
        auto ticket = std::move (r.ticket);
        r = Run { false, false, r.sends, {}, {}, {}, {}, {} };
        ticket.finish();
    }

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

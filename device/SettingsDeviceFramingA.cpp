// The framing-A editions of the settings, drum and looper, and boot picture facets: they reach
// the model's protocol object and data mirror each time they are used.
#include "device/ModelDeviceEditions.h"
#include "device/FramingAInstances.h"
#include "device/BootPictureDevice.h"
#include "device/DrumLoopDevice.h"
#include "device/MirrorReads.h"
#include "device/SettingsDevice.h"
#include "device/WriteRegions.h"

#include "protocol/codec/FramingARequests.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "protocol/WriteConfirmation.h"

#include <atomic>
#include <memory>

namespace device
{
namespace
{
using Kind = Operations::Kind;

/** The settings write's pause after it, and that of the MIDI map (neither has an answer). */
constexpr int midiMapWaitMs = 1000;
/** The bytes of the boot picture each chunk carries. */
constexpr size_t bootPictureChunkBytes = 128;

class FramingASettings final : public SettingsDevice
{
public:
    FramingASettings (int id, Operations& operations) : deviceId (id), ops (operations) {}

    int blockSize() const override { return m().traits.systemSettingsSize; }
    int blockByte (int index) const override { return m().getSystemSettingsByte (index); }
    std::vector<uint8_t> block() const override { return m().getSystemSettings(); }

    bool editBlock (const std::vector<SettingsEdit>& edits) override
    {
        std::vector<UserDataFramingA::SettingsEdit> e;
        e.reserve (edits.size());
        for (auto& x : edits)
            e.push_back ({ x.index, x.value, x.mask });
        // What the device holds, as far as the program knows, until the write that carries the
        // edits goes out.
        if (! beforeEdits->has_value())
            *beforeEdits = m().getSystemSettings();
        return m().editSystemSettings (e);
    }

    void writeBlock() override
    {
        // One write waits at a time; it takes the block when it goes out, so later changes
        // ride on it.
        if (std::exchange (*writeWaiting, true))
            return;
        // The block goes out as it is when the write is sent, over what the device held before
        // the edits it carries; cut by a lost connection, the write is judged from the block as
        // the connect read it again.
        ops.queueWhenIdleWith (Kind::settingsWrite, [this, before = beforeEdits] {
            const auto sent = m().getSystemSettings();
            return reportOf (writelist::settingsBlock (before->value_or (sent), sent));
        }, [this, waiting = writeWaiting, before = beforeEdits]
        {
            *waiting = false;
            const auto was = *before;
            before->reset();
            auto* p = framingAProtocol (deviceId);
            if (p == nullptr)
                return;
            // The device answers the write with 14 03, which names nothing: the answer to an
            // earlier write, come late, reads the same. The block is read back after it, and
            // the program's block takes the device's but for what the user changed since the
            // write took it (the next write carries that). Fields the device does not hold as
            // sent are not sent again: the user is told so, and the panels show the device's
            // values. The operation runs until the result is told.
            const auto sent = m().takeSystemSettingsToSend();
            const auto list = writelist::settingsBlock (was.value_or (sent), sent);
            confirm ([p, sent] (std::function<void()> answered) {
                p->setSystemSet (sent, answeredBy (std::move (answered)));
            }, list, [keep = RequestHold::current()] (const std::function<void()>& fn) {
                const RequestHold hold (keep);
                fn();
            }, {});
        }, [waiting = writeWaiting]
        {
            // Refused as busy (an operation started just as the wait ended): nothing went out.
            // The edits stay in the block over what the device held before them, and the next
            // change writes them all.
            *waiting = false;
        });
    }

    int ccOfEntry (int entry) const override { return entry < 0 ? -1 : m().getCCOfEntry (entry); }

    juce::String firmwareVersion() const override { return m().getVersion(); }
    int cpuLoad (int which) const override { return which == 1 ? m().getCPU1() : m().getCPU2(); }

    bool askCpuLoad (std::function<void()> settled) override
    {
        auto* p = framingAProtocol (deviceId);
        if (p == nullptr)
            return false;
        p->getCPU ([settled = std::move (settled)] (int, void*, unsigned long) { if (settled) settled(); });
        return true;
    }

    std::vector<uint8_t> currentScene() const override { return m().getCurrentSceneBytes(); }
    int sceneByte (int index) const override { return m().getCurrentSceneByte (index); }
    bool setSceneBytes (int first, const uint8_t* bytes, size_t count) override { return m().setCurrentSceneBytes (first, bytes, count); }
    bool setSceneByte (int index, uint8_t value) override { return m().setCurrentSceneByte (index, value); }
    bool setSceneByteInAllScenes (int index, uint8_t value, int companion) override { return m().setByteInAllScenes (index, value, companion); }
    bool setSceneBits (int index, uint8_t value, uint8_t mask) override { return m().setCurrentSceneBits (index, value, mask); }
    void copyPedalsToAllScenes() override { m().syncPresetGroup (SYNC_SCENE_PEDAL); }

    void readPedals() override
    {
        if (auto* p = framingAProtocol (deviceId))
            p->getPedalSet();
    }

    void writePedals() override
    {
        if (auto* p = framingAProtocol (deviceId))
            p->setPedalSet();
    }

    std::vector<uint8_t> midiMap() const override { return m().getCCTable(); }
    int entrySceneByte (int entry) const override { return m().getEntrySceneByte (entry); }

    bool applyMidiMap (const std::vector<uint8_t>& table) override
    {
        if (table.size() != m().getCCTable().size())
            return false;
        auto* io = port();
        if (io == nullptr)
            return m().editCCTable (table);
        // Refused while another operation runs, with nothing changed. Program and device take
        // the new map at the same point of the queue; the write is an operation until it has
        // gone out.
        const auto before = m().getCCTable();
        auto ticket = ops.start (Kind::midiMapApply, reportOf (writelist::controllerTable (before, table)));
        if (! ticket)
            return false;
        // Stamped: a read of the table out now answers without it, and keeps it.
        m().editCCTable (table);
        const auto message = framingA::request::setMidiPara (table.data(), table.size());
        // The device answers the table with nothing: whether it took it is known only from the
        // table read back, which the program's copy then takes. A table the device does not hold
        // is not sent again; the user is told so, and the panel shows the device's table.
        const auto list = writelist::controllerTable (before, table);
        confirm ([io, message] (std::function<void()> answered) {
            io->addOutputMessageFromData (message.data(), (int) message.size(), nullptr, [] (int, void*, unsigned long) {}, midiMapWaitMs);
            // No answer is due: the write is as answered as it will be once it has gone.
            answered();
        }, list, [ticket] (const std::function<void()>& fn) {
            const Operations::Ticket::Open open (ticket);
            fn();
        }, [ticket] (std::optional<writecheck::Ending> e) mutable {
            if (e)
                ticket.told();
            ticket.finish();
        });
        return true;
    }

    int usb (Usb) const override { return 0; }
    bool isUsbController (int) const override { return false; }
    int usbController (Usb) const override { return -1; }
    void sendUsb (Usb, int) override {}
    void storeUsb (int, int, int) override {}

private:
    UserDataFramingA& m() const { return *framingAMirror (deviceId); }

    using Completion = KivMidiTransmissionFramingA::Completion;

    /** `answered` as the protocol object's completion: it runs when the device answers. */
    static Completion answeredBy (std::function<void()> answered)
    {
        return [answered = std::move (answered)] (int type, void*, unsigned long) {
            if (type > 0)
                answered();
        };
    }

    /** Confirms a write whose answer names nothing of what the device took (an earlier
        write's answer, come late, reads the same) through the confirmation step: `send` queues
        it, `list` is what it writes, each of its regions is read back once and judged; a write
        the device does not hold is not sent again. `open` runs a step with the operation's
        holds open; `ended` learns the ending (nothing: a lost connection cut it). Message
        thread. */
    void confirm (std::function<void (std::function<void()> answered)> send, writelist::List list,
                  std::function<void (const std::function<void()>&)> open, std::function<void (std::optional<writecheck::Ending>)> ended)
    {
        auto* p = framingAProtocol (deviceId);
        if (p == nullptr)
            return;
        // What each read brought, by area: nothing until its answer came.
        struct Answered
        {
            std::atomic<bool> settings { false }, table { false };
        };
        auto read = std::make_shared<Answered>();
        WriteConfirmation::Steps s;
        s.send = std::move (send);
        s.list = [list = std::move (list)] { return list; };
        s.reads.queue = [p, read] (const writecheck::Written& w) {
            auto& flag = w.area == writecheck::Written::Area::settings ? read->settings : read->table;
            flag = false;
            Completion done = [read, &flag] (int type, void*, unsigned long) {
                if (type > 0)
                    flag = true;
            };
            if (w.area == writecheck::Written::Area::settings)
                p->readBackSystemSet (std::move (done));
            else if (w.area == writecheck::Written::Area::controllerTable)
                p->getMidiPara (std::move (done));
        };
        s.reads.now = [this, read] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
            if (w.area == writecheck::Written::Area::settings)
            {
                if (! read->settings)
                    return std::nullopt;
                // What the user changed since the write took the block stays the user's in the
                // program's block: those bits are the next write's, and judge nothing here.
                if (m().systemSettingsHold (w.bytes.sent))
                    return w.bytes.sent;
                return m().getSystemSettings();
            }
            if (w.area == writecheck::Written::Area::controllerTable && read->table)
                return m().getCCTable();
            return std::nullopt;
        };
        s.open = std::move (open);
        s.cut = [this] { return ops.cutByLostConnection(); };
        s.ended = std::move (ended);
        WriteConfirmation::start (confirmations, std::move (s));
    }

    /** What a lost connection left of a write of `list`, judged from what the connect reads. */
    Operations::CutReport reportOf (writelist::List list) const
    {
        auto* p = framingAProtocol (deviceId);
        return p != nullptr ? writesReport (std::move (list), framingAReads (m(), *p)) : writesReport (std::move (list), {});
    }

    const int deviceId;
    Operations& ops;
    /** The confirmations under way (their delayed steps die with the facet). */
    TransferRuns confirmations;
    std::shared_ptr<bool> writeWaiting = std::make_shared<bool> (false);
    /** The block before the edits the next write carries; nothing while none waits. */
    std::shared_ptr<std::optional<std::vector<uint8_t>>> beforeEdits = std::make_shared<std::optional<std::vector<uint8_t>>>();
};

//==============================================================================
class FramingADrumLoop final : public DrumLoopDevice
{
public:
    explicit FramingADrumLoop (int id) : deviceId (id) {}

    int drumByte (int index) const override { return m().getDrumByte (index); }
    int loopByte (int index) const override { return m().getLoopByte (index); }
    bool setDrumByte (int index, uint8_t value) override { return m().setDrumByte (index, value); }
    bool setLoopByte (int index, uint8_t value) override { return m().setLoopByte (index, value); }

    void writeDrum() override
    {
        if (auto* p = framingAProtocol (deviceId))
            p->setDrum();
    }

    void writeLoop() override
    {
        if (auto* p = framingAProtocol (deviceId))
            p->setLoop();
    }

    void send (Control control, int value, int waitMs) override
    {
        const int cc = device::ccEntry (m(), entryOf (control));
        if (cc < 0)
            return;
        if (auto* io = port())
            io->addControllerEvent (cc, value, waitMs);
    }

    std::optional<Control> controlOf (int controller) const override
    {
        for (auto c : { Control::drumOn, Control::drumStyle, Control::drumLevel, Control::loopState, Control::loopLevel })
            if (controller >= 0 && device::ccEntry (m(), entryOf (c)) == controller)
                return c;
        return std::nullopt;
    }

private:
    UserDataFramingA& m() const { return *framingAMirror (deviceId); }

    int entryOf (Control c) const
    {
        const auto& cc = m().traits.cc;
        switch (c)
        {
            case Control::drumOn:    return cc.drumOnEntry;
            case Control::drumStyle: return cc.drumStyleEntry;
            case Control::drumLevel: return cc.drumLevelEntry;
            case Control::loopState: return cc.loopStateEntry;
            case Control::loopLevel: return cc.loopLevelEntry;
        }
        return -1;
    }

    const int deviceId;
};

//==============================================================================
class FramingABootPicture final : public BootPictureDevice
{
public:
    FramingABootPicture (int id, Operations& operations, SettingsDevice& settingsPart)
        : deviceId (id), ops (operations), settings (settingsPart)
    {
    }

    /** Byte 5 of the system settings block. */
    static constexpr int choiceByte = 5;

    int choice() const override { return settings.blockByte (choiceByte); }

    void choose (bool user) override
    {
        if (settings.editBlock ({ { choiceByte, (uint8_t) (user ? 1 : 0) } }))
            settings.writeBlock();
    }

    Start upload (std::vector<uint8_t> data) override
    {
        auto* p = framingAProtocol (deviceId);
        if (p == nullptr)
            return Start::failed;
        // The device reports nothing of its picture: what an upload cut by a lost connection
        // left cannot be read back.
        const auto chunks = (int) ((data.size() + bootPictureChunkBytes - 1) / bootPictureChunkBytes);
        auto ticket = ops.start (Kind::bootPicture, writesReport (writelist::bootPicture (data, chunks), framingAReads (*framingAMirror (deviceId), *p)));
        if (! ticket)
            return Start::busy;
        // The upload keeps the operation until its last chunk is answered or it stops.
        const Operations::Ticket::Open open (ticket);
        return p->uploadBootPicture (std::move (data)) ? Start::started : Start::failed;
    }

    void cancel() override
    {
        if (auto* p = framingAProtocol (deviceId))
            p->cancelBootPicture();
    }

    bool uploading() const override
    {
        auto* p = framingAProtocol (deviceId);
        return p != nullptr && p->isBootPictureUploading();
    }

private:
    const int deviceId;
    Operations& ops;
    SettingsDevice& settings;
};
} // namespace

std::unique_ptr<SettingsDevice> makeFramingASettings (int deviceId, Operations& ops)
{
    return std::make_unique<FramingASettings> (deviceId, ops);
}

std::unique_ptr<DrumLoopDevice> makeFramingADrumLoop (int deviceId)
{
    return std::make_unique<FramingADrumLoop> (deviceId);
}

std::unique_ptr<BootPictureDevice> makeFramingABootPicture (int deviceId, Operations& ops, SettingsDevice& settings)
{
    return std::make_unique<FramingABootPicture> (deviceId, ops, settings);
}
} // namespace device

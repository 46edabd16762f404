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
            before->reset();
            auto* p = framingAProtocol (deviceId);
            if (p == nullptr)
                return;
            // The device answers the write with 14 03, which names nothing: the answer to an
            // earlier write, come late, reads the same. The block is read back after it, and
            // the program's block takes the device's but for what the user changed since the
            // write took it (the next write carries that). Fields the device does not hold as
            // sent are not sent again: the user is told the write may not have completed, and
            // the panels show the device's values.
            const auto sent = m().takeSystemSettingsToSend();
            // The operation runs until the result is told.
            writeThenReadBack ([p, &sent] (Completion read) {
                p->setSystemSet (sent);
                p->readBackSystemSet (std::move (read));
            }, [this, sent] { return m().systemSettingsHold (sent); }, [keep = RequestHold::current()] (bool) {});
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
            return m().setCCTable (table);
        // Refused while another operation runs, with nothing changed. Program and device take
        // the new map at the same point of the queue; the write is an operation until it has
        // gone out.
        auto ticket = ops.start (Kind::midiMapApply, reportOf (writelist::controllerTable (m().getCCTable(), table)));
        if (! ticket)
            return false;
        m().setCCTable (table);
        const auto message = framingA::request::setMidiPara (table.data(), table.size());
        // The device answers the table with nothing: whether it took it is known only from the
        // table read back, which the program's copy then takes. A table the device does not hold
        // is not sent again; the user is told the write may not have completed, and the panel
        // shows the device's table.
        const Operations::Ticket::Open open (ticket);
        writeThenReadBack ([this, io, &message] (Completion read) {
            io->addOutputMessageFromData (message.data(), (int) message.size(), nullptr, [] (int, void*, unsigned long) {}, midiMapWaitMs);
            if (auto* p = framingAProtocol (deviceId))
                p->getMidiPara (std::move (read));
        }, [this, table] { return m().getCCTable() == table; }, [ticket] (bool held) mutable {
            if (held)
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

    /** Sends a write whose answer names nothing of what the device took (an earlier write's
        answer, come late, reads the same) and, right behind it, a read of what it wrote: `send`
        queues both, handing the read `read`, which learns its answer. Once the read has been
        answered or dropped (message thread), `holds` says whether the program's copy, as the
        read left it, shows the write held; a read unanswered or a write not held is not sent
        again: the user is told it may not have completed. `ended` then learns whether it was
        held. A connection lost meanwhile leaves the telling to the reconnect (`ended` learns
        false). The requests carry the holds open on this thread. */
    void writeThenReadBack (const std::function<void (Completion read)>& send, std::function<bool()> holds, std::function<void (bool held)> ended)
    {
        auto read = std::make_shared<std::atomic<bool>> (false);
        Operations::afterReads ([&send, read] {
            send ([read] (int type, void*, unsigned long) {
                if (type > 0)
                    read->store (true);
            });
        }, [this, read, holds = std::move (holds), ended = std::move (ended)] {
            if (ops.cutByLostConnection())
                return ended (false);
            const bool held = read->load() && holds();
            if (! held)
                ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
            ended (held);
        });
    }

    /** What a lost connection left of a write of `list`, judged from what the connect reads. */
    Operations::CutReport reportOf (writelist::List list) const
    {
        auto* p = framingAProtocol (deviceId);
        return p != nullptr ? writesReport (std::move (list), framingAReads (m(), *p)) : writesReport (std::move (list), {});
    }

    const int deviceId;
    Operations& ops;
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

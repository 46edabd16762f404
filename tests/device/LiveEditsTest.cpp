#include <gtest/gtest.h>
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/ModelDevice.h"
#include "device/SettingsDevice.h"
#include "device/SideListSource.h"
#include "device/ToolbarDevice.h"
#include "catalogue/DeviceId.h"
#include "catalogue/ModelCatalogueData.h"
#include "link/KivMidi.h"
#include "link/MidiPortBackend.h"
#include "protocol/ProtocolHost.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/codec/LiveEdits.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "widgets/WidgetDataMirror.h"
#include "support/TestSupport.h"

#include <functional>
#include <mutex>

// The edits a swap or a Save sends again are rebuilt from the edited preset against the stored
// one. Each kind of live edit is made here through the program's own road (the editing panel's,
// the toolbar's, the volume bar's, the pedal panel's), and what leaves the port must be exactly
// what the list rebuilds from the edit buffer; an edit no live message sets is told instead.

namespace liveedits
{
/** A failed comparison shows the message as it leaves the port. */
void PrintTo (const Message& m, std::ostream* os)
{
    for (auto b : m.wire())
        *os << juce::String::toHexString (b).paddedLeft ('0', 2) << ' ';
    if (m.answered)
        *os << "(answered)";
}
} // namespace liveedits

namespace liveeditstest
{
using Bytes = std::vector<uint8_t>;

/** What the program writes to a virtual output port, opened as the port object's output. */
class Capture
{
public:
    Capture()
    {
        backend = std::dynamic_pointer_cast<juce::VirtualMidiPortBackend> (juce::MidiPortBackend::getDefault());
        if (backend == nullptr)
        {
            backend = std::make_shared<juce::VirtualMidiPortBackend>();
            juce::MidiPortBackend::setDefault (backend);
        }
        backend->addOutputPort (name, [this] (const juce::MidiMessage& m) {
            const std::lock_guard<std::mutex> sl (lock);
            written.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        }, name);
        // The port object queues only while both its ports are open.
        backend->addInputPort (name, name);
        io = KivMidi::GetInstancePtr()->getMidiIO();
        opened = io->setMidiInput (name, KivMidi::GetInstancePtr()) && io->setMidiOutput (name);
    }

    ~Capture()
    {
        io->removeAllMsgInList();
        io->disConnectDevice (true);
        io->disConnectDevice (false);
        backend->removeInputPort (name);
        backend->removeOutputPort (name);
        backend->waitUntilInputIdle (10000);
        lumen::test::drainMessageThread();
    }

    /** Waits until at least `count` messages have left since the last take, then drops what is
        still queued (a write the device would answer is sent again until it is: nothing answers
        here) and takes what left, each write once. */
    std::vector<Bytes> take (size_t count)
    {
        lumen::test::pumpUntil ([&] { const std::lock_guard<std::mutex> sl (lock); return written.size() >= count; }, 5000);
        io->removeAllMsgInList();
        const std::lock_guard<std::mutex> sl (lock);
        std::vector<Bytes> taken;
        for (auto& w : std::exchange (written, {}))
            if (taken.empty() || taken.back() != w)
                taken.push_back (std::move (w));
        return taken;
    }

    bool opened = false;

private:
    const juce::String name { "Live edit capture" };
    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    juce::KIV_MIDI_IO* io = nullptr;
    std::mutex lock;
    std::vector<Bytes> written;
};

std::vector<Bytes> wires (const liveedits::Edits& edits)
{
    std::vector<Bytes> all;
    for (const auto& m : edits.messages)
        all.push_back (m.wire());
    return all;
}

/** A stored preset group of the model, every byte a plain value, no two neighbours alike, and
    no scene like another. */
Bytes storedGroup (const FramingATraits& t)
{
    Bytes g ((size_t) t.groupSize());
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = (uint8_t) ((i * 7 + i / (size_t) t.scene.size * 3 + 1) % 100);
    return g;
}

uint8_t other (uint8_t v, int modulo) { return (uint8_t) ((v + 1) % modulo == v ? (v + 2) % modulo : (v + 1) % modulo); }

//==============================================================================
/** One kind of live edit of a framing-A model, made through the road the program edits it by. */
struct FramingAKind
{
    const char* name;
    std::function<bool (const FramingATraits&)> has;
    std::function<void (device::ModelDevice&, UserDataFramingA&, const Bytes& stored)> edit;
};

int ccOf (UserDataFramingA& m, int entry) { return m.getCCOfEntry (entry); }
uint8_t storedByte (const UserDataFramingA& m, const Bytes& stored, int byte)
{
    return stored[(size_t) (m.getCurrentSceneIndex() * m.traits.scene.size + byte)];
}

/** A control change as a page control sends it: stored, then queued. */
void knob (device::ModelDevice& d, int cc, int value)
{
    d.editing()->storeCC (cc, value);
    d.editing()->sendCC (cc, value, 20);
}

/** An entry of the CC table as the volume bar and the footswitch and pedal panels send it. */
void entry (device::ModelDevice& d, int cc, int value)
{
    d.widgetMirror().setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) value);
    d.widgetMirror().sendControlChange (cc, value, 5);
}

const std::vector<FramingAKind>& framingAKinds()
{
    static const std::vector<FramingAKind> kinds {
        { "block switched off", [] (auto&) { return true; },
          [] (auto& d, auto& m, auto& s) { knob (d, ccOf (m, 1), storedByte (m, s, 1) ^ 0x40); } },
        { "block parameter", [] (auto&) { return true; },
          [] (auto& d, auto& m, auto& s) {
              const auto& a = m.traits.cc.areas[1];
              knob (d, ccOf (m, a.firstEntry), (storedByte (m, s, a.firstSceneByte) + 5) & 0x0F);
          } },
        { "footswitch function", [] (auto& t) { return t.cc.footswitchCount > 0; },
          [] (auto& d, auto& m, auto& s) {
              entry (d, ccOf (m, m.traits.cc.footswitchFirstEntry), other (storedByte (m, s, m.traits.scene.footswitchFirst), 10));
          } },
        { "entry stored without notice", [] (auto& t) { return t.silentEntryCount > 0; },
          [] (auto& d, auto& m, auto& s) {
              const auto& e = m.traits.silentEntries[m.traits.silentEntryCount - 1];
              entry (d, ccOf (m, e.entry), other (storedByte (m, s, e.sceneByte), 100));
          } },
        { "master volume", [] (auto& t) { return t.scene.masterVolume >= 0; },
          [] (auto& d, auto& m, auto& s) {
              const auto volume = other (storedByte (m, s, m.traits.scene.masterVolume), 100);
              d.widgetMirror().setCurrentPresetMasterVolume (volume);
              d.widgetMirror().sendControlChange (ccOf (m, m.traits.cc.masterVolumeEntry), volume, 5);
          } },
        { "chain order", [] (auto&) { return true; },
          [] (auto& d, auto& m, auto& s) {
              const int at = m.traits.scene.chainOrder;
              Bytes order;
              for (int i = 0; i < m.traits.chainLength; ++i)
                  order.push_back (storedByte (m, s, at + i));
              std::swap (order[0], order[1]);
              const int routing = m.traits.scene.routing >= 0 ? storedByte (m, s, m.traits.scene.routing) : 0;
              d.editing()->applyChain (order, routing & 1, (routing >> 1) & 1);
          } },
        { "routing pair", [] (auto& t) { return t.hasRoutingPairs; },
          [] (auto& d, auto& m, auto& s) { d.editing()->setRoutingPair (true, (storedByte (m, s, m.traits.scene.routing) & 1) ^ 1); } },
        { "tempo", [] (auto&) { return true; },
          [] (auto& d, auto& m, auto& s) { d.toolbar().setTempo (m.getStoredPreset (m.getCurrentPresetSlot()) == s ? "150" : "151"); } },
        { "pedal", [] (auto& t) { return t.pedalLength() == 5 || t.pedalLength() == 9; },
          [] (auto& d, auto& m, auto& s) {
              Bytes pedal;
              for (int i = 0; i < m.traits.pedalLength(); ++i)
                  pedal.push_back (other (storedByte (m, s, m.traits.scene.pedalFirst + i), 100));
              d.settings()->setSceneBytes (m.traits.scene.pedalFirst, pedal.data(), pedal.size());
              d.settings()->writePedals();
          } },
    };
    return kinds;
}

/** A framing-A model standing on a slot whose stored preset the edit buffer holds, with a CC
    table of its own numbers (entry n: controller n). */
struct FramingAFixture
{
    explicit FramingAFixture (int deviceId)
        : d (*device::forId (deviceId)), m (*device::framingAMirror (deviceId)), asMade (m.traits), stored (storedGroup (m.traits))
    {
        Bytes table ((size_t) m.traits.ccTableSize);
        for (size_t e = 0; e < table.size(); ++e)
            table[e] = (uint8_t) (e < 128 ? e : 0xFF);
        m.setCCTable (table);
        Bytes state ((size_t) m.traits.deviceStateSize, 0);
        state[0] = (uint8_t) slot;
        // On the last scene, where the model has scenes.
        if (m.traits.sceneStateByte >= 0)
            state[(size_t) m.traits.sceneStateByte] = (uint8_t) (m.traits.sceneCount - 1);
        m.setDeviceState (state);
        m.setStoredPreset (slot, stored);
        m.setCurrentScene (m.traits.sceneCount - 1);
    }
    ~FramingAFixture() { m.reset (asMade); }

    void fresh() { ASSERT_TRUE (m.setEditBuffer (stored)); }
    liveedits::Edits rebuilt() const { return m.liveEditsFrom (stored, m.getCurrentSceneIndex()); }

    static constexpr int slot = 5;
    device::ModelDevice& d;
    UserDataFramingA& m;
    const FramingAMirrorFields asMade;
    const Bytes stored;
};

std::vector<int> framingAModels()
{
    std::vector<int> ids;
    for (const auto& model : lumen::catalogue::models())
        if (traits::forDeviceId (model.deviceId) != nullptr)
            ids.push_back (model.deviceId);
    return ids;
}

TEST (LiveEdits, EachFramingAEditIsRebuiltAsTheLiveEditSentIt)
{
    const auto ids = framingAModels();
    ASSERT_FALSE (ids.empty());
    Capture port;
    ASSERT_TRUE (port.opened);
    for (int id : ids)
    {
        FramingAFixture f (id);
        for (const auto& kind : framingAKinds())
        {
            if (! kind.has (f.m.traits))
                continue;
            SCOPED_TRACE (juce::String (f.m.traits.modelName) + ": " + kind.name);
            f.fresh();
            kind.edit (f.d, f.m, f.stored);
            const auto expected = wires (f.rebuilt());
            ASSERT_FALSE (expected.empty()) << "the edit changed nothing the list carries";
            EXPECT_EQ (port.take (expected.size()), expected);
            EXPECT_FALSE (f.m.editedBeyondLiveEdits (f.stored)) << "a live edit told as lost";
        }
    }
}

// The chain order is the caller's: one shorter or longer than the model's chain is refused
// before anything reads it (nothing stored, nothing sent), and the chain's own length still goes.
TEST (LiveEdits, AChainOrderOfAnotherLengthIsRefusedWholeAndNothingGoesOut)
{
    Capture port;
    ASSERT_TRUE (port.opened);
    for (int id : framingAModels())
    {
        FramingAFixture f (id);
        const auto& t = f.m.traits;
        SCOPED_TRACE (t.modelName);
        f.fresh();
        Bytes order;
        for (int i = 0; i < t.chainLength; ++i)
            order.push_back (storedByte (f.m, f.stored, t.scene.chainOrder + i));
        std::swap (order[0], order[1]);
        const int routing = t.scene.routing >= 0 ? storedByte (f.m, f.stored, t.scene.routing) : 0;
        for (size_t size : { (size_t) 0, order.size() - 1, order.size() + 1 })
        {
            auto wrong = order;
            wrong.resize (size, 1);
            EXPECT_FALSE (f.d.editing()->applyChain (wrong, routing & 1, (routing >> 1) & 1)) << size << " bytes";
            EXPECT_EQ (f.m.getEditBuffer(), f.stored) << size << " bytes stored";
        }
        ASSERT_TRUE (f.d.editing()->applyChain (order, routing & 1, (routing >> 1) & 1));
        const auto expected = wires (f.rebuilt());
        ASSERT_EQ (expected.size(), 1u);
        EXPECT_EQ (port.take (1), expected) << "only the whole order went out";
    }
}

TEST (LiveEdits, AFramingAEditNoLiveMessageSetsIsToldAndNotSent)
{
    for (int id : framingAModels())
    {
        FramingAFixture f (id);
        const auto& t = f.m.traits;
        SCOPED_TRACE (t.modelName);
        // A block's parameter count, which the device reports and no control sets.
        std::vector<int> unset { t.cc.areas[0].firstSceneByte - 1 };
        // The tempo byte a model keeps in its scene but never writes.
        if (t.scene.tempoExtra >= 0 && ! t.tempoReplyHasExtra)
            unset.push_back (t.scene.tempoExtra);
        for (int byte : unset)
        {
            SCOPED_TRACE (byte);
            f.fresh();
            ASSERT_TRUE (f.m.setCurrentSceneByte (byte, other (f.m.getCurrentSceneByte (byte), 100)));
            EXPECT_TRUE (f.m.editedBeyondLiveEdits (f.stored));
            EXPECT_TRUE (f.rebuilt().empty());
        }
        // Nothing edited: nothing told, nothing sent; a group of another size says nothing.
        f.fresh();
        EXPECT_FALSE (f.m.editedBeyondLiveEdits (f.stored));
        // The slot as a device that stores its own form holds it after a Save: the bytes the
        // row names differ from the edit buffer in every scene, and that is no edit.
        Bytes ownForm = f.stored;
        for (const auto& own : traits::ownFormOfGroup (t))
            for (size_t i = own.first; i <= own.last; ++i)
                ownForm[i] = other (ownForm[i], 0x80);
        ASSERT_NE (ownForm, f.stored);
        EXPECT_FALSE (f.m.editedBeyondLiveEdits (ownForm)) << "the device's own form told as an edit";
        EXPECT_TRUE (f.rebuilt().empty());
        EXPECT_FALSE (f.m.editedBeyondLiveEdits (Bytes (3)));
        EXPECT_TRUE (f.m.liveEditsFrom (Bytes (3), 0).empty());
    }
}

// The tempo write carries the model's own byte 8, whatever the scene's byte beside the tempo
// holds: OstraPlus never writes that byte, and its live edit sends 0 there.
TEST (LiveEdits, TheRebuiltTempoWriteCarriesTheLiveEditsByteEight)
{
    for (int id : framingAModels())
    {
        FramingAFixture f (id);
        const auto& t = f.m.traits;
        SCOPED_TRACE (t.modelName);
        f.fresh();
        f.d.toolbar().setTempo ("150");
        const auto live = f.d.toolbar().tempoEdit ("150").message;
        ASSERT_EQ (live.size(), 15u);
        EXPECT_EQ (live[8], t.tempoWriteExtra);
        const auto edits = f.rebuilt();
        ASSERT_EQ (edits.messages.size(), 1u);
        EXPECT_EQ (edits.messages[0].wire(), live);
    }
}

// A Save sends again what the device lost of the edits made while it ran, every kind a live
// message sets: each whose bytes the device's current scene holds otherwise, only while the
// device stands on the saved slot and the scene the edits were made on. The edit buffer takes
// what goes out.
TEST (LiveEdits, ASaveSendsAgainWhatTheDeviceLostOnlyOnTheSlotAndSceneOfTheEdit)
{
    for (int id : framingAModels())
    {
        FramingAFixture f (id);
        const auto& t = f.m.traits;
        SCOPED_TRACE (t.modelName);
        f.fresh();
        const int scene = f.m.getCurrentSceneIndex();
        // Edited while the save ran: a block and the tempo.
        knob (f.d, f.m.getCCOfEntry (1), f.m.getCurrentSceneByte (1) ^ 0x40);
        f.d.toolbar().setTempo ("150");
        const auto tempo = f.d.toolbar().tempoEdit ("150").message;
        const auto saved = f.m.storeSavedPreset (FramingAFixture::slot, f.stored, false);
        ASSERT_TRUE (saved);
        const auto edits = saved->edits;
        ASSERT_EQ (edits.size(), 2u);
        EXPECT_EQ (edits[1].wire(), tempo);
        const auto programHad = f.m.getEditBuffer();

        // The device reloaded the saved slot: it lost both.
        ASSERT_TRUE (f.m.takeCurrentPreset (f.stored));
        EXPECT_EQ (f.m.takeLostEdits (FramingAFixture::slot, scene, edits, saved->editStamp), edits);
        EXPECT_EQ (f.m.getEditBuffer(), programHad);
        // It kept the block but lost the tempo.
        auto keptBlock = f.stored;
        keptBlock[(size_t) (scene * t.scene.size + 1)] = programHad[(size_t) (scene * t.scene.size + 1)];
        ASSERT_TRUE (f.m.takeCurrentPreset (keptBlock));
        const auto lost = f.m.takeLostEdits (FramingAFixture::slot, scene, edits, saved->editStamp);
        ASSERT_EQ (lost.size(), 1u);
        EXPECT_EQ (lost[0].wire(), tempo);
        // Another slot or another scene: nothing goes out, nothing changes.
        ASSERT_TRUE (f.m.takeCurrentPreset (f.stored));
        EXPECT_TRUE (f.m.takeLostEdits (FramingAFixture::slot + 1, scene, edits, saved->editStamp).empty());
        if (t.sceneCount > 1 && t.sceneStateByte >= 0)
        {
            f.m.setDeviceStateByte (t.sceneStateByte, (uint8_t) ((scene + 1) % t.sceneCount));
            EXPECT_TRUE (f.m.takeLostEdits (FramingAFixture::slot, scene, edits, saved->editStamp).empty());
        }
        EXPECT_EQ (f.m.getEditBuffer(), f.stored);
    }
}

// The user turns the control again between the save's end and the read-back of the device's
// current preset (which then holds the newer value, or not yet), or right after that read: what
// goes out again carries each control's latest value, never the older one the save told, and
// the edit buffer ends on the latest values. Every kind of live edit.
TEST (LiveEdits, ASavesResendNeverSetsAControlBackToAnOlderValue)
{
    for (int id : framingAModels())
    {
        FramingAFixture f (id);
        const auto& t = f.m.traits;
        const auto size = (size_t) t.scene.size;
        for (const auto& kind : framingAKinds())
        {
            if (! kind.has (t))
                continue;
            // Where the device's read-back stands to the newer edit: it holds it, it was read
            // before it arrived, or the edit came after the read.
            for (const char* when : { "readHoldsIt", "readMissesIt", "afterRead" })
            {
                SCOPED_TRACE (juce::String (t.modelName) + ": " + kind.name + ", " + when);
                const std::string at (when);
                // The values the user left: the edit made while the save ran, then the newer one.
                f.fresh();
                kind.edit (f.d, f.m, f.stored);
                const auto older = f.m.getEditBuffer();
                kind.edit (f.d, f.m, older);
                const auto latest = f.m.getEditBuffer();
                ASSERT_NE (latest, older) << "the second edit changed nothing";

                f.fresh();
                const int scene = f.m.getCurrentSceneIndex();
                const size_t first = (size_t) scene * size;
                kind.edit (f.d, f.m, f.stored);
                const auto saved = f.m.storeSavedPreset (FramingAFixture::slot, f.stored, false);
                ASSERT_TRUE (saved);
                // The device reloaded the saved slot and lost the first edit.
                if (at == "readHoldsIt" || at == "readMissesIt")
                    kind.edit (f.d, f.m, older);
                auto read = f.stored;
                if (at == "readHoldsIt")
                    std::copy (latest.begin() + (std::ptrdiff_t) first, latest.begin() + (std::ptrdiff_t) (first + size), read.begin() + (std::ptrdiff_t) first);
                ASSERT_TRUE (f.m.takeCurrentPreset (read));
                if (at == "afterRead")
                    kind.edit (f.d, f.m, older);

                const auto again = f.m.takeLostEdits (FramingAFixture::slot, scene, saved->edits, saved->editStamp);
                // The block-on masks follow the block bytes as the device keeps them: they are
                // no value of a control.
                auto held = f.m.getEditBuffer(), wanted = latest;
                if (const int masks = t.scene.sceneMasks; masks >= 0)
                    for (int k = 0; k < 2 * t.sceneCount; ++k)
                        held[first + (size_t) (masks + k)] = wanted[first + (size_t) (masks + k)] = 0;
                EXPECT_TRUE (std::equal (held.begin() + (std::ptrdiff_t) first, held.begin() + (std::ptrdiff_t) (first + size),
                                         wanted.begin() + (std::ptrdiff_t) first))
                    << "the edit buffer ends on the latest values";
                for (const auto& m : again)
                    for (auto [byte, value] : m.sets)
                        EXPECT_EQ (value, latest[first + (size_t) byte]) << "byte " << byte << " sent with an older value";
            }
        }
    }
}

//==============================================================================
// Borel: controllers fixed by the device, the tempo and the IR name are its live messages.

struct BorelFixture
{
    BorelFixture() : d (*device::forId (DEVICE_ID_BOREL)), m (*UserDataBorel::GetInstancePtr())
    {
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = (uint8_t) (i <= 10 ? i % 5 + 1 : (i * 7 + 1) % 100);
        stored[framingB::preset::irNameLengthByte] = 4;
        stored[framingB::preset::tempoHigh] = 7;
        stored[framingB::preset::tempoLow] = 8;
        m.prepareConnect();
        m.setStoredPreset (slot, stored);
    }
    ~BorelFixture()
    {
        m.prepareConnect();
        m.setCurrentPreset ({});
    }

    void fresh()
    {
        m.setCurrentPresetSlot (slot);
        m.setCurrentPreset (stored);
    }
    liveedits::Edits rebuilt() const { return m.liveEditsFrom (stored, slot); }

    static constexpr int slot = 3;
    device::ModelDevice& d;
    UserDataBorel& m;
    framingB::Preset stored {};
};

TEST (LiveEdits, EachBorelEditIsRebuiltAsTheLiveEditSentIt)
{
    Capture port;
    ASSERT_TRUE (port.opened);
    BorelFixture f;
    struct Kind
    {
        const char* name;
        std::function<void()> edit;
    };
    auto& e = *f.d.editing();
    const Kind kinds[] {
        // Off in the editor keeps the model in the edit buffer: the device plays the block as empty.
        { "block switched off", [&] { e.switchBlock (2, false); } },
        { "block model", [&] { knob (f.d, 4, other (f.stored[4], 5) + 1); } },
        { "block parameter", [&] { knob (f.d, 11, other (f.stored[(size_t) framingB::preset::parameterOf (11)], 100)); } },
        { "microphone position", [&] { knob (f.d, 59, other (f.stored[framingB::preset::microphonePosition], 3)); } },
        { "IR level", [&] { knob (f.d, 71, other (f.stored[framingB::preset::irLevel], 40)); } },
        { "patch level", [&] { knob (f.d, 74, other (f.stored[framingB::preset::cc74], 100)); } },
        { "tempo", [&] { f.d.toolbar().setTempo ("150"); } },
        { "IR name", [&] { e.renamePresetIR (BorelFixture::slot, "ROOM"); } },
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        f.fresh();
        kind.edit();
        const auto expected = wires (f.rebuilt());
        ASSERT_FALSE (expected.empty()) << "the edit changed nothing the list carries";
        EXPECT_EQ (port.take (expected.size()), expected);
        EXPECT_FALSE (f.m.editedBeyondLiveEdits (f.stored)) << "a live edit told as lost";
    }
}

TEST (LiveEdits, ABorelNameOrAByteNoControllerAddressesIsToldAndNotSent)
{
    BorelFixture f;
    f.fresh();
    EXPECT_FALSE (f.m.editedBeyondLiveEdits (f.stored));
    EXPECT_TRUE (f.rebuilt().empty());

    // The toolbar's name reaches the device only with a Save.
    f.d.toolbar().rename ("NEW NAME", f.m.getCurrentPresetName());
    EXPECT_TRUE (f.m.editedBeyondLiveEdits (f.stored));
    EXPECT_TRUE (f.rebuilt().empty());

    // The first byte of a block's group is set by no controller.
    f.fresh();
    const int groupHead = framingB::preset::groupOf (1);
    f.m.setEditBufferByte (groupHead, other (f.stored[(size_t) groupHead], 100));
    EXPECT_TRUE (f.m.editedBeyondLiveEdits (f.stored));
    EXPECT_TRUE (f.rebuilt().empty());
}
//==============================================================================
// Before a swap moves the current preset, the user is told where its edit holds what no live
// message sets again, on every model; an edit the live messages carry is not told.

struct FailureRecorder : ProtocolHost
{
    std::vector<Failure> failures;
    void showFailure (Failure kind) override { failures.push_back (kind); }
};

TEST (LiveEdits, ASwapOfTheCurrentPresetTellsAnEditNoLiveMessageSets)
{
    auto host = std::make_shared<FailureRecorder>();
    ProtocolHost::set (host);
    struct Case
    {
        const char* what;
        bool told;
    };
    for (const auto& model : lumen::catalogue::models())
    {
        auto& d = *device::forId (model.deviceId);
        SCOPED_TRACE (d.name());
        const bool borel = model.deviceId == DEVICE_ID_BOREL;
        std::unique_ptr<FramingAFixture> a;
        std::unique_ptr<BorelFixture> b;
        if (borel)
            b = std::make_unique<BorelFixture>();
        else
            a = std::make_unique<FramingAFixture> (model.deviceId);
        const int slot = borel ? BorelFixture::slot : FramingAFixture::slot;
        for (const auto& c : { Case { "tempo", false }, Case { "unset byte", true } })
        {
            SCOPED_TRACE (c.what);
            if (borel)
            {
                b->fresh();
                if (c.told)
                    d.toolbar().rename ("NEW NAME", b->m.getCurrentPresetName());
            }
            else
            {
                a->fresh();
                const int countByte = a->m.traits.cc.areas[0].firstSceneByte - 1;
                if (c.told)
                    a->m.setCurrentSceneByte (countByte, other (a->m.getCurrentSceneByte (countByte), 100));
            }
            d.toolbar().setTempo ("150");
            host->failures.clear();
            d.sideList().swap (slot, slot + 1);
            const bool told = std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::swapDropsEdit) > 0;
            EXPECT_EQ (told, c.told);
            ASSERT_TRUE (lumen::test::pumpUntil ([&] { return ! d.operations().busy(); }, 5000));
        }
        // A swap that does not move the current preset tells nothing.
        host->failures.clear();
        d.sideList().swap (slot + 1, slot + 2);
        // (The fixture's device answers nothing, so reads the swap makes may fail; only the edit
        // notice matters here.)
        EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::swapDropsEdit), 0);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return ! d.operations().busy(); }, 5000));
    }
    ProtocolHost::set (nullptr);
}
} // namespace liveeditstest

namespace liveeditstest
{
// On Borel two byte-equal presets read alike exchanged or not, so their IRs are read before the
// swap goes out. Where they cannot be read (this device answers nothing), whether the swap was
// made could never be told: it is not sent, the user hears why, and no edit is dropped.
TEST (LiveEdits, ABorelSwapOfEqualPresetsWhoseIRsCannotBeReadIsNotSent)
{
    auto host = std::make_shared<FailureRecorder>();
    ProtocolHost::set (host);
    {
        Capture port;
        ASSERT_TRUE (port.opened);
        BorelFixture b;
        auto& d = *device::forId (DEVICE_ID_BOREL);
        b.fresh();
        b.m.setStoredPreset (BorelFixture::slot + 1, b.stored);
        d.toolbar().rename ("NEW NAME", b.m.getCurrentPresetName());
        host->failures.clear();
        d.sideList().swap (BorelFixture::slot, BorelFixture::slot + 1);
        const auto told = [&] (ProtocolHost::Failure f) { return std::count (host->failures.begin(), host->failures.end(), f); };
        EXPECT_TRUE (lumen::test::pumpUntil ([&] { return told (ProtocolHost::Failure::swapIRsUnread) > 0; }, 30000));
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return ! d.operations().busy(); }, 30000));
        EXPECT_EQ (told (ProtocolHost::Failure::swapIRsUnread), 1);
        EXPECT_EQ (told (ProtocolHost::Failure::irReadIncomplete), 0) << "the export's words for a read the user did not start";
        EXPECT_EQ (told (ProtocolHost::Failure::swapDropsEdit), 0) << "nothing moved";
        for (const auto& m : port.take (0))
            EXPECT_FALSE (m.size() == 11 && m[7] == 0x2C) << "the swap went out";
    }
    ProtocolHost::set (nullptr);
}
} // namespace liveeditstest

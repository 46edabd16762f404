// Every device-changing operation started while another one holds the device, on every model of
// the catalogue: the cells come from the program's own list of operations (Operations::kinds),
// so an operation added later has a cell here, and the cell fails until it has a recipe. A start
// that is refused sends the device nothing, changes no copy of the program's (data mirror, IR
// records, the files under the application-data folder) and shows only "Transfer Busy"; nothing
// of it goes out once the other operation has ended either. The few writes the design lets
// wait (a settings write, the device's own factory restore) send nothing while the other runs,
// tell nothing, and go ahead once it has ended.

#include "tests/shell/SimShellFixture.h"
#include "catalogue/ModelCatalogueData.h"
#include "device/BootPictureDevice.h"
#include "device/CaptureSlotAccess.h"
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "device/SettingsDevice.h"
#include "device/SideListSource.h"
#include "link/ConfigLoader.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

#include <map>

namespace busycells
{
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;
using Start = device::IRDevice::Start;

struct Cell
{
    std::string model;   ///< the catalogue's model, by its simulated device's name
    int deviceId = DEVICE_ID_NONE;
    Kind kind = Kind::save;
};

void PrintTo (const Cell& c, std::ostream* os) { *os << c.model << "_" << device::Operations::nameOf (c.kind); }

struct BusyFaultMatrix;

/** How a cell starts one kind of operation. */
struct Recipe
{
    /** Whether the model has the operation (from the program's facets). */
    std::function<bool (BusyFaultMatrix&)> has;
    /** What the start needs while the device is free (a slot chosen, a file written); false
        when the model cannot offer it. */
    std::function<bool (BusyFaultMatrix&)> prepare;
    /** Every road that starts the operation, taken while another holds the device, each
        expecting its refusal. */
    std::function<void (BusyFaultMatrix&)> start;
    /** Set for a write the design lets wait: checked once the other operation has ended. */
    std::function<void (BusyFaultMatrix&)> wentAheadAfter;
};

const std::map<Kind, Recipe>& recipes();

struct BusyFaultMatrix : SimShellFixture, ::testing::WithParamInterface<Cell>
{
    int slot = -1, other = -1;
    juce::File file;
    std::vector<uint8_t> table;
    uint8_t value = 0;
    /** Completions of a refused start that reported to the caller (a panel would show them). */
    int doneCalls = 0;

    void SetUp() override
    {
        SimShellFixture::SetUp();
        auto made = simulatedDevice (GetParam().model);
        ASSERT_NE (made, nullptr) << "no simulated device for " << GetParam().model;
        plugIn (std::move (made), id());
    }

    int id() const { return GetParam().deviceId; }
    bool borel() const { return id() == DEVICE_ID_BOREL; }
    device::ModelDevice& model() const { return *device::forId (id()); }
    device::PresetLibrary& library() const { return model().presets(); }
    device::IRDevice* irs() const { return model().irs(); }
    UserDataFramingA* mirror() const { return device::framingAMirror (id()); }
    bool hasLibrary() const { return irs() != nullptr && irs()->librarySlotCount() > 0; }
    std::function<void (bool)> counted() { return [this] (bool) { ++doneCalls; }; }
    std::function<void (writecheck::Ending)> countedSave() { return [this] (writecheck::Ending) { ++doneCalls; }; }
    device::IRDevice::Done countedIR() { return [this] (bool, int) { ++doneCalls; }; }

    /** Messages the device has received so far. */
    size_t received() const
    {
        size_t n = 0;
        for (const auto& e : sim->getLog())
            n += e.fromDevice ? 0 : 1;
        return n;
    }

    /** The messages the device received after the first `from`, one per line. */
    std::string receivedSince (size_t from) const
    {
        std::string lines;
        size_t n = 0;
        for (const auto& e : sim->getLog())
            if (! e.fromDevice && n++ >= from)
                lines += lumen::sim::SimulatedDevice::logLine (e).toStdString() + "\n";
        return lines;
    }

    /** Everything the device holds. */
    std::vector<uint8_t> deviceHolds() const
    {
        const auto s = sim->getState();
        std::vector<uint8_t> all;
        const auto add = [&all] (const std::vector<uint8_t>& b) { all.insert (all.end(), b.begin(), b.end()); all.push_back (0xEE); };
        const auto addFloats = [&add] (const std::vector<float>& f) {
            const auto* b = reinterpret_cast<const uint8_t*> (f.data());
            add ({ b, b + f.size() * sizeof (float) });
        };
        for (auto& p : s.presets)
            add (p);
        for (auto* b : { &s.editBuffer, &s.deviceState, &s.systemSettings, &s.ccTable, &s.bootPicture })
            add (*b);
        for (auto* irs : { &s.presetIrs, &s.libraryIrs })
            for (auto& ir : *irs)
            {
                add (ir.record);
                addFloats (ir.samples);
            }
        for (auto& c : s.captures)
        {
            add (c.info);
            add (c.data);
        }
        add ({ s.drum.begin(), s.drum.end() });
        add ({ s.loop.begin(), s.loop.end() });
        add ({ s.bulkMode });
        return all;
    }

    /** The program's own copies: its data mirror and every file under the application-data
        folder (the IR caches among them). */
    juce::MemoryBlock programCopies() const
    {
        juce::MemoryOutputStream out;
        if (borel())
        {
            auto& m = KivMidiTransmissionBorel::GetInstancePtr()->mirror;
            for (int s = 0; s < library().presetCount(); ++s)
                if (const auto p = m.getStoredPreset (s))
                    out.write (p->data(), p->size());
            const auto e = m.getEditBuffer();
            out.write (e.data(), e.size());
            const auto g = m.getGlobalParameters();
            out.write (g.data(), g.size());
        }
        else
        {
            auto& m = *mirror();
            for (int s = 0; s < m.traits.presetCount; ++s)
            {
                const auto p = m.getStoredPreset (s);
                out.write (p.data(), p.size());
                const auto r = m.getPresetIRRecord (s).toBytes();
                out.write (r.data(), r.size());
            }
            for (auto& r : m.getCollectionIRRecords())
            {
                const auto b = r.toBytes();
                out.write (b.data(), b.size());
            }
            for (const auto& b : { m.getEditBuffer(), m.getCCTable(), m.getSystemSettings() })
                out.write (b.data(), b.size());
            out << m.getCaptureNames().joinIntoString ("|");
        }
        for (const auto& f : appData.dir.findChildFiles (juce::File::findFiles, true))
        {
            out << f.getRelativePathFrom (appData.dir) << "=";
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            out << bytes;
        }
        return out.getMemoryBlock();
    }

    /** A user slot whose stored preset differs from `unlike`'s (the program's copy). */
    int userSlotUnlike (int unlike) const
    {
        for (int s = 0; s < library().presetCount(); ++s)
            if (s != unlike && library().isUserSlot (s) && library().presetFileBytes (s) != library().presetFileBytes (unlike))
                return s;
        return -1;
    }

    bool writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        file = files.dir.getChildFile (name);
        return bytes.getSize() > 0 && file.replaceWithData (bytes.getData(), bytes.getSize());
    }
};

bool always (BusyFaultMatrix&) { return true; }
bool framingA (BusyFaultMatrix& c) { return c.mirror() != nullptr; }
bool withLibrary (BusyFaultMatrix& c) { return c.hasLibrary(); }
bool hasCaptures (BusyFaultMatrix& c) { return c.model().captures() != nullptr && c.model().captures()->slotCount() > 0; }

/** The first IR library slot that holds an IR. */
int libraryIRSlot (BusyFaultMatrix& c)
{
    const auto records = c.irs()->libraryRecords();
    for (int s = 0; s < (int) records.size() && s < c.irs()->librarySlotCount(); ++s)
        if (records[(size_t) s].crc != 0)
            return s;
    return -1;
}

const std::map<Kind, Recipe>& recipes()
{
    static const std::map<Kind, Recipe> table {
        // The current preset saved in place, from a user slot.
        { Kind::save, { always, [] (BusyFaultMatrix& c) {
              if (! c.library().isUserSlot (c.library().currentSlot()))
                  if (! c.library().recall (3, PresetRecallOrigin::toolbarList) || ! c.settled())
                      return false;
              c.slot = c.library().currentSlot();
              return c.library().isUserSlot (c.slot);
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.library().save (c.slot, false, {}, c.countedSave()));
          }, {} } },
        { Kind::saveAs, { always, [] (BusyFaultMatrix& c) {
              c.slot = c.userSlotUnlike (c.library().currentSlot());
              return c.slot >= 0;
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.library().save (c.slot, true, "BUSYNAME", c.countedSave()));
          }, {} } },
        // One slot's file into a slot that holds another preset.
        { Kind::presetImport, { always, [] (BusyFaultMatrix& c) {
              int from = 0;
              while (from < c.library().presetCount() && c.library().presetFileBytes (from).getSize() == 0)
                  ++from;   // a slot whose file needs no IR read first
              c.slot = c.userSlotUnlike (from);
              return c.slot >= 0 && c.writeFile ("one" + c.library().filePattern().fromFirstOccurrenceOf ("*", false, false),
                                                 c.library().presetFileBytes (from));
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.library().importPresetFile (c.slot, c.file));
          }, {} } },
        // The program's own export of every preset, read back in.
        { Kind::allPresetsImport, { always, [] (BusyFaultMatrix& c) {
              juce::Array<int> slots;
              for (int s = 0; s < c.library().allPresetsFileSlots(); ++s)
                  slots.add (s);
              bool ready = false, gathered = false;
              if (c.library().prepareExport (slots, [&] (bool ok) { ready = true; gathered = ok; }))
                  if (! pumpUntil ([&] { return ready; }, 30000) || ! gathered || ! c.settled())
                      return false;
              return c.writeFile (c.library().allPresetsFileName(), c.library().allPresetsFileBytes());
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.library().importAllPresets (c.file));
          }, {} } },
        // The current preset's own IR, and with an IR library a library slot (a second WAV
        // dropped on the library while a first uploads).
        { Kind::irUpload, { [] (BusyFaultMatrix& c) { return c.irs() != nullptr; }, [] (BusyFaultMatrix& c) {
              c.file = lumen::test::writeToneWav (c.files.dir.getChildFile ("cab.wav"));
              return c.file.existsAsFile();
          }, [] (BusyFaultMatrix& c) {
              EXPECT_EQ (c.irs()->importToPreset (c.file, "BUSYIR", c.countedIR()), Start::busy);
              if (c.hasLibrary())
                  EXPECT_EQ (c.irs()->importToLibrary ({ { 0, c.file, "BUSYIR" } }, c.countedIR()), std::vector<Start> { Start::busy });
          }, {} } },
        { Kind::irApply, { withLibrary, [] (BusyFaultMatrix& c) {
              c.slot = libraryIRSlot (c);
              return c.slot >= 0;
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.irs()->apply (c.slot));
          }, {} } },
        // The current preset's IR, and a library slot's.
        { Kind::irDelete, { [] (BusyFaultMatrix& c) { return c.irs() != nullptr; }, [] (BusyFaultMatrix& c) {
              c.slot = c.hasLibrary() ? libraryIRSlot (c) : -1;
              return ! c.hasLibrary() || c.slot >= 0;
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.irs()->deletePresetIR (c.irs()->currentPreset()));
              if (c.hasLibrary())
                  EXPECT_FALSE (c.irs()->deleteLibraryIR (c.slot));
          }, {} } },
        { Kind::irPaste, { framingA, [] (BusyFaultMatrix& c) {
              c.other = -1;
              for (int s = 0; s < c.irs()->presetSlotCount (false) && c.slot < 0; ++s)
              {
                  if (c.other < 0 && c.irs()->presetIRRecord (s).crc != 0)
                      c.other = s;
                  else if (c.other >= 0 && ! (c.irs()->presetIRRecord (s) == c.irs()->presetIRRecord (c.other)))
                      c.slot = s;
              }
              return c.other >= 0 && c.slot >= 0;
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.irs()->paste (c.other, c.slot));
          }, {} } },
        // Both roads: an import begun from a file, and an upload into a slot.
        { Kind::captureUpload, { hasCaptures, always, [] (BusyFaultMatrix& c) {
              auto* captures = c.model().captures();
              EXPECT_FALSE (captures->beginImport());
              std::array<uint8_t, 128> record {};
              const char* title = "BUSYCAPTURE";
              std::copy (title, title + 11, record.begin());
              std::vector<float> g1 (1024, 0.001f), g2 (1024, 0.002f);
              EXPECT_FALSE (captures->upload (0, 0, record.data(), g1.data(), g2.data(), c.counted()));
          }, {} } },
        { Kind::captureDelete, { hasCaptures, always, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.model().captures()->deleteCapture (0));
          }, {} } },
        { Kind::presetSwap, { always, [] (BusyFaultMatrix& c) {
              c.slot = c.userSlotUnlike (-1);
              c.other = c.userSlotUnlike (c.slot);
              return c.slot >= 0 && c.other >= 0;
          }, [] (BusyFaultMatrix& c) {
              c.model().sideList().swap (c.slot, c.other);
          }, {} } },
        { Kind::sceneCopy, { [] (BusyFaultMatrix& c) {
              return c.mirror() != nullptr && c.mirror()->traits.sceneCount >= 2 && c.mirror()->traits.sceneStateByte >= 0;
          }, [] (BusyFaultMatrix& c) {
              const auto group = c.mirror()->getEditBuffer();
              const int size = c.mirror()->traits.scene.size, current = c.mirror()->getCurrentSceneIndex();
              for (int s = 0; s < c.mirror()->traits.sceneCount && c.slot < 0; ++s)
                  if (s != current && ! std::equal (group.begin() + size * s, group.begin() + size * (s + 1), group.begin() + size * current))
                      c.slot = s;
              return c.slot >= 0;
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.model().editing()->copyCurrentSceneTo (c.slot));
          }, {} } },
        { Kind::bootPicture, { [] (BusyFaultMatrix& c) { return c.model().bootPicture() != nullptr && c.sim->traits().bootPictureBytes > 0; },
          always, [] (BusyFaultMatrix& c) {
              std::vector<uint8_t> picture ((size_t) c.sim->traits().bootPictureBytes, 0x5a);
              EXPECT_EQ (c.model().bootPicture()->upload (std::move (picture)), device::BootPictureDevice::Start::busy);
          }, {} } },
        // Waits: framing A writes its settings block once the device is free, with the block as
        // it then is; Borel sends its USB settings as controllers, which it keeps in bytes 4 to
        // 6 of its global block (controllers 67 to 69).
        { Kind::settingsWrite, { [] (BusyFaultMatrix& c) { return c.model().settings() != nullptr; }, always, [] (BusyFaultMatrix& c) {
              auto* settings = c.model().settings();
              if (c.borel())
              {
                  c.value = (uint8_t) (1 - juce::jlimit (0, 1, settings->usb (device::SettingsDevice::Usb::routing)));
                  settings->storeUsb (c.value, 7, 9);
                  return;
              }
              constexpr int byte = 5;
              c.value = (uint8_t) (settings->blockByte (byte) == 0 ? 1 : 0);
              ASSERT_TRUE (settings->editBlock ({ { byte, c.value, 0xFF } }));
              settings->writeBlock();
          }, [] (BusyFaultMatrix& c) {
              const auto held = c.sim->getState().systemSettings;
              if (c.borel())
                  EXPECT_EQ (std::vector<uint8_t> (held.begin() + 4, held.begin() + 7), (std::vector<uint8_t> { c.value, 7, 9 }));
              else
                  EXPECT_EQ (held[5], c.value);
          } } },
        { Kind::midiMapApply, { [] (BusyFaultMatrix& c) { return c.model().settings() != nullptr && ! c.model().settings()->midiMap().empty(); },
          [] (BusyFaultMatrix& c) {
              c.table = c.model().settings()->midiMap();
              std::swap (c.table[0], c.table[1]);
              return c.table[0] != c.table[1];
          }, [] (BusyFaultMatrix& c) {
              EXPECT_FALSE (c.model().settings()->applyMidiMap (c.table));
          }, {} } },
        // The device restores on its own: the restore takes the device once it is free.
        { Kind::factoryRestore, { framingA, always, [] (BusyFaultMatrix& c) {
              c.sim->startFactoryRestore();
          }, [] (BusyFaultMatrix& c) {
              EXPECT_TRUE (pumpUntil ([&c] { return c.operations().running() == Kind::factoryRestore; }, 15000));
              c.sim->finishFactoryRestore();
              EXPECT_TRUE (pumpUntil ([&c] { return ! c.operations().busy(); }, 30000)) << c.sim->dumpLog();
          } } },
    };
    return table;
}

/** What holds the device meanwhile: an operation of another kind, which sends nothing. */
Kind otherThan (Kind kind) { return kind == Kind::irUpload ? Kind::save : Kind::irUpload; }

TEST_P (BusyFaultMatrix, AStartWhileAnotherRunsSendsAndChangesNothing)
{
    const auto found = recipes().find (GetParam().kind);
    ASSERT_NE (found, recipes().end()) << "no busy recipe for " << device::Operations::nameOf (GetParam().kind);
    const auto& recipe = found->second;
    if (! recipe.has (*this))
        GTEST_SKIP() << GetParam().model << " has no such operation";
    ASSERT_TRUE (recipe.prepare (*this)) << sim->dumpLog();
    ASSERT_TRUE (settled());
    ASSERT_TRUE (pumpUntil ([] { return hintShown().isEmpty(); }, 15000)) << "an earlier hint stays: " << hintShown();

    auto running = operations().tryStart (otherThan (GetParam().kind), device::Operations::CutReport::fixed (device::Operations::Holds::shown));
    ASSERT_TRUE (running);
    const auto device = deviceHolds();
    const auto copies = programCopies();
    const auto sent = received();
    BusRecorder bus;

    recipe.start (*this);
    // A refused start shows its hint at once, for a while of its own: the settling below may
    // outlast it on a loaded machine.
    const auto shownAtStart = hintShown();
    ASSERT_TRUE (settled());
    const auto shown = shownAtStart.isNotEmpty() ? shownAtStart : hintShown();
    EXPECT_EQ (received(), sent) << "sent while another operation ran:\n" << receivedSince (sent);
    EXPECT_TRUE (deviceHolds() == device) << "the device changed";
    EXPECT_EQ (operations().running(), otherThan (GetParam().kind)) << "the other operation holds the device";
    EXPECT_EQ (doneCalls, 0) << "a refused start reported an end";
    if (! recipe.wentAheadAfter)
    {
        EXPECT_TRUE (programCopies() == copies) << "a copy of the program's changed";
        EXPECT_EQ (shown, juce::translate ("Transfer Busy"));
        EXPECT_EQ (bus.ids.size(), 0) << "posted: " << bus.ids[0];
    }
    else
        EXPECT_EQ (shown, juce::String()) << "a write that waits tells nothing";

    // Nothing of a refused start goes out once the device is free; a write that waits does.
    running.finish();
    ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy() || operations().running() != otherThan (GetParam().kind); }, 15000));
    ASSERT_TRUE (settled());
    if (recipe.wentAheadAfter)
    {
        recipe.wentAheadAfter (*this);
        return;
    }
    EXPECT_EQ (received(), sent) << "sent once the other operation ended:\n" << receivedSince (sent);
    EXPECT_TRUE (deviceHolds() == device) << "the device changed";
    EXPECT_TRUE (programCopies() == copies) << "a copy of the program's changed";
    const auto hint = hintShown();
    EXPECT_TRUE (hint.isEmpty() || hint == juce::translate ("Transfer Busy")) << "then shown: " << hint;
}

/** The road the fault was met on: a real library import uploads, and a second file is dropped
    meanwhile. */
struct SecondImportFaultMatrix : BusyFaultMatrix {};

TEST_P (SecondImportFaultMatrix, ASecondLibraryImportWhileTheFirstUploadsIsRefused)
{
    if (! hasLibrary())
        GTEST_SKIP() << GetParam().model << " has no IR library";
    const auto before = sim->getState().libraryIrs;
    std::vector<int> empty;
    for (int s = 0; s < irs()->librarySlotCount() && empty.size() < 2; ++s)
        if (before[(size_t) s].crc() == 0)
            empty.push_back (s);
    ASSERT_EQ (empty.size(), 2u) << "two empty library slots";
    const int first = empty[0], second = empty[1];
    const auto records = irs()->libraryRecords();
    const auto one = lumen::test::writeToneWav (files.dir.getChildFile ("one.wav"));
    const auto two = lumen::test::writeToneWav (files.dir.getChildFile ("two.wav"), 2048, 0.4, 120.0, 0.5);
    ASSERT_TRUE (pumpUntil ([] { return hintShown().isEmpty(); }, 15000));

    std::vector<std::pair<bool, int>> ends;
    const auto done = [&ends] (bool ok, int s) { ends.push_back ({ ok, s }); };
    ASSERT_EQ (irs()->importToLibrary ({ { first, one, "FIRST" } }, done), std::vector<Start> { Start::started });
    ASSERT_EQ (operations().running(), Kind::irUpload);
    EXPECT_EQ (irs()->importToLibrary ({ { second, two, "SECOND" } }, done), std::vector<Start> { Start::busy });
    EXPECT_EQ (hintShown(), juce::translate ("Transfer Busy"));

    ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 30000)) << sim->dumpLog();
    ASSERT_TRUE (settled());
    EXPECT_EQ (ends, (std::vector<std::pair<bool, int>> { { true, first } })) << "only the first import ends, and it is done";
    const auto after = sim->getState().libraryIrs;
    EXPECT_EQ (after[(size_t) first].name(), "FIRST");
    EXPECT_EQ (after[(size_t) second].record, before[(size_t) second].record) << "the device holds no second IR";
    EXPECT_EQ (after[(size_t) second].samples, before[(size_t) second].samples);
    EXPECT_TRUE (irs()->libraryRecords()[(size_t) second] == records[(size_t) second]);
    EXPECT_EQ (irs()->libraryCache (second).irValid, 0u) << "no cache written for the refused file";
}

std::vector<Cell> cells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
    {
        const auto* traits = lumen::sim::findSimModel (entry.portText);
        const std::string name = traits != nullptr ? traits->modelName : entry.portText;
        for (auto kind : device::Operations::kinds)
            all.push_back ({ name, entry.deviceId, kind });
    }
    return all;
}

std::string cellName (const ::testing::TestParamInfo<Cell>& info)
{
    auto name = info.param.model + "_" + device::Operations::nameOf (info.param.kind);
    for (auto& ch : name)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P (BusyCells, BusyFaultMatrix, ::testing::ValuesIn (cells()), cellName);

std::vector<Cell> libraryImportCells()
{
    std::vector<Cell> all;
    for (auto& c : cells())
        if (c.kind == Kind::irUpload)
            all.push_back (c);
    return all;
}

INSTANTIATE_TEST_SUITE_P (BusyCells, SecondImportFaultMatrix, ::testing::ValuesIn (libraryImportCells()), cellName);
} // namespace busycells

#include "tests/presets/PresetPanelsTestSupport.h"
#include "app/KivPresetProgressPanel.h"
#include "app/LumenApplication.h"
#include "device/Operations.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/presets/PresetPanels.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/SideListSource.h"
#include "device/FramingAInstances.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/PresetFiles.h"
#include "link/ConfigLoader.h"
#include "tests/sim/SimulatedDevice.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"

#include <algorithm>
#include <optional>

// One device-changing operation at a time, through the whole program against each simulated
// device: a row per way two operations (or an operation and a preset selection) used to run at
// once, each over the models it applies to.

using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpUntil;
using namespace presetpanels;

// A namespace of its own: the test program compiles its files in batches.
namespace oneoperation
{
struct Model : lumen::test::CatalogueModel
{
    /** The model's IR panel row; null for a model of the other framing (Borel), whose IRs live
        in its presets. */
    const IRPanelTraits* ir() const
    {
        return row != nullptr ? &lumen::test::requiredRow (irPanelTraits::forDevice (deviceId), *this, "IR panel row") : nullptr;
    }
};

/** Every model of the catalogue. */
std::vector<Model> models()
{
    std::vector<Model> all;
    for (const auto& m : lumen::test::catalogueModels())
        all.push_back ({ m });
    return all;
}

class OneOperation;
struct Fault
{
    const char* name;
    bool onBorel;
    void (OneOperation::*run)();
};

void PrintTo (const Model& m, std::ostream* os) { *os << m.name; }
void PrintTo (const Fault& f, std::ostream* os) { *os << f.name; }

/** A short decaying tone as a 48 kHz mono WAV file, an IR the import takes. */
juce::File writeWav (const juce::File& file) { return lumen::test::writeToneWav (file); }

/** The application object over the fixture's window, so that the system's quit reaches it as
    in the program; the window goes back to the fixture with it. */
struct BorrowingApplication final : LumenApplication
{
    explicit BorrowingApplication (std::unique_ptr<StandaloneFilterWindow>& w) : LumenApplication ({}), owner (w)
    {
        window = std::move (w);
    }
    ~BorrowingApplication() override { owner = std::move (window); }
    std::unique_ptr<StandaloneFilterWindow>& owner;
};

class OneOperation : public presettest::PresetShell, public ::testing::WithParamInterface<std::tuple<Model, Fault>>
{
public:
    void listChoiceWhileSaveAsWaits();
    void saveDuringAllPresetsImport();
    void libraryIRImportKeepsItsPreset();
    void irUploadDuringSaveAs();
    void systemQuitAsksTheCloseGuard();
    void secondExportKeepsTheFirstProgress();
    void escapeWithTheSaveDialogOpen();
    void saveHoldsUntilItsReadsAreAnswered();
    void irReadBacksHoldTheirOperation();
    void backgroundIRReadHoldsNothing();
    void presetImportHoldsUntilItsReadsAreAnswered();

protected:
    /** Set where the device holds an answer while the test works the window: the link's full
        wait keeps a held answer in time on a loaded machine. */
    std::optional<lumen::test::ScopedFullDeviceTime> fullWait;

    const Model& model() const { return std::get<0> (GetParam()); }
    bool borel() const { return model().deviceId == DEVICE_ID_BOREL; }

    void SetUp() override
    {
        if (borel() && ! std::get<1> (GetParam()).onBorel)
            GTEST_SKIP() << "not a fault of Borel";
        PresetShell::SetUp();
        plugInQuiet (model().makeDevice(), model().deviceId);
    }

    void TearDown() override
    {
        if (sim != nullptr)   // not skipped
            PresetShell::TearDown();
    }

    static bool settled (int deferMs = 300) { return lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, deferMs); }
    device::PresetLibrary& library() const { return *device::PresetLibrary::forDevice (model().deviceId); }
    UserDataFramingA& mirror() const { return *device::framingAMirror (model().deviceId); }
    device::IRDevice& irs() const { return *device::forId (model().deviceId)->irs(); }
    static juce::String busy() { return juce::translate ("Transfer Busy"); }
    static juce::Component* popup() { return CommonCode::GetInstancePtr()->getCurrentPopupPanel(); }

    /** Whether the program asked the device to select `slot` since the log was cleared. */
    bool selectionSent (int slot) const
    {
        for (auto& e : sim->getLog())
        {
            const auto& m = e.bytes;
            if (e.fromDevice || m.empty())
                continue;
            if (! borel() && m.size() == 2 && m[0] == 0xC0 && m[1] == slot)
                return true;
            if (borel() && m.size() == 3 && m[0] == 0xB0 && m[1] == 60 && m[2] == slot)
                return true;
        }
        return false;
    }

    /** Two user slots other than the current one. */
    std::pair<int, int> twoOtherUserSlots() const
    {
        const int current = library().currentSlot(), users = library().userPresetCount();
        return { (current + 3) % users, (current + 5) % users };
    }

    /** A click on `slot`'s row of the toolbar's preset list (opened anew for it). */
    void chooseInPresetList (int slot)
    {
        window->closePanel();
        auto* list = presettest::openToolbarPanel<PresetListPanel> (*window, shell::ToolbarPanel::presetList);
        ASSERT_NE (list, nullptr);
        editing::clickAt (*list, rowBounds (list->getLayout(), slot).getCentre());
    }

    /** The save dialog for `target`, confirmed and waiting for the device, which holds its
        answer to the first preset write until waitForTheEnd lets it go. */
    PresetSaveDialog* saveAsWaiting (int target)
    {
        fullWait.emplace();
        sim->setFault (SimRequest::presetWrite, SimFault::held());
        auto* dialog = presettest::openSaveDialog (*window, target);
        if (dialog == nullptr)
            return nullptr;
        dialog->getOkButton().triggerClick();
        return pumpUntil ([this, dialog] { return dialog->isWaitingForDevice() && sim->heldAnswerCount() > 0; }, 2000) ? dialog : nullptr;
    }

    /** Lets the device answer what it holds and waits for the hint `text`. A hint goes two
        seconds after it came, so it is looked for when the answer brings it, not once the
        operation has ended and the link settled, which may take longer on a loaded machine
        or behind steps a test before left waiting. */
    bool answersWithHint (const juce::String& text)
    {
        sim->releaseHeldAnswers();
        return pumpUntil ([text] { return hintText() == text; }, 30000);
    }

    /** Whether the program went on before the test let the held answer go: the link's wait
        for the held message ran out (the test's own steps outlasted it on a loaded machine) and
        the program sent the device something after it. The operation then ends as one whose
        answer came after the link's wait, which the answer-fault cells judge; a test here
        judges only what it is about. Call before releasing. */
    bool heldAnswerOutrun() const
    {
        const auto log = sim->getLog();
        const auto held = std::find_if (log.rbegin(), log.rend(), [] (const auto& e) {
            return ! e.fromDevice && e.note.find ("fault held") != std::string::npos;
        });
        return held != log.rend() && std::any_of (log.rbegin(), held, [] (const auto& e) { return ! e.fromDevice; });
    }

    /** Lets the device answer what it holds, then waits for the running operation's end and
        for the link to settle. */
    void waitForTheEnd()
    {
        sim->releaseHeldAnswers();
        ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 60000)) << sim->dumpLog();
        ASSERT_TRUE (settled()) << sim->dumpLog();
    }
};

//==============================================================================
void OneOperation::listChoiceWhileSaveAsWaits()
{
    // The list opens over the waiting dialog; the preset chosen there is refused, so the saved
    // slot holds what was saved on the device and in the program alike.
    const int current = library().currentSlot();
    const auto [target, chosen] = twoOtherUserSlots();
    auto* dialog = saveAsWaiting (target);
    ASSERT_NE (dialog, nullptr) << sim->dumpLog();

    chooseInPresetList (chosen);
    EXPECT_EQ (hintText(), busy());
    EXPECT_EQ (library().currentSlot(), current);

    // A save the link gave up on before the test let the answer go ends as one answered late
    // (the answer-fault cells judge that ending); the program stands where the device does
    // either way.
    const bool outrun = heldAnswerOutrun();
    if (! outrun)
        EXPECT_TRUE (answersWithHint (juce::translate ("Saved Preset Successfully"))) << sim->dumpLog();
    waitForTheEnd();
    const auto state = sim->getState();
    if (! outrun)
        EXPECT_EQ (state.currentPreset(), target);
    EXPECT_EQ (library().currentSlot(), state.currentPreset());
    EXPECT_EQ (programStored (target), state.presets[(size_t) target]);
    EXPECT_FALSE (selectionSent (chosen));

    // The refused choice never goes out later: not with the next, unrelated one either.
    chooseInPresetList (current);
    ASSERT_TRUE (settled()) << sim->dumpLog();
    EXPECT_EQ (sim->getState().currentPreset(), current);
    EXPECT_FALSE (selectionSent (chosen)) << sim->dumpLog();

    // Once it has ended, the list selects again.
    chooseInPresetList (chosen);
    EXPECT_EQ (library().currentSlot(), chosen);
}

void OneOperation::saveDuringAllPresetsImport()
{
    // An all-presets file of the device's own presets.
    const auto file = files.dir.getChildFile (library().allPresetsFileName());
    if (borel())
    {
        juce::Array<int> slots;
        for (int slot = 0; slot < library().allPresetsFileSlots(); ++slot)
            slots.add (slot);
        bool ready = false;
        ASSERT_TRUE (library().prepareExport (slots, [&ready] (bool ok) { ready = ok; }));
        ASSERT_TRUE (pumpUntil ([&ready] { return ready; }, 30000)) << sim->dumpLog();
        const auto bytes = library().allPresetsFileBytes();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    else
    {
        // Four records; the others name no slot of the model and are passed over.
        const auto& t = mirror().traits;
        std::vector<uint8_t> all (presetfile::allFileSizeOf (t), 0);
        for (int i = 0; i < t.patchFiles.recordsPerAllFile; ++i)
        {
            const auto at = presetfile::recordSizeOf (t) * (size_t) i;
            if (i < 4)
            {
                const auto record = library().presetFileBytes (i);
                std::memcpy (all.data() + at, record.getData(), record.getSize());
            }
            else
                all[at] = 200;
        }
        ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));
    }
    ASSERT_TRUE (settled());
    sim->clearLog();

    ASSERT_TRUE (library().importAllPresets (file));
    ASSERT_TRUE (operations().busy());
    juce::Component::SafePointer<juce::Component> progress (popup());
    ASSERT_NE (dynamic_cast<KivPresetProgressPanel*> (progress.getComponent()), nullptr);

    // Save in place and the save dialog are refused as busy; the import's progress stays.
    if (presettest::saveFromDropDown (*window))   // a factory preset's Save opens the grid instead
        EXPECT_EQ (hintText(), busy());
    EXPECT_EQ (presettest::openSaveDialog (*window, twoOtherUserSlots().first), nullptr);
    EXPECT_EQ (hintText(), busy());
    EXPECT_EQ (popup(), progress.getComponent());
    EXPECT_FALSE (library().isSaving());

    // An export is refused without touching the import's progress, and the settings open
    // beneath it.
    const auto counted = dynamic_cast<KivPresetProgressPanel*> (progress.getComponent())->getCount();
    auto* exportPanel = presettest::openToolbarPanel<PresetExportPanel> (*window, shell::ToolbarPanel::exportPanel);
    ASSERT_NE (exportPanel, nullptr);
    exportPanel->toggleRow (1);
    EXPECT_FALSE (exportPanel->startExport (files.dir, [] (juce::Array<juce::File>) {}));
    EXPECT_EQ (hintText(), busy());
    EXPECT_EQ (popup(), progress.getComponent());
    EXPECT_FALSE (exportPanel->isExporting());
    window->buttonClicked (window->getToolbar().settings);
    EXPECT_NE (window->getToolbarPanel (shell::ToolbarPanel::settings), nullptr);
    ASSERT_EQ (popup(), progress.getComponent());
    EXPECT_GE (dynamic_cast<KivPresetProgressPanel*> (progress.getComponent())->getCount(), counted);
    EXPECT_LE (dynamic_cast<KivPresetProgressPanel*> (progress.getComponent())->getCount(),
               dynamic_cast<KivPresetProgressPanel*> (progress.getComponent())->getTotal());

    waitForTheEnd();
    EXPECT_NE (hintText(), juce::translate ("Preset Import Stopped"));
    const auto state = sim->getState();
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (programStored (slot), state.presets[(size_t) slot]) << slot;
}

void OneOperation::libraryIRImportKeepsItsPreset()
{
    KivCustomCabinetCollectionPanel panel (*model().ir());
    panel.setVisible (true);
    const int current = library().currentSlot();
    const int other = twoOtherUserSlots().first;
    const auto wav = writeWav (files.dir.getChildFile ("Room.wav"));
    // The device misses the name record once, so the upload is still on its way when the
    // program has followed the device to another preset.
    sim->setFault (SimRequest::libraryRecordWrite, SimFault::silence (1));
    sim->clearLog();

    ASSERT_TRUE (panel.importFile (0, wav));
    // A preset chosen in the program meanwhile is refused...
    chooseInPresetList (other);
    EXPECT_EQ (hintText(), busy());
    EXPECT_EQ (library().currentSlot(), current);
    // ...and one chosen on the device keeps its own library slot: the import's choice was made
    // for the preset it started on.
    window->closePanel();
    sim->choosePreset (other);
    ASSERT_TRUE (pumpUntil ([&] { return library().currentSlot() == other; }, 5000)) << sim->dumpLog();

    waitForTheEnd();
    const auto state = sim->getState();
    EXPECT_EQ (state.libraryIrs[0].name(), "Room");
    EXPECT_EQ (state.currentPreset(), other);
    EXPECT_EQ (state.editBuffer, state.presets[(size_t) other]);   // no control change reached it
    for (auto& e : sim->getLog())
        EXPECT_FALSE (! e.fromDevice && e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0) << sim->dumpLog();
}

void OneOperation::irUploadDuringSaveAs()
{
    // The save-as copy carries the current preset's IR into the target: an upload meanwhile is
    // refused, so the target's record is the one the device copied.
    const auto target = twoOtherUserSlots().first;
    auto* dialog = saveAsWaiting (target);
    ASSERT_NE (dialog, nullptr) << sim->dumpLog();

    KivCustomCabinetParameterPanel panel (*model().ir());
    EXPECT_FALSE (panel.importFile (writeWav (files.dir.getChildFile ("Hall.wav"))));
    EXPECT_EQ (hintText(), busy());

    waitForTheEnd();
    const auto state = sim->getState();
    const auto record = mirror().getPresetIRRecord (target);
    EXPECT_EQ (record.nameText(), state.presetIrs[(size_t) target].name());
    EXPECT_NE (state.presetIrs[(size_t) target].name(), "Hall");
    EXPECT_EQ (sim->requestCount (SimRequest::irSamplesWrite), 0);
}

void OneOperation::systemQuitAsksTheCloseGuard()
{
    // An IR upload (a save on Borel) runs: neither the system's quit nor the close button quits.
    if (borel())
    {
        fullWait.emplace();
        sim->setFault (SimRequest::presetWrite, SimFault::held());
        ASSERT_TRUE (presettest::saveFromDropDown (*window));
        ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 2000)) << sim->dumpLog();
    }
    else
    {
        KivCustomCabinetParameterPanel panel (*model().ir());
        ASSERT_TRUE (panel.importFile (writeWav (files.dir.getChildFile ("Hall.wav"))));
    }
    ASSERT_TRUE (operations().busy());
    {
        BorrowingApplication application (window);
        application.systemRequestedQuit();
    }
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_EQ (hintText(), busy());
    window->closeButtonPressed();
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    waitForTheEnd();
}

void OneOperation::secondExportKeepsTheFirstProgress()
{
    // The first export waits for an IR the cache lacks; a second one is refused as busy, and
    // the first keeps its progress and ends with its file.
    int slot = 1;
    if (! borel())
    {
        slot = -1;
        for (int s = 0; s < library().userPresetCount() && slot < 0; ++s)
            if (mirror().hasPresetIR (s))
                slot = s;
        ASSERT_GE (slot, 0);
        mirror().removeLocalIRData ((uint8_t) slot);
    }
    auto* first = presettest::openToolbarPanel<PresetExportPanel> (*window, shell::ToolbarPanel::exportPanel);
    ASSERT_NE (first, nullptr);
    first->toggleRow (slot);
    auto written = std::make_shared<juce::Array<juce::File>>();
    ASSERT_TRUE (first->startExport (files.dir, [written] (juce::Array<juce::File> f) { *written = f; }));
    juce::Component::SafePointer<juce::Component> progress (popup());
    ASSERT_NE (dynamic_cast<KivPresetProgressPanel*> (progress.getComponent()), nullptr);

    window->closePanel();
    auto* second = presettest::openToolbarPanel<PresetExportPanel> (*window, shell::ToolbarPanel::exportPanel);
    ASSERT_NE (second, nullptr);
    second->toggleRow ((slot + 1) % library().userPresetCount());
    EXPECT_FALSE (second->startExport (files.dir, [] (juce::Array<juce::File>) {}));
    EXPECT_EQ (hintText(), busy());
    EXPECT_NE (progress, nullptr);
    EXPECT_EQ (popup(), progress.getComponent());

    ASSERT_TRUE (pumpUntil ([written] { return ! written->isEmpty(); }, 30000)) << sim->dumpLog();
    EXPECT_EQ (written->size(), 1);
}

void OneOperation::escapeWithTheSaveDialogOpen()
{
    // Escape belongs to the dialog over the save-as grid: it closes the dialog and leaves the
    // grid; while the dialog waits for the device, both stay.
    const auto target = twoOtherUserSlots().first;
    auto* dialog = presettest::openSaveDialog (*window, target);
    ASSERT_NE (dialog, nullptr);
    auto* grid = window->getToolbarPanel (shell::ToolbarPanel::saveAs);
    ASSERT_NE (grid, nullptr);
    EXPECT_TRUE (grid->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([] { return popup() == nullptr; }, 2000));
    lumen::test::drainMessageThread();
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveAs), grid);

    window->closePanel();
    dialog = saveAsWaiting (target);
    ASSERT_NE (dialog, nullptr) << sim->dumpLog();
    grid = window->getToolbarPanel (shell::ToolbarPanel::saveAs);
    ASSERT_NE (grid, nullptr);
    grid->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    lumen::test::drainMessageThread();
    EXPECT_EQ (popup(), dialog);
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveAs), grid);
    EXPECT_TRUE (answersWithHint (juce::translate ("Saved Preset Successfully"))) << sim->dumpLog();
    waitForTheEnd();
}

void OneOperation::saveHoldsUntilItsReadsAreAnswered()
{
    // The save's result is told when the device took it; the operation goes on until the reads
    // that settle what the device then holds are answered, so a choice meanwhile is refused
    // rather than undone by their older answer.
    const int current = library().currentSlot();
    const int other = twoOtherUserSlots().first;
    fullWait.emplace();
    sim->setFault (SimRequest::currentPresetRead, SimFault::held());
    ASSERT_TRUE (presettest::saveFromDropDown (*window));
    ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 10000)) << sim->dumpLog();
    ASSERT_TRUE (pumpUntil ([] { return hintText() == juce::translate ("Saved Preset Successfully"); }, 2000));
    EXPECT_TRUE (operations().busy()) << "the settle read is unanswered";

    chooseInPresetList (other);
    EXPECT_EQ (hintText(), busy());
    waitForTheEnd();
    EXPECT_FALSE (selectionSent (other));
    EXPECT_EQ (library().currentSlot(), current);
    EXPECT_EQ (sim->getState().currentPreset(), current);
}

namespace
{
/** A slot of `irs` that holds an IR, other than those in `besides`; -1 when none does. */
int slotWithIR (const std::vector<lumen::sim::SimIr>& irs, int count, std::initializer_list<int> besides = {})
{
    for (int slot = 0; slot < std::min (count, (int) irs.size()); ++slot)
        if (irs[(size_t) slot].crc() != 0 && std::find (besides.begin(), besides.end(), slot) == besides.end())
            return slot;
    return -1;
}

/** Hears the end of an operation. */
struct FinishWatch final : device::Operations::Listener
{
    std::function<void()> onFinish;
    void operationFinished (device::Operations::Kind) override { onFinish(); }
};
} // namespace

void OneOperation::irReadBacksHoldTheirOperation()
{
    // Each IR write whose answer the device keeps past the link's wait (or never gives) reads
    // back what it touched: the IR record, and then, from that record's answer, the samples
    // (and curve). The operation runs until those are answered: while the device holds the
    // samples read back it is still busy, and when it ends the cache holds the device's IR.
    using K = SimRequest;
    struct Touched { bool library; int slot; };
    struct Road
    {
        const char* name;
        K write;
        SimFault fault;   ///< late: the device did the write; silence: it did not
        bool library;     ///< a road of the IR library (models without one have none)
        /** Starts the road on the device's state; the slots it reads back. Empty: not this model's. */
        std::function<std::vector<Touched> (OneOperation&, const lumen::sim::SimDeviceState&)> start;
    };
    const auto late = SimFault::late (3000, 1);   // three times the link's wait
    const auto userSlots = library().userPresetCount();
    const Road roads[] = {
        { "apply", K::libraryIrApply, late, true, [&] (OneOperation& t, const lumen::sim::SimDeviceState& s) -> std::vector<Touched> {
              const int slot = slotWithIR (s.libraryIrs, t.irs().librarySlotCount());
              if (slot < 0 || ! t.irs().apply (slot))
                  return {};
              return { { false, s.currentPreset() } };
          } },
        { "paste", K::irPaste, late, false, [&] (OneOperation& t, const lumen::sim::SimDeviceState& s) -> std::vector<Touched> {
              const int source = slotWithIR (s.presetIrs, userSlots);
              const int target = (source + 1) % userSlots;
              if (source < 0 || ! t.irs().paste (source, target))
                  return {};
              return { { false, target } };
          } },
        { "preset IR delete", K::irDelete, SimFault::silence (1), false, [&] (OneOperation& t, const lumen::sim::SimDeviceState& s) -> std::vector<Touched> {
              const int slot = slotWithIR (s.presetIrs, userSlots);
              if (slot < 0 || ! t.irs().deletePresetIR (slot))
                  return {};
              return { { false, slot } };
          } },
        { "library delete", K::libraryIrDelete, SimFault::silence (1), true, [&] (OneOperation& t, const lumen::sim::SimDeviceState& s) -> std::vector<Touched> {
              const int slot = slotWithIR (s.libraryIrs, t.irs().librarySlotCount());
              if (slot < 0 || ! t.irs().deleteLibraryIR (slot))
                  return {};
              return { { true, slot } };
          } },
        { "swap", K::swap, late, false, [&] (OneOperation& t, const lumen::sim::SimDeviceState& s) -> std::vector<Touched> {
              const int source = slotWithIR (s.presetIrs, userSlots, { s.currentPreset() });
              const int target = (source + 2) % userSlots;
              if (source < 0 || target == s.currentPreset())
                  return {};
              device::forId (t.model().deviceId)->sideList().swap (source, target);
              return { { false, source }, { false, target } };
          } },
    };

    const auto cachedAsTheDevice = [this] (const std::vector<Touched>& touched) {
        const auto s = sim->getState();
        for (const auto& t : touched)
        {
            const auto& held = (t.library ? s.libraryIrs : s.presetIrs)[(size_t) t.slot];
            const auto cache = t.library ? irs().libraryCache (t.slot) : irs().presetIRCache (t.slot);
            if (held.crc() != 0 && (cache.irValid == 0 || std::vector<float> (cache.irData.begin(), cache.irData.end()) != held.samples))
                return false;
        }
        return true;
    };

    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        if (road.library && irs().librarySlotCount() == 0)
            continue;
        ASSERT_TRUE (settled()) << sim->dumpLog();
        sim->clearFaults();
        sim->clearLog();
        sim->setFault (road.write, road.fault);
        fullWait.emplace();
        sim->setFault (K::irSamplesRead, SimFault::held (-1));
        fullWait.emplace();
        sim->setFault (K::librarySamplesRead, SimFault::held (-1));

        std::vector<Touched> touched;
        std::optional<bool> cachedAtTheEnd;
        FinishWatch watch;
        watch.onFinish = [&] { cachedAtTheEnd = cachedAsTheDevice (touched); };
        operations().addListener (&watch);
        touched = road.start (*this, sim->getState());
        if (touched.empty())
        {
            operations().removeListener (&watch);
            ADD_FAILURE() << "the road found no slot to work on";
            continue;
        }

        // The samples read back are held: the operation is not over.
        EXPECT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 20000)) << sim->dumpLog();
        EXPECT_TRUE (operations().busy()) << "ended while the device's IR was still being read";

        sim->clearFaults();
        sim->releaseHeldAnswers();
        // The listeners hear the end on the message thread.
        EXPECT_TRUE (pumpUntil ([&] { return cachedAtTheEnd.has_value(); }, 60000)) << sim->dumpLog();
        operations().removeListener (&watch);
        ASSERT_TRUE (settled()) << sim->dumpLog();
        ASSERT_TRUE (cachedAtTheEnd.has_value());
        EXPECT_TRUE (*cachedAtTheEnd) << "ended before the cache held what the device holds\n" << sim->dumpLog();
        EXPECT_TRUE (cachedAsTheDevice (touched));
    }
}

void OneOperation::backgroundIRReadHoldsNothing()
{
    // A read-back that no operation started (the cache found out of step) holds no ticket: a
    // preset chosen meanwhile goes ahead of it.
    const auto s = sim->getState();
    const int slot = slotWithIR (s.presetIrs, library().userPresetCount());
    ASSERT_GE (slot, 0);
    const int other = twoOtherUserSlots().first;
    fullWait.emplace();
    sim->setFault (SimRequest::irSamplesRead, SimFault::held (-1));
    device::framingAProtocol (model().deviceId)->rereadIR (false, slot);
    ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 20000)) << sim->dumpLog();
    EXPECT_FALSE (operations().busy());
    chooseInPresetList (other);
    EXPECT_NE (hintText(), busy());
    EXPECT_EQ (library().currentSlot(), other);

    sim->clearFaults();
    sim->releaseHeldAnswers();
    ASSERT_TRUE (settled()) << sim->dumpLog();
    EXPECT_TRUE (selectionSent (other));
    EXPECT_EQ (sim->getState().currentPreset(), other);
    const auto cache = irs().presetIRCache (slot);
    EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), sim->getState().presetIrs[(size_t) slot].samples);
}

void OneOperation::presetImportHoldsUntilItsReadsAreAnswered()
{
    // The reads that settle a preset import are queued on the message thread from its last
    // answer (Borel: the current preset, which the device may or may not have reloaded) or from
    // its failure (an IR the device never acknowledged: the slot's record and then its IR read
    // back). The import runs until those are answered.
    const auto s = sim->getState();
    int source = borel() ? 1 : slotWithIR (s.presetIrs, library().userPresetCount());
    ASSERT_GE (source, 0);
    const int target = (source + 1) % library().userPresetCount();
    bool ready = false;
    ASSERT_TRUE (library().prepareExport ({ source }, [&ready] (bool ok) { ready = ok; }));
    ASSERT_TRUE (pumpUntil ([&ready] { return ready; }, 30000)) << sim->dumpLog();
    const auto file = files.dir.getChildFile (library().presetFileName (source));
    const auto bytes = library().presetFileBytes (source);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (settled());

    const auto settleRead = borel() ? SimRequest::currentPresetRead : SimRequest::irSamplesRead;
    if (! borel())
        sim->setFault (SimRequest::irSamplesWrite, SimFault::silence());
    fullWait.emplace();
    sim->setFault (settleRead, SimFault::held (-1));
    ASSERT_TRUE (library().importPresetFile (target, file));
    ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 20000)) << sim->dumpLog();
    EXPECT_TRUE (operations().busy()) << "ended before its settling read was answered";

    sim->clearFaults();
    sim->releaseHeldAnswers();
    ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 60000)) << sim->dumpLog();
    ASSERT_TRUE (settled()) << sim->dumpLog();
    const auto after = sim->getState();
    EXPECT_EQ (programStored (target), after.presets[(size_t) target]);
    EXPECT_EQ (library().currentSlot(), after.currentPreset());
    if (! borel() && after.presetIrs[(size_t) target].crc() != 0)
    {
        const auto cache = irs().presetIRCache (target);
        EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), after.presetIrs[(size_t) target].samples);
    }
}

const Fault faults[] = {
    { "ListChoiceWhileSaveAsWaits", true, &OneOperation::listChoiceWhileSaveAsWaits },
    { "SaveDuringAllPresetsImport", true, &OneOperation::saveDuringAllPresetsImport },
    { "LibraryIRImportKeepsItsPreset", false, &OneOperation::libraryIRImportKeepsItsPreset },
    { "IRUploadDuringSaveAs", false, &OneOperation::irUploadDuringSaveAs },
    { "SystemQuitAsksTheCloseGuard", true, &OneOperation::systemQuitAsksTheCloseGuard },
    { "SecondExportKeepsTheFirstProgress", true, &OneOperation::secondExportKeepsTheFirstProgress },
    { "EscapeWithTheSaveDialogOpen", true, &OneOperation::escapeWithTheSaveDialogOpen },
    { "SaveHoldsUntilItsReadsAreAnswered", true, &OneOperation::saveHoldsUntilItsReadsAreAnswered },
    { "IRReadBacksHoldTheirOperation", false, &OneOperation::irReadBacksHoldTheirOperation },
    { "BackgroundIRReadHoldsNothing", false, &OneOperation::backgroundIRReadHoldsNothing },
    { "PresetImportHoldsUntilItsReadsAreAnswered", true, &OneOperation::presetImportHoldsUntilItsReadsAreAnswered },
};

TEST_P (OneOperation, IsTheOnlyOneThatChangesTheDevice)
{
    (this->*std::get<1> (GetParam()).run)();
}

INSTANTIATE_TEST_SUITE_P (ModelsAndFaults, OneOperation, ::testing::Combine (::testing::ValuesIn (models()), ::testing::ValuesIn (faults)),
                          [] (const ::testing::TestParamInfo<std::tuple<Model, Fault>>& info)
                          { return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name; });
} // namespace oneoperation

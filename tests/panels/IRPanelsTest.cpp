#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "panels/ir/KivIRPanelEditions.h"
#include "panels/ir/CabinetFilterTables.h"
#include "device/EditingDevice.h"
#include "device/Operations.h"
#include "panels/PanelFamilies.h"
#include "app/KivHintPanel.h"
#include "app/ShellFileChooser.h"
#include "protocol/IRImport.h"
#include "widgets/TextFit.h"

#include <cmath>
#include <stdexcept>

using namespace lumen::test;
using lumen::sim::Bytes;

namespace
{
//==============================================================================
// Generated audio files.

/** Writes a WAV file: `frames` frames of a decaying two-tone at `rate`, `channels` and `bits`
    (all zero when `silent`). */
juce::File writeWav (const juce::File& file, double rate, int channels, int bits, int frames, bool silent = false)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, silent ? 0.0f
                                            : (float) (0.6 * std::exp (-i / 300.0) * (std::sin (i * 0.21) + 0.4 * std::sin (i * 1.3 + ch))));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
        return {};
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** Answers the next file or folder request with a fixed path (File() = cancelled). */
struct FixedChooser final : ShellFileChooser
{
    juce::File answer;
    juce::String lastTitle, lastPattern;
    juce::File lastStart;
    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern, std::function<void (juce::File)> done) override
    {
        lastTitle = title;
        lastStart = start;
        lastPattern = pattern;
        done (answer);
    }
    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& pattern, std::function<void (juce::File)> done) override
    {
        chooseFileToOpen (title, start, pattern, std::move (done));
    }
    void chooseFolder (const juce::String& title, const juce::File& start, std::function<void (juce::File)> done) override
    {
        chooseFileToOpen (title, start, {}, std::move (done));
    }
};

struct Model
{
    const char* name;
    CatalogueModel model;
    const EditingPanelTraits& panel;
    const IRPanelTraits& ir;
};

/** Every framing-A model of the catalogue, with its editing and IR panel rows. */
std::vector<Model> irModels()
{
    std::vector<Model> all;
    for (const auto& m : framingACatalogueModels())
        all.push_back ({ m.name, m, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row"),
                         requiredRow (irPanelTraits::forDevice (m.deviceId), m, "IR panel row") });
    return all;
}

bool isCommand (const Bytes& b, uint8_t cmd, uint8_t op) { return b.size() > 5 && b[0] == 0xF0 && b[4] == cmd && b[5] == op; }
int countOf (const std::vector<Bytes>& sent, uint8_t cmd, uint8_t op)
{
    return (int) std::count_if (sent.begin(), sent.end(), [=] (const Bytes& b) { return isCommand (b, cmd, op); });
}
} // namespace

//==============================================================================
// Filter tables and value labels.

TEST (CabinetFilterTables, TellingEntriesAndTheRuleAgree)
{
    struct Entry { bool low; int setting, column; double db; };
    const Entry entries[] = {
        { true, 0, 0, -3.0103 },   { true, 0, 299, -0.0040 },  { true, 50, 0, -17.0759 }, { true, 50, 299, -0.1950 },
        { true, 100, 0, -33.9935 }, { true, 100, 449, -0.2787 }, { true, 100, 599, -0.0003 },
        { false, 0, 449, -1.9382 }, { false, 0, 599, -27.0045 }, { false, 50, 599, -19.9559 }, { false, 100, 599, -7.1116 },
        { false, 100, 299, -0.0006 },
    };
    for (const auto& e : entries)
    {
        const auto& row = e.low ? cabinetfilter::lowCutDBRow (e.setting) : cabinetfilter::highCutDBRow (e.setting);
        EXPECT_NEAR (row[(size_t) e.column], e.db, 5e-5) << e.low << " " << e.setting << " " << e.column;
    }

    // Every entry is the rule's value to single precision (checked against the rule written out).
    const double pi = juce::MathConstants<double>::pi;
    for (int v : { 0, 13, 50, 77, 100 })
        for (int p : { 0, 1, 300, 598, 599 })
        {
            const double f = 20.0 * std::pow (1100.0, p / 599.0);
            const double lo = 20.0 * std::pow (50.0, v / 100.0), hi = 5000.0 * std::pow (4.0, v / 100.0);
            const double rl = std::tan (pi * lo / 48000.0) / std::tan (pi * f / 48000.0);
            const double rh = std::tan (pi * f / 48000.0) / std::tan (pi * hi / 48000.0);
            EXPECT_NEAR (cabinetfilter::lowCutDBRow (v)[(size_t) p], -10.0 * std::log10 (1.0 + rl * rl), 1e-5);
            EXPECT_NEAR (cabinetfilter::highCutDBRow (v)[(size_t) p], -10.0 * std::log10 (1.0 + rh * rh), 1e-5);
        }
    EXPECT_NEAR (cabinetfilter::columnHz (599), 22000.0, 1e-6);
}

TEST (CabinetFilterTables, LabelsReadTheTablesAndClampDeviceValues)
{
    struct Case { int v; const char* level; const char* low; const char* high; };
    const Case cases[] = {
        { 0, "-12.00dB", "20Hz", "5000Hz" },    { 1, "-11.76dB", "20Hz", "5069Hz" },
        { 25, "-6.00dB", "53Hz", "7071Hz" },    { 50, "0.00dB", "141Hz", "10000Hz" },
        { 100, "12.00dB", "1000Hz", "20000Hz" }, { 127, "12.00dB", "1000Hz", "20000Hz" },   // device values above 100
        { -3, "-12.00dB", "20Hz", "5000Hz" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (cabinetfilter::levelText (c.v), c.level) << c.v;
        EXPECT_EQ (cabinetfilter::lowCutText (c.v), c.low) << c.v;
        EXPECT_EQ (cabinetfilter::highCutText (c.v), c.high) << c.v;
    }
    // A row beyond the table is the last row, not memory past it.
    EXPECT_EQ (&cabinetfilter::lowCutDBRow (127), &cabinetfilter::lowCutDBRow (100));
}

TEST (CabinetFilterTables, OverlayCopiesRowsOnCutChangesAndAgainAfterALayout)
{
    KivSpectrumComponent view;
    view.setSize (500, 305);
    const auto& low = view.getLowCutCurve();
    const auto& high = view.getHighCutCurve();
    const int n = low.size();
    ASSERT_GT (n, 100);
    EXPECT_FALSE (view.holdsCutRows (0, 0));           // a fresh layout holds no rows, not even those of 0 ...

    cabinetfilter::setOverlay (view, 50, 0, 100);
    EXPECT_TRUE (view.holdsCutRows (0, 100));
    EXPECT_FLOAT_EQ (low[0], cabinetfilter::lowCutDBRow (0)[0]);
    EXPECT_FLOAT_EQ (high[n - 1], cabinetfilter::highCutDBRow (100)[(size_t) n - 1]);

    cabinetfilter::setOverlay (view, 80, 0, 100);     // a level change alone keeps the rows
    EXPECT_EQ (view.getLevel(), 80);
    EXPECT_TRUE (view.holdsCutRows (0, 100));

    cabinetfilter::setOverlay (view, 80, 0, 40);      // one cut changed: both rows again
    EXPECT_FALSE (view.holdsCutRows (0, 100));
    EXPECT_FLOAT_EQ (low[0], cabinetfilter::lowCutDBRow (0)[0]);
    EXPECT_FLOAT_EQ (high[n - 1], cabinetfilter::highCutDBRow (40)[(size_t) n - 1]);

    view.setSize (560, 305);                          // ... a new layout zeroes the curves; the same values copy again
    EXPECT_FALSE (view.holdsCutRows (0, 40));
    cabinetfilter::setOverlay (view, 80, 0, 40);
    EXPECT_FLOAT_EQ (high[high.size() - 1], cabinetfilter::highCutDBRow (40)[(size_t) high.size() - 1]);
}

TEST (ResponseView, SilentAndFlatBlocksGiveFiniteLevelsAndAFlatCurve)
{
    std::array<float, irSampleCount> silent {}, impulse {};
    impulse[0] = 1.0f;
    for (const auto* block : { silent.data(), impulse.data() })
    {
        KivSpectrumComponent view;
        view.setSize (500, 305);
        view.setNewDataRaw (block);
        for (float m : view.getResponse().magnitudes())
            ASSERT_TRUE (std::isfinite (m));
        const auto curve = view.getResponse().displayCurve (irCurvePoints);
        ASSERT_EQ ((int) curve.size(), irCurvePoints);
        for (auto h : curve)
            ASSERT_EQ (h, 0);
    }
}

TEST (IRPanelHelpers, ImportNamesAndDropExtensions)
{
    struct Case { const char* file; const char* name; };
    const Case cases[] = {
        { "Cab 1.wav", "Cab 1" }, { "Studio.B.wav", "Studio.B" }, { ".wav", "" }, { "NoDot", "" },
        { "A very long impulse response name.wav", "A very long impulse " },
    };
    for (const auto& c : cases)
        EXPECT_EQ (irpanel::importNameFor (juce::File::getCurrentWorkingDirectory().getChildFile (c.file), 20), c.name) << c.file;
    // Characters outside printable ASCII: kept as their low byte when that is printable, else dropped.
    EXPECT_EQ (irpanel::importNameFor (juce::File ("/x/" + juce::String (juce::CharPointer_UTF8 ("\xc5\x81" "a\xc3\xa9" "b.wav"))), 20), "Aab");

    for (auto [path, wav] : { std::pair { "a.wav", true }, { "b.WAV", true }, { "c.Wav", true }, { "d.wave", false }, { "e", false } })
        EXPECT_EQ (irpanel::hasWavExtension (path), wav) << path;
}

//==============================================================================
class IRPanels : public ::testing::TestWithParam<Model>
{
protected:
    void SetUp() override
    {
        auto& s = getPanelServices();
        s.showHint = [this] (int k) { hints.push_back (k); };
        s.showError = [this] (int k) { errors.push_back (k); };
        s.lastChooserFolder = [this] { return lastFolder; };
        s.setLastChooserFolder = [this] (juce::String f) { lastFolder = f; };
        ShellFileChooser::set (chooser);
    }
    void TearDown() override { ShellFileChooser::set (nullptr); }

    UserDataFramingA& mirror() { return mirrorOf (GetParam().panel); }
    /** Waits until the device has answered everything queued; returns what it received. */
    std::vector<Bytes> settle()
    {
        auto sent = env.received();
        pumpFor (30);
        EXPECT_TRUE (env.settleLink());
        env.device.clearLog();
        return sent;
    }
    juce::File wav (const char* name, double rate = 48000.0, int channels = 1, int bits = 24, int frames = 3000, bool silent = false)
    {
        return writeWav (files.dir.getChildFile (name), rate, channels, bits, frames, silent);
    }

    std::unique_ptr<lumen::sim::SimulatedDevice> device = GetParam().model.makeDevice();
    PanelEnvironment env { *device, GetParam().panel };
    TempFolder files;
    std::shared_ptr<FixedChooser> chooser = std::make_shared<FixedChooser>();
    std::vector<int> hints, errors;
    juce::String lastFolder;
};

/** `sent` is `write` followed only by reads (op 00) of `commands`, which read back what the write
    changed (its answer names nothing of it); at least one of them. */
static ::testing::AssertionResult writeThenReadsBack (const std::vector<lumen::sim::Bytes>& sent, const lumen::sim::Bytes& write, std::initializer_list<uint8_t> commands)
{
    if (sent.size() < 2 || sent.front() != write)
        return ::testing::AssertionFailure() << sent.size() << " messages; the first is not the write";
    for (size_t i = 1; i < sent.size(); ++i)
        if (sent[i].size() < 6 || sent[i][5] != 0x00 || std::find (commands.begin(), commands.end(), sent[i][4]) == commands.end())
            return ::testing::AssertionFailure() << "message " << i << " is no read-back";
    return ::testing::AssertionSuccess();
}

TEST_P (IRPanels, LibraryImportsGeneratedFilesIntoTheDeviceAndShowsSuccessOnlyOnItsAcknowledgement)
{
    KivCustomCabinetCollectionPanel panel (GetParam().ir);
    panel.setVisible (true);
    settle();
    env.device.clearLog();

    struct File { juce::File file; int slot; bool ok; };
    const File cases[] = {
        { wav ("Cab 1.wav", 44100.0, 2, 24), 3, true },        // 44.1 kHz stereo: converted
        { wav ("Hall 96k.wav", 96000.0, 1, 24), 4, true },
        { wav ("Sixteen.wav", 48000.0, 1, 16), 5, true },
        { wav ("Short.wav", 48000.0, 1, 24, 200), 6, true },    // shorter than 2048: zero-filled
        { wav ("Silent.wav", 48000.0, 1, 24, 3000, true), 7, false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.existsAsFile());
        hints.clear();
        errors.clear();
        const auto before = device->getState().libraryIrs[(size_t) c.slot];
        EXPECT_EQ (panel.importFile (c.slot, c.file), c.ok) << c.file.getFileName();
        EXPECT_TRUE (hints.empty()) << "no success before the device answered";
        const auto sent = settle();
        const auto after = device->getState().libraryIrs[(size_t) c.slot];
        if (! c.ok)
        {
            EXPECT_EQ (errors, std::vector<int> { LUMENFOLD_IR_SILENT_FILE });
            EXPECT_TRUE (sent.empty());
            EXPECT_EQ (after.record, before.record);
            continue;
        }
        const auto name = irpanel::importNameFor (c.file, 20);
        EXPECT_EQ (hints, std::vector<int> { HINT_IR_UPDATE }) << c.file.getFileName();
        EXPECT_EQ (countOf (sent, 0x6A, 0x01), 64);
        EXPECT_EQ (countOf (sent, 0x6C, 0x01), 1);
        // Cindra and BorelPlus keep no library curve: their devices do not know the command.
        EXPECT_EQ (countOf (sent, 0x6B, 0x01), protocolOf (GetParam().panel).traits.libraryIRCurve ? 10 : 0);
        EXPECT_EQ (device->requestCount (lumen::sim::SimRequest::unknown), 0);
        EXPECT_EQ (sent.back(), PanelEnvironment::controlChange (env.cc (66), c.slot));
        EXPECT_EQ (after.crc(), 1u);
        EXPECT_EQ (after.name(), name.toStdString());
        for (float x : after.samples)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_NE (std::count (after.samples.begin(), after.samples.end(), 0.0f), (long) after.samples.size());
        // Mirror, row and cache record agree.
        EXPECT_EQ (mirror().getCollectionIRRecord (c.slot).nameText(), name.toStdString());
        EXPECT_EQ (panel.nameLabels[(size_t) c.slot]->getText(), name);
        EXPECT_EQ (panel.selectedSlot(), c.slot);
        const auto record = mirror().loadCollectionLocalIRData ((uint8_t) c.slot);
        EXPECT_EQ (record.irValid, 1u);
        EXPECT_EQ (record.irIndex, c.slot);
        EXPECT_EQ (record.nameText(), name.toStdString());
        EXPECT_EQ (std::vector<float> (record.irData.begin(), record.irData.end()), after.samples);
    }
    // No temporary file named after a source is left in the shared temporary folder.
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Cab 1").exists());
}

TEST_P (IRPanels, LibraryChooserDropDeleteApplyAndDeviceChoice)
{
    KivCustomCabinetCollectionPanel panel (GetParam().ir);
    panel.setVisible (true);
    settle();
    // An import has ended, and what settles its result (the read-back after a failure) with it.
    auto importsEnded = [&]
    {
        EXPECT_TRUE (pumpUntil ([&] { return ! device::operationsFor (GetParam().panel.deviceId).busy(); }, 30000));
        settle();
    };

    // Chooser: cancelled changes nothing; a choice remembers its folder and imports.
    chooser->answer = juce::File();
    panel.importButtons[2]->triggerClick();
    drainMessageThread();
    EXPECT_EQ (lastFolder, "");
    chooser->answer = wav ("Chosen.wav");
    panel.importButtons[2]->triggerClick();
    importsEnded();
    EXPECT_EQ (chooser->lastTitle, "Choose a wav file to load.");
    EXPECT_EQ (chooser->lastPattern, "*.wav");
    EXPECT_EQ (lastFolder, files.dir.getFullPathName());
    EXPECT_EQ (device->getState().libraryIrs[2].name(), "Chosen");
    ASSERT_EQ (hints, std::vector<int> { HINT_IR_UPDATE }) << "the import into slot 2 succeeded";

    // Drag acceptance and drop into the empty slots in order, where the model takes dropped
    // files; a model that takes none leaves every slot as it is.
    const auto empty = panel.emptySlots();
    ASSERT_GE (empty.size(), 3);
    const auto a = wav ("a.wav"), b = wav ("b.WAV");
    const auto silent = wav ("s.wav", 48000.0, 1, 24, 3000, true);
    juce::StringArray tooMany;
    for (int i = 0; i <= empty.size(); ++i)
        tooMany.add (a.getFullPathName());
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ a.getFullPathName(), files.dir.getChildFile ("c.aiff").getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag (tooMany));
    const bool drops = GetParam().ir.libraryTakesDroppedFiles;
    EXPECT_EQ (panel.isInterestedInFileDrag ({ a.getFullPathName(), b.getFullPathName() }), drops);
    panel.filesDropped ({ a.getFullPathName(), silent.getFullPathName(), b.getFullPathName() }, 0, 0);
    importsEnded();
    auto state = device->getState();
    EXPECT_EQ (state.libraryIrs[(size_t) empty[0]].name(), drops ? "a" : "");
    EXPECT_EQ (state.libraryIrs[(size_t) empty[1]].crc(), 0u) << "the failed file leaves its slot empty";
    EXPECT_EQ (state.libraryIrs[(size_t) empty[2]].name(), drops ? "b" : "");
    EXPECT_EQ (panel.selectedSlot(), drops ? empty[2] : 2);
    EXPECT_EQ (hints.size(), drops ? 3u : 1u);

    // Apply copies the slot's record and cache into the current preset once the device has
    // answered it.
    const int preset = device::currentSlot (mirror());
    env.device.clearLog();
    panel.applyButtons[2]->triggerClick();
    const auto applied = settle();
    ASSERT_FALSE (applied.empty());
    EXPECT_EQ (applied[0], (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x6E, 0x01, 2, 0, 0, 0, 0, 0, 0, 0, 0xF7 }));
    EXPECT_EQ (mirror().getIRName ((uint8_t) preset), "Chosen");
    EXPECT_EQ (mirror().loadLocalIRData ((uint8_t) preset).irIndex, preset);
    EXPECT_EQ (mirror().loadLocalIRData ((uint8_t) preset).irData, mirror().loadCollectionLocalIRData (2).irData);

    const int cc66 = env.cc (66);
    // The device's own slot choice is followed, not echoed; a value beyond the library marks no
    // row and shows no IR.
    int held = -1;
    for (int i = 0; i < panel.slotCount() && held < 0; ++i)
        if (mirror().loadCollectionLocalIRData ((uint8_t) i).irValid != 0)
            held = i;
    ASSERT_GE (held, 0) << "a library slot with a cached IR";
    KivSpectrumComponent noIR;
    noIR.setSize (panel.responseView->getWidth(), panel.responseView->getHeight());
    const std::array<float, irSampleCount> zeros {};
    noIR.setNewDataRaw (zeros.data());
    const auto shown = [&] { return panel.responseView->getResponse().magnitudes(); };
    env.device.clearLog();
    int payload = (cc66 << 8) | held;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, (int) sizeof (payload));
    EXPECT_EQ (panel.selectedSlot(), held);
    EXPECT_NE (shown(), noIR.getResponse().magnitudes());
    payload = (cc66 << 8) | panel.slotCount();
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, (int) sizeof (payload));
    EXPECT_EQ (panel.selectedSlot(), -1);
    EXPECT_EQ (shown(), noIR.getResponse().magnitudes());
    EXPECT_TRUE (settle().empty());

    // Delete: the row keeps its name until the device answers; the preset keeps its choice
    // (nothing but the delete goes out).
    Mouse::click (panel, panel.nameLabels[2]->getBounds().getCentre());
    settle();
    panel.deleteButtons[2]->triggerClick();
    EXPECT_TRUE (writeThenReadsBack (settle(), { 0xF0, 0x43, 0x58, 0x70, 0x6D, 0x01, 2, 0, 0, 0, 0, 0, 0, 0, 0xF7 }, { 0x6C }));
    EXPECT_EQ (mirror().getCurrentPresetMidiCCValue ((uint8_t) cc66, false), 2);
    EXPECT_EQ (panel.nameLabels[2]->getText(), "--------");
    EXPECT_FALSE (panel.deleteButtons[2]->isEnabled());
    EXPECT_FALSE (panel.applyButtons[2]->isEnabled());
    EXPECT_TRUE (panel.importButtons[2]->isEnabled());
    EXPECT_EQ (mirror().loadCollectionLocalIRData (2).irValid, 0u);

    // A click on a name chooses its slot and sends it; a release outside the card hides the panel.
    Mouse::click (panel, panel.nameLabels[7]->getBounds().getCentre());
    EXPECT_EQ (panel.selectedSlot(), 7);
    EXPECT_EQ (settle(), std::vector<Bytes> { PanelEnvironment::controlChange (cc66, 7) });
    Mouse::click (panel, { 20, 20 });
    EXPECT_FALSE (panel.isVisible());
}

TEST_P (IRPanels, LibraryOpeningShowsTheSlotNamedLikeThePresetsIRAndChangesNothing)
{
    const int preset = device::currentSlot (mirror());
    const int cc66 = env.cc (66);
    mirror().setCollectionIRName (9, "Matching");
    mirror().setCollectionIRName (11, "Matching");
    mirror().setIRName ((uint8_t) preset, "Matching");
    KivCustomCabinetCollectionPanel panel (GetParam().ir);
    settle();
    panel.setVisible (true);
    EXPECT_EQ (panel.selectedSlot(), 9);
    EXPECT_TRUE (settle().empty()) << "opening sends nothing";

    // A slot chosen by a click stays the preset's choice over the next openings, whether the
    // names match or not.
    Mouse::click (panel, panel.nameLabels[4]->getBounds().getCentre());
    settle();
    mirror().setIRName ((uint8_t) preset, "Nothing like it");
    panel.setVisible (false);
    panel.setVisible (true);
    EXPECT_EQ (panel.selectedSlot(), -1);
    EXPECT_TRUE (settle().empty());
    EXPECT_EQ (mirror().getCurrentPresetMidiCCValue ((uint8_t) cc66, false), 4);

    // A preset without an IR of its own matches no slot, not the first empty one.
    mirror().setPresetIRRecord (preset, {});
    mirror().setCollectionIRRecord (2, {});
    panel.setVisible (false);
    panel.setVisible (true);
    EXPECT_EQ (panel.selectedSlot(), -1);

    // Layout: slot 0 at the top left, the last slot at the bottom right; 12 slots lie on a
    // shorter card lower down.
    struct Layout { int slots; juce::Rectangle<int> first, last, lastApply, title, view, card; };
    const Layout layouts[] = {
        { 24, { 214, 436, 180, 20 }, { 548, 656, 180, 20 }, { 778, 659, 13, 13 }, { 265, 94, 450, 23 }, { 190, 115, 600, 305 }, { 166, 84, 650, 600 } },
        { 12, { 214, 495, 180, 20 }, { 548, 595, 180, 20 }, { 778, 598, 13, 13 }, { 265, 149, 450, 23 }, { 190, 175, 600, 305 }, { 166, 134, 650, 500 } },
    };
    const int count = mirror().traits.collectionIRCount;
    ASSERT_EQ (panel.slotCount(), count);
    for (const auto& l : layouts)
        if (l.slots == count)
        {
            EXPECT_EQ (panel.nameLabels[0]->getBounds(), l.first);
            EXPECT_EQ (panel.nameLabels[(size_t) count - 1]->getBounds(), l.last);
            EXPECT_EQ (panel.applyButtons[(size_t) count - 1]->getBounds(), l.lastApply);
            EXPECT_EQ (panel.title->getBounds(), l.title);
            EXPECT_EQ (panel.responseView->getBounds(), l.view);
            EXPECT_EQ (panel.getCardBounds(), l.card);
        }

    // An IR name that fits its row only with both sides of the border keeps the column's left
    // edge, in the library and in its export dialog: it does not reach into the border before it.
    auto& row = *panel.nameLabels[3];
    const auto font = row.getFont();
    const float oneSide = (float) (row.getWidth() - row.getBorderSize().getLeft());
    juce::String name;
    while (font.getStringWidthFloat (name + "W") <= oneSide)
        name << "W";
    while (font.getStringWidthFloat (name) <= oneSide)
        name << "i";
    ASSERT_LE (name.length(), mirror().traits.irNameLength.get());
    ASSERT_LE (font.getStringWidthFloat (name), (float) row.getWidth()) << "fits with both sides' border";
    mirror().setCollectionIRName (3, name);
    panel.setVisible (false);
    panel.setVisible (true);
    ASSERT_EQ (row.getText(), name);
    panel.addExportPanel();
    auto* dialog = panel.getExportPanel();
    ASSERT_NE (dialog, nullptr);
    for (auto* shown : { &row, dialog->rows[3].get() })
    {
        ASSERT_EQ (shown->getText(), name);
        EXPECT_EQ (textfit::labelTextArea (*shown).getX(), shown->getBorderSize().getLeft());
    }
}

TEST_P (IRPanels, LibraryExportWritesWholeFilesWithLegalNames)
{
    KivCustomCabinetCollectionPanel panel (GetParam().ir);
    panel.setVisible (true);
    ASSERT_TRUE (panel.importFile (0, wav ("First.wav")));
    settle();
    ASSERT_TRUE (panel.importFile (1, wav ("Second.wav")));
    settle();
    mirror().setCollectionIRName (1, "../evil/name");

    panel.addExportPanel();
    auto* dialog = panel.getExportPanel();
    ASSERT_NE (dialog, nullptr);
    EXPECT_FALSE (dialog->exportButton->isEnabled());
    // Tick slot 0 and an uncached slot by clicks, slot 1 by hand through Select All.
    Mouse::click (*dialog, dialog->rows[0]->getBounds().getCentre());
    Mouse::click (*dialog, dialog->rows.back()->getBounds().getCentre());   // an uncached slot
    EXPECT_TRUE (dialog->isTicked (0));
    EXPECT_TRUE (dialog->exportButton->isEnabled());
    dialog->selectAll->triggerClick();
    drainMessageThread();
    EXPECT_TRUE (dialog->isTicked (1));

    const auto out = files.dir.getChildFile ("export");
    out.createDirectory();
    out.getChildFile ("First.wav").replaceWithText ("an older file");
    chooser->answer = out;
    dialog->exportButton->triggerClick();
    drainMessageThread();

    const auto first = out.getChildFile ("First.wav");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (first.loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), 6188u);
    const auto expected = irfile::wavFileBytes (mirror().loadCollectionLocalIRData (0).irData.data());
    EXPECT_EQ (std::memcmp (bytes.getData(), expected.data(), expected.size()), 0);
    // The device's text became a legal name inside the chosen folder; nothing else was written.
    juce::Array<juce::File> written;
    for (const auto& entry : juce::RangedDirectoryIterator (out, false, "*", juce::File::findFilesAndDirectories))
        written.add (entry.getFile());
    EXPECT_EQ (written.size(), 2);
    for (const auto& f : written)
        EXPECT_EQ (f.getSize(), 6188) << f.getFileName();
    EXPECT_FALSE (files.dir.getChildFile ("evil").exists());
    // Reset after the export.
    EXPECT_FALSE (dialog->isTicked (0));
    EXPECT_FALSE (dialog->exportButton->isEnabled());

    // A chosen path that names a file: nothing is created there or deleted, and it is reported.
    errors.clear();
    const auto notAFolder = files.dir.getChildFile ("plain file");
    notAFolder.replaceWithText ("keep me");
    Mouse::click (*dialog, dialog->rows[0]->getBounds().getCentre());
    chooser->answer = notAFolder;
    dialog->exportButton->triggerClick();
    drainMessageThread();
    EXPECT_EQ (notAFolder.loadFileAsString(), "keep me");
    EXPECT_EQ (errors, std::vector<int> { LUMENFOLD_FILE_WRITE_FAILED });

    // A release outside the card closes (deletes) the dialog.
    Mouse::click (*dialog, { 10, 10 });
    drainMessageThread();
    EXPECT_EQ (panel.getExportPanel(), nullptr);
}

TEST_P (IRPanels, PresetIRImportRecordsItsOwnSlotAndPastesAndDeletes)
{
    KivCustomCabinetParameterPanel panel (GetParam().ir);
    panel.setVisible (true);
    settle();
    const int preset = device::currentSlot (mirror());
    const int other = preset == 0 ? 1 : 0;

    mirror().setIRName ((uint8_t) preset, "Before");
    // The device leaves the upload's last message unanswered until the test has looked, however
    // slow the machine; the link's next sending of it after that is answered.
    device->setFault (lumen::sim::SimRequest::irCurveWrite, lumen::sim::SimFault::silence (-1, 9));
    ASSERT_TRUE (panel.importFile (wav ("Room 1.wav", 44100.0, 2, 16)));
    // The device has not answered yet: the view shows the IR; no success, name or cache record.
    EXPECT_TRUE (hints.empty());
    EXPECT_EQ (mirror().getIRName ((uint8_t) preset), "Before");
    // The user moves to another preset, and opens the panel there, before the acknowledgement.
    device::setDeviceStateByte (mirror(), 0, other);
    panel.setVisible (true);
    EXPECT_TRUE (hints.empty());
    EXPECT_EQ (mirror().getIRName ((uint8_t) preset), "Before");
    device->clearFaults();
    const auto sent = settle();
    EXPECT_EQ (countOf (sent, 0x10, 0x01), 64);
    EXPECT_EQ (countOf (sent, 0x09, 0x01), 1);
    // Ten curve messages; the last one again when the device held it past the link's wait.
    std::vector<Bytes> curves;
    for (const auto& b : sent)
        if (isCommand (b, 0x11, 0x01) && (curves.empty() || curves.back() != b))
            curves.push_back (b);
    EXPECT_EQ (curves.size(), 10u);
    EXPECT_EQ (hints, std::vector<int> { HINT_IR_UPDATE });
    EXPECT_EQ (device->getState().presetIrs[(size_t) preset].name(), "Room 1");
    const auto record = mirror().loadLocalIRData ((uint8_t) preset);
    EXPECT_EQ (record.irValid, 1u);
    EXPECT_EQ (record.irIndex, preset);
    EXPECT_EQ (record.nameText(), "Room 1");
    EXPECT_EQ (std::vector<float> (record.irData.begin(), record.irData.end()), device->getState().presetIrs[(size_t) preset].samples);
    EXPECT_EQ (mirror().loadLocalIRData ((uint8_t) other).irValid, 0u) << "not under the preset current at the acknowledgement";
    EXPECT_EQ (mirror().getIRName ((uint8_t) preset), "Room 1");
    device::setDeviceStateByte (mirror(), 0, preset);

    // The model's title survives a language refresh.
    const juce::String word = GetParam().ir.presetIRTitleTranslated ? juce::translate (GetParam().ir.presetIRTitleWord)
                                                                      : juce::String (GetParam().ir.presetIRTitleWord);
    juce::KivMessageManager::postNotification (NOTIFY_IR_NAME_CHANGED, nullptr, 0);
    EXPECT_EQ (panel.title->getText(), word + "(Room 1)");
    env.language = 5;
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    EXPECT_EQ (panel.title->getText(), word + "(Room 1)");
    env.language = 1;

    // Paste to the other slot: the dialog closes on the device's confirmation.
    panel.setVisible (true);
    panel.openPasteTo();
    auto* dialog = dynamic_cast<KivCustomCabinetPasteToPanel*> (panel.getPasteToDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->presetLabels[(size_t) preset]->findColour (juce::Label::textColourId), irpanel::disabledColour);
    EXPECT_EQ (dialog->presetLabels[0]->getText(), mirror().getUserPresetIndexName (0) + " " + mirror().getUserPresetName (0));
    hints.clear();
    Mouse::click (*dialog, dialog->presetLabels[(size_t) preset]->getBounds().getCentre());   // the current preset: nothing
    Mouse::click (*dialog, dialog->presetLabels[(size_t) other]->getBounds().getCentre());
    const auto pasted = settle();
    EXPECT_TRUE (writeThenReadsBack (pasted, { 0xF0, 0x43, 0x58, 0x70, 0x08, 0x01, (uint8_t) preset, (uint8_t) other, 0, 0, 0, 0, 0, 0, 0xF7 }, { 0x09, 0x10, 0x11 }));
    EXPECT_EQ (hints, std::vector<int> { HINT_PASTE_IR });
    EXPECT_EQ (panel.getPasteToDialog(), nullptr);
    EXPECT_EQ (device->getState().presetIrs[(size_t) other].name(), "Room 1");
    EXPECT_EQ (mirror().getIRName ((uint8_t) other), "Room 1");

    // Delete: the title follows the device's answer.
    panel.deleteButton->triggerClick();
    settle();
    EXPECT_EQ (panel.title->getText(), word + "(--------)");
    EXPECT_FALSE (panel.deleteButton->isEnabled());
    EXPECT_TRUE (panel.importButton->isEnabled());
    EXPECT_EQ (device->getState().presetIrs[(size_t) preset].crc(), 0u);

    // A text and an empty file named .wav: the hint says the file is no audio file, nothing is sent.
    for (const char* text : { "not audio", "" })
    {
        errors.clear();
        const auto junk = files.dir.getChildFile ("junk.wav");
        junk.replaceWithText (text);
        EXPECT_FALSE (panel.importFile (junk)) << text;
        EXPECT_EQ (errors, std::vector<int> { LUMENFOLD_IR_NOT_AUDIO }) << text;
        EXPECT_TRUE (settle().empty()) << text;
    }
}

TEST_P (IRPanels, AnUploadWithALostMessageSendsNoMoreAndChangesNothingLocal)
{
    if (std::string (GetParam().name) != "Ostra")
        GTEST_SKIP() << "one model is enough: the road is the same (and takes the link's five waits)";
    KivCustomCabinetParameterPanel panel (GetParam().ir);
    panel.setVisible (true);
    settle();
    const int preset = device::currentSlot (mirror());
    mirror().removeLocalIRData ((uint8_t) preset);
    const auto nameBefore = mirror().getIRName ((uint8_t) preset);
    const auto deviceBefore = device->getState().presetIrs[(size_t) preset];
    // Every sample message is lost.
    device->setFault (lumen::sim::SimRequest::irSamplesWrite, lumen::sim::SimFault::silence());
    ASSERT_TRUE (panel.importFile (wav ("Dropped.wav")));
    ASSERT_TRUE (pumpUntil ([&] { return panel.uploadsRunning == 0; }, 15000));
    EXPECT_TRUE (env.settleLink());
    EXPECT_EQ (device->requestCount (lumen::sim::SimRequest::irRecordWrite), 0) << "no name over the old samples";
    EXPECT_EQ (device->requestCount (lumen::sim::SimRequest::irCurveWrite), 0);
    EXPECT_EQ (device->getState().presetIrs[(size_t) preset].record, deviceBefore.record);
    EXPECT_TRUE (hints.empty());
    EXPECT_EQ (mirror().getIRName ((uint8_t) preset), nameBefore);
    EXPECT_EQ (mirror().loadLocalIRData ((uint8_t) preset).irValid, 0u);
    // The view no longer shows the IR that did not arrive: with nothing cached, a flat response.
    const auto& levels = panel.responseView->getResponse().magnitudes();
    EXPECT_TRUE (std::all_of (levels.begin(), levels.end(), [] (float db) { return std::abs (db) < 1e-3f; }));
}

TEST_P (IRPanels, ExportEndsWithTheButtonBackWhenTheReadBackIsLost)
{
    if (std::string (GetParam().name) != "Cindra")
        GTEST_SKIP() << "one model is enough: the road is the same (and takes the link's five waits)";
    const int preset = device::currentSlot (mirror());
    mirror().setIRName ((uint8_t) preset, "Held");
    KivCustomCabinetParameterPanel panel (GetParam().ir);
    panel.setVisible (true);
    settle();
    ASSERT_TRUE (panel.exportButton->isEnabled());
    // The last chunk of the read-back goes unanswered.
    device->setFault (lumen::sim::SimRequest::irSamplesRead, lumen::sim::SimFault::silence (-1, 63));
    panel.exportButton->triggerClick();
    drainMessageThread();
    EXPECT_FALSE (panel.exportButton->isEnabled());
    EXPECT_TRUE (pumpUntil ([&] { return panel.exportButton->isEnabled(); }, 15000));
}

// Each model's paste-to dialog lists the slots the IR may go to in the model's own grid; the
// preset IR editor and the stock cabinet panel place their title and buttons as the model's row says.
TEST_P (IRPanels, ModelRowsPlaceThePasteToGridTitlesAndButtons)
{
    struct Row
    {
        const char* model;
        int rows, perColumn;
        juce::Rectangle<int> first, bottomOfFirstColumn, last, card, title;
        bool divider;
        const char* lastLabel;
        int importX, stockTitleX;
    };
    const Row table[] = {
        { "Ostra", 128, 32, { 199, 62, 140, 18 }, { 199, 682, 140, 18 }, { 644, 682, 140, 18 }, { 165, 15, 650, 700 }, { 240, 25, 500, 25 }, true, "32D", 235, 706 },
        { "OstraPlus", 126, 32, { 199, 62, 140, 18 }, { 199, 682, 140, 18 }, { 644, 642, 140, 18 }, { 165, 15, 650, 700 }, { 240, 25, 500, 25 }, true, "42C", 235, 706 },
        { "Cindra", 36, 12, { 265, 190, 140, 18 }, { 265, 432, 140, 18 }, { 581, 432, 140, 18 }, { 215, 110, 550, 380 }, { 240, 139, 500, 25 }, false, "9D", 234, 586 },
        { "BorelPlus", 36, 12, { 265, 190, 140, 18 }, { 265, 432, 140, 18 }, { 581, 432, 140, 18 }, { 215, 110, 550, 380 }, { 240, 139, 500, 25 }, false, "9D", 234, 586 },
        { "Elvar", 64, 16, { 208, 180, 140, 18 }, { 208, 480, 140, 18 }, { 642, 480, 140, 18 }, { 165, 110, 650, 430 }, { 240, 129, 500, 25 }, false, "16D", 234, 586 },
    };
    const auto* row = std::find_if (std::begin (table), std::end (table), [] (const Row& r) { return std::string (r.model) == GetParam().name; });
    ASSERT_NE (row, std::end (table));

    KivCabinetParameterPanel stock (GetParam().ir);
    EXPECT_EQ (stock.title->getX(), row->stockTitleX);

    KivCustomCabinetParameterPanel panel (GetParam().ir);
    panel.setVisible (true);
    EXPECT_EQ (panel.importButton->getBounds(), juce::Rectangle<int> (row->importX, 619, 111, 30));
    EXPECT_EQ (panel.pasteToButton->getX(), row->importX + 397);
    settle();
    const int current = device::currentSlot (mirror());
    ASSERT_LT (current, row->rows);

    panel.openPasteTo();
    auto* dialog = dynamic_cast<KivCustomCabinetPasteToPanel*> (panel.getPasteToDialog());
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ ((int) dialog->presetLabels.size(), row->rows);
    EXPECT_EQ (dialog->presetLabels[0]->getBounds(), row->first);
    EXPECT_EQ (dialog->presetLabels[(size_t) row->perColumn - 1]->getBounds(), row->bottomOfFirstColumn);
    EXPECT_EQ (dialog->presetLabels.back()->getBounds(), row->last);
    EXPECT_TRUE (dialog->presetLabels.back()->getText().startsWith (juce::String (row->lastLabel) + " "));
    EXPECT_EQ (dialog->getCardBounds(), row->card);
    EXPECT_EQ (dialog->title->getBounds(), row->title);
    EXPECT_EQ (dialog->divider != nullptr, row->divider);
    for (auto& l : dialog->presetLabels)
        ASSERT_TRUE (row->card.contains (l->getBounds())) << l->getText();

    // The last row is a slot the IR may go to: a click pastes into it.
    env.device.clearLog();
    Mouse::click (*dialog, dialog->presetLabels.back()->getBounds().getCentre());
    EXPECT_TRUE (writeThenReadsBack (settle(), { 0xF0, 0x43, 0x58, 0x70, 0x08, 0x01, (uint8_t) current, (uint8_t) (row->rows - 1), 0, 0, 0, 0, 0, 0, 0xF7 },
                                     { 0x09, 0x10, 0x11 }));
}

TEST (IRPanelRows, EveryRowNamesEveryFieldAndAMissingOneIsRefused)
{
    for (const auto& m : framingACatalogueModels())
    {
        const auto* row = irPanelTraits::forDevice (m.deviceId);
        ASSERT_NE (row, nullptr) << m.name;
        EXPECT_TRUE (row->unsetFields().empty()) << row->modelName.get();
    }

    IRPanelTraits incomplete;
    incomplete.modelName = "Cindra";
    incomplete.libraryLayout = irPanelLayouts::shortLibrary;
    const auto unset = incomplete.unsetFields();
    EXPECT_NE (std::find (unset.begin(), unset.end(), "exportLayout"), unset.end());
    EXPECT_EQ (std::find (unset.begin(), unset.end(), "libraryLayout"), unset.end());
    try
    {
        IRPanelTraits::checked (incomplete);
        ADD_FAILURE() << "an incomplete row was taken";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("Cindra"), std::string::npos) << e.what();
        EXPECT_NE (std::string (e.what()).find ("exportLayout"), std::string::npos) << e.what();
    }
}

TEST_P (IRPanels, CabinetFadersStoreSendAndFollowTheDevice)
{
    env.setSceneByte (78, 50);
    env.setSceneByte (79, 50);
    env.setSceneByte (80, 50);
    KivCabinetParameterPanel panel (GetParam().ir);
    panel.setVisible (true);
    EXPECT_EQ (panel.faders.values[0]->getText(), "0.00dB");
    EXPECT_EQ (panel.faders.values[1]->getText(), "141Hz");
    EXPECT_EQ (panel.faders.values[2]->getText(), "10000Hz");
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<int> (480, 539, 482, 192));
    EXPECT_EQ (panel.faders.faders[2]->getBounds(), juce::Rectangle<int> (617, 682, 280, 18));
    settle();
    env.device.clearLog();

    // Drag the High Cut fader to its left end.
    auto& hc = *panel.faders.faders[2];
    Mouse::drag (hc, { hc.getWidth() / 2, 9 }, { -50, 9 });
    EXPECT_EQ (panel.faders.values[2]->getText(), "5000Hz");
    EXPECT_EQ (env.sceneByte (80), 0);
    const auto sent = settle();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back(), PanelEnvironment::controlChange (env.cc (70), 0));

    // A device change of Low Cut moves the fader while hidden, clamped, and sends nothing back.
    panel.setVisible (false);
    env.device.clearLog();
    int payload = (env.cc (69) << 8) | 127;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, (int) sizeof (payload));
    EXPECT_EQ (panel.faders.value (1), 100);
    EXPECT_EQ (panel.faders.values[1]->getText(), "1000Hz");
    EXPECT_TRUE (settle().empty());
}

TEST_P (IRPanels, EditingPanelsCabinetClickOpensTheSubPanelOfTheCabinetType)
{
    // Each test registers them: a test before it may have emptied the factory.
    registerPanelFamilies();
    auto editing = shell::PanelFactory::createEditingPanel (GetParam().panel.deviceId);
    ASSERT_NE (editing, nullptr);
    auto* framingA = dynamic_cast<KivEditingPanel*> (editing.get());
    ASSERT_NE (framingA, nullptr);
    const int library = framingA->device().libraryIRCabinet(), presetIR = framingA->device().customIRCabinet();
    struct Case { int cabinet; const char* kind; };
    for (const auto& c : { Case { library, "library" }, Case { presetIR, "presetIR" }, Case { 3, "stock" } })
    {
        env.setSceneByte (MODULE_IR, (uint8_t) c.cabinet);
        auto panelIn = [&] () -> juce::Component*
        {
            for (auto* child : env.magnifier.getChildren())
                if (child->isVisible()
                    && ((c.cabinet == library && dynamic_cast<KivCustomCabinetCollectionPanel*> (child) != nullptr)
                        || (c.cabinet == presetIR && dynamic_cast<KivCustomCabinetParameterPanel*> (child) != nullptr)
                        || (c.cabinet == 3 && dynamic_cast<KivCabinetParameterPanel*> (child) != nullptr)))
                    return child;
            return nullptr;
        };
        framingA->showCabinetSubPanel();
        EXPECT_NE (panelIn(), nullptr) << c.kind;
    }
}

TEST_P (IRPanels, EscapeClosesTheCabinetSubPanelThatIsOpen)
{
    registerPanelFamilies();
    auto editing = shell::PanelFactory::createEditingPanel (GetParam().panel.deviceId);
    auto* framingA = dynamic_cast<KivEditingPanel*> (editing.get());
    ASSERT_NE (framingA, nullptr);

    // The keys go where the window's peer sends them: the zoom holder is put on the desktop,
    // with the window's own focus elsewhere (as after a click on a control of the panel).
    env.magnifier.addAndMakeVisible (*editing);
    env.magnifier.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    env.magnifier.setVisible (true);
    auto* peer = env.magnifier.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& d = framingA->device();
    for (const int cabinet : { d.libraryIRCabinet(), d.customIRCabinet(), 3 })
    {
        env.setSceneByte (MODULE_IR, (uint8_t) cabinet);
        // Test programs running side by side share the display, and another one's window may
        // take its focus just as the sub-panel opens: the sub-panel cannot take the keys then
        // (nor would a key come to this window). Such a step is taken again; a sub-panel that
        // opened while its window had the focus must have the keys.
        juce::Component* open = nullptr;
        bool stolen = true;
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + lumen::test::giveUpMs (10000);
        while (stolen && juce::Time::getMillisecondCounterHiRes() < giveUp)
        {
            editing->grabKeyboardFocus();
            framingA->showCabinetSubPanel();
            open = nullptr;
            for (auto* child : env.magnifier.getChildren())
                if (child != editing.get() && child->isVisible())
                    open = child;
            ASSERT_NE (open, nullptr) << cabinet;
            stolen = ! open->hasKeyboardFocus (true) && ! peer->isFocused();
        }
        ASSERT_FALSE (stolen) << "another client kept the display's focus";
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_FALSE (open->isVisible()) << cabinet;
    }
    env.magnifier.removeFromDesktop();
    env.magnifier.removeChildComponent (editing.get());
}

INSTANTIATE_TEST_SUITE_P (Models, IRPanels, ::testing::ValuesIn (irModels()), ByModelName());

//==============================================================================
TEST (IRPanelRender, EveryPanelDrawsItsCardAndACurve)
{
    lumen::sim::SimulatedOstra device;
    PanelEnvironment env (device, panelTraits::ostra);
    TempFolder files;
    getPanelServices().showHint = [] (int) {};
    getPanelServices().showError = [] (int) {};

    KivCustomCabinetCollectionPanel library (irPanelTraits::ostra());
    library.setVisible (true);
    ASSERT_TRUE (library.importFile (0, writeWav (files.dir.getChildFile ("Render.wav"), 48000.0, 1, 24, 3000)));
    auto image = library.createComponentSnapshot (library.getLocalBounds());
    keepSnapshot (image, "IRLibraryPanel");
    // White card, dimmed surround, and the curve's colour somewhere in the response view.
    EXPECT_EQ (image.getPixelAt (400, 90).getARGB(), 0xffffffffu);
    EXPECT_NE (image.getPixelAt (20, 20).getARGB(), 0xffffffffu);
    EXPECT_FALSE (library.responseView->getCurvePoints().empty());
    bool curveSeen = false;
    for (int x = 200; x < 780 && ! curveSeen; ++x)
        for (int y = 120; y < 415 && ! curveSeen; ++y)
            curveSeen = image.getPixelAt (x, y).getRed() > 0xe0 && image.getPixelAt (x, y).getGreen() > 0xb0 && image.getPixelAt (x, y).getBlue() < 0x90;
    EXPECT_TRUE (curveSeen);
    env.received();
}

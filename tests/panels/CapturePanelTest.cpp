/*
 * Drives the capture panel against a simulated device, for the catalogue models that have capture
 * slots. The helpers at the top build model and image files whose numbers reveal their own
 * position, so a test can tell which source value ended up where. The fixture joins device, link
 * environment, temporary folder and panel; a test opens the panel, imports or deletes, pumps the
 * message loop until the work settles, then compares the labels with the device's state and
 * request counts. Conversion state and the panel factory are static and shared between tests, so
 * teardown has to stop and reset them.
 */
#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/ShellPanels.h"
#include "panels/capture/CapturePanelWiring.h"
#include "capture/NFileUtility.h"
#include "panels/capture/KivImagePanel.h"
#include "catalogue/DeviceId.h"
#include "tools/LumenfoldSim/walks/CaptureWalk.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimRequest;

namespace
{
/** A lite-family ".nam" text of `channels` channels, weight i = i / 1000 (one weight may be replaced). */
std::string liteModelText (int channels)
{
    // kernel_sizes and dilations run in parallel, 23 entries each, so an entry added to one needs
    // its partner in the other.
    nlohmann::json layer = { { "kernel_sizes", { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6 } },
                             { "dilations", { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13, 1, 3, 7, 17, 41, 101, 239 } },
                             { "head", { { "kernel_size", 16 }, { "out_channels", 1 }, { "bias", true } } },
                             { "layer1x1", { { "active", true } } }, { "head1x1", { { "active", false } } },
                             { "activation", { { "type", "LeakyReLU" }, { "negative_slope", 0.01 } } },
                             { "channels", channels } };
    // The weight count depends on the channels. The import test relies on this: one channel ends
    // at weight 266 (267 weights), three channels at weight 1870 (1871 weights).
    std::vector<double> w (NFileUtility::liteWeightCount ((uint32_t) channels));
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = (double) i / 1000.0;
    return nlohmann::json { { "version", "0.5.4" }, { "architecture", "WaveNet" },
                            { "config", { { "layers", { layer } } } }, { "weights", w } }.dump();
}

/** 9188 bytes whose word w holds the float w; optionally one word not a number. */
std::vector<uint8_t> imageBytes (int nanWord = -1)
{
    // The size and the loop bound belong together: 2297 words of 4 bytes are the 9188 bytes of an
    // image file.
    std::vector<uint8_t> b (NFileUtility::imageFileSize);
    for (int w = 0; w < 2297; ++w)
    {
        // Small whole numbers are exact in a float, so a value found later on the device names its
        // source word without rounding: 144.0 can only be word 144. The default of -1 matches no
        // word and leaves the image valid.
        const float v = w == nanWord ? std::nanf ("") : (float) w;
        std::memcpy (b.data() + 4 * w, &v, 4);
    }
    return b;
}

// Builds a binary model: a 32-byte header with the weight count at byte 16, then count floats, of
// which all but the first stay zero. A count of 267 gives 32 + 1068 = 1100 bytes. Callers vary one
// thing at a time, the count or the first weight, so that a refusal can be tied to it.
std::vector<uint8_t> nambBytes (uint32_t count, float firstWeight)
{
    std::vector<uint8_t> b (32 + 4 * (size_t) count, 0);
    b[4] = 1;
    b[12] = 32;
    std::memcpy (b.data() + 16, &count, 4);
    if (count > 0)   // a header without weights has no first one to write
        std::memcpy (b.data() + 32, &firstWeight, 4);
    return b;
}

// Reads a float by its position in floats, not bytes: index 1870 covers bytes 7480 to 7483, which
// must lie inside the data. Copying the bytes avoids reading a float through a pointer that may
// not be aligned for it.
float floatAt (const Bytes& data, size_t index)
{
    float v;
    std::memcpy (&v, data.data() + 4 * index, 4);
    return v;
}
} // namespace

// Holds one device, its environment and at most one open panel per test. Member order matters: the
// environment keeps working on the device, so the device is declared before it and destroyed after
// it, and the panel comes later still.
class CapturePanel : public ::testing::TestWithParam<CatalogueModel>
{
protected:
    // Brings the panel's mirror in line with the simulated device: same number of slots, slot 0
    // selected, names reset. Tests that never click a slot therefore import into slot 0. Clearing
    // the log comes last, so that earlier traffic is not taken for the test's own.
    void SetUp() override
    {
        auto& m = mirrorOf (env.traits);
        slots = (int) device->getState().captures.size();
        m.setCaptureSlotCount (slots, 0);
        m.setSelectedCaptureSlot (0);
        m.resetCaptureNames (slots);
        env.device.clearLog();
    }

    // The panel goes first, while the environment and the factory it came from still exist. A
    // conversion still running is then stopped, because it belongs to no fixture and would
    // otherwise reach into the next test.
    void TearDown() override
    {
        panel.reset();
        NFileUtility::stopConversion();
        shell::PanelFactory::reset();
    }

    /** The model's capture panel, as the toolbar opens it. */
    KivImagePanel& open()
    {
        // Registration is repeated for every opened panel because TearDown resets the factory.
        registerCapturePanels();
        panel = madeAs<KivImagePanel> (shell::PanelFactory::createToolbarPanel (shell::ToolbarPanel::capture, GetParam().deviceId),
                                       GetParam().name, "capture panel");
        return *panel;
    }

    /** Imports and waits until the panel is ready and everything queued has been answered. */
    void importAndSettle (const juce::File& file)
    {
        // Needs an open panel. A refused import settles here too, since it also leaves the panel
        // enabled with nothing queued. A failed ASSERT returns from this helper alone; the calling
        // test carries on with its own checks.
        panel->importFile (file);
        ASSERT_TRUE (pumpUntil ([this] { return panel->isPanelEnabled() && ! panel->isConverting()
                                                && env.io->getNumPendingMessages() == 0; }, 60000));
        // The last answers and what they handed to the message thread have run.
        ASSERT_TRUE (env.settleLink());
    }

    // Puts a file into the test's temporary folder. A failed write is recorded, but the file is
    // returned all the same, so the import that follows may fail as a consequence.
    juce::File write (const juce::String& name, const std::vector<uint8_t>& bytes)
    {
        auto f = files.dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        return f;
    }
    // Passes the characters on as bytes, without a terminating zero, so the file holds exactly the
    // given text.
    juce::File write (const juce::String& name, const std::string& text) { return write (name, std::vector<uint8_t> (text.begin(), text.end())); }

    std::unique_ptr<lumen::sim::SimulatedDevice> device = GetParam().makeDevice();
    PanelEnvironment env { *device, requiredRow (panelTraits::forDevice (GetParam().deviceId), GetParam(), "editing panel row") };
    TempFolder files;
    // Null until open() is called. Tests reset it themselves to close the panel in the middle of
    // an operation; references obtained from open() are dangling after that.
    std::unique_ptr<KivImagePanel> panel;
    // The device's own slot count, taken in SetUp. The deletion test expects exactly this many
    // name reads.
    int slots = 0;
};

// Covers what the rows show and how a choice is made. The mirror is overridden with four slots
// before the panel opens, so the expected rows do not depend on the model's own count.
TEST_P (CapturePanel, ListsTheSlotsAndKeepsTheChoiceInTheMirror)
{
    auto& m = mirrorOf (env.traits);
    m.setCaptureSlotCount (4, 0);
    m.resetCaptureNames (4);
    m.setCaptureName (0, "Plexi");
    m.setCaptureName (1, "Tweed");
    m.setCaptureName (2, "Recto");
    auto& p = open();

    // Ten rows for four slots: three have names, slot 3 has none and shows its number, and rows 4
    // to 9 lie beyond the count and show dashes.
    const juce::StringArray shown { "Plexi", "Tweed", "Recto", "3", "----", "----", "----", "----", "----", "----" };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p.getSlotLabel (i)->getText(), shown[i]) << i;
    const auto colourOf = [&p] (int i) { return p.getSlotLabel (i)->findColour (juce::Label::textColourId); };
    EXPECT_EQ (colourOf (0), juce::Colour (0xfff4cc10));

    Mouse::click (p, p.getSlotLabel (7)->getBounds().getCentre());
    EXPECT_EQ (m.getSelectedCaptureSlot(), 7);
    EXPECT_EQ (colourOf (7), juce::Colour (0xfff4cc10));
    EXPECT_EQ (colourOf (0), juce::Colour (0xff4a4a4a));
    juce::KivMessageManager::postNotification (NOTIFY_CAPTURE_SLOT_INFO, nullptr, 0);
    EXPECT_EQ (colourOf (7), juce::Colour (0xfff4cc10)) << "a slot beyond the count stays marked";

    // Press on one slot, release on another: nothing chosen, the panel stays.
    const auto at2 = p.getSlotLabel (2)->getBounds().getCentre(), at3 = p.getSlotLabel (3)->getBounds().getCentre();
    // The release event carries the place of the press as its second point, which makes it a press
    // on slot 2 let go over slot 3.
    p.mouseDown (Mouse::event (p, at2, at2, juce::ModifierKeys::leftButtonModifier));
    p.mouseUp (Mouse::event (p, at3, at2, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (m.getSelectedCaptureSlot(), 7);
    EXPECT_FALSE (p.isClosing());

    // Busy (a deletion runs): clicks and a release outside change nothing.
    p.deleteSelected();
    Mouse::click (p, at2);
    Mouse::click (p, { 20, 20 });
    EXPECT_EQ (m.getSelectedCaptureSlot(), 7);
    EXPECT_FALSE (p.isClosing());
    ASSERT_TRUE (pumpUntil ([&p] { return p.isPanelEnabled(); }, 3000));
    // The same click was ignored a moment ago. That it closes the panel now shows that the running
    // deletion, not the position, held it back.
    Mouse::click (p, { 20, 20 });
    EXPECT_TRUE (p.isClosing());
}

// Sends four kinds of file to slot 2 and compares record, data and label. The cases share the slot
// and run in order, so the zeros expected behind a model's last weight also show that nothing of
// the previous capture is left there.
TEST_P (CapturePanel, ImportsReachTheSelectedSlotOfTheDevice)
{
    auto& p = open();
    Mouse::click (p, p.getSlotLabel (2)->getBounds().getCentre());
    ASSERT_EQ (mirrorOf (env.traits).getSelectedCaptureSlot(), 2);

    struct Case
    {
        juce::File file;
        uint8_t type;
        std::string name;
        std::function<void (const Bytes& data)> checkData;
    };
    // Image words are rearranged on the way: float 1023 of the data is word 144 of the file, float
    // 1791 is word 1164. Lite weights keep their order and are padded with zeros: one channel
    // stops at float 266, while three channels run past float 1024 up to 1870. A converted model's
    // values are computed, so the check asks for 2048 finite numbers and one that is not zero. The
    // upper-case endings show that the extension's case does not matter.
    const Case cases[] = {
        { write ("Upper Case.IMAGE", imageBytes()), CAPTURE_TYPE_IMAGE, "Upper Case",
          [] (const Bytes& d) { EXPECT_EQ (floatAt (d, 1023), 144.0f); EXPECT_EQ (floatAt (d, 1024 + 767), 1164.0f); } },
        { write ("ab.NAM", liteModelText (1)), CAPTURE_TYPE_LITE_MODEL, "ab",
          [] (const Bytes& d) { EXPECT_EQ (floatAt (d, 266), 0.266f); EXPECT_EQ (floatAt (d, 267), 0.0f); EXPECT_EQ (floatAt (d, 1024), 0.0f); } },
        { write ("three.nam", liteModelText (3)), CAPTURE_TYPE_LITE_MODEL, "three",
          [] (const Bytes& d) { EXPECT_EQ (floatAt (d, 1024), 1.024f); EXPECT_EQ (floatAt (d, 1870), 1.870f); EXPECT_EQ (floatAt (d, 1871), 0.0f); } },
        { write ("Walk Model.nam", capturepanel::smallWaveNetModelText().toStdString()), CAPTURE_TYPE_CONVERTED, "Walk Model",
          [] (const Bytes& d) { for (size_t i = 0; i < 2048; ++i) ASSERT_TRUE (std::isfinite (floatAt (d, i))) << i; EXPECT_NE (floatAt (d, 1023), 0.0f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        importAndSettle (c.file);
        // Told once the device has taken the record and the data.
        EXPECT_EQ (p.getErrorLabel().getText(), "The capture \"" + juce::String (c.name) + "\" is loaded.");
        const auto state = device->getState();
        const auto& slot = state.captures[2];
        EXPECT_EQ (slot.name(), c.name);
        EXPECT_EQ (slot.type, c.type);
        // Starts as zeros because the built block may be shorter than the 128 bytes of the record;
        // whatever it does not cover must be zero on the device as well.
        std::array<uint8_t, 128> expectedRecord {};
        const auto block = makeCaptureInfoBlock (c.file.getFullPathName().toStdString(), (_TECAPTTYPE_image) c.type,
                                                 c.type == CAPTURE_TYPE_IMAGE ? 0u : captureFactorOne);
        std::memcpy (expectedRecord.data(), block.data(), block.size());
        // For an image the expected block was built with 0 where the models have captureFactorOne,
        // so its record is not compared as a whole. Its name, its type and the zeros from byte 112
        // on are still checked.
        if (c.type != CAPTURE_TYPE_IMAGE)
            EXPECT_TRUE (std::equal (expectedRecord.begin(), expectedRecord.end(), slot.info.begin()));
        EXPECT_TRUE (std::all_of (slot.info.begin() + 112, slot.info.end(), [] (uint8_t b) { return b == 0; }));
        c.checkData (slot.data);
        // The names were read again and the panel shows the new one.
        EXPECT_EQ (p.getSlotLabel (2)->getText(), juce::String (c.name));
    }
}

// Runs every refused file through one and the same panel, so each case also shows that the refusal
// before it left the panel usable.
TEST_P (CapturePanel, FailedImportsSendNothingReenableThePanelAndSayWhy)
{
    auto& p = open();
    // Several cases sit right beside a limit: 9187 bytes is one short of an image, 268 weights is
    // one more than the 267 of a one-channel model, and four channels is one more than the three
    // allowed. The NaN image spoils word 144, which the import test finds again in the data sent.
    // The NaN model has the accepted count of 267, so its weight is the reason given. The huge
    // count claims 4294967295 weights in a file that ends after its header.
    const std::pair<juce::File, juce::String> cases[] = {
        { write ("notes.txt", std::string ("text")), ".image, .nam or .namb" },
        { write ("short.image", std::vector<uint8_t> (9187, 0)), "9188 bytes" },
        { write ("nan.image", imageBytes (144)), "not numbers" },
        // A binary model outside the lite family: named, without the header's counts.
        { write ("count.namb", nambBytes (268, 0.0f)), "\"count.namb\" is not a model file this program can read." },
        { write ("huge count.namb", [] { auto b = nambBytes (0, 0.0f); std::fill (b.begin() + 16, b.begin() + 20, 0xFF); return b; }()),
          "\"huge count.namb\" is not a model file this program can read." },
        { write ("list.nam", std::string ("[1,2,3]")), "\"list.nam\" is not a model file this program can read." },
        // Larger than any model file: refused before it is read (a sparse file of 300 MB).
        { [this] { auto f = write ("big.nam", std::string ("{")); std::filesystem::resize_file (f.getFullPathName().toStdString(), 300u << 20); return f; }(),
          "\"big.nam\" is a larger model than this program can convert." },
        { write ("nan.namb", nambBytes (267, std::nanf (""))), "not numbers" },
        // Broken files are named, with no parser's text.
        { write ("broken.nam", std::string ("{\"architecture\": ")), "\"broken.nam\" is not a model file this program can read." },
        { write ("empty.nam", std::string()), "\"empty.nam\" is not a model file this program can read." },
        { write ("photo.nam", std::vector<uint8_t> { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R' }),
          "\"photo.nam\" is not a model file this program can read." },
        { files.dir.getChildFile ("missing.nam"), "\"missing.nam\" is not a model file this program can read." },
        // Refused by the loader on the worker: named, with what the user can make of it and
        // none of the loader's own words.
        { write ("huge.nam", std::string ("{\"version\": \"0.5.0\", \"architecture\": \"WaveNet\", \"config\": {\"layers\": [{\"input_size\": 1, "
                                          "\"condition_size\": 1, \"channels\": 1, \"kernel_size\": 2, \"dilations\": [10000000], "
                                          "\"activation\": \"Tanh\", \"gated\": false, \"head_bias\": true, \"head_size\": 1}]}, "
                                          "\"weights\": [1, 1, 1, 0, 0, 1, 0, 1, 0]}")),
          "\"huge.nam\" is a larger model than this program can convert." },
        { write ("short.nam", std::string ("{\"version\": \"0.5.0\", \"architecture\": \"WaveNet\", \"config\": {\"layers\": [{\"input_size\": 1, "
                                           "\"condition_size\": 1, \"channels\": 1, \"kernel_size\": 2, \"dilations\": [1], "
                                           "\"activation\": \"Tanh\", \"gated\": false, \"head_bias\": true, \"head_size\": 1}]}, "
                                           "\"weights\": [1, 1]}")),
          "\"short.nam\" is damaged: its description and its weights do not fit together." },
        { write ("four.nam", liteModelText (4)), "too many channels for a capture slot (at most 3): 4" },
        { write ("future.nam", std::string ("{\"version\": \"0.7.0\", \"architecture\": \"WaveNet\", \"config\": {}, \"weights\": []}")),
          "\"future.nam\" is a kind of model this program cannot convert." },
        { write ("silent.nam", std::string ("{\"version\": \"0.5.0\", \"architecture\": \"LSTM\", \"config\": "
                                            "{\"input_size\": 1, \"hidden_size\": 1, \"num_layers\": 1}, \"weights\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}")),
          "\"silent.nam\" gives no sound for the test tones: no capture can be made from it." },
    };
    for (const auto& [file, reason] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        importAndSettle (file);
        EXPECT_TRUE (p.isPanelEnabled());
        EXPECT_TRUE (p.getImportButton().isEnabled());
        EXPECT_FALSE (p.getImportLabel().isVisible());
        // The reason need only be part of the message, so a case can give a short piece such as
        // "9188 bytes".
        EXPECT_TRUE (p.getErrorLabel().getText().contains (reason)) << p.getErrorLabel().getText();
        // These words must not reach the user in any letter case. The match is on parts of words:
        // "version" also rules out "conversion", so a new message has to be worded around that.
        for (auto* word : { "JSON", "WaveNet", "LSTM", "Hz", "version" })
            EXPECT_FALSE (p.getErrorLabel().getText().containsIgnoreCase (word)) << p.getErrorLabel().getText();
    }
    // Asked once after the loop, so a single request from any of the cases would show.
    EXPECT_EQ (device->requestCount (SimRequest::captureSetInfo), 0);
    EXPECT_EQ (device->requestCount (SimRequest::captureLoad), 0);
}

// The model file is checked and loaded on workers: the click returns at once, the import
// notice shows meanwhile, and the refusal comes later.
TEST_P (CapturePanel, AModelIsLoadedOffTheMessageThread)
{
    auto& p = open();
    p.importFile (write ("later.nam", std::string ("{\"version\": \"0.5.0\", \"architecture\": \"LSTM\", \"sample_rate\": 20000000, \"config\": "
                                                   "{\"input_size\": 1, \"hidden_size\": 1, \"num_layers\": 1}, \"weights\": [0]}")));
    // Nothing is pumped between the import and these checks, so the panel must have set this state
    // before importFile returned.
    EXPECT_TRUE (p.isCheckingModel());
    EXPECT_FALSE (p.isPanelEnabled());
    EXPECT_TRUE (p.getImportLabel().isVisible());
    EXPECT_TRUE (p.getErrorLabel().getText().isEmpty());
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isConverting() && p.isPanelEnabled(); }, 10000));
    EXPECT_EQ (p.getErrorLabel().getText(), "\"later.nam\" was made at a sample rate this program cannot convert.");
}

// A capture the device did not take whole is reported once, and the slot names are read again.
TEST_P (CapturePanel, ALostCaptureIsToldOnce)
{
    auto& p = open();
    // Lets ten data packets through and then stays silent for as many sends as one message gets,
    // so the eleventh packet uses up its repeats without an answer.
    device->setFault (SimRequest::captureLoad, lumen::sim::SimFault::silence (juce::KIV_MIDI_IO::SendData::defaultMaxSends, 10));
    importAndSettle (write ("Lost.image", imageBytes()));
    ASSERT_TRUE (env.settleLink (20000));
    EXPECT_EQ (p.getErrorLabel().getText(), "The capture \"Lost\" did not reach the device completely: the slot may hold its name over old and partial filters. Import it again.");
    // Ten answered packets plus every attempt at the eleventh. If a message were sent three times
    // at most, that would be 13; a higher count would mean the upload went on after giving up on a
    // packet.
    EXPECT_EQ (device->requestCount (SimRequest::captureLoad), 10 + juce::KIV_MIDI_IO::SendData::defaultMaxSends) << "nothing after the lost packet";
    // Compared with whatever the device holds now, not with a fixed name, because the record may
    // have arrived although the data did not.
    EXPECT_EQ (p.getSlotLabel (0)->getText(), juce::String (device->getState().captures[0].name()));
}

// Follows a deletion of slot 3 from the bytes sent, through the cleared record on the device, to
// the names shown afterwards.
TEST_P (CapturePanel, DeleteSendsItsMessageThenReadsTheNamesOnce)
{
    auto& p = open();
    Mouse::click (p, p.getSlotLabel (3)->getBounds().getCentre());
    p.deleteSelected();
    EXPECT_FALSE (p.isPanelEnabled());
    const auto sent = env.received();
    ASSERT_FALSE (sent.empty());
    Bytes expected { 0xF0, 0x43, 0x58, 0x70, 0x58, 0x01, 0x00, 0x06, 0x18 };
    // Pads with zeros up to 176 bytes; with the closing 0xF7 the message is 177 bytes long.
    expected.resize (176, 0x00);
    expected.push_back (0xF7);
    EXPECT_EQ (sent.front(), expected);
    EXPECT_TRUE (pumpUntil ([this] {
        const auto info = device->getState().captures[3].info;
        return std::all_of (info.begin(), info.end(), [] (uint8_t b) { return b == 0; });
    }, 3000));
    EXPECT_TRUE (pumpUntil ([&p] { return p.isPanelEnabled(); }, 3000));
    ASSERT_TRUE (env.settleLink());
    // Its answer names nothing: the names are read back once after it, and show what the device holds.
    EXPECT_EQ (device->requestCount (SimRequest::captureInfoRead), slots);
    for (int slot = 0; slot < slots; ++slot)
    {
        // A slot without a name shows its row label instead, so an empty name on the device must
        // not give an empty row.
        const juce::String held (device->getState().captures[(size_t) slot].name());
        EXPECT_EQ (p.getSlotLabel (slot)->getText(), held.isEmpty() ? device::CaptureSlotAccess::rowLabel (slot) : held) << slot;
    }
}

TEST_P (CapturePanel, AClosedPanelGetsNoConversionResultAndTheDeviceNothing)
{
    auto& p = open();
    p.importFile (write ("Walk Model.nam", capturepanel::smallWaveNetModelText().toStdString()));
    // Waits until the conversion has really begun, so that the panel is closed while a worker is
    // busy for it.
    ASSERT_TRUE (pumpUntil ([&p] { return p.isConverting(); }, 10000));
    EXPECT_TRUE (p.getImportLabel().isVisible());
    EXPECT_EQ (KivImagePanel::s_instance, &p);
    panel.reset();
    EXPECT_EQ (KivImagePanel::s_instance, nullptr);
    // p refers to a destroyed panel from here on, so the wait asks NFileUtility, whose state
    // outlives it. The short pump afterwards gives results already handed to the message thread
    // their chance to arrive before the requests are counted.
    ASSERT_TRUE (pumpUntil ([] { return ! NFileUtility::isConverting(); }, 30000));
    pumpFor (100);
    EXPECT_EQ (device->requestCount (SimRequest::captureSetInfo), 0);
    EXPECT_EQ (device->requestCount (SimRequest::captureLoad), 0);
}

// An import and a deletion are the model's one operation: refused while another runs (nothing
// sent, the panel stays ready), held from the chosen file through the model's check or
// conversion to the end of the upload, and ended when the panel closes before sending.
TEST_P (CapturePanel, ImportAndDeletionAreTheModelsOneOperation)
{
    auto& ops = device::operationsFor (GetParam().deviceId);
    auto& p = open();
    {
        // Takes the model's operation as if another part of the program were saving. Both the
        // import and the deletion have to be turned away while it is held.
        auto other = ops.tryStart (device::Operations::Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
        ASSERT_TRUE (other);
        p.importFile (write ("Busy.image", imageBytes()));
        EXPECT_TRUE (p.isPanelEnabled());
        p.deleteSelected();
        EXPECT_TRUE (p.isPanelEnabled());
        other.finish();
    }
    // Pumping first makes the check meaningful: a message that was merely delayed would have gone
    // out by now.
    pumpFor (100);
    EXPECT_TRUE (env.received().empty());

    p.importFile (write ("Held.image", imageBytes()));
    // Held as soon as importFile returns, before the loop has run once.
    EXPECT_EQ (ops.running(), device::Operations::Kind::captureUpload);
    EXPECT_FALSE (ops.tryStart (device::Operations::Kind::captureDelete, device::Operations::CutReport::fixed (device::Operations::Holds::shown)));
    EXPECT_TRUE (pumpUntil ([&ops] { return ! ops.busy(); }, 20000)) << "the upload's end ends the operation";
    EXPECT_EQ (p.getErrorLabel().getText(), "The capture \"Held\" is loaded.");

    // The late answer keeps the deletion open for a while, so its end can be seen to wait for the
    // device and not merely for the message to leave.
    device->setFault (SimRequest::captureDelete, lumen::sim::SimFault::late (300, 1));
    p.deleteSelected();
    EXPECT_EQ (ops.running(), device::Operations::Kind::captureDelete);
    EXPECT_TRUE (pumpUntil ([&ops] { return ! ops.busy(); }, 20000)) << "the device's answer ends the deletion";
    // At least one, not exactly one: a message whose answer is late may be sent again.
    EXPECT_GE (device->requestCount (SimRequest::captureDelete), 1);
    // The operation can end before the panel is ready again, and the next import needs both.
    ASSERT_TRUE (pumpUntil ([&p] { return p.isPanelEnabled(); }, 3000));

    p.importFile (write ("Walk Model.nam", capturepanel::smallWaveNetModelText().toStdString()));
    ASSERT_TRUE (pumpUntil ([&p] { return p.isConverting(); }, 10000));
    EXPECT_EQ (ops.running(), device::Operations::Kind::captureUpload);
    panel.reset();
    // Nothing is pumped after closing, so the panel's destruction itself must release the
    // operation.
    EXPECT_FALSE (ops.busy());
}

// The "Importing..." notice's bar fills from the conversion's progress: its blue part is as long
// a share of the bar as the conversion has done. The worker is cancelled first, so the progress
// comes only from the receiver the worker's reports reach.
TEST_P (CapturePanel, TheImportBarFillsAsFarAsTheConversionHasGone)
{
    auto& p = open();
    p.importFile (write ("Progress.nam", capturepanel::smallWaveNetModelText().toStdString()));
    ASSERT_TRUE (pumpUntil ([&p] { return p.isConverting(); }, 10000));
    NFileUtility::cancelConversion();
    ASSERT_TRUE (pumpUntil ([] { return ! NFileUtility::isConverting(); }, 30000));
    pumpFor (50);
    // Two different states: the worker has stopped, yet the panel still counts as converting
    // because no result reached it. That keeps the bar visible for the steps below.
    ASSERT_TRUE (p.isConverting()) << "a cancelled conversion delivers nothing";
    auto& bar = p.getProgressBar();
    ASSERT_TRUE (bar.isVisible());

    const juce::Colour fill (0xff328bfd);
    // Measures the bar from its pixels: the share of the middle row that has the fill colour.
    auto filledShare = [&bar, fill]
    {
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), false);
        const int y = image.getHeight() / 2;
        int filled = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The three channel differences are summed and the comparison adds 1 or 0. A pixel of
            // (40, 130, 240) against the fill's (50, 139, 253) differs by 32 and counts; white
            // differs by 323 and does not.
            filled += std::abs (c.getRed() - fill.getRed()) + std::abs (c.getGreen() - fill.getGreen()) + std::abs (c.getBlue() - fill.getBlue()) < 60;
        }
        return (double) filled / image.getWidth();
    };
    for (float done : { 0.0f, 0.3f, 0.75f })
    {
        SCOPED_TRACE (done);
        KivImagePanel::namProgressCallback (done);
        // The expected value is the float widened to double, about 0.30000001 for 0.3f, so the
        // panel has to keep the reported number unrounded.
        EXPECT_DOUBLE_EQ (p.getConversionProgress(), done);
        // The bar moves towards a new value over a few of its ticks (more on a busy machine),
        // then stays there.
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (filledShare() - done) <= 0.06; }, 10000)) << filledShare();
        // Reaching the value once is not enough, as a moving bar could pass through it; it must
        // still be there after more ticks.
        pumpFor (100);
        EXPECT_NEAR (filledShare(), done, 0.06);
    }
}

// The models with capture slots.
INSTANTIATE_TEST_SUITE_P (Models, CapturePanel,
                          ::testing::ValuesIn (framingACatalogueModelsWhere ([] (const CatalogueModel& m) { return m.row->hasCaptureSlots.get(); })),
                          ByModelName());

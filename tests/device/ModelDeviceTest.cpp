/*
 * Checks the per-model device objects against the catalogue, the framing A rows and written-out
 * MIDI bytes. The tests reach an object by its device id through device::forId and then ask its
 * facets: operations, connect burst, presets and toolbar. The first tests walk the whole
 * catalogue, so their rules hold for each model; the later ones run tables of cases with the
 * expected text or bytes. The objects are kept between calls and so shared by the tests: an
 * operation started in one test has to be finished there, or a later test could find the device
 * busy.
 */
#include <gtest/gtest.h>
#include "device/ModelDevice.h"
#include "device/FramingAInstances.h"
#include "device/BootPictureDevice.h"
#include "device/CaptureSlotAccess.h"
#include "device/DrumLoopDevice.h"
#include "device/SettingsDevice.h"
#include "device/NameFilters.h"
#include "device/PresetLibrary.h"
#include "catalogue/ModelCatalogueData.h"
#include "tests/sim/SimCodec.h"
#include "support/TestSupport.h"

using lumen::sim::fromHex;

namespace
{
/** The device of every model the catalogue recognises, in its order. */
std::vector<device::ModelDevice*> everyDevice()
{
    std::vector<device::ModelDevice*> all;
    for (auto& model : lumen::catalogue::models())
    {
        // The check is an EXPECT because GoogleTest's ASSERT macros return without a value and so
        // do not compile here. A missing device is reported and left out, which keeps null
        // pointers from the callers; the test that needs the full list checks its size itself.
        auto* d = device::forId (model.deviceId);
        EXPECT_NE (d, nullptr) << model.deviceId;
        if (d != nullptr)
            all.push_back (d);
    }
    return all;
}

device::ToolbarDevice& toolbarOf (int id)
{
    // The id must have a device: a null one is reported, but the reference is still taken from it.
    auto* d = device::forId (id);
    EXPECT_NE (d, nullptr) << id;
    return d->toolbar();
}

TEST (ModelDevice, OneDevicePerCatalogueModelWithEachFacetWhereTheModelHasIt)
{
    // Pins the number of models, so a model added to the catalogue or lost from it fails here
    // before the loop checks the facets.
    ASSERT_EQ (lumen::catalogue::models().size(), 6);
    for (auto& model : lumen::catalogue::models())
    {
        const int id = model.deviceId;
        auto* d = device::forId (id);
        ASSERT_NE (d, nullptr) << id;
        EXPECT_EQ (d->id(), id);
        EXPECT_EQ (juce::String (d->name()), juce::String (lumen::catalogue::toolbarFactsFor (id)->modelName));
        EXPECT_EQ (device::forId (id), d) << "one device per model, kept";
        // The row is null for a model without framing A traits. The && in the checks below then
        // makes the expected value false, so such a model must have neither captures nor a boot
        // picture, and no framing A mirror.
        const auto* row = traits::forDeviceId (id);
        EXPECT_EQ (d->captures() != nullptr, row != nullptr && row->hasCaptureSlots) << d->name();
        EXPECT_EQ (device::framingAMirror (id) != nullptr, row != nullptr) << d->name();
        // Every model has settings; the drum and looper where its toolbar shows the panel, the
        // boot picture where its row says the device takes one.
        EXPECT_NE (d->settings(), nullptr) << d->name();
        EXPECT_EQ (d->drumLoop() != nullptr, lumen::catalogue::toolbarFactsFor (id)->hasDrumLoopPanel) << d->name();
        EXPECT_EQ (d->bootPicture() != nullptr, row != nullptr && row->hasBootPicture) << d->name();
    }
    // The "no device" id and a number that is no model's id both give null, not some default
    // device.
    EXPECT_EQ (device::forId (DEVICE_ID_NONE), nullptr);
    EXPECT_EQ (device::forId (4), nullptr);
}

TEST (ModelDevice, EachModelOwnsItsOperationsApartFromTheOthers)
{
    const auto all = everyDevice();
    ASSERT_EQ (all.size(), 6u);
    for (auto* d : all)
    {
        SCOPED_TRACE (d->name());
        EXPECT_EQ (&device::operationsFor (d->id()), &d->operations());

        // One operation is started on this device and held while all six are asked whether they
        // are busy. Two models sharing one Operations object would show up as a second busy
        // device.
        auto ticket = device::operationsFor (d->id()).tryStart (device::Operations::Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
        ASSERT_TRUE (ticket);
        for (auto* other : all)
            EXPECT_EQ (other->operations().busy(), other == d) << other->name();
        // The id without a device still gives an Operations object that can be asked, and another
        // device's operation does not make it busy.
        EXPECT_FALSE (device::operationsFor (DEVICE_ID_NONE).busy());
        ticket.finish();
        EXPECT_FALSE (d->operations().busy());
    }
    // Handles what the finished operations may have posted to the message thread, so that nothing
    // is left to run during a later test.
    lumen::test::drainMessageThread();
}

TEST (ModelDevice, EveryConnectRequestHasItsCheckAndOnlyTheCompletingOnesEndTheConnectWhenDropped)
{
    for (auto* d : everyDevice())
    {
        SCOPED_TRACE (d->name());
        const auto burst = d->connect().connectBurst ("2.6.10.9");
        ASSERT_FALSE (burst.empty());
        for (size_t i = 0; i < burst.size(); ++i)
        {
            EXPECT_TRUE (burst[i].check != nullptr) << i;
            // A request has a failure handler exactly when it carries the completion. A dropped
            // request without one leaves the connect running; a dropped completing request has to
            // end it, as nothing after it would.
            EXPECT_EQ (burst[i].failed != nullptr, burst[i].carriesCompletion) << i;
        }
        // The completion sits on the last request, so the connect cannot count as done while
        // earlier requests are still to be sent.
        EXPECT_TRUE (burst.back().carriesCompletion);
    }

    // Borel's in framing B: version, global parameters, each of its presets, the current preset;
    // each request answered by its own check.
    const auto borel = device::forId (DEVICE_ID_BOREL)->connect().connectBurst ("2.6.10.9");
    // 75 is one version request, one for the global parameters, 72 presets and one for the current
    // preset. The presets take indices 2 to 73, with the preset number in the last byte before F7:
    // index 73 asks for 0x47, which is 71.
    ASSERT_EQ (borel.size(), 75u);
    EXPECT_EQ (borel[0].bytes, fromHex ("F0 00 11 22 66 00 00 00 00 F7"));
    EXPECT_EQ (borel[1].bytes, fromHex ("F0 00 11 22 66 00 70 19 00 F7"));
    EXPECT_EQ (borel[2].bytes, fromHex ("F0 00 11 22 66 00 70 07 00 F7"));
    EXPECT_EQ (borel[73].bytes, fromHex ("F0 00 11 22 66 00 70 07 47 F7"));
    EXPECT_EQ (borel[74].bytes, fromHex ("F0 00 11 22 66 00 70 13 00 F7"));
    EXPECT_EQ (std::count_if (borel.begin(), borel.end(), [] (auto& r) { return r.carriesCompletion; }), 1);
    // A reply to request 1: its command byte is 18 where the request has 19. The checks of the
    // version, first preset and current preset requests must leave it alone, or a reply could tick
    // off the wrong request.
    const auto globals = fromHex ("F0 00 11 22 66 00 70 18 00 00 00 00 00 00 00 00 F7");
    const juce::MidiMessage globalReply (globals.data(), (int) globals.size());
    EXPECT_EQ (borel[1].check (globalReply, nullptr), juce::SEND_CHECK_DONE);
    for (size_t i : { (size_t) 0, (size_t) 2, (size_t) 74 })
        EXPECT_EQ (borel[i].check (globalReply, nullptr), juce::SEND_CHECK_NOT_MINE) << i;
    lumen::test::drainMessageThread();
}

TEST (ModelDevice, PresetLibraryAndToolbarKeepNamesAlike)
{
    // A name typed in the save dialog and one typed in the toolbar reach the device alike.
    const juce::String typed = juce::String ("Cr#nch_Lead~") + juce::String::charToString (0xe9) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (auto* d : everyDevice())
    {
        SCOPED_TRACE (d->name());
        EXPECT_EQ (device::PresetLibrary::forDevice (d->id()), &d->presets());
        EXPECT_EQ (d->presets().filterName (typed), d->toolbar().filterName (typed));
        // The typed name is longer than the limits after filtering: Borel's set drops #, _, ~ and
        // the accented letter and keeps 35 characters, printable ASCII keeps 38. The cut therefore
        // has to bring the result to exactly nameLength.
        EXPECT_EQ (d->presets().filterName (typed).length(), d->presets().nameLength());
    }
    EXPECT_EQ (device::PresetLibrary::forDevice (DEVICE_ID_NONE), nullptr);
}

TEST (ModelDevice, TempoIsParsedLimitedAndEncodedPerModel)
{
    // shown is the value after limiting; message is null where only that value is checked.
    struct Case { int device; const char* text; int shown; const char* message; };
    // Framing A sends the tempo as two 7-bit halves: 480 is 3 * 128 + 96, so 03 60. Borel sends
    // two 4-bit halves: 120 is 7 * 16 + 8, so 07 08. Leading blanks, a plus sign and trailing
    // letters do not disturb the number, text without a number ends at the lower limit, and a
    // number too big for an int ends at the upper limit instead of wrapping round.
    const Case cases[] = {
        { DEVICE_ID_OSTRA, "500", 480, "F0 43 58 70 03 01 03 60 03 00 00 00 00 00 F7" },
        { DEVICE_ID_OSTRAPLUS, "120", 120, "F0 43 58 70 03 01 00 78 00 00 00 00 00 00 F7" },
        { DEVICE_ID_ELVAR, "120", 120, "F0 43 58 70 03 01 00 78 01 00 00 00 00 00 F7" },
        { DEVICE_ID_BOREL, "120", 120, "F0 00 11 22 66 00 70 17 00 07 08 F7" },
        { DEVICE_ID_BOREL, "300", 240, "F0 00 11 22 66 00 70 17 00 0F 00 F7" },
        { DEVICE_ID_CINDRA, "30", 40, "F0 43 58 70 03 01 00 28 01 00 00 00 00 00 F7" },
        { DEVICE_ID_CINDRA, "abc", 40, nullptr },
        { DEVICE_ID_BORELPLUS, "  +75bpm", 75, "F0 43 58 70 03 01 00 4B 01 00 00 00 00 00 F7" },
        { DEVICE_ID_OSTRA, "-9", 40, nullptr },
        { DEVICE_ID_OSTRA, "99999999999", 480, nullptr },
    };
    for (auto& c : cases)
    {
        const auto edit = toolbarOf (c.device).tempoEdit (c.text);
        EXPECT_EQ (edit.value, c.shown) << c.text;
        if (c.message != nullptr)
            EXPECT_EQ (edit.message, fromHex (c.message)) << c.text;
    }
}

TEST (ModelDevice, NamesAreFilteredCutAndEncoded)
{
    auto& ostra = toolbarOf (DEVICE_ID_OSTRA);
    auto& borel = toolbarOf (DEVICE_ID_BOREL);

    // Ostra keeps printable ASCII: the accented letter goes.
    const auto name = ostra.filterName (juce::String ("Clean Tone") + juce::String::charToString (0xe9));
    EXPECT_EQ (name, "Clean Tone");
    // The message holds the preset number 05, then the ten letters filled up with six zero bytes
    // to 16, the length at which Ostra cuts a name.
    EXPECT_EQ (ostra.renameMessage (5, name),
               fromHex ("F0 43 58 70 12 01 05 43 6C 65 61 6E 20 54 6F 6E 65 00 00 00 00 00 00 F7"));
    EXPECT_TRUE (borel.renameMessage (5, name).empty());   // Borel's name goes with the saved preset

    // Of the 20 letters typed, Ostra keeps 16, up to P, and Borel 18, up to R.
    EXPECT_EQ (ostra.filterName ("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ (borel.filterName ("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ (borel.filterName ("a#b$c"), "abc");        // Borel keeps fewer symbols
    EXPECT_EQ (ostra.filterName ("a#b$c"), "a#b$c");
    EXPECT_TRUE (ostra.filterName (juce::String::charToString (0xe9)).isEmpty());
}

juce::String chars (std::initializer_list<juce::juce_wchar> codes)
{
    // Builds the text from character codes, because juce::String expects a plain char literal to
    // be 7-bit ASCII.
    juce::String s;
    for (auto c : codes)
        s << juce::String::charToString (c);
    return s;
}

// Every filter judges a character by the low eight bits of its code, so a character above
// U+00FF can stand for an ASCII one, while Latin-1 letters and control characters never pass.
TEST (ModelDevice, NameFiltersKeepTheLowByteOfEachCharacterInTheirSet)
{
    using device::names::CharacterSet;
    struct Case { const char* label; juce::String input; const char* borel; const char* ascii; const char* ir; };
    // The low byte is also what comes out: 0x141 gives 0x41, an A, and 0x4e2d gives 0x2d, a
    // hyphen. 0x17e gives 0x7e, a tilde, which passes in the printable ASCII set alone.
    const Case cases[] = {
        { "empty", "", "", "", "" },
        { "nothing allowed", chars ({ 0xe9, 0xfc, 0x09 }), "", "", "" },
        { "blanks at both ends", " Lead 1 ", " Lead 1 ", " Lead 1 ", " Lead 1 " },
        { "low line", "a_b", "ab", "a_b", "a_b" },
        { "ampersand", "R&B", "R&B", "R&B", "RB" },
        { "tilde and plus", "x~+y", "xy", "x~+y", "xy" },
        { "punctuation of Borel's set", "Hi!',.:?@-", "Hi!',.:?@-", "Hi!',.:?@-", "Hi.:-" },
        { "brackets and slash", "(a)/[b]", "ab", "(a)/[b]", "ab" },
        { "latin-1 letters dropped", chars ({ 'C', 0xe4, 'f', 0xe9 }), "Cf", "Cf", "Cf" },
        { "above U+00FF the low byte counts", chars ({ 0x141, 'u', 'z', ' ', 0xe9 }), "Auz ", "Auz ", "Auz " },
        { "a wide character standing for a hyphen", chars ({ 'a', 0x4e2d, 'b' }), "a-b", "a-b", "a-b" },
        { "low byte outside every set", chars ({ 'a', 0x100, 0x1e9, 0x17e, 'b' }), "ab", "a~b", "ab" },
        { "control characters", chars ({ 'a', 0x09, 'b', 0x0a, 'c', 0x7f, 0x10a }), "abc", "abc", "abc" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (device::names::filter (c.input, CharacterSet::borel), juce::String (c.borel));
        EXPECT_EQ (device::names::filter (c.input, CharacterSet::printableAscii), juce::String (c.ascii));
        EXPECT_EQ (device::names::filter (c.input, CharacterSet::irName), juce::String (c.ir));
    }
    // The preset-name forms cut what the filter kept.
    EXPECT_EQ (device::names::borelCharacters (chars ({ 0x141, 'b', 'c', 'd' }), 3), "Abc");
    // The cut counts kept characters: the accented letter goes first and then two of "abc" stay.
    // Cutting first would leave just "a".
    EXPECT_EQ (device::names::printableAscii (chars ({ 0xe9, 'a', 'b', 'c' }), 2), "ab");
    EXPECT_EQ (device::names::printableAscii ("abc", 0), "");
}

TEST (ModelDevice, EqualiserTipsFollowEachModelsRow)
{
    struct Case
    {
        const char* label;
        const FramingATraits& row;
        int cc;
        device::tips::ControlState state;
        const char* expected;
    };
    // The 40 and 51 are the ends of the equaliser's control range, both included: Elvar shows
    // decibels at 51 and the plain number at 52, whatever the block.
    auto eq = [] (int value, int block, int model) { return device::tips::ControlState { value, block, model, 40, 51 }; };

    // Values 0 to 100 spread over the gain range: with 15 dB either way 65 gives 65 * 0.3 - 15 =
    // 4.5, with 12 dB either way 75 gives 75 * 0.24 - 12 = 6. Ostra's model 2 reads control 40
    // from a list instead, and a value past the listed ones shows as the plain number.
    const Case cases[] = {
        { "Ostra, not the equaliser page", traits::ostra, 40, eq (65, 3, 1), "65" },
        { "Ostra eq model 1, -15", traits::ostra, 41, eq (0, 4, 1), "-15.00dB" },
        { "Ostra eq model 1, 4.5", traits::ostra, 41, eq (65, 4, 1), "4.50dB" },
        { "Ostra eq model 1 clamps above 100", traits::ostra, 41, eq (200, 4, 1), "15.00dB" },
        { "Ostra eq model 2 low cut 0", traits::ostra, 40, eq (0, 4, 2), "50" },
        { "Ostra eq model 2 low cut 2", traits::ostra, 40, eq (2, 4, 2), "160" },
        { "Ostra eq model 2 low cut 3", traits::ostra, 40, eq (3, 4, 2), "3" },
        { "Ostra eq model 2 other parameter", traits::ostra, 41, eq (0, 4, 2), "-15.00dB" },
        { "OstraPlus eq model 3", traits::ostraPlus, 41, eq (75, 4, 3), "6.00dB" },
        { "Ostra eq model 4", traits::ostra, 41, eq (75, 4, 4), "75" },
        { "Ostra eq model 0", traits::ostra, 41, eq (75, 4, 0), "75" },
        { "Cindra eq model 2", traits::cindra, 99, eq (0, 4, 2), "-12.00dB" },
        { "Cindra eq model 3", traits::cindra, 99, eq (30, 4, 3), "30" },
        { "Cindra, not the equaliser page", traits::cindra, 41, eq (0, 3, 1), "0" },
        { "Elvar inside the eq range", traits::elvar, 51, eq (100, 0, 1), "15.00dB" },
        { "Elvar outside the eq range", traits::elvar, 52, eq (100, 4, 1), "100" },
        { "BorelPlus eq model 2", traits::borelPlus, 40, eq (50, 0, 2), "0.00dB" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (device::tips::controlText (c.row.eqTips, c.cc, c.state), juce::String (c.expected));
    }

    // Borel's scale ends at 99, not 100: 33 gives 33 * 30 / 99 - 15 = -5. Model 0 or another block
    // shows the plain number.
    EXPECT_EQ (device::tips::borelText ({ 99, 4, 1 }), "15.00dB");
    EXPECT_EQ (device::tips::borelText ({ 33, 4, 1 }), "-5.00dB");
    EXPECT_EQ (device::tips::borelText ({ 33, 4, 0 }), "33");
    EXPECT_EQ (device::tips::borelText ({ 33, 3, 1 }), "33");
}
} // namespace

// A save whose answer goes wrong on its way: lost with the write taken, the write lost and an
// earlier answer repeated, late, garbled, a preset chosen on the device between the write and its
// read-back, on Borel's save as the device's own save message lost, and a save as whose source's
// IR got other samples under its name since the connect. Every model, every answer form, Save and
// Save As, each through its panel, then a plain Save twice.
//
// Judged from the simulated device's stores: the save tells one text, and that text is true of
// the device (saved: the target holds the edit, with the IR the device's save copied; failed: the
// target holds what it held); every copy the program keeps of a stored preset is the device's; and
// afterwards a plain Save writes in place wherever the device stands on the slot holding the
// preset the window edits.

#include "tests/presets/PresetPanelsTestSupport.h"
#include "tests/presets/IRCaseSupport.h"
#include "device/PresetLibrary.h"
#include "support/CatalogueModels.h"

#include <set>

namespace saveending
{
using lumen::sim::SimAnswerForm;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::CatalogueModel;
using lumen::test::pumpUntil;
using Bytes = std::vector<uint8_t>;

enum class Fault
{
    answerLost,    ///< the write is taken, its answer lost
    writeLost,     ///< the write is lost, the answer to the write before it comes instead
    late,          ///< the answer comes after the link's wait
    garbled,       ///< a byte of the answer changed on its way
    chosenBetween, ///< the device's user chooses another preset right after the answer
    ownSaveLost,   ///< Borel's save as: the device's own save message, unanswered, is lost
    staleSource    ///< a save as: the source's IR has other samples under its name than the program cached at the connect
};

std::string nameOf (Fault f)
{
    switch (f)
    {
        case Fault::answerLost:    return "answerLost";
        case Fault::writeLost:     return "writeLost";
        case Fault::late:          return "late";
        case Fault::garbled:       return "garbled";
        case Fault::chosenBetween: return "chosenBetween";
        case Fault::ownSaveLost:   return "ownSaveLost";
        case Fault::staleSource:   return "staleSource";
    }
    return {};
}

using Cell = std::tuple<CatalogueModel, SimAnswerForm, bool, Fault>;

// Borel's simulated presets in slots 1, 5, 9... carry an IR of their own: the save as from home
// makes the device's save copy it.
constexpr int home = 1, other = 6, elsewhere = 7;

/** Records every hint shown, as it appears. */
struct HintLog final : juce::ComponentListener
{
    std::vector<juce::String> texts;
    const juce::Component* last = nullptr;

    void componentChildrenChanged (juce::Component&) override
    {
        auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
        if (hint != nullptr && hint != last)
        {
            last = hint;
            texts.push_back (hint->getTextLabel().getText());
        }
    }
};

class SaveEnding : public SimShellFixture, public ::testing::WithParamInterface<Cell>
{
protected:
    const CatalogueModel& model() const { return std::get<0> (GetParam()); }
    bool saveAs() const { return std::get<2> (GetParam()); }
    Fault fault() const { return std::get<3> (GetParam()); }
    int id() const { return model().deviceId; }
    device::PresetLibrary& library() const { return device::forId (id())->presets(); }
    bool borel() const { return model().sim->framing == lumen::sim::SimFraming::b; }

    HintLog hints;

    void SetUp() override
    {
        SimShellFixture::SetUp();
        presetpanels::registerPresetPanels();
        auto made = simulatedDevice (model().name);
        ASSERT_NE (made, nullptr);
        made->setAnswerForm (std::get<1> (GetParam()));
        plugIn (std::move (made), id());
        auto& side = device::forId (id())->sideList();
        ASSERT_TRUE (side.select (home) || side.currentSlot() == home);
        settle();
        window->getMagnifier()->addComponentListener (&hints);
    }

    void TearDown() override
    {
        if (window != nullptr && window->getMagnifier() != nullptr)
            window->getMagnifier()->removeComponentListener (&hints);
        SimShellFixture::TearDown();
    }

    Bytes nameOf (const Bytes& group) const
    {
        const auto at = (size_t) model().sim->nameOffset, n = (size_t) model().sim->nameLength;
        return group.size() >= at + n ? Bytes (group.begin() + (std::ptrdiff_t) at, group.begin() + (std::ptrdiff_t) (at + n)) : Bytes();
    }

    /** A group as the device plays and stores its values (flag nibbles aside); `withoutName`
        blanks the name. */
    Bytes values (Bytes group, bool withoutName = false) const
    {
        if (! borel())
            for (auto& b : group)
                if (b & 0x80)
                    b &= 0x0F;
        // The name stands in every scene of a preset that has scenes.
        const auto& t = *model().sim;
        for (int scene = 0; withoutName && scene < std::max (1, t.scenesPerPreset); ++scene)
            for (size_t i = 0; i < (size_t) t.nameLength; ++i)
                if (const auto at = (size_t) (scene * t.sceneSize + t.nameOffset) + i; at < group.size())
                    group[at] = 0;
        return group;
    }

    /** The fault on the save's first preset write (or, for ownSaveLost, on the device's save). */
    void injectFault (int chosen)
    {
        auto& d = *sim;
        switch (fault())
        {
            case Fault::answerLost:    d.setFault (SimRequest::presetWrite, SimFault::unanswered (1)); break;
            case Fault::writeLost:     d.setFault (SimRequest::presetWrite, SimFault::stale (1)); break;
            case Fault::late:          d.setFault (SimRequest::presetWrite, SimFault::afterNext (1)); break;
            case Fault::garbled:       d.setFault (SimRequest::presetWrite, SimFault::corrupt (-1, 1)); break;
            case Fault::chosenBetween: d.setFault (SimRequest::presetWrite, SimFault::chooseAfter (chosen)); break;
            case Fault::ownSaveLost:   d.setFault (SimRequest::saveAs, SimFault::silence (1)); break;
            case Fault::staleSource: break;   // set before the save (changeSourceUnderItsName)
        }
    }

    /** Changed from another computer since the connect: the program's copy of the source's IR,
        trusted by its name, is no longer what the device plays. */
    void changeSourceUnderItsName()
    {
        sim->withState ([] (lumen::sim::SimDeviceState& s) {
            for (auto& x : s.presetIrs[(size_t) home].samples)
                x = x * 0.5f + 0.001f;
        });
    }

    /** The toolbar's Save; true where it opened the Save As grid (closed again). */
    bool pressSave()
    {
        if (! presettest::saveFromDropDown (*window))
        {
            ADD_FAILURE() << "no save drop-down";
            return false;
        }
        settle();
        lumen::test::drainDeferred (1);
        const bool grid = window->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr;
        if (grid)
        {
            window->closePanel();
            settle();
        }
        return grid;
    }

    /** Save As into `target` through the grid and its dialog. */
    void saveAsThroughDialog (int target)
    {
        auto* dialog = presettest::openSaveDialog (*window, target);
        ASSERT_NE (dialog, nullptr);
        dialog->getNameField().setText ("ENDING", juce::sendNotification);
        dialog->getOkButton().triggerClick();
        settle();
        lumen::test::drainDeferred (1);
        if (window->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr)
        {
            window->closePanel();
            settle();
        }
    }

    /** From log entry `from` on, no stored region is read twice without a write to the device
        between: each read-back reads what it judges once. A request the link sent again after
        its wait counts once; a read is the same read where its message is byte for byte the
        same (one slot, one part, one chunk). */
    void expectEachRegionReadOncePerReadBack (size_t from) const
    {
        const auto log = sim->getLog();
        std::vector<lumen::sim::SimulatedDevice::LogEntry> since (log.begin() + (std::ptrdiff_t) std::min (from, log.size()), log.end());
        std::set<Bytes> read;
        for (const auto& e : lumen::sim::SimulatedDevice::withoutLinkRepeats (since))
        {
            if (e.fromDevice)
                continue;
            if (lumen::sim::isWrite (e.kind))
                read.clear();
            else if (e.kind == SimRequest::presetRead || e.kind == SimRequest::irRecordRead || e.kind == SimRequest::irSamplesRead
                     || e.kind == SimRequest::irCurveRead)
                EXPECT_TRUE (read.insert (e.bytes).second)
                    << lumen::sim::requestName (e.kind) << " read twice in one read-back: "
                    << lumen::sim::SimulatedDevice::logLine (e) << sim->dumpLog (60);
        }
    }

    /** Every stored preset the program keeps is the device's. */
    void expectCopiesAreTheDevices() const
    {
        const auto now = sim->getState();
        for (size_t s = 0; s < now.presets.size(); ++s)
            EXPECT_EQ (programStored ((int) s), now.presets[s]) << "the program's copy of slot " << s;
    }
};

TEST_P (SaveEnding, TellsOneTrueTextAndAPlainSaveThenWritesWhereTheDeviceStandsOnTheEditedPreset)
{
    if (fault() == Fault::ownSaveLost && ! (borel() && saveAs()))
        GTEST_SKIP() << "only Borel's save as ends in a message of the device's own";
    if (fault() == Fault::staleSource && ! saveAs())
        GTEST_SKIP() << "only a save as carries its source's IR";

    // A save before, so that a repeated answer has one to repeat.
    editAmpParameter();
    ASSERT_FALSE (pressSave()) << sim->dumpLog (30);

    editAmpParameter();
    if (fault() == Fault::staleSource)
        changeSourceUnderItsName();
    const auto before = sim->getState();
    const int source = before.currentPreset(), target = saveAs() ? other : source;
    ASSERT_EQ (source, home);
    const int deviceSavesBefore = sim->requestCount (SimRequest::saveAs);
    if (fault() == Fault::ownSaveLost)
        ASSERT_NE (before.presetIrs[(size_t) target].samples, before.presetIrs[(size_t) source].samples) << "the cell shows nothing";
    injectFault (elsewhere);
    hints.texts.clear();
    const auto logBefore = sim->getLog().size();

    if (saveAs())
        ASSERT_NO_FATAL_FAILURE (saveAsThroughDialog (target));
    else
        ASSERT_FALSE (pressSave()) << "the device stands on the preset the window edits";
    settle();
    sim->clearFaults();

    const auto after = sim->getState();
    const juce::String saved = juce::translate ("Saved Preset Successfully"), failed = juce::translate ("Preset Save Failed"),
                       notDone = juce::translate ("Operation Not Done"), uncertain = juce::translate ("Operation Uncertain");
    std::vector<juce::String> endings;
    for (const auto& t : hints.texts)
        if (t == saved || t == failed || t == notDone || t == uncertain)
            endings.push_back (t);
    EXPECT_EQ (endings.size(), 1u) << "told: " << juce::StringArray (hints.texts.data(), (int) hints.texts.size()).joinIntoString (" | ")
                                   << sim->dumpLog (40);
    if (fault() == Fault::ownSaveLost)
        ASSERT_GT (sim->requestCount (SimRequest::saveAs), deviceSavesBefore) << "the device's save never went: the cell shows nothing";
    const auto& held = after.presets[(size_t) target];
    const auto toldText = [&endings] (const juce::String& text) { return std::find (endings.begin(), endings.end(), text) != endings.end(); };
    if (toldText (saved))
    {
        EXPECT_EQ (values (held, saveAs()), values (before.editBuffer, saveAs())) << "told saved, yet the target lacks the edit" << sim->dumpLog (40);
        if (saveAs() && borel() && sim->requestCount (SimRequest::saveAs) > deviceSavesBefore)
            EXPECT_EQ (after.presetIrs[(size_t) target].samples, before.presetIrs[(size_t) source].samples)
                << "told saved, yet the target plays another IR than the one its preset names";
    }
    if (toldText (failed) || toldText (notDone))
        EXPECT_EQ (held, before.presets[(size_t) target]) << "told the device does not hold the save, yet the target changed";
    expectCopiesAreTheDevices();
    expectEachRegionReadOncePerReadBack (logBefore);
    if (fault() == Fault::staleSource)
    {
        // Nothing went wrong on the device: the source is read again before any doubt is told,
        // and the program's copies of both IRs are the device's.
        EXPECT_TRUE (toldText (saved)) << "told: " << juce::StringArray (hints.texts.data(), (int) hints.texts.size()).joinIntoString (" | ");
        if (! borel())
            for (const int s : { source, target })
                ircases::expectCacheIsTheDevices (device::forId (id())->irs()->presetIRCache (s), after.presetIrs[(size_t) s], s);
    }

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("plain Save " + std::to_string (round + 1));
        editAmpParameter();
        const auto now = sim->getState();
        const int current = now.currentPreset();
        const bool standing = library().isUserSlot (current) && nameOf (now.presets[(size_t) current]) == nameOf (now.editBuffer);
        const bool openedSaveAs = pressSave();
        const auto then = sim->getState();
        if (standing)
        {
            EXPECT_FALSE (openedSaveAs) << "the device stands on the preset the window edits, in slot " << current << sim->dumpLog (30);
            EXPECT_EQ (values (then.presets[(size_t) current]), values (now.editBuffer)) << "the edit is stored where it stands";
        }
        else
        {
            EXPECT_TRUE (openedSaveAs) << "slot " << current << " holds another preset than the window edits";
            EXPECT_EQ (then.presets, now.presets) << "nothing is written";
        }
        expectCopiesAreTheDevices();
    }
}

INSTANTIATE_TEST_SUITE_P (Cells, SaveEnding,
                          ::testing::Combine (::testing::ValuesIn (lumen::test::catalogueModels()),
                                              ::testing::Values (SimAnswerForm::standard, SimAnswerForm::minimal, SimAnswerForm::longest),
                                              ::testing::Bool(),
                                              ::testing::Values (Fault::answerLost, Fault::writeLost, Fault::late, Fault::garbled,
                                                                 Fault::chosenBetween, Fault::ownSaveLost, Fault::staleSource)),
                          [] (const ::testing::TestParamInfo<Cell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + lumen::sim::describe (std::get<1> (info.param))
                                     + (std::get<2> (info.param) ? "_saveAs_" : "_save_") + nameOf (std::get<3> (info.param));
                          });
} // namespace saveending

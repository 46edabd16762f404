// The settings panels of Cindra, BorelPlus, Elvar and Borel against the simulated devices: what
// each change sends, the radio cascades, OK and Cancel, the processor-load poll and Borel's
// fixed controllers.
#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/ShellPanels.h"
#include "panels/settings/OstraSettingsRow.h"
#include "device/Operations.h"
#include "panels/settings/KivDeviceSettingPanel.h"
#include "panels/settings/KivMidiChartPanel.h"
#include "panels/settings/KivFootPedalPanel.h"
#include "panels/settings/SettingsWiring.h"
#include "app/CommonCode.h"
#include "panels/settings/SettingsLogic.h"
#include "app/LanguageManager.h"
#include "protocol/framingA/KivMidiTransmissionBorelPlus.h"
#include "protocol/framingA/KivMidiTransmissionCindra.h"
#include "protocol/framingA/KivMidiTransmissionElvar.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/ProtocolHost.h"
#include "catalogue/DeviceId.h"
#include "protocol/framingA/UserDataCindra.h"
#include "protocol/framingA/UserDataOstra.h"
#include "protocol/LocalUserConfig.h"
#include "panels/settings/KivSettingPanelOstraFamily.h"
#include "tests/sim/SimCodec.h"

#include <algorithm>
#include <atomic>

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using C = SettingsControl;

namespace
{
constexpr int record = 15, playback = 16, routing = 17;

bool isCommand (const Bytes& b, uint8_t cmd, uint8_t op) { return b.size() > 6 && b[0] == 0xF0 && b[4] == cmd && b[5] == op; }
bool isControlChange (const Bytes& b) { return b.size() == 3 && (b[0] & 0xF0) == 0xB0; }

struct Model
{
    const char* name;
    CatalogueModel model;
    const EditingPanelTraits& row;

    std::unique_ptr<lumen::sim::SimulatedDevice> device() const { return model.makeDevice(); }

    /** The model's settings panel, as the toolbar opens it. */
    std::unique_ptr<KivDeviceSettingPanel> panel() const
    {
        registerSettingsPanels();
        return madeAs<KivDeviceSettingPanel> (shell::PanelFactory::createToolbarPanel (shell::ToolbarPanel::settings, model.deviceId),
                                              name, "device settings panel");
    }

    /** The model's pedal panel, as the toolbar opens it. */
    std::unique_ptr<KivFootPedalPanel> pedalPanel() const
    {
        registerSettingsPanels();
        return madeAs<KivFootPedalPanel> (shell::PanelFactory::createToolbarPanel (shell::ToolbarPanel::pedal, model.deviceId),
                                          name, "foot pedal panel");
    }
};

/** The framing-A models of the catalogue that `keep` takes among those whose settings are not the
    Ostra family's (no Ostra-family settings row; the settings panel tests take those). */
template <typename Keep>
std::vector<Model> deviceSettingsModelsWhere (Keep keep)
{
    std::vector<Model> all;
    for (const auto& m : framingACatalogueModelsWhere ([&] (const CatalogueModel& m) { return ostraSettingsRows::forDevice (m.deviceId) == nullptr && keep (m); }))
        all.push_back ({ m.name, m, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row") });
    return all;
}

std::vector<Model> deviceSettingsModels() { return deviceSettingsModelsWhere ([] (const CatalogueModel&) { return true; }); }

/** The routing bytes a radio cascade sent are its steps in order, starting with the first and
    ending on the last: a block write asked while another is on its way waits and goes out with
    the block as it is then, so steps between may be skipped. */
void expectCascade (const std::vector<int>& sent, const std::vector<int>& steps)
{
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front(), steps.front());
    EXPECT_EQ (sent.back(), steps.back());
    size_t at = 0;
    for (int r : sent)
    {
        while (at < steps.size() && steps[at] != r)
            ++at;
        EXPECT_LT (at, steps.size()) << "a block out of the cascade's order";
    }
}
} // namespace

//==============================================================================
class DeviceSettings : public ::testing::TestWithParam<Model>
{
protected:
    DeviceSettings() : device (GetParam().device()), env (*device, GetParam().row)
    {
        EXPECT_TRUE (mirrorOf (env.traits).setSystemSettings (device->getState().systemSettings));
    }

    void setByte (int index, uint8_t value) { EXPECT_TRUE (mirrorOf (env.traits).setSystemSettingsByte (index, value)); }
    uint8_t byte (int index) const
    {
        const int value = mirrorOf (env.traits).getSystemSettingsByte (index);
        EXPECT_GE (value, 0) << "no settings byte " << index;
        return (uint8_t) value;
    }

    std::unique_ptr<KivDeviceSettingPanel> open()
    {
        auto p = GetParam().panel();
        settle();
        return p;
    }

    /** What the device received since the last call, the processor-load questions left out. */
    std::vector<Bytes> settle()
    {
        std::vector<Bytes> r;
        for (auto& m : env.received())
            if (! isCommand (m, 0x05, 0x00))
                r.push_back (m);
        device->clearLog();
        return r;
    }

    /** The system settings blocks among `sent`, unpacked. */
    static std::vector<Bytes> blocks (const std::vector<Bytes>& sent)
    {
        std::vector<Bytes> b;
        for (auto& m : sent)
            if (isCommand (m, 0x14, 0x01))
                b.push_back (lumen::sim::pairUnpack (m.data() + 6, m.size() - 7));
        return b;
    }
    static std::vector<int> routings (const std::vector<Bytes>& sent)
    {
        std::vector<int> r;
        for (auto& b : blocks (sent))
            r.push_back (b[routing]);
        return r;
    }

    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    PanelEnvironment env;
};

/** The models whose settings panel has the routing switches. */
class RoutingModels : public DeviceSettings
{
protected:
    void SetUp() override
    {
        const auto& places = open()->edition.placements.get();
        if (std::none_of (places.begin(), places.end(), [] (const SettingsPlacement& p) { return p.control == C::reampToggle; }))
            GTEST_SKIP() << "no routing switches";
    }
};
class InputModels : public DeviceSettings {};
INSTANTIATE_TEST_SUITE_P (Models, DeviceSettings, ::testing::ValuesIn (deviceSettingsModels()), ByModelName());
INSTANTIATE_TEST_SUITE_P (Models, RoutingModels, ::testing::ValuesIn (deviceSettingsModels()), ByModelName());
// The models whose settings knobs and levels have CC-table entries.
INSTANTIATE_TEST_SUITE_P (Models, InputModels,
                          ::testing::ValuesIn (deviceSettingsModelsWhere ([] (const CatalogueModel& m) { return m.row->settingsEntryCount.get() > 0; })),
                          ByModelName());

TEST_P (DeviceSettings, OpeningShowsTheBlockOnTheCardAndSendsNothing)
{
    setByte (record, 75);
    setByte (playback, 0);
    setByte (routing, 0x11);   // Normal with Loopback
    auto panel = open();
    EXPECT_TRUE (settle().empty());
    EXPECT_EQ (panel->label (C::recordValue)->getText(), "6.0dB");
    EXPECT_EQ (panel->label (C::playbackValue)->getText(), "-12.0dB");
    EXPECT_TRUE (panel->toggle (C::loopbackToggle)->getToggleState());
    EXPECT_TRUE (panel->toggle (C::loopbackToggle)->isEnabled());
    if (auto* normal = panel->toggle (C::normalToggle))
        EXPECT_TRUE (normal->getToggleState());
    EXPECT_EQ (panel->languageBox()->getNumItems(), 10);
    for (auto* c : panel->getChildren())
        EXPECT_TRUE (panel->edition.cardArea.get().contains (c->getBounds())) << c->getName() << " " << c->getBounds().toString();
}

TEST_P (DeviceSettings, CancelRestoresTheLastFillAndSendsItOnce)
{
    setByte (record, 40);
    setByte (routing, 0xE1);   // bits 5..7 belong to the device
    auto panel = open();
    panel->fader (C::recordFader)->setVolume (90, true);
    panel->toggle (C::loopbackToggle)->triggerClick();
    pumpUntil ([&] { return panel->toggle (C::loopbackToggle)->getToggleState(); });
    settle();

    panel->logicCancel();
    panel->logicCancel();   // the window's closePanel after it: nothing more
    panel->flushPendingSend();
    const auto sent = blocks (settle());
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0][record], 40);
    EXPECT_EQ (sent[0][routing], 0xE1);
    EXPECT_EQ (device->getState().systemSettings[routing], 0xE1);
    EXPECT_TRUE (panel->isClosing());
}

TEST_P (DeviceSettings, ALostConnectionClosesWithoutSending)
{
    auto panel = open();
    panel->fader (C::playbackFader)->setVolume (12, true);
    settle();
    uint8_t lost = 0;
    juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &lost, 1);
    panel->logicCancel();
    panel->flushPendingSend();
    EXPECT_TRUE (settle().empty());
}

TEST_P (DeviceSettings, LevelsBeyondTheFadersRangeAreHeldAtItsEnd)
{
    setByte (record, 200);
    setByte (playback, 250);
    auto panel = open();
    EXPECT_EQ (panel->fader (C::recordFader)->getVolume(), 100);
    EXPECT_EQ (panel->fader (C::playbackFader)->getVolume(), 100);
    EXPECT_EQ (panel->label (C::playbackValue)->getText(), "12.0dB");
    panel->logicCancel();
}

TEST_P (DeviceSettings, LanguageChoiceSwitchesTheProgramAndIsStored)
{
    auto panel = open();
    auto* lm = LanguageManager::GetInstancePtr();
    const auto before = lm->getType();
    panel->languageBox()->setSelectedItemIndex (6, juce::sendNotificationSync);   // "korean"
    EXPECT_EQ ((int) lm->getType(), 7);
    EXPECT_EQ (LocalUserConfig::languageType(), 7);
    panel->logicCancel();
    EXPECT_EQ ((int) lm->getType(), 7);
    lm->setType (before);
    lm->updateCurrentLanguage();
}

TEST_P (RoutingModels, ChoosingAModeRunsTheRadioCascadeStepByStep)
{
    setByte (routing, 0x11);
    auto panel = open();
    panel->toggle (C::reampToggle)->triggerClick();
    pumpUntil ([&] { return panel->toggle (C::reampToggle)->getToggleState(); });
    // Normal's branch for the toggle switched off, Loopback's, then Reamp's.
    expectCascade (routings (settle()), { 0x11, 0x01, 0x02 });
    EXPECT_FALSE (panel->toggle (C::loopbackToggle)->isEnabled());

    panel->toggle (C::dryOutToggle)->triggerClick();
    pumpUntil ([&] { return panel->toggle (C::dryOutToggle)->getToggleState(); });
    expectCascade (routings (settle()), { 0x02, 0x00 });
    panel->toggle (C::dryOutToggle)->triggerClick();   // already chosen: sent again
    pumpFor (20);
    EXPECT_EQ (routings (settle()), (std::vector<int> { 0x00 }));
    EXPECT_EQ (device->getState().systemSettings[routing], 0x00);
}

TEST_P (RoutingModels, ABlockWriteWaitingBehindAnOperationCarriesTheLevelsOfWhenItGoesOut)
{
    // A switch asks for the whole block while an operation runs; a level moved meanwhile goes
    // out at once (BorelPlus: its control change) or asks for the block too (Elvar). The block
    // sent at the operation's end holds the newer level, and the device ends where the panel is.
    setByte (routing, 0x01);
    setByte (record, 50);
    auto panel = open();
    auto& ops = device::operationsFor (mirrorOf (env.traits).traits.deviceId);
    auto ticket = ops.start (device::Operations::Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
    ASSERT_TRUE (ticket);
    panel->toggle (C::reampToggle)->triggerClick();
    panel->fader (C::recordFader)->setVolume (80, true);
    panel->flushPendingSend();
    ticket.finish();

    ASSERT_TRUE (pumpUntil ([&] { return device->getState().systemSettings[record] == 80 && ! ops.busy(); }));
    const auto b = blocks (settle());
    ASSERT_FALSE (b.empty());
    EXPECT_EQ (b.back()[record], 80);
    EXPECT_EQ (b.back()[routing], 0x02);
    EXPECT_EQ (device->getState().systemSettings, mirrorOf (env.traits).getSystemSettings());
}

TEST_P (RoutingModels, ResetFromReampSendsEachStepThenTheLevels)
{
    setByte (routing, 0x02);
    auto panel = open();
    const auto up = panel->label (C::resetLink)->getBounds().getCentre();
    panel->mouseUp (Mouse::event (*panel, up, up));
    panel->flushPendingSend();
    const auto sent = settle();
    expectCascade (routings (sent), { 0x02, 0x01, 0x01 });
    EXPECT_EQ (blocks (sent).back()[record], 50);
    EXPECT_EQ (byte (playback), 50);
    EXPECT_TRUE (panel->toggle (C::straightToggle)->getToggleState());
}

TEST_P (InputModels, KnobsAndLevelsGoOutOnTheirTableEntries)
{
    {
        auto& m = mirrorOf (env.traits);
        ASSERT_TRUE (m.setCCOfEntry (87, 40));   // threshold
        ASSERT_TRUE (m.setCCOfEntry (88, 41));   // decay
        ASSERT_TRUE (m.setCCOfEntry (90, 44));   // recording level
    }
    auto panel = open();
    panel->knob (C::micThresholdKnob)->setValue (30.0f, true);
    EXPECT_EQ (settle(), (std::vector<Bytes> { { 0xB0, 40, 30 } }));
    panel->fader (C::recordFader)->setVolume (75, true);
    const auto sent = settle();
    std::vector<Bytes> ccs;
    for (auto& m : sent)
        if (isControlChange (m))
            ccs.push_back (m);
    EXPECT_EQ (ccs, (std::vector<Bytes> { { 0xB0, 44, 75 } }));
    EXPECT_EQ (byte (4), 30);
    EXPECT_EQ (byte (record), 75);
    ASSERT_FALSE (env.tips.empty());
    EXPECT_EQ (env.tips.back().text, "Current:30, Double Click to Recall");

    // The device turns decay: shown, nothing sent back; the level controllers move nothing.
    int payload = (41 << 8) | 33;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, 4);
    payload = (44 << 8) | 10;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, 4);
    EXPECT_EQ (panel->knob (C::micDecayKnob)->getValue(), 33.0f);
    EXPECT_EQ (panel->fader (C::recordFader)->getVolume(), 75);
    EXPECT_TRUE (settle().empty());

    // OK sends the block as it stands and stores the knob mode.
    panel->toggle (C::roundToggle)->triggerClick();
    pumpUntil ([&] { return panel->toggle (C::roundToggle)->getToggleState(); });
    panel->logicOK();
    const auto okBlocks = blocks (settle());
    ASSERT_EQ (okBlocks.size(), 1u);
    EXPECT_EQ (okBlocks[0][4], 30);
    EXPECT_EQ (okBlocks[0][record], 75);
    EXPECT_EQ (LocalUserConfig::knobMode(), 1);
}

//==============================================================================
class ElvarSettings : public DeviceSettings {};
// The models whose settings have no CC-table entries: every change goes out as the whole block.
INSTANTIATE_TEST_SUITE_P (Models, ElvarSettings,
                          ::testing::ValuesIn (deviceSettingsModelsWhere ([] (const CatalogueModel& m) { return m.row->settingsEntryCount.get() == 0; })),
                          ByModelName());

TEST_P (ElvarSettings, TheWholeBlockGoesOutPaddedToTwelvePairs)
{
    setByte (22, 0x5A);   // the block's last byte
    auto panel = open();
    panel->fader (C::recordFader)->setVolume (20, true);
    panel->fader (C::recordFader)->setVolume (30, true);
    panel->flushPendingSend();   // one block per tick, with the latest levels
    const auto sent = settle();
    // The write, and the read of the block that confirms it (its answer names nothing).
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_TRUE (isCommand (sent[1], 0x14, 0x00));
    EXPECT_EQ (sent[0].size(), 43u);
    const auto block = lumen::sim::pairUnpack (sent[0].data() + 6, sent[0].size() - 7);
    ASSERT_EQ (block.size(), 24u);
    EXPECT_EQ (block[22], 0x5A);
    EXPECT_EQ (block[23], 0);
    EXPECT_EQ (device->getState().systemSettings, mirrorOf (env.traits).getSystemSettings());

    // OK sends nothing but a level moved within the last tick.
    panel->fader (C::playbackFader)->setVolume (61, true);
    panel->logicOK();
    const auto okBlocks = blocks (settle());
    ASSERT_EQ (okBlocks.size(), 1u);
    EXPECT_EQ (okBlocks[0][playback], 61);
}

TEST_P (ElvarSettings, ProcessorLoadsAreAskedForOneQuestionAtATime)
{
    auto panel = GetParam().panel();
    EXPECT_EQ (panel->label (C::cpu1)->getText(), "CPU1:0");
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isCpuQueryOpen(); }));
    pumpUntil ([&] { return panel->label (C::cpu1)->getText() == "CPU1:37%" && panel->label (C::cpu2)->getText() == "CPU2:5%"; });
    EXPECT_EQ (panel->label (C::cpu1)->getText(), "CPU1:37%");
    EXPECT_EQ (panel->label (C::cpu2)->getText(), "CPU2:5%");

    // A device that does not answer is not asked again while the question is open.
    device->setFault (SimRequest::cpuRead, SimFault::silence());
    device->clearLog();
    for (int i = 0; i < 4; ++i)
        panel->pollCpu();
    const auto questions = [&]
    {
        int n = 0;
        for (auto& m : env.received (false))
            n += isCommand (m, 0x05, 0x00) ? 1 : 0;
        return n;
    };
    // The one question has gone out and is all the queue holds (the link sends it again after
    // its wait, which is not a new question).
    ASSERT_TRUE (pumpUntil ([&] { return questions() >= 1; }));
    EXPECT_EQ (KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages(), 1);
    EXPECT_TRUE (panel->isCpuQueryOpen());
}

//==============================================================================
/** Borel's side of a connection to its simulated device: the ports open and the protocol object
    hearing the device (the settings are read back after they were sent), nothing more. */
class BorelSettings : public ::testing::Test
{
protected:
    struct FailureRecorder : ProtocolHost
    {
        std::vector<Failure> failures;
        void showFailure (Failure kind) override { failures.push_back (kind); }
    };

    BorelSettings()
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        ProtocolHost::set (host);
        io = openDeviceLink (device);
        KivMidiTransmissionBorel::GetInstancePtr()->registerListener();
        setGlobals (0, 12, 12);
        LocalUserConfig::setKnobMode (0);
        device.clearLog();
    }

    ~BorelSettings() override
    {
        EXPECT_TRUE (settled());
        closeDeviceLink (device, io);
        ProtocolHost::set (nullptr);
        juce::ConfigLoader::setApplicationDataRoot ({});
    }

    /** The program's and the device's USB settings. */
    void setGlobals (uint8_t mode, uint8_t rec, uint8_t play)
    {
        auto* m = UserDataBorel::GetInstancePtr();
        m->setGlobalParameter (framingB::global::usbRouting, mode);
        m->setGlobalParameter (framingB::global::usbRecord, rec);
        m->setGlobalParameter (framingB::global::usbPlayback, play);
        device.withState ([&] (lumen::sim::SimDeviceState& s) {
            s.systemSettings[4] = mode;
            s.systemSettings[5] = rec;
            s.systemSettings[6] = play;
        });
    }

    /** Everything sent has gone out, and the settings sent were read back. */
    bool settled()
    {
        return pumpUntil ([this] { return io->getNumPendingMessages() == 0 && ! device::operationsFor (DEVICE_ID_BOREL).busy(); }, 10000);
    }

    int failuresTold() const { return (int) host->failures.size(); }

    /** The control changes the device received since the last call, as (controller, value). */
    std::vector<std::pair<int, int>> controlChanges()
    {
        EXPECT_TRUE (settled());
        pumpFor (60);
        std::vector<std::pair<int, int>> r;
        for (auto& e : device.getLog())
            if (! e.fromDevice && isControlChange (e.bytes))
                r.push_back ({ e.bytes[1], e.bytes[2] });
        device.clearLog();
        return r;
    }

    void click (KivToggle* t)
    {
        t->triggerClick();
        EXPECT_TRUE (drainDeferred());
    }

    TempFolder appData;
    std::shared_ptr<FailureRecorder> host = std::make_shared<FailureRecorder>();
    lumen::sim::SimulatedBorel device;
    juce::KIV_MIDI_IO* io = nullptr;
};

TEST_F (BorelSettings, LevelsBeyondTheFadersRangeAreHeldAtItsEnd)
{
    setGlobals (0, 200, 250);
    KivSettingPanel panel;
    EXPECT_EQ (panel.fader (C::recordFader)->getVolume(), 24);
    EXPECT_EQ (panel.fader (C::playbackFader)->getVolume(), 24);
    panel.logicCancel();
}

TEST_F (BorelSettings, RoutingClicksSendController67AndTheProgramFollowsTheDevice)
{
    KivSettingPanel panel;
    EXPECT_TRUE (panel.toggle (C::normalToggle)->getToggleState());
    EXPECT_EQ (panel.label (C::recordValue)->getText(), "0dB");

    using CC = std::vector<std::pair<int, int>>;
    click (panel.toggle (C::reampToggle));
    EXPECT_EQ (controlChanges(), (CC { { 67, 1 } }));
    click (panel.toggle (C::loopbackToggle));   // ticks Normal again
    EXPECT_TRUE (panel.toggle (C::normalToggle)->getToggleState());
    EXPECT_EQ (controlChanges(), (CC { { 67, 3 } }));
    click (panel.toggle (C::loopbackToggle));
    EXPECT_EQ (controlChanges(), (CC { { 67, 0 } }));
    click (panel.toggle (C::dryOutToggle));
    EXPECT_EQ (controlChanges(), (CC { { 67, 2 } }));
    // Read back: the device holds Dry Out, and the program with it.
    EXPECT_EQ (UserDataBorel::GetInstancePtr()->getGlobalParameters()[4], 2);
    EXPECT_EQ (failuresTold(), 0);
    panel.logicCancel();
    EXPECT_EQ (controlChanges(), (CC { { 68, 12 }, { 69, 12 }, { 67, 0 } }));
}

TEST_F (BorelSettings, AReadBackShowsTheDevicesValuesButNeverOnesOlderThanTheUsers)
{
    using Usb = device::SettingsDevice::Usb;
    // The recording level goes to 20 and, in the second case, on to 15 while the read after 20
    // is on its way (its answer says 20): the panel never goes back to 20.
    struct Case
    {
        const char* what;
        bool controlLost;   ///< the device loses the controller of 20
        bool movedOn;       ///< the user moves on to 15 while the read is out
        int shown;          ///< what the fader shows at the end (the device's value)
        bool doubt;         ///< told that the device lacks the change (it reads back without it)
    };
    const Case cases[] = { { "held", false, false, 20, false },
                           { "controller lost", true, false, 12, true },
                           { "moved on while read", false, true, 15, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setGlobals (0, 12, 12);
        host->failures.clear();
        device.clearFaults();
        KivSettingPanel panel;
        if (c.controlLost)
            device.setFault (SimRequest::controlChange, SimFault::silence (1));
        if (c.movedOn)
            device.setFault (SimRequest::systemSettingsRead, SimFault::held (1));
        const int reads = device.requestCount (SimRequest::systemSettingsRead);
        panel.fader (C::recordFader)->setVolume (20, true);
        if (c.movedOn)
        {
            ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 5000));
            panel.fader (C::recordFader)->setVolume (15, true);
            EXPECT_TRUE (pumpUntil ([&] { return device.getState().systemSettings[5] == 15; }, 5000));
            device.releaseHeldAnswers();
            EXPECT_TRUE (pumpUntil ([&] { return device.requestCount (SimRequest::systemSettingsRead) > reads + 1; }, 5000))
                << "the level sent after the read was asked is read again";
        }
        ASSERT_TRUE (settled());
        ASSERT_TRUE (drainDeferred());
        EXPECT_EQ (panel.fader (C::recordFader)->getVolume(), c.shown);
        EXPECT_EQ (panel.label (C::recordValue)->getText(), KivDeviceSettingPanel::levelTextFor (panel.edition, c.shown));
        EXPECT_EQ (settingsparts::settingsOf (DEVICE_ID_BOREL).usb (Usb::record), device.getState().systemSettings[5]);
        EXPECT_EQ (device.getState().systemSettings[5], c.shown);
        EXPECT_EQ (failuresTold() > 0, c.doubt);
        EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::operationNotDone), c.doubt ? 1 : 0);
        EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::operationUncertain), 0)
            << "the device answered the read: what it holds is known";
        // Once, and nothing sent again: the only controllers are the user's.
        int controllers = 0;
        for (auto& e : device.getLog())
            controllers += ! e.fromDevice && isControlChange (e.bytes) ? 1 : 0;
        EXPECT_EQ (controllers, c.movedOn ? 2 : 1);
        device.clearFaults();
        panel.logicCancel();
        controlChanges();
    }
}

TEST_F (BorelSettings, AnAnswerFaultOnTheReadBackEndsInAnEndingTrueOfTheDevice)
{
    using Usb = device::SettingsDevice::Usb;
    using F = ProtocolHost::Failure;
    // The device takes the recording level 20; only the read-back's answer goes wrong.
    struct Case
    {
        const char* what;
        SimFault fault;
        bool uncertain;   ///< told that the device did not confirm the change
    };
    const Case cases[] = { { "answer lost", SimFault::silence(), true },
                           { "answer garbled every time", SimFault::corrupt (4), true },
                           { "answer garbled once", SimFault::corrupt (4, 1), false },
                           { "answer after the link's wait", SimFault::afterNext (1), false },
                           { "an earlier answer in its place", SimFault::stale (1), false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setGlobals (0, 12, 12);
        // An earlier read of the block, answered with the level before the change.
        // Set on the MIDI input thread, where the answer is taken.
        std::atomic<bool> earlier { false };
        KivMidiTransmissionBorel::GetInstancePtr()->readGlobalParameters ([&] (const framingB::GlobalParameters&) { earlier = true; });
        ASSERT_TRUE (pumpUntil ([&] { return earlier.load(); }, 5000));
        ASSERT_TRUE (settled());
        host->failures.clear();
        KivSettingPanel panel;
        device.setFault (SimRequest::systemSettingsRead, c.fault);
        panel.fader (C::recordFader)->setVolume (20, true);
        ASSERT_TRUE (settled());
        ASSERT_TRUE (drainDeferred());
        EXPECT_EQ (device.getState().systemSettings[5], 20);
        EXPECT_EQ (settingsparts::settingsOf (DEVICE_ID_BOREL).usb (Usb::record), 20);
        EXPECT_EQ (panel.fader (C::recordFader)->getVolume(), 20);
        EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), F::operationUncertain), c.uncertain ? 1 : 0);
        EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), F::operationNotDone), 0)
            << "the device holds the change";
        device.clearFaults();
        panel.logicCancel();
        controlChanges();
    }
}

TEST_F (BorelSettings, OkStoresAndSendsCancelResendsTheStoredValues)
{
    using CC = std::vector<std::pair<int, int>>;
    setGlobals (3, 5, 24);
    {
        KivSettingPanel panel;
        EXPECT_TRUE (panel.toggle (C::loopbackToggle)->getToggleState());
        EXPECT_EQ (panel.label (C::recordValue)->getText(), "-7dB");
        EXPECT_EQ (panel.label (C::playbackValue)->getText(), "12dB");
        panel.fader (C::recordFader)->setVolume (20, true);
        EXPECT_EQ (controlChanges(), (CC { { 68, 20 } }));
        panel.logicCancel();
        EXPECT_EQ (controlChanges(), (CC { { 68, 5 }, { 69, 24 }, { 67, 3 } }));
    }
    {
        KivSettingPanel panel;
        panel.fader (C::playbackFader)->setVolume (7, true);
        controlChanges();
        click (panel.toggle (C::roundToggle));
        panel.logicOK();
        EXPECT_EQ (controlChanges(), (CC { { 67, 3 }, { 68, 5 }, { 69, 7 } }));
        EXPECT_EQ (UserDataBorel::GetInstancePtr()->getGlobalParameters()[6], 7);
        EXPECT_EQ (LocalUserConfig::knobMode(), 1);
    }
}

TEST_F (BorelSettings, TheDevicesControllersRefreshThePanel)
{
    using CC = std::vector<std::pair<int, int>>;
    KivSettingPanel panel;
    setGlobals (1, 20, 12);
    int payload = (68 << 8) | 20;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, 4);
    EXPECT_EQ (panel.fader (C::recordFader)->getVolume(), 20);
    EXPECT_EQ (panel.label (C::recordValue)->getText(), "8dB");
    EXPECT_TRUE (panel.toggle (C::reampToggle)->getToggleState());

    // Reset: Normal (sent, it was not chosen) and both levels at 0 dB.
    const auto up = panel.label (C::resetLink)->getBounds().getCentre();
    panel.mouseUp (Mouse::event (panel, up, up));
    EXPECT_EQ (controlChanges(), (CC { { 67, 0 }, { 68, 12 }, { 69, 12 } }));
    EXPECT_TRUE (controlChanges().empty());
    panel.logicCancel();
}

//==============================================================================
// MIDI chart.

TEST (MidiChartRows, NamesAndRangesFollowTheRowsFunction)
{
    const settingslogic::ChartListSizes sizes { 4, 10, 20, 5, 3, 12, 9, 8, 30, 4 };
    const MidiChartEdition &cindra = chartEditions::cindra, &borelPlus = chartEditions::borelPlus, &elvar = chartEditions::elvar;
    struct Case { const MidiChartEdition& model; int row; const char* name; const char* range; };
    const Case cases[] = {
        { cindra, 0, "EXP Toe Switch", "0/0x41" },   { elvar, 0, "EXP Toe Switch", "0/0x41" },
        { borelPlus, 1, "CMP", "1-3" },               { elvar, 9, "CAB", "1-29" },
        { cindra, 11, "MIC", "1-4" },                 // the microphone list has no bypass entry
        { cindra, 10, "P.L", "NULL" },                { cindra, 13, "NULL", "NULL" },
        { cindra, 14, "CMP Knob 1", "0-100" },        { cindra, 43, "EQ Knob 12", "0-100" },
        { elvar, 71, "CAB Knob 6", "0-100" },         { cindra, 76, "Patch Level", "0-100" },
        { cindra, 77, "P.L Position", "0-1" },        { elvar, 77, "Current Block", "1-10" },
        { borelPlus, 78, "Current Block", "0-9" },    { cindra, 79, "Pedal", "0-100" },
        { borelPlus, 79, "Pedal", "0-6" },            { elvar, 79, "Scene", "0-2" },
        { borelPlus, 91, "UACOUT", "0-100" },         { elvar, 84, "LOOP STATE", "DYNAMIC" },
        { elvar, 85, "----", "----" },                { cindra, 92, "----", "----" },
        { cindra, -1, "----", "----" },
    };
    for (auto& c : cases)
    {
        const auto r = settingslogic::chartRow (c.model.modelRows, c.row, sizes);
        EXPECT_EQ (r.name, c.name) << c.model.modelName.get() << " " << c.row;
        EXPECT_EQ (r.range, c.range) << c.model.modelName.get() << " " << c.row;
    }
    // One row per entry of the model's CC table.
    for (const auto* m : { &cindra, &borelPlus, &elvar })
        EXPECT_EQ (settingslogic::chartRowCount (m->modelRows), traits::forDeviceId (m->deviceId)->ccTableSize.get())
            << m->modelName.get();
}

TEST (SettingsRows, ARowThatLeavesAFactUnsetIsRefusedByName)
{
    DeviceSettingsEdition settings = settingsEditions::elvar;
    settings.levelMax = RowField<int> {};
    MidiChartEdition chart = chartEditions::borelPlus;
    chart.modelRows = RowField<std::vector<settingslogic::ChartRow>> {};
    EXPECT_EQ (settings.unsetFields(), std::vector<std::string> { "levelMax" });
    EXPECT_EQ (chart.unsetFields(), std::vector<std::string> { "modelRows" });
    EXPECT_THROW (DeviceSettingsEdition::checked (settings), std::logic_error);
    EXPECT_THROW (MidiChartEdition::checked (chart), std::logic_error);
}

TEST_P (DeviceSettings, MidiChartShowsEveryTableEntryWithItsControllerNumber)
{
    auto& m = mirrorOf (env.traits);
    ASSERT_TRUE (m.setCCOfEntry (1, 20));
    ASSERT_TRUE (m.setCCOfEntry (m.getCCTableSize() - 1, 99));
    registerSettingsPanels();
    auto panel = GetParam().panel();
    auto* common = CommonCode::GetInstancePtr();
    panel->button (C::midiButton)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return common->getCurrentPopupPanel() != nullptr; }));
    auto* chart = dynamic_cast<KivMidiChartPanel*> (common->getCurrentPopupPanel());
    ASSERT_NE (chart, nullptr);
    const int rows = GetParam().name == std::string ("Elvar") ? 85 : 92;
    ASSERT_EQ (chart->cells.size(), rows);
    EXPECT_EQ (chart->rows.getHeight(), rows * 23);
    EXPECT_EQ (chart->cells[1]->ccLabel.getText(), "20");
    EXPECT_EQ (chart->cells[1]->idLabel.getText(), "2");
    EXPECT_EQ (chart->cells[rows - 1]->ccLabel.getText(), "99");
    EXPECT_EQ (chart->viewport.getBounds(), juce::Rectangle<int> (257, 84, 467, 552));
    EXPECT_EQ (chart->getCardBounds(), juce::Rectangle<int> (230, 49, 520, 640));
    EXPECT_EQ (chart->cells[3]->nameLabel.getBounds(), juce::Rectangle<int> (93, 2, 98, 20));
    EXPECT_TRUE (settle().empty());   // the chart sends nothing
    chart->okButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return common->getCurrentPopupPanel() == nullptr; }));
    panel->logicCancel();
}

//==============================================================================
// Pedal panels.

TEST (FootPedalRows, ARowWithoutOneOfItsFactsIsRefused)
{
    for (const auto* row : { &footPedalEditions::cindra, &footPedalEditions::borelPlus, &footPedalEditions::elvar })
        EXPECT_EQ (row->firstUnsetField(), nullptr) << row->modelName.get();

    // A row that forgets a byte is refused by name, not given another model's byte.
    FootPedalEdition incomplete = footPedalEditions::borelPlus;
    incomplete.s3Byte = RowField<int> {};
    try
    {
        FootPedalEdition::checked (incomplete);
        ADD_FAILURE() << "an incomplete row was taken";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("BorelPlus"), std::string::npos) << e.what();
        EXPECT_NE (std::string (e.what()).find ("s3Byte"), std::string::npos) << e.what();
    }
}

TEST (FootFunctionMenus, FootswitchesNeverShareAFunction)
{
    using settingslogic::FootFunctions;
    auto disabled = [] (int other)
    {
        juce::StringArray texts;
        for (auto& item : settingslogic::footFunctionMenu (FootFunctions::footswitches, 0, other))
            if (! item.enabled)
                texts.add (item.text);
        return texts.joinIntoString (",");
    };
    EXPECT_EQ (disabled (7), "DLY,DLY w S.T.");
    EXPECT_EQ (disabled (23), "DLY w S.T.");
    EXPECT_EQ (disabled (25), "SCN3:OFF");
    EXPECT_EQ (disabled (0), "");
    const auto menu = settingslogic::footFunctionMenu (FootFunctions::footswitches, 23, 0);
    ASSERT_EQ (menu.size(), 13u);
    EXPECT_EQ (menu[11].resultId, 24);
    EXPECT_TRUE (menu[11].ticked);
    EXPECT_EQ (menu[12].resultId, 26);
    const auto exp = settingslogic::footFunctionMenu (FootFunctions::expression, 3, 0);
    ASSERT_EQ (exp.size(), 7u);
    EXPECT_TRUE (exp[3].ticked);
    EXPECT_EQ (exp[3].text, "AMP");
    // Stored codes outside the tables show a placeholder, not garbage.
    EXPECT_EQ (settingslogic::footFunctionText (FootFunctions::expression, 7), "----");
    EXPECT_EQ (settingslogic::footFunctionText (FootFunctions::footswitches, 17), "----");
    EXPECT_EQ (settingslogic::footFunctionText (FootFunctions::footswitches, 13), "----");
    // A stored 11 or 12 shows the texts of the codes 23 and 25.
    const struct { int code; const char* text; } elvarCodes[] = { { 11, "DLY w S.T." }, { 12, "SCN3:OFF" }, { 23, "DLY w S.T." },
                                                                  { 25, "SCN3:OFF" }, { 10, "RVB HF" } };
    for (const auto& c : elvarCodes)
        EXPECT_EQ (settingslogic::footFunctionText (FootFunctions::footswitches, c.code), c.text) << c.code;
}

class FootPedalPanels : public DeviceSettings
{
protected:
    std::unique_ptr<KivFootPedalPanel> openPedal()
    {
        auto p = GetParam().pedalPanel();
        settle();
        return p;
    }
    void setScene (int index, uint8_t v) { env.setSceneByte (index, v); }
};
INSTANTIATE_TEST_SUITE_P (Models, FootPedalPanels, ::testing::ValuesIn (deviceSettingsModels()), ByModelName());

TEST_P (FootPedalPanels, AChosenFunctionIsStoredSentAndShown)
{
    const bool elvarModel = GetParam().name == std::string ("Elvar");
    const int functionByte = elvarModel ? 121 : 125;
    setScene (functionByte, 3);
    setScene (122, 7);   // Elvar's Ctrl2: DLY
    ASSERT_TRUE (mirrorOf (env.traits).setCCOfEntry (79, 30));
    auto panel = openPedal();
    EXPECT_EQ (panel->functionLabels[0]->getText(), elvarModel ? "NG" : "AMP");

    PanelBusRecorder bus;
    panel->chooseFunction (0, 0);   // dismissed
    EXPECT_TRUE (settle().empty());
    EXPECT_TRUE (bus.ids.empty());

    panel->chooseFunction (0, elvarModel ? 26 : 6);   // SCN3:OFF, or DLY
    const auto sent = settle();
    ASSERT_EQ (sent.size(), 1u);
    if (elvarModel)
    {
        EXPECT_TRUE (isCommand (sent[0], 0x13, 0x01));
        EXPECT_EQ (sent[0][6], 25);
        EXPECT_EQ (sent[0][7], 7);
        EXPECT_EQ (panel->functionLabels[0]->getText(), "SCN3:OFF");
    }
    else
    {
        EXPECT_EQ (sent[0], (Bytes { 0xB0, 30, 5 }));
        EXPECT_EQ (panel->functionLabels[0]->getText(), "DLY");
    }
    EXPECT_EQ (env.sceneByte (functionByte), elvarModel ? 25 : 5);
    ASSERT_FALSE (bus.ids.empty());
    EXPECT_EQ (bus.ids.front(), NOTIFY_PEDAL_SETTINGS);

    // BorelPlus copies the EXP function into every scene and announces the edit afterwards.
    if (GetParam().name == std::string ("BorelPlus"))
    {
        const auto editBuffer = mirrorOf (env.traits).getEditBuffer();
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ (editBuffer[(size_t) (s * 126 + 125)], 5);
        EXPECT_NE (std::find (bus.ids.begin(), bus.ids.end(), NOTIFY_PRESET_EDITED), bus.ids.end());
    }
}

TEST (ElvarPedalWrite, GoesOutOnceWhetherOrNotTheDeviceAnswersIt)
{
    // Nothing tells whether Elvar acknowledges its pedal write: under both devices each choice
    // reaches it once, the queue moves on and no silence is reported.
    for (const bool answers : { true, false })
    {
        SCOPED_TRACE (answers ? "device answers the pedal write" : "device leaves the pedal write unanswered");
        lumen::sim::SimulatedElvar device;
        auto behaviour = device.getBehaviour();
        behaviour.answersUnlistedPedalWrite = answers;
        device.setBehaviour (behaviour);
        PanelEnvironment env (device, panelTraits::elvar);
        auto panel = std::make_unique<KivPedalSettingPanelElvar>();
        ASSERT_TRUE (env.settleLink());
        device.clearLog();

        PanelBusRecorder bus;
        panel->chooseFunction (0, 3);
        panel->chooseFunction (1, 5);
        panel->chooseFunction (0, 8);
        ASSERT_TRUE (env.settleLink());
        int writes = 0;
        for (auto& m : env.received())
            writes += isCommand (m, 0x13, 0x01) ? 1 : 0;
        EXPECT_EQ (writes, 3);
        auto state = device.getState();
        const auto* scene = state.currentScene (device.traits());
        EXPECT_EQ (scene[device.traits().pedalOffset], 7);
        EXPECT_EQ (scene[device.traits().pedalOffset + 1], 4);
        EXPECT_EQ (std::count (bus.ids.begin(), bus.ids.end(), NOTIFY_DEVICE_NOT_ANSWERING), 0);
        // The functions are the current scene's: every scene of the device holds the pedal
        // bytes the window keeps for it.
        const auto& t = device.traits();
        const auto mine = mirrorOf (env.traits).getEditBuffer();
        ASSERT_EQ (mine.size(), state.editBuffer.size());
        for (int sc = 0; sc < t.scenesPerPreset; ++sc)
        {
            const auto at = (size_t) (sc * t.sceneSize + t.pedalOffset);
            EXPECT_EQ (Bytes (state.editBuffer.begin() + (std::ptrdiff_t) at, state.editBuffer.begin() + (std::ptrdiff_t) (at + (size_t) t.pedalBytes)),
                       Bytes (mine.begin() + (std::ptrdiff_t) at, mine.begin() + (std::ptrdiff_t) (at + (size_t) t.pedalBytes)))
                << "scene " << sc;
        }
    }
}

TEST_P (FootPedalPanels, EachFunctionNameStandsInItsBoxInsideTheDevicePicture)
{
    // Elvar's two function names sit in dark boxes drawn into the device picture: each box is
    // centred under its name and whole inside the picture (the second one was cut at its edge).
    auto panel = openPedal();
    panel->setBounds (0, 0, 980, 768);
    const auto shot = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    const auto picture = panel->devicePicture.getBounds();
    for (auto& label : panel->functionLabels)
    {
        if (label == nullptr || ! picture.intersects (label->getBounds()))
            continue;
        const int y = label->getBounds().getCentreY();
        int left = -1, right = -1;
        for (int x = label->getX() - 20; x < label->getRight() + 20; ++x)
            if (picture.contains (x, y) && shot.getPixelAt (x, y).getBrightness() < 0.45f)
            {
                left = left < 0 ? x : left;
                right = x;
            }
        ASSERT_GE (left, 0) << "no box under " << label->getText();
        EXPECT_NEAR ((left + right) / 2, label->getBounds().getCentreX(), 3) << label->getText();
        EXPECT_GE (right - left, 60) << label->getText();
        EXPECT_LT (right, picture.getRight() - 1) << "the box reaches the picture's edge";
        EXPECT_GT (left, picture.getX()) << "the box reaches the picture's edge";
    }
}

TEST_P (FootPedalPanels, TheSimulatedDevicesSettingsShowAChoiceInEveryBox)
{
    // Nothing set by the test: the preset and settings the simulated device was seeded with.
    auto panel = openPedal();
    for (auto& label : panel->functionLabels)
        if (label != nullptr)
            EXPECT_NE (label->getText(), "----");
    auto onCount = [] (const auto& toggles)
    {
        int on = 0;
        for (auto& t : toggles)
            on += t != nullptr && t->getToggleState() ? 1 : 0;
        return on;
    };
    if (GetParam().name != std::string ("Cindra"))
        EXPECT_EQ (onCount (panel->wahToggles), 1);
    if (GetParam().name == std::string ("BorelPlus"))
        EXPECT_EQ (onCount (panel->footswitchModeToggles), 1);
}

TEST_P (FootPedalPanels, WahButtonsFollowTheBlockByteAndSendItsEntry)
{
    if (GetParam().name == std::string ("Cindra"))
        GTEST_SKIP() << "Cindra's pedal panel has no wah buttons";
    setScene (0, 0x42);
    auto panel = openPedal();
    EXPECT_TRUE (panel->wahToggles[1]->getToggleState());
    panel->wahToggles[3]->triggerClick();
    pumpFor (10);
    EXPECT_EQ (settle(), (std::vector<Bytes> { { 0xB0, (uint8_t) env.cc (0), 4 } }));
    EXPECT_EQ (env.sceneByte (0), 0x44);

    // An off flag alone, or a type outside 1..4, leaves the buttons as they are.
    setScene (0, 0x40);
    juce::KivMessageManager::postNotification (NOTIFY_PEDAL_SETTINGS, nullptr, 0);
    EXPECT_TRUE (panel->wahToggles[3]->getToggleState());
}

TEST_P (FootPedalPanels, BorelPlusFootswitchModeAndS3AreSystemSettings)
{
    if (GetParam().name != std::string ("BorelPlus"))
        GTEST_SKIP() << "only BorelPlus has them";
    setByte (22, 1);
    setByte (23, 5);
    auto panel = openPedal();
    EXPECT_TRUE (panel->footswitchModeToggles[1]->getToggleState());
    EXPECT_TRUE (panel->s3Toggle->getToggleState());
    panel->footswitchModeToggles[2]->triggerClick();
    pumpUntil ([&] { return panel->footswitchModeToggles[2]->getToggleState(); });
    const auto sent = blocks (settle());
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back()[22], 2);
    EXPECT_EQ (device->getState().systemSettings[22], 2);

    setByte (22, 3);   // no mode the panel knows: the buttons stay
    juce::KivMessageManager::postNotification (NOTIFY_SYSTEM_SETTINGS, nullptr, 0);
    EXPECT_TRUE (panel->footswitchModeToggles[2]->getToggleState());
}

//==============================================================================
// The editor's own settings (knob mode, language) are one for the whole run: what one model's
// settings panel chose is not undone when another model's panel closes.
TEST (EditorConfig, OneConfigAcrossModelsInOneRun)
{
    TempFolder appData;
    juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
    // Every model's mirror has been made in this run; each read the config when it was made.
    UserDataOstra::GetInstancePtr();
    UserDataCindra::GetInstancePtr();
    UserDataBorel::GetInstancePtr();
    LocalUserConfig::loadAndRewrite();
    LocalUserConfig::setKnobMode (0);
    auto* lm = LanguageManager::GetInstancePtr();
    const auto before = lm->getType();

    {
        KivSettingPanelCindra cindra;
        cindra.languageBox()->setSelectedItemIndex (3, juce::sendNotificationSync);   // "french"
        cindra.logicCancel();
    }
    {
        KivSettingPanelOstra ostra;
        ostra.roundToggle->triggerClick();
        pumpUntil ([&] { return ostra.roundToggle->getToggleState(); });
        ostra.logicOK();
    }
    {
        KivSettingPanel borel;
        EXPECT_TRUE (borel.toggle (C::roundToggle)->getToggleState());
        borel.logicCancel();
    }

    EXPECT_EQ (LocalUserConfig::languageType(), 4);
    EXPECT_EQ (LocalUserConfig::knobMode(), 1);
    uint8_t stored[2] = {};
    ASSERT_EQ (juce::ConfigLoader::loadConfigFromFile ("Lumenfold Config", stored, 2, {}), 2);
    EXPECT_EQ (stored[0], 1);
    EXPECT_EQ (stored[1], 4);

    lm->setType (before);
    lm->updateCurrentLanguage();
    juce::ConfigLoader::setApplicationDataRoot ({});
}

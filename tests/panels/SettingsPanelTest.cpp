// The device-settings panels against the simulated devices: message sequences of the system
// settings, the boot picture upload, the custom MIDI map and the pedal panel.
#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "device/Operations.h"
#include "panels/settings/KivBootPicturePanelOstraFamily.h"
#include "panels/settings/KivMidiSettingPanelOstraFamily.h"
#include "panels/settings/KivPedalSettingPanelOstraFamily.h"
#include "panels/settings/KivSettingPanelOstraFamily.h"
#include "panels/settings/SettingsLogic.h"
#include "panels/settings/SettingsWiring.h"
#include "app/LanguageManager.h"
#include "app/ShellPanels.h"
#include "tests/sim/SimCodec.h"
#include "PictureFiles.h"
#include "app/KivHintPanel.h"
#include "app/CommonCode.h"

#include <atomic>
#include <filesystem>

#include <optional>

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;

namespace
{
bool isSystemSetWrite (const Bytes& b) { return b.size() > 7 && b[4] == 0x14 && b[5] == 0x01; }
bool isPedalWrite (const Bytes& b) { return b.size() == 19 && b[4] == 0x13 && b[5] == 0x01; }
bool isBootChunk (const Bytes& b) { return b.size() > 7 && b[4] == 0x61 && b[5] == 0x01; }

/** The Ostra settings panels' row of the environment's model. */
const OstraSettingsRow& settingsRow (const PanelEnvironment& env) { return *ostraSettingsRows::forDevice (env.traits.deviceId); }

/** The system settings blocks the device received, unpacked by the simulator's codec. */
std::vector<Bytes> systemSetWrites (PanelEnvironment& env)
{
    std::vector<Bytes> blocks;
    for (auto& m : env.received())
        if (isSystemSetWrite (m))
            blocks.push_back (lumen::sim::pairUnpack (m.data() + 6, m.size() - 7));
    return blocks;
}

/** A bus listener that keeps every notification with its int payload. */
struct PayloadRecorder : juce::KivMessageManagerListener
{
    PayloadRecorder() { juce::KivMessageManager::getInstance()->addListener (this); }
    ~PayloadRecorder() override { juce::KivMessageManager::getInstance()->removeListener (this); }
    void handleNotification (int id, void* data, int size) override
    {
        events.push_back ({ id, data != nullptr && size == 4 ? *static_cast<const int*> (data) : -1 });
    }
    using juce::KivMessageManagerListener::handleNotification;
    int count (int id) const { return (int) std::count_if (events.begin(), events.end(), [id] (auto& e) { return e.first == id; }); }
    std::vector<std::pair<int, int>> events;
};

struct ModelCase
{
    const char* name;
    const EditingPanelTraits* traits;
    CatalogueModel model;
};

/** The framing-A models with the Ostra family's settings panels (an Ostra-family settings row). */
std::vector<ModelCase> models()
{
    std::vector<ModelCase> all;
    for (const auto& m : framingACatalogueModelsWhere ([] (const CatalogueModel& m) { return ostraSettingsRows::forDevice (m.deviceId) != nullptr; }))
        all.push_back ({ m.name, &requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row"), m });
    return all;
}
} // namespace

//==============================================================================
class SettingsPanels : public ::testing::TestWithParam<ModelCase>
{
protected:
    SettingsPanels() : device (GetParam().model.makeDevice()), env (*device, *GetParam().traits)
    {
        EXPECT_TRUE (mirrorOf (env.traits).setSystemSettings (device->getState().systemSettings));
    }

    void setSystemByte (int index, uint8_t value) { EXPECT_TRUE (mirrorOf (env.traits).setSystemSettingsByte (index, value)); }

    std::unique_ptr<KivSettingPanelOstraFamily> openSettings()
    {
        auto panel = std::make_unique<KivSettingPanelOstraFamily> (settingsRow (env));
        EXPECT_TRUE (env.settleLink());
        device->clearLog();
        return panel;
    }

    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    PanelEnvironment env;
};

INSTANTIATE_TEST_SUITE_P (Models, SettingsPanels, ::testing::ValuesIn (models()), ByModelName());

TEST_P (SettingsPanels, ControlsSitOnTheCardAndShowTheBlock)
{
    setSystemByte (settingslogic::recordLevelByte, 75);
    setSystemByte (settingslogic::routingByte, 0x21);   // Normal with wet sync set (shown, disabled)
    auto panel = openSettings();
    EXPECT_EQ (panel->getWidth(), 980);
    EXPECT_EQ (panel->titleLabel->getBounds(), juce::Rectangle<int> (390, 65, 200, 24));
    EXPECT_EQ (panel->dryWetKnob->getBounds(), juce::Rectangle<int> (358, 263, 30, 30));
    for (auto* c : panel->getChildren())
        if (c->isVisible())
            EXPECT_TRUE (panel->cardArea->getBounds().contains (c->getBounds())) << c->getName();
    EXPECT_EQ (panel->recordLevelValue->getText(), "6.0dB");
    EXPECT_TRUE (panel->normalToggle->getToggleState());
    EXPECT_TRUE (panel->loopbackToggle->isEnabled());
    EXPECT_FALSE (panel->wetSyncToggle->isEnabled());
    EXPECT_TRUE (panel->wetSyncToggle->getToggleState());
    EXPECT_FALSE (panel->cpu1Label->isVisible());
    EXPECT_EQ (panel->languageBox->getNumItems(), 10);
}

TEST_P (SettingsPanels, ReampFromNormalRunsTheRadioCascadeInOrder)
{
    setSystemByte (settingslogic::routingByte, 0x51);   // Normal, loopback, output 3/4
    auto panel = openSettings();
    panel->reampToggle->triggerClick();
    pumpUntil ([&] { return ! panel->normalToggle->getToggleState(); });

    const auto blocks = systemSetWrites (env);
    std::vector<int> routing;
    for (auto& b : blocks)
        routing.push_back (b[(size_t) settingslogic::routingByte]);
    // Normal's handler (left mode), loopback off, output 3/4's handler (switched off), output 1/2,
    // Reamp. A write asked while another is on its way waits and goes out with the block as it
    // is then, together with the writes asked after it: the device sees the steps in order,
    // some perhaps skipped, and ends on the last.
    const std::vector<int> steps { 0x51, 0x41, 0x41, 0x01, 0x02 };
    ASSERT_FALSE (routing.empty());
    EXPECT_EQ (routing.front(), 0x51);
    EXPECT_EQ (routing.back(), 0x02);
    size_t at = 0;
    for (int r : routing)
    {
        while (at < steps.size() && steps[at] != r)
            ++at;
        EXPECT_LT (at, steps.size()) << "a block out of the cascade's order";
    }
    EXPECT_EQ (device->getState().systemSettings[(size_t) settingslogic::routingByte], 0x02);

    // From Reamp with output 1/2 already chosen, Dry Out: Reamp's handler, then Dry Out's.
    device->clearLog();
    panel->dryOutToggle->triggerClick();
    pumpUntil ([&] { return panel->dryOutToggle->getToggleState(); });
    routing.clear();
    for (auto& b : systemSetWrites (env))
        routing.push_back (b[(size_t) settingslogic::routingByte]);
    EXPECT_EQ (routing, (std::vector<int> { 0x02, 0x00 }));
    EXPECT_TRUE (panel->wetSyncToggle->isEnabled());
    EXPECT_FALSE (panel->output12Toggle->isEnabled());
}

TEST_P (SettingsPanels, LevelsAndDryWetAreSentOncePerTickWithTheLatestBlock)
{
    auto panel = openSettings();
    for (int v : { 10, 20, 30, 40 })
        panel->recordLevelBar->setVolume (v, true);
    panel->dryWetKnob->setValue (77.0f, true);
    EXPECT_TRUE (panel->hasPendingSend());
    EXPECT_EQ (panel->recordLevelValue->getText(), "-2.4dB");

    panel->flushPendingSend();
    const auto blocks = systemSetWrites (env);
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (blocks[0][(size_t) settingslogic::recordLevelByte], 40);
    EXPECT_EQ (blocks[0][(size_t) settingslogic::dryWetByte], 77);
    panel->flushPendingSend();
    EXPECT_EQ (systemSetWrites (env).size(), 1u);   // nothing new, nothing sent
}

TEST_P (SettingsPanels, CancelRestoresTheSnapshotAndSendsIt)
{
    setSystemByte (settingslogic::routingByte, 0x82);   // Reamp, output 1/2; bit 7 is the device's
    setSystemByte (settingslogic::playbackLevelByte, 33);
    auto panel = openSettings();
    panel->output34Toggle->triggerClick();
    pumpUntil ([&] { return panel->output34Toggle->getToggleState(); });
    panel->playbackLevelBar->setVolume (90, true);
    panel->logicCancel();
    panel->logicCancel();   // the window's closePanel runs it again: nothing more

    // Output 1/2's handler (switched off by its group), output 3/4's, then the restored block; a
    // write that waits behind another goes out with the block as it is when sent, so the device
    // ends on the restored block.
    const auto blocks = systemSetWrites (env);
    ASSERT_GE (blocks.size(), 2u);
    EXPECT_EQ (blocks.back()[(size_t) settingslogic::routingByte], 0x82);
    EXPECT_EQ (blocks.back()[(size_t) settingslogic::playbackLevelByte], 33);
    EXPECT_EQ (device->getState().systemSettings, mirrorOf (env.traits).getSystemSettings());
    EXPECT_TRUE (panel->isClosing());
}

// The boot picture panel announces a settings refresh when it opens: the settings panel beneath
// takes the values of that moment as the ones its Cancel goes back to.
TEST_P (SettingsPanels, OpeningTheBootPicturePanelRetakesWhatCancelRestores)
{
    setSystemByte (settingslogic::recordLevelByte, 30);
    registerSettingsPanels();
    auto panel = openSettings();
    panel->recordLevelBar->setVolume (70, true);
    panel->flushPendingSend();

    const auto link = panel->bootPictureLink->getBounds().getCentre();
    panel->mouseUp (Mouse::event (*panel, link, link));
    auto* common = CommonCode::GetInstancePtr();
    auto* boot = dynamic_cast<KivCustomBootUpPicturePanelOstraFamily*> (common->getCurrentPopupPanel());
    ASSERT_NE (boot, nullptr);
    common->closePopupPanel();   // as its Cancel closes it

    panel->logicCancel();
    const auto blocks = systemSetWrites (env);
    ASSERT_FALSE (blocks.empty());
    EXPECT_EQ (blocks.back()[(size_t) settingslogic::recordLevelByte], 70);
    EXPECT_EQ (mirrorOf (env.traits).getSystemSettings()[(size_t) settingslogic::recordLevelByte], 70);
}

TEST_P (SettingsPanels, LevelsBeyondTheFadersRangeAreHeldAtItsEnd)
{
    setSystemByte (settingslogic::recordLevelByte, 200);
    setSystemByte (settingslogic::playbackLevelByte, 250);
    auto panel = openSettings();
    EXPECT_EQ (panel->recordLevelBar->getVolume(), 100);
    EXPECT_EQ (panel->playbackLevelBar->getVolume(), 100);
    panel->logicCancel();
}

TEST_P (SettingsPanels, OkStoresTheKnobModeAndSendsNothing)
{
    LocalUserConfig::setKnobMode (0);
    auto panel = openSettings();
    PanelBusRecorder bus;
    panel->roundToggle->triggerClick();
    pumpUntil ([&] { return panel->roundToggle->getToggleState(); });
    panel->logicOK();
    panel->logicCancel();
    EXPECT_EQ (LocalUserConfig::knobMode(), 1);
    EXPECT_NE (std::find (bus.ids.begin(), bus.ids.end(), NOTIFY_KNOB_MODE_CHANGED), bus.ids.end());
    EXPECT_TRUE (systemSetWrites (env).empty());
}

TEST_P (SettingsPanels, ALostConnectionClosesWithoutSending)
{
    auto panel = openSettings();
    panel->recordLevelBar->setVolume (12, true);
    uint8_t lost = 0;
    juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &lost, 1);
    panel->logicCancel();
    panel->flushPendingSend();
    EXPECT_TRUE (systemSetWrites (env).empty());
}

TEST_P (SettingsPanels, ResetSendsTheDefaultsOnTheNextTick)
{
    setSystemByte (settingslogic::routingByte, 0x00);
    auto panel = openSettings();
    panel->dryWetKnob->setValue (10.0f, true);
    panel->flushPendingSend();
    device->clearLog();

    juce::MouseEvent up = Mouse::event (*panel, panel->resetLink->getBounds().getCentre(), panel->resetLink->getBounds().getCentre());
    panel->mouseUp (up);
    panel->flushPendingSend();
    const auto blocks = systemSetWrites (env);
    ASSERT_FALSE (blocks.empty());
    const auto& last = blocks.back();
    EXPECT_EQ (last[(size_t) settingslogic::routingByte] & 0x1F, 0x01);   // Normal, loopback off
    EXPECT_EQ (last[(size_t) settingslogic::recordLevelByte], 50);
    EXPECT_EQ (last[(size_t) settingslogic::playbackLevelByte], 50);
    EXPECT_EQ (last[(size_t) settingslogic::dryWetByte], 50);
    EXPECT_TRUE (panel->straightToggle->getToggleState());
}

TEST_P (SettingsPanels, LanguageChoiceSwitchesTheProgramAndIsStored)
{
    auto panel = openSettings();
    auto* lm = LanguageManager::GetInstancePtr();
    const auto before = lm->getType();
    panel->languageBox->setSelectedItemIndex (3, juce::sendNotificationSync);   // "french"
    EXPECT_EQ ((int) lm->getType(), 4);
    EXPECT_EQ (LocalUserConfig::languageType(), 4);
    lm->setType (before);
    lm->updateCurrentLanguage();
}

TEST (SettingsPanelFactory, AnUnknownDeviceGetsNoSettingsPanel)
{
    EXPECT_EQ (shell::PanelFactory::createToolbarPanel (shell::ToolbarPanel::settings, 99), nullptr);
    EXPECT_FALSE (shell::modelHasToolbarPanel (shell::ToolbarPanel::settings, -1));
}

//==============================================================================
class BootPicture : public SettingsPanels {};
INSTANTIATE_TEST_SUITE_P (Models, BootPicture, ::testing::ValuesIn (models()), [] (const auto& info) { return info.param.name; });

namespace
{
/** A picture with colours that differ per pixel, so a shifted window shows. */
juce::Image patternPicture (int w, int h)
{
    juce::Image im (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixelAt (x, y, juce::Colour ((uint8_t) (x * 7), (uint8_t) (y * 3), (uint8_t) (x + y), (uint8_t) 255));
    return im;
}

/** The boot picture data of the window, worked out here pixel by pixel. */
Bytes expectedPicture (const juce::Image& im, int x0, int y0)
{
    Bytes out;
    out.reserve (768000);
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 800; ++c)
        {
            const auto col = im.getPixelAt (x0 + c, y0 + r);
            const unsigned a = col.getAlpha();
            const unsigned word = (((col.getRed() * a) & 0xF800u) | (((col.getGreen() * a) >> 5) & 0x07E0u) | ((col.getBlue() * a) >> 11)) & 0xFFFFu;
            out.push_back ((uint8_t) (word & 0xFF));
            out.push_back ((uint8_t) (word >> 8));
        }
    return out;
}
} // namespace

// The window the user drags to in the crop editor is the one the device receives, pixel for
// pixel, from the whole picture read.
TEST_P (BootPicture, CroppedWindowReachesTheDeviceInSixThousandMessages)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    panel.setSize (980, 768);
    PayloadRecorder bus;
    const auto source = patternPicture (1000, 600);
    panel.takePicture (source);
    auto* editor = dynamic_cast<KivCustomBootUpPictureEditorPanelOstraFamily*> (panel.cropEditor.getComponent());
    ASSERT_NE (editor, nullptr);
    Mouse::drag (*editor->imageRoot, { 400, 200 }, { 520, 240 });
    ASSERT_EQ (editor->cropViewport->getViewPosition(), juce::Point<int> (120, 40));
    device->clearLog();
    ASSERT_TRUE (drainDeferred());   // what the connect left to post goes before the recording
    bus.events.clear();
    // The first chunk's answer waits until the panel has been looked at while it uploads (within
    // the link's whole wait, so the chunk does not go again on a loaded machine).
    const lumen::test::ScopedFullDeviceTime fullWait;
    device->setFault (SimRequest::bootPicture, SimFault::held());
    editor->cropOkButton->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return bus.count (NOTIFY_BOOT_PICTURE_START) == 1 && device->heldAnswerCount() == 1; }, 5000));
    EXPECT_TRUE (panel.uploading);
    EXPECT_FALSE (panel.cancelButton->isEnabled());
    device->releaseHeldAnswers();
    ASSERT_TRUE (pumpUntil ([&] { return bus.count (NOTIFY_BOOT_PICTURE_DONE) == 1; }, 120000)) << device->dumpLog();
    // The panel leaves its upload mode a moment after the last acknowledgement.
    EXPECT_TRUE (pumpUntil ([&] { return ! panel.uploading; }, 5000));

    EXPECT_EQ (device->getState().bootPicture, expectedPicture (source, 120, 40));
    std::vector<Bytes> chunks;
    for (auto& e : device->getLog())
        if (! e.fromDevice && isBootChunk (e.bytes))
            chunks.push_back (e.bytes);
    ASSERT_EQ (chunks.size(), 6000u);
    for (auto& c : chunks)
        ASSERT_EQ (c.size(), 205u);
    EXPECT_EQ (Bytes (chunks[0].begin() + 6, chunks[0].begin() + 12), (Bytes { 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (Bytes (chunks[1].begin() + 6, chunks[1].begin() + 12), (Bytes { 2, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (Bytes (chunks.back().begin() + 6, chunks.back().begin() + 12), (Bytes { 0x02, 0x01, 0x37, 0x00, 0x16, 0x00 }));

    ASSERT_EQ (bus.events.front().first, NOTIFY_BOOT_PICTURE_START);
    EXPECT_EQ (bus.events.front().second, 768000);
    // The shown progress rises, a whole chunk at a time, short of the total, and the end
    // comes last with the whole picture.
    int shown = 0;
    bool ended = false;
    for (const auto& [id, value] : bus.events)
    {
        if (id == NOTIFY_BOOT_PICTURE_PROGRESS)
        {
            EXPECT_FALSE (ended) << "a progress after the end would take the shown 100 % back";
            EXPECT_GT (value, shown);
            EXPECT_LT (value, 768000);
            EXPECT_EQ (value % 128, 0);
            shown = value;
        }
        else if (id == NOTIFY_BOOT_PICTURE_DONE)
        {
            EXPECT_EQ (value, 768000);
            ended = true;
        }
    }
    EXPECT_GT (bus.count (NOTIFY_BOOT_PICTURE_PROGRESS), 0);
    EXPECT_FALSE (panel.uploading);
    EXPECT_TRUE (panel.cancelButton->isEnabled());
    EXPECT_TRUE (panel.pictureToggle->isVisible());
}

TEST_P (BootPicture, RepeatedAcknowledgementsCountOncePerChunk)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    PayloadRecorder bus;
    const auto source = patternPicture (800, 480);
    device->setFault (SimRequest::bootPicture, SimFault::duplicate());
    // Progress restarts only with a train sent again: the link's whole wait keeps a chunk the
    // device answered at once from going again on a loaded machine.
    const lumen::test::ScopedFullDeviceTime fullWait;
    panel.takePicture (source);   // exactly 800 x 480: sent at once
    ASSERT_TRUE (pumpUntil ([&] { return bus.count (NOTIFY_BOOT_PICTURE_DONE) == 1; }, 120000));
    pumpFor (200);
    int highest = 0;
    for (auto& [id, value] : bus.events)
        if (id == NOTIFY_BOOT_PICTURE_PROGRESS || id == NOTIFY_BOOT_PICTURE_DONE)
        {
            EXPECT_GT (value, highest);
            highest = value;
        }
    EXPECT_EQ (highest, 768000);
    EXPECT_EQ (device->getState().bootPicture, expectedPicture (source, 0, 0));
}

TEST_P (BootPicture, AnswersWithoutStatusEndTheUploadOnlyOnceTheDeviceHoldsEveryChunk)
{
    // Acknowledgements that carry no status name neither their chunk nor the end; a repeated
    // one may be taken for a later chunk's. The upload is done only when the device holds
    // the whole picture, in every answer form, with or without repeats. A device that takes
    // its last chunks slowly and repeats each answer a while later shows an early end: the
    // repeat of one chunk's answer comes while the next chunk is still being worked on.
    enum class Repeats { none, atOnce, slowLastChunks };
    struct Case { lumen::sim::SimAnswerForm form; Repeats repeats; };
    const int chunks = device->traits().bootPictureBytes / 128;
    for (const auto c : { Case { lumen::sim::SimAnswerForm::minimal, Repeats::atOnce }, Case { lumen::sim::SimAnswerForm::minimal, Repeats::none },
                          Case { lumen::sim::SimAnswerForm::standard, Repeats::atOnce },
                          Case { lumen::sim::SimAnswerForm::minimal, Repeats::slowLastChunks },
                          Case { lumen::sim::SimAnswerForm::standard, Repeats::slowLastChunks } })
    {
        SCOPED_TRACE (lumen::sim::describe (c.form)
                      + (c.repeats == Repeats::atOnce ? ", every answer repeated" : c.repeats == Repeats::slowLastChunks ? ", last chunks slow and repeated" : ""));
        auto behaviour = device->getBehaviour();
        behaviour.bootPictureAckStatus = false;
        device->setBehaviour (behaviour);
        device->setAnswerForm (c.form);
        device->clearFaults();
        if (c.repeats == Repeats::atOnce)
            device->setFault (SimRequest::bootPicture, SimFault::duplicate());
        else if (c.repeats == Repeats::slowLastChunks)
            device->setFault (SimRequest::bootPicture, SimFault::slow (200, 100, -1, chunks - 8));
        const int chunksBefore = device->getState().bootPictureChunks;

        KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
        PayloadRecorder bus;
        int chunksAtDone = -1;
        struct AtDone : juce::KivMessageManagerListener
        {
            std::function<void()> onDone;
            AtDone() { juce::KivMessageManager::getInstance()->addListener (this); }
            ~AtDone() override { juce::KivMessageManager::getInstance()->removeListener (this); }
            void handleNotification (int id, void*, int) override { if (id == NOTIFY_BOOT_PICTURE_DONE) onDone(); }
            using juce::KivMessageManagerListener::handleNotification;
        } atDone;
        atDone.onDone = [&] { chunksAtDone = device->getState().bootPictureChunks - chunksBefore; };
        const auto source = patternPicture (800, 480);
        panel.takePicture (source);
        ASSERT_TRUE (pumpUntil ([&] { return bus.count (NOTIFY_BOOT_PICTURE_DONE) + bus.count (NOTIFY_BOOT_PICTURE_FAILED) > 0; }, 120000));
        pumpFor (100);
        EXPECT_EQ (bus.count (NOTIFY_BOOT_PICTURE_FAILED), 0);
        EXPECT_EQ (bus.count (NOTIFY_BOOT_PICTURE_DONE), 1);
        EXPECT_GE (chunksAtDone, 6000);
        EXPECT_EQ (device->getState().bootPicture, expectedPicture (source, 0, 0));
        ASSERT_TRUE (env.settleLink());
    }
}

TEST_P (BootPicture, ASilentDeviceEndsTheUploadOnceWithTheButtonsBackAndTheFailureShown)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    PayloadRecorder bus;
    panel.picture = patternPicture (800, 480);
    auto* common = CommonCode::GetInstancePtr();
    if (auto* hint = common->getHintPanel())
        hint->getTextLabel().setText ({}, juce::dontSendNotification);
    device->setFault (SimRequest::bootPicture, SimFault::silence (-1, 10));
    panel.loadCutImageToDevice (0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return ! panel.uploading; }, 20000));
    ASSERT_TRUE (pumpUntil ([&] { return bus.count (NOTIFY_BOOT_PICTURE_FAILED) > 0; }));
    ASSERT_TRUE (drainDeferred());
    EXPECT_EQ (bus.count (NOTIFY_BOOT_PICTURE_FAILED), 1);
    EXPECT_EQ (bus.count (NOTIFY_BOOT_PICTURE_DONE), 0);
    EXPECT_EQ (panel.uploadAcked, 10 * 128);
    EXPECT_TRUE (panel.importButton->isEnabled());
    EXPECT_FALSE (protocolOf (env.traits).isBootPictureUploading());
    EXPECT_EQ (device->requestCount (SimRequest::bootPicture), 10 + juce::KIV_MIDI_IO::SendData::defaultMaxSends);
    ASSERT_NE (common->getHintPanel(), nullptr);
    EXPECT_EQ (common->getHintPanel()->getTextLabel().getText(), juce::translate ("Picture Upload Failed"));
}

TEST_P (BootPicture, ClosedPortsRefuseTheUpload)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    PayloadRecorder bus;
    panel.picture = patternPicture (800, 480);
    env.io->disConnectDevice (false);
    panel.loadCutImageToDevice (0, 0);
    EXPECT_FALSE (panel.uploading);
    EXPECT_TRUE (panel.cancelButton->isEnabled());
    EXPECT_TRUE (panel.importHintLabel->isVisible());
    EXPECT_EQ (bus.count (NOTIFY_BOOT_PICTURE_START), 0);
    EXPECT_EQ (bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 1);
    EXPECT_FALSE (protocolOf (env.traits).isBootPictureUploading());
}

TEST_P (BootPicture, SwitchSitsOnTheCardAndSendsByteFive)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    panel.setSize (980, 768);
    const juce::Rectangle<int> card (290, 234, 400, 225);
    for (auto* c : { static_cast<juce::Component*> (panel.pictureToggle.get()), static_cast<juce::Component*> (panel.defaultPictureLabel.get()),
                     static_cast<juce::Component*> (panel.titleLabel.get()), static_cast<juce::Component*> (panel.importHintLabel.get()) })
        EXPECT_TRUE (card.expanded (8, 0).contains (c->getBounds())) << c->getName();
    device->clearLog();
    panel.pictureToggle->triggerClick();
    pumpUntil ([&] { return panel.pictureToggle->getToggleState(); });
    const auto blocks = systemSetWrites (env);
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (blocks[0][(size_t) settingslogic::bootPictureByte], 1);
}

TEST_P (BootPicture, ProgressTextAndBarStayFiniteWithoutATotal)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    panel.uploading = true;
    panel.uploadTotal = 0;
    panel.uploadAcked = 256;
    EXPECT_EQ (panel.percentText(), "0.00%");
    EXPECT_EQ (panel.barWidth(), 15);
    panel.uploadTotal = 768000;
    panel.uploadAcked = 384000;
    EXPECT_EQ (panel.percentText(), "50.00%");
    EXPECT_EQ (panel.barWidth(), 128);
    panel.uploading = false;
}

TEST_P (BootPicture, SmallPicturesAreRefusedLargerOnesOpenTheCropEditor)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    const int children = panel.getNumChildComponents();
    panel.takePicture (juce::Image (juce::Image::RGB, 799, 600, true));
    EXPECT_EQ (panel.getNumChildComponents(), children);
    EXPECT_FALSE (panel.uploading);

    panel.takePicture (juce::Image (juce::Image::RGB, 1200, 480, true));
    ASSERT_EQ (panel.getNumChildComponents(), children + 1);
    auto* editor = dynamic_cast<KivCustomBootUpPictureEditorPanelOstraFamily*> (panel.getChildComponent (children));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->cropViewport->getBounds(), juce::Rectangle<int> (90, 117, 800, 488));
    EXPECT_EQ (editor->cropFrame->getBounds(), juce::Rectangle<int> (90, 117, 800, 480));
    Mouse::drag (*editor->imageRoot, { 400, 200 }, { 450, 260 });
    EXPECT_EQ (editor->cropViewport->getViewPosition(), juce::Point<int> (50, 0));
    delete editor;
}

// Picture files of every kind, as the user picks them: read off the message thread (the note
// says so meanwhile), then refused with the hint that names the real cause, or taken.
TEST_P (BootPicture, PictureFilesAreReadOffTheMessageThreadAndRefusedWithTheirCause)
{
    namespace pictures = lumen::test::pictures;
    TempFolder files;
    auto write = [&files] (const char* name, const pictures::Bytes& bytes)
    {
        const auto f = files.dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        return f;
    };
    const auto hugeFile = write ("huge.png", pictures::png (900, 600));
    std::filesystem::resize_file (hugeFile.getFullPathName().toStdString(), (std::uintmax_t) settingslogic::maxPictureFileBytes + 1);

    struct Case { juce::File file; const char* hintKey; };   // no hint: the crop editor opens
    const Case cases[] = {
        { write ("cut.jpg", pictures::cut (pictures::jpeg (1000, 600), 0.6)), "Picture Damaged" },
        { write ("cmyk.jpg", pictures::cmykJpeg (1000, 600, 0, 255, 255, 0)), nullptr },
        { write ("photo.png", pictures::png (1000, 600)), nullptr },
        { write ("giant.png", pictures::pngHeaderOnly (16384, 16384)), "Picture Too Large" },
        { write ("animation.png", pictures::gif (16384, 16384)), "Not A Picture" },
        { write ("notes.jpg", pictures::Bytes (5000, 'x')), "Not A Picture" },
        { hugeFile, "Picture File Too Large" },
        { write ("small.png", pictures::png (799, 600)), "BootUpPicture Error" },
    };
    auto* common = CommonCode::GetInstancePtr();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
        const int children = panel.getNumChildComponents();
        const auto note = panel.importHintLabel->getText();
        if (auto* hint = common->getHintPanel())
            hint->getTextLabel().setText ({}, juce::dontSendNotification);

        panel.readPicture (c.file);
        EXPECT_TRUE (panel.reading);
        EXPECT_FALSE (panel.importButton->isEnabled());
        EXPECT_EQ (panel.importHintLabel->getText(), juce::translate ("Reading the picture..."));
        ASSERT_TRUE (pumpUntil ([&panel] { return ! panel.reading; }, 20000));
        EXPECT_TRUE (panel.importButton->isEnabled());
        EXPECT_EQ (panel.importHintLabel->getText(), note);
        EXPECT_FALSE (panel.uploading);

        if (c.hintKey != nullptr)
        {
            ASSERT_NE (common->getHintPanel(), nullptr);
            EXPECT_EQ (common->getHintPanel()->getTextLabel().getText(), juce::translate (c.hintKey));
            EXPECT_EQ (panel.getNumChildComponents(), children);
            continue;
        }
        ASSERT_EQ (panel.getNumChildComponents(), children + 1);
        auto* editor = dynamic_cast<KivCustomBootUpPictureEditorPanelOstraFamily*> (panel.getChildComponent (children));
        ASSERT_NE (editor, nullptr);
        const auto shown = editor->imageRoot->pictureComponent.getImage();
        EXPECT_EQ (shown.getWidth(), 1000);
        const auto left = shown.getPixelAt (100, 300);   // red, in CMYK too
        EXPECT_GT (left.getRed(), 230);
        EXPECT_LT (left.getBlue(), 30);
        delete editor;
    }
}

// A picture the panel lets go, replaced by the next one read or gone with the panel, is freed
// on the worker: freeing a large one holds the thread that does it for tens of milliseconds.
TEST_P (BootPicture, PicturesLetGoAreFreedOffTheMessageThread)
{
    /** Where the pixels of a picture were freed; lives on if they are not, so nothing dangles. */
    struct FreedOn : juce::ImagePixelData::Listener
    {
        enum { notYet, messageThread, otherThread };
        std::atomic<int> where { notYet };
        void imageDataChanged (juce::ImagePixelData*) override {}
        void imageDataBeingDeleted (juce::ImagePixelData*) override
        {
            where = juce::MessageManager::existsAndIsCurrentThread() ? messageThread : otherThread;
        }
    };
    auto watch = [] (const juce::Image& picture)
    {
        auto* freed = new FreedOn();
        picture.getPixelData()->listeners.add (freed);
        return freed;
    };
    auto freedOffTheMessageThread = [] (FreedOn* freed)
    {
        if (! pumpUntil ([freed] { return freed->where != FreedOn::notYet; }, 10000))
            return false;   // still held: the watcher stays
        const bool off = freed->where == FreedOn::otherThread;
        delete freed;
        return off;
    };

    auto panel = std::make_unique<KivCustomBootUpPicturePanelOstraFamily> (settingsRow (env));
    panel->setSize (980, 768);
    auto picture = patternPicture (1000, 600);
    auto* first = watch (picture);
    panel->takePicture (std::exchange (picture, {}));
    ASSERT_NE (panel->cropEditor, nullptr);

    picture = patternPicture (900, 500);
    auto* second = watch (picture);
    panel->takePicture (picture);
    EXPECT_TRUE (freedOffTheMessageThread (first)) << "replaced by the next picture";
    auto* editor = dynamic_cast<KivCustomBootUpPictureEditorPanelOstraFamily*> (panel->cropEditor.getComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->imageRoot->pictureComponent.getImage(), picture);

    picture = {};
    panel.reset();
    EXPECT_TRUE (freedOffTheMessageThread (second)) << "gone with the panel and its open crop editor";
}

// The shell deletes a panel from outside (another toolbar button, a disconnection) while its
// crop editor or CC picker is open: the child goes with it.
TEST_P (BootPicture, CropEditorAndCcPickerGoWithTheirPanel)
{
    auto boot = std::make_unique<KivCustomBootUpPicturePanelOstraFamily> (settingsRow (env));
    boot->setSize (980, 768);
    boot->takePicture (juce::Image (juce::Image::RGB, 1200, 480, true));
    juce::Component::SafePointer<juce::Component> editor (boot->getChildComponent (boot->getNumChildComponents() - 1));
    ASSERT_NE (dynamic_cast<KivCustomBootUpPictureEditorPanelOstraFamily*> (editor.getComponent()), nullptr);

    auto map = std::make_unique<KivMidiSettingPanelOstraFamily> (settingsRow (env));
    map->setSize (980, 768);
    map->openPicker (5);
    juce::Component::SafePointer<juce::Component> picker (map->getChildComponent (map->getNumChildComponents() - 1));
    ASSERT_NE (dynamic_cast<KivMidiSettingValuePanelOstraFamily*> (picker.getComponent()), nullptr);

    boot.reset();
    map.reset();
    EXPECT_EQ (editor.getComponent(), nullptr);
    EXPECT_EQ (picker.getComponent(), nullptr);
    pumpFor (10);
}

// The device's "done" status answering a chunk before the last does not end the upload.
TEST_P (BootPicture, OnlyTheLastChunksAnswerEndsTheUpload)
{
    KivCustomBootUpPicturePanelOstraFamily panel (settingsRow (env));
    PayloadRecorder bus;
    panel.picture = patternPicture (800, 480);
    // The status byte of the sixth chunk's answer raised from 2 to 3.
    device->setFault (SimRequest::bootPicture, SimFault::corrupt (6, 1, 5));
    panel.loadCutImageToDevice (0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return bus.count (NOTIFY_BOOT_PICTURE_DONE) + bus.count (NOTIFY_BOOT_PICTURE_FAILED) > 0; }, 120000))
        << device->dumpLog();
    pumpFor (100);
    EXPECT_EQ (bus.count (NOTIFY_BOOT_PICTURE_FAILED), 0);
    ASSERT_EQ (bus.count (NOTIFY_BOOT_PICTURE_DONE), 1);
    for (auto& [id, value] : bus.events)
        if (id == NOTIFY_BOOT_PICTURE_DONE)
            EXPECT_EQ (value, 768000);
    EXPECT_EQ (device->requestCount (SimRequest::bootPicture), 6000);
    EXPECT_EQ (device->getState().bootPicture, expectedPicture (panel.picture, 0, 0));
}

//==============================================================================
class MidiMap : public SettingsPanels {};
INSTANTIATE_TEST_SUITE_P (Models, MidiMap, ::testing::ValuesIn (models()), [] (const auto& info) { return info.param.name; });

TEST_P (MidiMap, DefaultThenApplySendsTheWholeTable)
{
    KivMidiSettingPanelOstraFamily panel (settingsRow (env));
    const int size = mirrorOf (env.traits).traits.ccTableSize;
    ASSERT_EQ ((int) panel.workingTable.size(), size);
    panel.defaultButton->triggerClick();
    ASSERT_TRUE (drainDeferred());
    EXPECT_EQ (panel.cellRoot->cells[40]->newCcLabel.getText(), "0x28=40");
    panel.applyButton->triggerClick();
    ASSERT_TRUE (drainDeferred());

    // The table, then its read-back (the device answers the table with nothing).
    const auto received = env.received();
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (Bytes (received[1].begin(), received[1].begin() + 6), (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x0F, 0x00 }));
    const auto& m = received[0];
    ASSERT_EQ ((int) m.size(), size + 7);
    EXPECT_EQ (Bytes (m.begin(), m.begin() + 6), (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x0F, 0x01 }));
    for (int i = 0; i < size; ++i)
        EXPECT_EQ (m[(size_t) (6 + i)], i);
    EXPECT_EQ (m.back(), 0xF7);
    EXPECT_EQ (mirrorOf (env.traits).getCCOfEntry (size - 1), size - 1);
    EXPECT_TRUE (env.closedPopup);
}

TEST_P (MidiMap, ApplyWhileAnOperationRunsIsRefusedThenReachesTheDeviceBeforeTheNextControlChange)
{
    // Refused as busy while another operation runs: nothing sent, the program keeps its map and
    // the panel stays with the edit. Applied once the device is free, program and device change
    // maps at the same point: a knob moved after Apply reaches a device that uses the new map.
    auto& ops = device::operationsFor (mirrorOf (env.traits).traits.deviceId);
    auto ticket = ops.start (device::Operations::Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
    ASSERT_TRUE (ticket);
    const auto before = mirrorOf (env.traits).getCCTable();
    KivMidiSettingPanelOstraFamily panel (settingsRow (env));
    panel.defaultButton->triggerClick();
    ASSERT_TRUE (drainDeferred());
    panel.applyButton->triggerClick();
    ASSERT_TRUE (drainDeferred());
    ASSERT_TRUE (env.settleLink());
    EXPECT_TRUE (env.received().empty());
    EXPECT_EQ (mirrorOf (env.traits).getCCTable(), before);
    EXPECT_FALSE (env.closedPopup);
    EXPECT_EQ (ops.running(), device::Operations::Kind::save);

    ticket.finish();
    ASSERT_TRUE (pumpUntil ([&] { return ! ops.busy(); }));
    panel.applyButton->triggerClick();
    ASSERT_TRUE (drainDeferred());
    KivMidi::GetInstancePtr()->getMidiIO()->addControllerEvent (40, 9, 5);   // entry 40 under the new map

    ASSERT_TRUE (env.settleLink());
    const auto received = env.received();
    // The table goes first; the controller after it; the table is read back once.
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (Bytes (received[0].begin(), received[0].begin() + 6), (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x0F, 0x01 }));
    const auto read = std::find_if (received.begin() + 1, received.end(), [] (const Bytes& b) {
        return b.size() >= 6 && Bytes (b.begin(), b.begin() + 6) == Bytes { 0xF0, 0x43, 0x58, 0x70, 0x0F, 0x00 };
    });
    EXPECT_NE (read, received.end()) << "the table is read back";
    EXPECT_NE (std::find (received.begin() + 1, received.end(), Bytes { 0xB0, 40, 9 }), received.end());
    EXPECT_EQ (device->getState().ccTable, mirrorOf (env.traits).getCCTable());
    EXPECT_NE (mirrorOf (env.traits).getCCTable(), before);
    EXPECT_TRUE (env.closedPopup);
}

TEST_P (MidiMap, CancelKeepsTheMirrorAndSendsNothing)
{
    const auto before = mirrorOf (env.traits).getCCTable();
    KivMidiSettingPanelOstraFamily panel (settingsRow (env));
    panel.defaultButton->triggerClick();
    pumpFor (10);
    panel.cancelButton->triggerClick();
    pumpFor (10);
    EXPECT_TRUE (env.received().empty());
    EXPECT_EQ (mirrorOf (env.traits).getCCTable(), before);
}

TEST_P (MidiMap, PickerOffersOnlyUnusedNumbersAndWritesTheRow)
{
    KivMidiSettingPanelOstraFamily panel (settingsRow (env));
    panel.setSize (980, 768);
    for (size_t i = 0; i < panel.workingTable.size(); ++i)
        panel.workingTable[i] = (uint8_t) (i + 30);   // the last entries hold numbers up to 118
    panel.updateRows();
    auto* cell = panel.cellRoot->cells[5];
    const auto at = cell->newCcLabel.getBounds().getCentre() + cell->getPosition();
    panel.cellRoot->mouseUp (Mouse::event (*panel.cellRoot, at, at));
    ASSERT_EQ (panel.getNumChildComponents(), 8);
    auto* picker = dynamic_cast<KivMidiSettingValuePanelOstraFamily*> (panel.getChildComponent (7));
    ASSERT_NE (picker, nullptr);
    juce::StringArray offered;
    for (auto* item : picker->items)
        offered.add (item->getComponentID());
    // Free among the rows' entries: the numbers of OstraPlus's entries 86..88 (116..118 here),
    // which have no row, are offered.
    EXPECT_EQ (offered.size(), 128 - 86);
    EXPECT_FALSE (offered.contains ("115"));   // entry 85, the last with a row
    EXPECT_TRUE (offered.contains ("116"));
    EXPECT_TRUE (offered.contains ("3"));

    const auto choice = picker->items[2]->getBounds().getCentre();
    picker->mouseUp (Mouse::event (*picker, choice, choice));
    EXPECT_EQ (panel.workingTable[5], 2);
    EXPECT_EQ (cell->newCcLabel.getText(), "0x2=2");
    // The range follows the row's function (entry 5, the noise gate switch: its model range),
    // not CC 2.
    EXPECT_EQ (cell->rangeLabel.getText(), "1-1");
    pumpFor (10);
}

//==============================================================================
class PedalPanels : public SettingsPanels
{
protected:
    /** A pedal byte (122..130) of the current scene, on the device and in the mirror alike. */
    void setPedalByte (int index, uint8_t value)
    {
        const auto& simTraits = device->traits();
        device->withState ([&] (lumen::sim::SimDeviceState& s) { s.currentScene (simTraits)[simTraits.pedalOffset + index - 122] = value; });
        env.setSceneByte (index, value);
    }

    std::unique_ptr<KivPedalSettingPanelOstraFamily> openPedals()
    {
        auto panel = std::make_unique<KivPedalSettingPanelOstraFamily> (settingsRow (env));
        EXPECT_TRUE (env.settleLink());   // the read request is answered
        device->clearLog();
        return panel;
    }
};
INSTANTIATE_TEST_SUITE_P (Models, PedalPanels, ::testing::ValuesIn (models()), [] (const auto& info) { return info.param.name; });

TEST_P (PedalPanels, OpeningReadsTheDevicesPedalSettings)
{
    const auto& simTraits = device->traits();
    device->withState ([&] (lumen::sim::SimDeviceState& s)
    {
        s.pedalState = 2;
        s.currentScene (simTraits)[simTraits.pedalOffset + 6] = 77;   // pedal 1 maximum
    });
    auto panel = std::make_unique<KivPedalSettingPanelOstraFamily> (settingsRow (env));
    EXPECT_EQ (panel->clickCells.size(), settingsRow (env).pedalModeRow ? 8 : 6);
    ASSERT_TRUE (pumpUntil ([&] { return panel->pedalStatePicture.getImage().isValid(); }));
    EXPECT_EQ (device->requestCount (SimRequest::pedalRead), 1);
    EXPECT_EQ (env.sceneByte (settingslogic::pedal1MaxByte), 77);
}

TEST_P (PedalPanels, AMenuChoiceWritesSendsAndCopiesIntoAllScenes)
{
    // The write is counted: with the link's full wait a loaded machine answers it before a resend.
    const lumen::test::ScopedFullDeviceTime fullWait;
    setPedalByte (settingslogic::pedal1Byte, 0);
    setPedalByte (settingslogic::pedal2Byte, 3);
    auto panel = openPedals();
    auto* moduleCell = panel->clickCells[0];
    Mouse::click (*panel, moduleCell->getBounds().getCentre());
    ASSERT_NE (panel->pedalMenu, nullptr);
    auto& menu = *panel->pedalMenu;
    EXPECT_EQ (menu.item.getPosition(), juce::Point<int> (664, 42));
    EXPECT_EQ (menu.cells[3]->findColour (juce::Label::textColourId), juce::Colour (0xffb4b4b4));   // pedal 2's AMP

    Mouse::click (menu, menu.cells[5]->getBounds().getCentre());   // DLY
    ASSERT_TRUE (drainDeferred());
    EXPECT_EQ (panel->pedalMenu, nullptr);
    EXPECT_EQ (moduleCell->getText(), "DLY");
    const auto edit = mirrorOf (env.traits).getEditBuffer();
    const int size = mirrorOf (env.traits).traits.scene.size;
    for (int scene = 0; scene < mirrorOf (env.traits).traits.sceneCount; ++scene)
        EXPECT_EQ (edit[(size_t) (scene * size + settingslogic::pedal1Byte)], 5) << scene;
    const auto writes = env.received();
    ASSERT_EQ (writes.size(), 1u);
    ASSERT_TRUE (isPedalWrite (writes[0]));
    EXPECT_EQ (writes[0][9], 5);   // low nibble of pedal 1
}

TEST_P (PedalPanels, RangeDragWritesOnlyTheMovedValueAndCoalescesSends)
{
    setPedalByte (settingslogic::pedal1MinByte, 37);
    setPedalByte (settingslogic::pedal1MaxByte, 63);
    auto panel = openPedals();
    auto* paramCell = panel->clickCells[1];
    Mouse::click (*panel, paramCell->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_NE (panel->valuePanel, nullptr);
    auto& editor = *panel->valuePanel;
    EXPECT_TRUE (editor.isFirstPedal);
    EXPECT_EQ (editor.minHandle.getX(), settingslogic::rangeHandleX (37));

    Mouse::drag (editor, editor.minHandle.getBounds().getCentre(), { 720, 87 }, 40);
    pumpFor (50);
    EXPECT_EQ (env.sceneByte (settingslogic::pedal1MaxByte), 63);    // untouched: no drift
    const int moved = env.sceneByte (settingslogic::pedal1MinByte);
    EXPECT_EQ (moved, settingslogic::rangeValueForHandleX (settingslogic::rangeDragX (720)));
    const auto writes = env.received();
    EXPECT_GE (writes.size(), 1u);
    EXPECT_LE (writes.size(), 3u);   // one per 100 ms at most, and the release
    ASSERT_TRUE (isPedalWrite (writes.back()));
    EXPECT_EQ (writes.back()[14], moved);
    EXPECT_EQ (writes.back()[15], 63);
}

TEST_P (PedalPanels, AReleaseOutsideTheCardClosesAndACellMissOpensNothing)
{
    auto panel = openPedals();
    Mouse::click (*panel, { 700, 220 });   // on the card, no cell
    EXPECT_FALSE (panel->isClosing());
    EXPECT_EQ (panel->pedalMenu, nullptr);
    Mouse::click (*panel, panel->model1Cell->getBounds().getCentre());
    EXPECT_EQ (panel->pedalMenu, nullptr);
    Mouse::click (*panel, { 100, 400 });
    EXPECT_TRUE (panel->isClosing());
    pumpFor (10);
}

//==============================================================================
// Rendered: each panel dims what lies beneath it and draws its card.
TEST_P (PedalPanels, RenderedPanelsDimTheContentAndDrawTheirCards)
{
    juce::Component holder;
    holder.setSize (980, 768);
    struct White : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); } } white;
    white.setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (white);

    auto check = [&] (juce::Component& panel, juce::Point<int> onCard, juce::Colour card, const char* name,
                      std::optional<juce::Point<int>> offCard = std::nullopt)
    {
        holder.addAndMakeVisible (panel);
        panel.setBounds (holder.getLocalBounds());
        const auto image = holder.createComponentSnapshot (holder.getLocalBounds(), true);
        keepSnapshot (image, (juce::String (GetParam().name) + "_" + name + ".png").toRawUTF8());
        const auto dimmed = image.getPixelAt (20, 740);
        EXPECT_LT (dimmed.getBrightness(), 0.7f) << name;
        EXPECT_EQ (image.getPixelAt (onCard.x, onCard.y), card) << name;
        if (offCard)
            EXPECT_EQ (image.getPixelAt (offCard->x, offCard->y), dimmed) << name;
        holder.removeChildComponent (&panel);
    };
    auto pedals = openPedals();
    check (*pedals, { 612, 240 }, juce::Colour (0xffebebeb), "pedal");
    auto settings = openSettings();
    check (*settings, { 185, 660 }, juce::Colours::white, "settings");
    KivCustomBootUpPicturePanelOstraFamily boot (settingsRow (env));
    check (boot, { 300, 445 }, juce::Colour (0xffebebeb), "bootPicture");
    KivMidiSettingPanelOstraFamily map (settingsRow (env));
    // The map's card runs from y 104 to 704; its column heading straddles the upper edge.
    check (map, { 172, 702 }, juce::Colours::white, "midiMap", juce::Point<int> { 172, 80 });
}

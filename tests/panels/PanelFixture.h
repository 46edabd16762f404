#pragma once

#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/common/PanelServices.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

#include "app/DisplayConfig.h"
#include "device/FramingAInstances.h"
#include "device/MirrorReads.h"
#include "device/Operations.h"
#include "catalogue/ModelerConfig.h"
#include "link/ConfigLoader.h"
#include "link/KivMessageManager.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>
#include <cstring>
#include <mutex>

namespace lumen::test
{
/** The data mirror and protocol object of the model of an editing row, as the device holds them. */
inline UserDataFramingA& mirrorOf (const EditingPanelTraits& row) { return *device::framingAMirror (row.deviceId); }
inline KivMidiTransmissionFramingA& protocolOf (const EditingPanelTraits& row) { return *device::framingAProtocol (row.deviceId); }

/** Records bus notification ids in order. */
struct PanelBusRecorder : juce::KivMessageManagerListener
{
    PanelBusRecorder() { juce::KivMessageManager::getInstance()->addListener (this); }
    ~PanelBusRecorder() override { juce::KivMessageManager::getInstance()->removeListener (this); }
    void handleNotification (int id, void*, int) override { ids.push_back (id); }
    using juce::KivMessageManagerListener::handleNotification;
    std::vector<int> ids;
};

/** Builds a module display document for the connected model's catalogue: a record per model
    name of every block list (icon "Test_100x160", page "Test_600x460"), each with a knob bound
    to parameter 0, a block switch and a fader bound to parameter 1; "NAM" with the capture
    label; "SR" and "VOL" with their editors. Parsed by the program's own reader. */
inline void buildFixtureDocument (DisplayMap<ImageDisplayConfig>& map)
{
    auto* c = ModelerConfig::GetInstancePtr();
    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    auto element = [] (int type, int x, int y, int w, int h, const char* im1, const char* im2, int cc, const char* key = "")
    {
        juce::DynamicObject::Ptr e (new juce::DynamicObject());
        e->setProperty ("elementType", type);
        e->setProperty ("elementX", x);
        e->setProperty ("elementY", y);
        e->setProperty ("elementWidth", w);
        e->setProperty ("elementHeight", h);
        e->setProperty ("elementStartAngle", 30.0);
        e->setProperty ("elementEndAngle", 330.0);
        e->setProperty ("elementImage1", im1);
        e->setProperty ("elementImage2", im2);
        e->setProperty ("elementImage3", "");
        e->setProperty ("languageKey", key);
        e->setProperty ("parameter1", 0.0);
        e->setProperty ("parameter2", 100.0);
        e->setProperty ("parameter3", -1.0);
        e->setProperty ("midiCC", cc);
        return juce::var (e.get());
    };
    auto record = [&] (const juce::String& name, juce::Array<juce::var> elements, const char* image = "Test_600x460")
    {
        juce::DynamicObject::Ptr r (new juce::DynamicObject());
        r->setProperty ("image", image);
        r->setProperty ("icon", "Test_100x160");
        r->setProperty ("pointType", 2);
        r->setProperty ("x", 0.5);
        r->setProperty ("y", 0.278);
        r->setProperty ("array", elements);
        root->setProperty (name, juce::var (r.get()));
    };
    const juce::Array<juce::var> standard { element (2, 20, 40, 60, 60, "Test_120x120", "", 0, "GAIN"),
                                            element (6, 100, 40, 40, 20, "Test_80x40", "Test_80x40", 50),
                                            element (3, 160, 40, 20, 120, "Test_20x20", "", 1) };
    for (auto* list : { &c->wahNameList, &c->cmpNameList, &c->efxNameList, &c->efxNameListForCmp, &c->ampNameList,
                        &c->eqNameList, &c->gateNameList, &c->modNameList, &c->dlyNameList, &c->dlyNameListForRvb,
                        &c->rvbNameList })
        for (auto& name : *list)
            if (name != "BYPASS")
                record (name, standard);
    record ("NAM", { element (2, 20, 40, 60, 60, "Test_120x120", "", 0), element (10, 20, 200, 200, 20, "", "", -1) });
    record ("SR", { element (91, 150, 210, 0, 0, "", "", 60) }, "");
    record ("VOL", { element (96, 120, 350, 0, 0, "", "", 61) }, "");

    const auto text = juce::JSON::toString (juce::var (root.get())).toStdString();
    DisplayDocuments::parseModuleDocument (text.data(), text.size(), map);
}

/** The virtual MIDI service every panel test's simulated device plugs into (made the default
    once, before the port object first looks for ports). */
inline std::shared_ptr<juce::VirtualMidiPortBackend> virtualBackend()
{
    static auto backend = [] {
        auto b = std::make_shared<juce::VirtualMidiPortBackend>();
        juce::MidiPortBackend::setDefault (b);
        return b;
    }();
    return backend;
}

/** Plugs `device` into the virtual MIDI service and opens the program's port object on it, its
    listeners cleared first. Returns the port object. */
inline juce::KIV_MIDI_IO* openDeviceLink (lumen::sim::SimulatedDevice& device)
{
    device.plugInto (virtualBackend());
    auto* midi = KivMidi::GetInstancePtr();
    midi->removeAllListeners();
    auto* io = midi->getMidiIO();
    EXPECT_TRUE (io->setMidiInput (device.getPortName(), midi));
    EXPECT_TRUE (io->setMidiOutput (device.getPortName()));
    return io;
}

/** Undoes openDeviceLink: drops what is still queued and unplugs the device. A message still
    being delivered, what it handed to the message thread and what that queued end here, not
    inside the next test (endDeviceLink). */
inline void closeDeviceLink (lumen::sim::SimulatedDevice& device, juce::KIV_MIDI_IO* io)
{
    lumen::test::endDeviceLink (*io, [&] { device.unplug(); });
}

/** The program's side of one connected framing-A device for panel tests: the catalogue set
    up for the model, the model's singleton mirror filled from the simulated device's state, the
    real port object and protocol object connected to the device over the virtual MIDI service,
    fixture display documents and pictures, and a zoom holder for the popups. */
struct PanelEnvironment
{
    /** `realDocuments`: the program's embedded display documents and pictures instead of the fixtures. */
    PanelEnvironment (lumen::sim::SimulatedDevice& d, const EditingPanelTraits& t, bool realDocuments = false) : device (d), traits (t)
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        io = openDeviceLink (device);
        protocolOf (traits).registerListener();

        ModelerConfig::GetInstancePtr()->initConfig (device.getPortName());
        fillMirrorFromDevice();

        buildFixtureDocument (modules);
        auto& s = getPanelServices();
        s.reset();
        if (! realDocuments)
        {
            s.getDisplayConfig = [this] (const juce::String& n) { return modules.find (n); };
            s.getAmpCabinetDisplayConfig = [] (const juce::String&) -> AmpCabinetDisplayConfig* { return nullptr; };
            s.getMicDisplayConfig = [this] (const juce::String& n) { return n.isNotEmpty() ? &mic : nullptr; };
        }
        mic.image = "Test_110x160";
        const auto realImage = s.getImage;
        s.getImage = [realImage] (const juce::String& n)
        {
            if (n.startsWith ("Test_"))
            {
                const auto size = juce::StringArray::fromTokens (n.fromFirstOccurrenceOf ("_", false, false), "x", {});
                juce::Image im (juce::Image::ARGB, size[0].getIntValue(), size[1].getIntValue(), true);
                juce::Graphics (im).fillAll (juce::Colours::orange);
                return im;
            }
            return realImage (n);
        };
        s.showTipText = [this] (juce::Component* c, const juce::String& text, int placement) { tips.push_back ({ c, text, placement, -1 }); };
        s.showTipCC = [this] (juce::Component* c, int cc, int placement) { tips.push_back ({ c, {}, placement, cc }); };
        s.clearTips = [] {};
        s.languageType = [this] { return language; };
        s.magnifier = [this] { return &magnifier; };
        s.openPopupPanel = [this] (std::unique_ptr<juce::Component> p)
        {
            popup = std::move (p);
            if (popup != nullptr)
            {
                magnifier.addAndMakeVisible (popup.get());
                popup->setBounds (magnifier.getLocalBounds());
            }
        };
        s.closePopupPanel = [this] { juce::MessageManager::callAsync ([this] { popup.reset(); }); closedPopup = true; };
        s.currentPopupPanel = [this] { return popup.get(); };
        magnifier.setSize (980, 768);
        device.clearLog();
    }

    ~PanelEnvironment()
    {
        popup.reset();
        closeDeviceLink (device, io);
        // An operation the test left running (a settings write's read-back) ends with the link
        // it ran on, here: the model's operations outlive the test, and the next one would find
        // them busy.
        EXPECT_TRUE (lumen::test::pumpUntil ([this] { return ! device::operationsFor (traits.deviceId.get()).busy(); }))
            << "an operation outlived its link";
        getPanelServices().reset();
        juce::ConfigLoader::setApplicationDataRoot ({});
    }

    void fillMirrorFromDevice()
    {
        const auto s = device.getState();
        auto& m = mirrorOf (traits);
        {
            EXPECT_TRUE (m.setCCTable (s.ccTable));
            m.setDeviceState (s.deviceState);
            for (size_t i = 0; i < s.presets.size(); ++i)
                m.setStoredPreset ((int) i, s.presets[i]);
            m.setEditBuffer (s.editBuffer);
            for (size_t i = 0; i < s.presetIrs.size(); ++i)
                m.setPresetIRRecord ((int) i, _IRCrcAndName::fromBytes (s.presetIrs[i].record.data()));
            for (size_t i = 0; i < s.libraryIrs.size(); ++i)
                m.setCollectionIRRecord ((int) i, _IRCrcAndName::fromBytes (s.libraryIrs[i].record.data()));
        }
        m.resetCaptureNames (m.traits.captureSlotLimit);
        for (size_t i = 0; i < s.captures.size(); ++i)
            m.setCaptureName ((int) i, s.captures[i].name());
        const int sceneByte = m.traits.sceneStateByte;
        if (sceneByte >= 0 && sceneByte < (int) s.deviceState.size())
            m.setCurrentSceneIndex (s.deviceState[(size_t) sceneByte]);
    }

    /** Sets block bytes and other scene bytes of the current scene (and the stored copy, so the
        preset counts as unedited). */
    void setSceneByte (int index, uint8_t value, bool alsoStored = true)
    {
        auto& m = mirrorOf (traits);
        m.setCurrentSceneByte (index, value);
        const int slot = m.getDeviceStateByte (0);
        const int offset = m.getCurrentSceneIndex() * m.traits.scene.size;
        if (alsoStored)
            m.setStoredPresetByte (slot, offset + index, value);
    }

    uint8_t sceneByte (int index) const { return device::sceneByte (mirrorOf (traits), index); }

    /** Tells the panels the current preset was loaded and lets them show it. */
    void announcePresetLoaded()
    {
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        EXPECT_TRUE (settleLink());
    }

    /** `panel` once it shows the current preset, with the device's log and the tips cleared, so
        what a test sees next is what it did itself. */
    template <typename Panel>
    std::unique_ptr<Panel> loaded (std::unique_ptr<Panel> panel)
    {
        announcePresetLoaded();
        device.clearLog();
        tips.clear();
        return panel;
    }
    int cc (int entry) const { return device::ccEntry (mirrorOf (traits), entry); }

    /** The link is quiet (lumen::test::settleLink). */
    bool settleLink (int timeoutMs = 10000) { return lumen::test::settleLink (*io, timeoutMs); }

    /** What the device received since the last clearLog, each message as bytes, a message the
        link repeated after its wait counted once. With `waitForQueue` the link is quiet before
        and after a short pump, so a request that a timer of the pump queued has reached the
        device too, however slow the machine. */
    std::vector<lumen::sim::Bytes> received (bool waitForQueue = true)
    {
        if (waitForQueue)
            EXPECT_TRUE (settleLink());
        pumpFor (20);
        if (waitForQueue)
            EXPECT_TRUE (settleLink());
        std::vector<lumen::sim::Bytes> r;
        for (auto& e : lumen::sim::SimulatedDevice::withoutLinkRepeats (device.getLog()))
            if (! e.fromDevice)
                r.push_back (e.bytes);
        return r;
    }

    static lumen::sim::Bytes controlChange (int cc, int value) { return { 0xB0, (uint8_t) cc, (uint8_t) value }; }

    struct Tip { juce::Component* target; juce::String text; int placement; int cc; };

    lumen::sim::SimulatedDevice& device;
    const EditingPanelTraits& traits;
    TempFolder appData;
    juce::KIV_MIDI_IO* io = nullptr;
    DisplayMap<ImageDisplayConfig> modules;
    MicDisplayConfig mic;
    juce::Component magnifier;
    std::unique_ptr<juce::Component> popup;
    bool closedPopup = false;
    int language = 1;
    std::vector<Tip> tips;
};

/** Synthesises mouse events on a component (no display needed). */
struct Mouse
{
    static juce::MouseEvent event (juce::Component& c, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys mods = {})
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, at.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(),
                                 down.toFloat(), juce::Time::getCurrentTime(), 1, false);
    }

    static void click (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        editing::clickAt (c, at, mods);
    }

    /** Press at `from`, drag in steps to `to`, release. */
    static void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        const auto mods = juce::ModifierKeys::leftButtonModifier;
        c.mouseDown (event (c, from, from, mods));
        for (int k = 1; k <= steps; ++k)
            c.mouseDrag (event (c, from + (to - from) * k / steps, from, mods));
        c.mouseUp (event (c, to, from, mods));
    }
};
} // namespace lumen::test

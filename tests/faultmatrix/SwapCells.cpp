// The side list's swap of the current preset on every model of the catalogue, on every road the
// swap can take: the current row is the source, the target or neither (the device's footswitch
// chose the target, or another preset, while the row was dragged), the device keeps its slot,
// follows the preset or reloads its slot, and the swap's answer comes on time, after the link's
// wait, never, garbled, as a stale repeat of an earlier swap's answer, or behind (or just ahead
// of) a preset the device's user chose the moment the swap arrived. Then each kind of edit the program can carry, on one road per model,
// and a Save As onto the current slot. Then two byte-equal presets under different IRs, which
// only their IRs tell apart, on every road, device behaviour and answer form. Every cell ends
// with the toolbar's Save.
//
// One judgement, from the simulated device's own stores before the swap and after the Save:
// every preset stored before is stored on some slot after, under the IR it was stored with (the
// current one with its unsaved edit, or with the user told that the edit was lost), no other slot
// changed, program and device stand on one slot with one edit buffer, and "Preset Saved
// Successfully!" shows only where the device holds what the window shows.

#include "tests/presets/SimShellFixture.h"
#include "catalogue/ModelCatalogueData.h"
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "device/SettingsDevice.h"
#include "device/SideListSource.h"
#include "device/ToolbarDevice.h"
#include "link/ConfigLoader.h"
#include "panels/presets/PresetPanels.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimulatedDevice.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace swaproads
{
using lumen::sim::SimAnswerForm;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::sim::SimSwapCurrent;
using lumen::test::CatalogueModel;
using lumen::test::pumpUntil;
using Bytes = std::vector<uint8_t>;

constexpr int source = 3, target = 7;
/** The slot the device's footswitch chose during the drag where neither row of the swap is current. */
constexpr int elsewhere = 5;
/** Two slots an earlier swap exchanges, so that the device has an answer to repeat. */
constexpr int spareA = 10, spareB = 11;

enum class Current { source, target, neither };
enum class Answer { onTime, afterWait, lost, garbled, stale, chosen, chosenAfter };
/** The edits of the current preset: those the program sends live, the name typed in the toolbar
    (Borel keeps it for the Save) and a block switched off. */
enum class Edit { control, chain, tempo, pedal, footswitch, silent, masterVolume, irName, name, blockOff };

const char* nameOf (Current c) { return c == Current::source ? "currentSource" : c == Current::target ? "currentTarget" : "currentNeither"; }
const char* nameOf (Answer a)
{
    switch (a)
    {
        case Answer::onTime:    return "onTime";
        case Answer::afterWait: return "afterWait";
        case Answer::lost:      return "lost";
        case Answer::garbled:   return "garbled";
        case Answer::stale:     return "stale";
        case Answer::chosen:    return "chosenMeanwhile";
        case Answer::chosenAfter: return "chosenAfterAnswer";
    }
    return "?";
}
const char* nameOf (Edit e)
{
    switch (e)
    {
        case Edit::control:      return "control";
        case Edit::chain:        return "chainOrder";
        case Edit::tempo:        return "tempo";
        case Edit::pedal:        return "pedal";
        case Edit::footswitch:   return "footswitch";
        case Edit::silent:       return "silentlyStored";
        case Edit::masterVolume: return "masterVolume";
        case Edit::irName:       return "irName";
        case Edit::name:         return "toolbarName";
        case Edit::blockOff:     return "blockOff";
    }
    return "?";
}

/** One road: which row is current (neither: the device's footswitch chose another preset during
    the drag), what the device does with its current preset, how the swap is answered, the edit
    made before the swap, and whether a Save As onto the current slot follows instead of a Save
    in place. */
struct Cell
{
    CatalogueModel model;
    Current current;
    SimSwapCurrent how;
    Answer answer;
    Edit edit = Edit::control;
    bool saveAs = false;
    /** The target slot holds the source's preset byte for byte, under another IR. */
    bool equalPresets = false;
    SimAnswerForm form = SimAnswerForm::standard;
};

void PrintTo (const Cell& c, std::ostream* os) { *os << c.model.name << " " << nameOf (c.current) << " " << nameOf (c.answer); }

/** The edits a model's rows give it: every model has a controller, a tempo, a name and blocks;
    the framing-A rows say which of the others the model has. */
std::vector<Edit> editsOf (const CatalogueModel& m)
{
    std::vector<Edit> edits { Edit::control, Edit::tempo, Edit::name, Edit::blockOff };
    // Borel keeps the name of a preset's IR in the preset.
    if (m.row == nullptr)
        edits.push_back (Edit::irName);
    if (const auto* t = m.row)
    {
        if (! t->fixedChainWithPatchLevel)
            edits.push_back (Edit::chain);
        if (t->pedalLength() == 5 || t->pedalLength() == 9)
            edits.push_back (Edit::pedal);
        if (t->cc.footswitchCount > 0 && t->scene.footswitchFirst >= 0 && t->cc.footswitchFirstEntry >= 0)
            edits.push_back (Edit::footswitch);
        if (t->silentEntryCount > 0)
            edits.push_back (Edit::silent);
        if (t->scene.masterVolume >= 0 && t->cc.masterVolumeEntry >= 0)
            edits.push_back (Edit::masterVolume);
    }
    return edits;
}

/** Every model x current row x device behaviour x answer, with one edit of a controller. */
std::vector<Cell> roadCells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
        for (auto current : { Current::source, Current::target, Current::neither })
            for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
                for (auto answer : { Answer::onTime, Answer::afterWait, Answer::lost, Answer::garbled, Answer::stale, Answer::chosen,
                                     Answer::chosenAfter })
                    all.push_back ({ m, current, how, answer });
    return all;
}

/** Each edit kind of each model on one road where the swap itself goes right (answered on time,
    the device keeping its slot), so that what fails is the edit's carrying; then one Save As
    onto the current slot after an answer that came after the link's wait. */
std::vector<Cell> editCells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
    {
        for (auto edit : editsOf (m))
            all.push_back ({ m, Current::source, SimSwapCurrent::keepsSlot, Answer::onTime, edit });
        all.push_back ({ m, Current::source, SimSwapCurrent::keepsSlot, Answer::afterWait, Edit::control, true });
    }
    return all;
}

/** Two byte-equal presets under different IRs, the source current and edited: every model x
    device behaviour x answer (a choice on the device as the swap arrives among them) x answer
    form. */
std::vector<Cell> equalPresetCells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
        for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
            for (auto answer : { Answer::onTime, Answer::afterWait, Answer::lost, Answer::garbled, Answer::stale, Answer::chosen })
                for (auto form : { SimAnswerForm::standard, SimAnswerForm::minimal, SimAnswerForm::longest })
                {
                    Cell c { m, Current::source, how, answer };
                    c.equalPresets = true;
                    c.form = form;
                    all.push_back (c);
                }
    return all;
}

const char* nameOf (SimAnswerForm f) { return f == SimAnswerForm::minimal ? "minimalAnswers" : f == SimAnswerForm::longest ? "longestAnswers" : "standardAnswers"; }

std::string equalName (const ::testing::TestParamInfo<Cell>& info)
{
    const auto& c = info.param;
    return std::string (c.model.name) + "_equalPresets_" + lumen::sim::describe (c.how) + "_" + nameOf (c.answer) + "_" + nameOf (c.form);
}

std::string roadName (const ::testing::TestParamInfo<Cell>& info)
{
    const auto& c = info.param;
    return std::string (c.model.name) + "_" + nameOf (c.current) + "_" + lumen::sim::describe (c.how) + "_" + nameOf (c.answer);
}

std::string editName (const ::testing::TestParamInfo<Cell>& info)
{
    const auto& c = info.param;
    return std::string (c.model.name) + "_" + nameOf (c.edit) + (c.saveAs ? "_saveAsOntoCurrent" : "_save");
}

/** Records the text of every hint put on screen, as it is put there. */
struct HintRecorder final : juce::ComponentListener
{
    explicit HintRecorder (juce::Component* host) : host (host)
    {
        if (host != nullptr)
            host->addComponentListener (this);
    }
    ~HintRecorder() override
    {
        if (host != nullptr)
            host->removeComponentListener (this);
    }
    void componentChildrenChanged (juce::Component&) override
    {
        // A hint made where a deleted one stood is another hint.
        auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
        if (hint != nullptr && hint != last.getComponent())
        {
            last = hint;
            texts.add (hint->getTextLabel().getText());
        }
    }
    bool shown (const char* key, int from = 0) const
    {
        for (int i = from; i < texts.size(); ++i)
            if (texts[i] == juce::translate (key))
                return true;
        return false;
    }

    juce::Component::SafePointer<juce::Component> host;
    juce::Component::SafePointer<juce::Component> last;
    juce::StringArray texts;
};

class SwapCells : public SimShellFixture, public ::testing::WithParamInterface<Cell>
{
protected:
    std::unique_ptr<HintRecorder> hints;

    const Cell& cell() const { return GetParam(); }
    int id() const { return cell().model.deviceId; }
    bool borel() const { return cell().model.row == nullptr; }
    const lumen::sim::SimModelTraits& sim() const { return *cell().model.sim; }

    void SetUp() override
    {
        SimShellFixture::SetUp();
        auto made = cell().model.makeDevice();
        auto behaviour = made->getBehaviour();
        behaviour.onSwapCurrent = cell().how;
        made->setBehaviour (behaviour);
        made->setAnswerForm (cell().form);
        if (cell().equalPresets)
            made->withState ([] (lumen::sim::SimDeviceState& s) {
                // The target takes the source's preset byte for byte, over an IR of another slot
                // unlike the source's (its record too, where the model keeps one).
                s.presets[(size_t) target] = s.presets[(size_t) source];
                const auto own = s.presetIrs[(size_t) source];
                const auto unlike = [&] (size_t k, bool recordToo) {
                    return (int) k != source && (int) k != target && s.presetIrs[k].samples != own.samples
                        && (! recordToo || s.presetIrs[k].record != own.record);
                };
                for (bool recordToo : { true, false })   // Borel keeps no IR record
                    for (size_t k = 0; k < s.presetIrs.size(); ++k)
                        if (unlike (k, recordToo))
                        {
                            s.presetIrs[(size_t) target] = s.presetIrs[k];
                            return;
                        }
            });
        plugIn (std::move (made), id());
        hints = std::make_unique<HintRecorder> (window->getMagnifier());
    }

    void TearDown() override
    {
        hints.reset();
        SimShellFixture::TearDown();
    }

    device::ModelDevice& model() const { return *device::forId (id()); }
    device::SideListSource& side() const { return model().sideList(); }

    Bytes programEditBuffer() const
    {
        if (borel())
        {
            const auto e = UserDataBorel::GetInstancePtr()->getEditBuffer();
            return Bytes (e.begin(), e.end());
        }
        return device::framingAMirror (id())->getEditBuffer();
    }

    //==========================================================================
    // The edits, each as the panel that offers it makes it.

    /** An amp parameter, as its knob turns it. */
    void editControl()
    {
        auto& widgets = model().widgetMirror();
        const int cc = widgets.getCurrentPresetMidiCC (3, 1);
        ASSERT_GT (cc, 0);
        const int value = widgets.getCurrentPresetMidiCCValue ((uint8_t) cc) == 17 ? 18 : 17;
        widgets.setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) value);
        widgets.sendControlChange (cc, value, 5);
    }

    /** The chain order, as its drag rearranges it: the first place exchanged with the next one
        that holds another block, the routing as it stands. */
    void editChain()
    {
        auto& editing = *model().editing();
        auto order8 = editing.chainOrder();
        std::vector<uint8_t> order (order8.begin(), order8.end());
        for (size_t i = 1; i < order.size(); ++i)
            if (order[i] != order[0])
            {
                std::swap (order[0], order[i]);
                break;
            }
        const int flags = editing.routingFlags();
        editing.applyChain (order, flags & 1, (flags >> 1) & 1);
    }

    /** The tempo, as the toolbar's field takes it (another one where the preset holds it). */
    void editTempo()
    {
        const auto before = device->getState().editBuffer;
        model().toolbar().setTempo ("100");
        settle();
        if (device->getState().editBuffer == before)
            model().toolbar().setTempo ("101");
    }

    /** A byte of the scene that a controller of the CC table sets, as the pedal and settings
        panels set it: stored in the current scene, then its control change sent. */
    void editEntry (int entry, int sceneByte)
    {
        auto& s = *model().settings();
        const int cc = s.ccOfEntry (entry);
        ASSERT_GE (cc, 0) << "entry " << entry;
        const auto value = (uint8_t) ((s.sceneByte (sceneByte) & 0x7F) == 1 ? 2 : 1);
        ASSERT_TRUE (s.setSceneByte (sceneByte, value));
        s.sendController (cc, value, 5);
    }

    /** The pedal block's last byte, as the pedal panel writes it. */
    void editPedal()
    {
        const auto& t = *cell().model.row;
        auto& s = *model().settings();
        auto scene = s.currentScene();
        auto& last = scene[(size_t) t.scene.pedalLast];
        last = (uint8_t) (last == 100 ? 99 : 100);
        ASSERT_TRUE (s.setSceneBytes (t.scene.pedalFirst, scene.data() + t.scene.pedalFirst, (size_t) t.pedalLength()));
        s.writePedals();
    }

    /** A block that is on, switched off as its button does. */
    void switchBlockOff()
    {
        auto& editing = *model().editing();
        for (int block = 0; block < 16; ++block)
            if (editing.blockOn (block) && editing.blockModel (block) > 0)
            {
                editing.switchBlock (block, false);
                return;
            }
        FAIL() << "no block is on";
    }

    static constexpr const char* typedName = "SWAP EDIT";

    void makeEdit()
    {
        const auto* t = cell().model.row;
        switch (cell().edit)
        {
            case Edit::control:      editControl(); break;
            case Edit::chain:        editChain(); break;
            case Edit::tempo:        editTempo(); break;
            case Edit::pedal:        editPedal(); break;
            case Edit::footswitch:   editEntry (t->cc.footswitchFirstEntry, t->scene.footswitchFirst); break;
            case Edit::silent:       editEntry (t->silentEntries[0].entry, t->silentEntries[0].sceneByte); break;
            case Edit::masterVolume: editEntry (t->cc.masterVolumeEntry, t->scene.masterVolume); break;
            case Edit::irName:       model().editing()->renamePresetIR (side().currentSlot(), "CAB EDIT"); break;
            case Edit::name:         model().toolbar().rename (typedName, model().editing()->presetName()); break;
            case Edit::blockOff:     switchBlockOff(); break;
        }
        settle();
    }

    //==========================================================================
    /** The name bytes of a stored preset, in the device's own layout. */
    std::vector<std::pair<size_t, size_t>> nameRanges() const
    {
        if (borel())
            return { { (size_t) lumen::sim::borel::nameLengthByte, 19 } };
        std::vector<std::pair<size_t, size_t>> ranges;
        for (int s = 0; s < sim().scenesPerPreset; ++s)
            ranges.push_back ({ (size_t) (s * sim().sceneSize + sim().nameOffset), (size_t) sim().nameLength });
        return ranges;
    }

    std::string storedName (const Bytes& preset) const
    {
        if (borel())
            return lumen::sim::borel::presetName (preset);
        std::string s;
        for (int i = 0; i < sim().nameLength && preset[(size_t) (sim().nameOffset + i)] != 0; ++i)
            s += (char) preset[(size_t) (sim().nameOffset + i)];
        return juce::String (s).trimEnd().toStdString();
    }

    /** Whether `preset` is `edited` with the name `name` (the name's bytes aside). */
    bool sameButName (const Bytes& preset, const Bytes& edited, const std::string& name) const
    {
        if (preset.size() != edited.size() || storedName (preset) != name)
            return false;
        auto a = preset, b = edited;
        for (auto [at, n] : nameRanges())
            for (size_t i = at; i < at + n && i < a.size(); ++i)
                a[i] = b[i] = 0;
        return a == b;
    }

    //==========================================================================
    /** The toolbar's Save, as its drop-down's "Save" runs it. */
    void pressSave()
    {
        window->buttonClicked (window->getToolbar().save);
        auto* dropDown = dynamic_cast<presetpanels::PresetSaveDropDown*> (window->getToolbarPanel (shell::ToolbarPanel::saveSelect));
        ASSERT_NE (dropDown, nullptr);
        dropDown->saveInPlace();
        settle();
    }

    /** Save As onto the slot the window shows as current, under a name typed in its dialog. */
    void saveAsOntoCurrent()
    {
        window->showPresetSaveAsPanel();
        auto* grid = dynamic_cast<presetpanels::PresetSaveAsPanel*> (window->getToolbarPanel (shell::ToolbarPanel::saveAs));
        ASSERT_NE (grid, nullptr);
        const int slot = side().currentSlot();
        editing::clickAt (*grid, presetpanels::rowBounds (grid->getLayout(), slot).getCentre());
        auto* dialog = dynamic_cast<presetpanels::PresetSaveDialog*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel());
        ASSERT_NE (dialog, nullptr);
        dialog->getNameField().setText (typedName, juce::sendNotificationSync);
        dialog->getOkButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 30000)) << device->dumpLog();
        settle();
    }

    /** Sets the swap's answer as the cell has it (after the stale answer's earlier swap);
        `chosen` is the preset the device's user chooses as the swap arrives. */
    void arrangeAnswer (int chosen)
    {
        switch (cell().answer)
        {
            case Answer::onTime:    break;
            case Answer::afterWait: device->setFault (SimRequest::swap, SimFault::afterNext (1)); break;
            case Answer::lost:      device->setFault (SimRequest::swap, SimFault::unanswered (1)); break;
            // Byte 7 names the target slot of framing A's answer and the command of Borel's echo.
            case Answer::garbled:   device->setFault (SimRequest::swap, SimFault::corrupt (7, 1)); break;
            case Answer::stale:     device->setFault (SimRequest::swap, SimFault::stale (1)); break;
            case Answer::chosen:    device->setFault (SimRequest::swap, SimFault::choose (chosen)); break;
            case Answer::chosenAfter: device->setFault (SimRequest::swap, SimFault::chooseAfter (chosen)); break;
        }
    }

    void run();
};

void SwapCells::run()
{
    const int current = cell().current == Current::source ? source : cell().current == Current::target ? target : elsewhere;
    if (cell().answer == Answer::stale)
    {
        // An earlier swap leaves its answer with the device, to be repeated.
        side().swap (spareA, spareB);
        settle();
    }
    // The press on the dragged row makes it current; where another row is current, the device's
    // footswitch chose it while the row was dragged.
    ASSERT_TRUE (side().select (source) || side().currentSlot() == source);
    settle();
    if (current != source)
    {
        device->choosePreset (current);
        ASSERT_TRUE (pumpUntil ([this, current] { return side().currentSlot() == current; }, 30000)) << device->dumpLog (20);
        settle();
    }
    ASSERT_EQ (device->getState().currentPreset(), current);

    const auto unedited = device->getState();
    makeEdit();
    const bool nameKeptForSave = borel() && cell().edit == Edit::name;
    if (! nameKeptForSave)
        ASSERT_NE (device->getState().editBuffer, unedited.editBuffer) << "the edit reached the device" << device->dumpLog (20);
    const auto before = device->getState();
    if (cell().equalPresets)
    {
        ASSERT_EQ (before.presets[(size_t) source], before.presets[(size_t) target]);
        ASSERT_NE (before.presetIrs[(size_t) source].samples, before.presetIrs[(size_t) target].samples);
    }
    else
        ASSERT_NE (before.presets[(size_t) source], before.presets[(size_t) target]);
    const Bytes edited = before.editBuffer;

    // Borel keeps a typed name in the window until the Save, and a Save As stores the preset
    // under the name typed in its dialog: the edited preset is the device's edit buffer under
    // that name.
    const bool underTypedName = nameKeptForSave || cell().saveAs;
    const auto isEdited = [&] (const Bytes& p) {
        return underTypedName ? sameButName (p, edited, typedName) : p == edited;
    };
    const int hintsBefore = hints->texts.size();

    // The preset the device's user chooses as the swap arrives: the swap's row that is not
    // current (the source where neither is).
    arrangeAnswer (current == source ? target : source);
    side().swap (source, target);
    settle();
    {
        SCOPED_TRACE ("after the swap");
        const auto s = device->getState();
        EXPECT_EQ (side().currentSlot(), s.currentPreset()) << "program and device stand on one slot" << device->dumpLog (40);
        EXPECT_EQ (programEditBuffer(), s.editBuffer) << "the window shows what the device plays";
    }

    const int hintsAtSave = hints->texts.size();
    if (cell().saveAs)
        saveAsOntoCurrent();
    else
        pressSave();
    if (HasFatalFailure())
        return;

    const auto now = device->getState();
    // The hints that tell the user the unsaved edit did not go with the preset. "Operation
    // Uncertain" is not one: it says the device may not have taken a write. An edit the device's
    // own user dropped by choosing another preset is gone as it is on the device itself.
    bool told = cell().answer == Answer::chosen || cell().answer == Answer::chosenAfter;
    for (auto* key : { "Swap Drops Edit" })
        told = told || hints->shown (key, hintsBefore);
    const bool savedShown = hints->shown ("Saved Preset Successfully", hintsAtSave);
    const auto log = [&] { return "\nhints: " + hints->texts.joinIntoString (" | ") + "\n" + device->dumpLog (60); };

    // The slots the swap and the Save may change: the swap's two and the current one.
    std::vector<int> touched { source, target };
    if (current != source && current != target)
        touched.push_back (current);
    for (size_t slot = 0; slot < now.presets.size(); ++slot)
        if (std::find (touched.begin(), touched.end(), (int) slot) == touched.end())
            EXPECT_EQ (now.presets[slot], before.presets[slot]) << "slot " << slot << " changed" << log();

    // Those slots hold every preset they held before, each under the IR it was stored with, the
    // current one edited or (told) not; a Save that wrote nothing keeps the edit on the edit
    // buffers, unsaved but not lost.
    struct Stored
    {
        Bytes preset;
        lumen::sim::SimIr ir;
    };
    const auto sameIr = [] (const lumen::sim::SimIr& a, const lumen::sim::SimIr& b) { return a.record == b.record && a.samples == b.samples; };
    std::vector<Stored> held;
    for (int slot : touched)
        held.push_back ({ now.presets[(size_t) slot], now.presetIrs[(size_t) slot] });
    const auto take = [&held, &sameIr] (const lumen::sim::SimIr& ir, const std::function<bool (const Bytes&)>& is) {
        const auto at = std::find_if (held.begin(), held.end(), [&] (const Stored& h) { return sameIr (h.ir, ir) && is (h.preset); });
        if (at == held.end())
            return false;
        held.erase (at);
        return true;
    };
    bool othersKept = true;
    for (int slot : touched)
        if (slot != current && ! take (before.presetIrs[(size_t) slot], [&] (const Bytes& p) { return p == before.presets[(size_t) slot]; }))
        {
            othersKept = false;
            ADD_FAILURE() << "the preset that was on slot " << slot << " is on no slot under its IR" << log();
        }
    const auto& currentIr = before.presetIrs[(size_t) current];
    const bool editStored = othersKept && take (currentIr, isEdited);
    const bool uneditedStored = othersKept && ! editStored && take (currentIr, [&] (const Bytes& p) { return p == before.presets[(size_t) current]; });
    const bool editUnsaved = ! savedShown && isEdited (now.editBuffer) && isEdited (programEditBuffer());
    EXPECT_TRUE (editStored || uneditedStored || ! othersKept)
        << "the current preset (slot " << current << ") is on no slot, with its edit or without" << log();
    EXPECT_TRUE (editStored || editUnsaved || told || ! uneditedStored) << "the edit was lost without a word" << log();

    // Program and device stand on one slot with one edit buffer.
    EXPECT_EQ (side().currentSlot(), now.currentPreset()) << log();
    EXPECT_EQ (programEditBuffer(), now.editBuffer) << "the window shows what the device plays" << log();

    // "Saved" only where the device holds what the window shows, edit included.
    if (savedShown)
    {
        EXPECT_EQ (now.presets[(size_t) now.currentPreset()], now.editBuffer) << "told saved, but the device's slot holds another preset" << log();
        // ... under the IR of the preset saved: the current one's with its edit, or (chosen on
        // the device meanwhile) the one the device plays.
        const auto slot = (size_t) now.currentPreset();
        bool underItsIr = isEdited (now.presets[slot]) && sameIr (now.presetIrs[slot], currentIr);
        for (int k : touched)
            underItsIr = underItsIr || (now.presets[slot] == before.presets[(size_t) k] && sameIr (now.presetIrs[slot], before.presetIrs[(size_t) k]));
        EXPECT_TRUE (underItsIr) << "told saved, but under another preset's IR" << log();
        EXPECT_TRUE (editStored || told) << "told saved, but the edit is on no slot" << log();
    }
}

class SwapRoadCells : public SwapCells
{
};
class SwapEditCells : public SwapCells
{
};

TEST_P (SwapRoadCells, EveryPresetSurvivesTheSwapAndTheSave)
{
    run();
}

TEST_P (SwapEditCells, EveryPresetSurvivesTheSwapAndTheSave)
{
    run();
}

INSTANTIATE_TEST_SUITE_P (SwapCells, SwapRoadCells, ::testing::ValuesIn (roadCells()), roadName);
INSTANTIATE_TEST_SUITE_P (SwapCells, SwapEditCells, ::testing::ValuesIn (editCells()), editName);

class SwapEqualPresetCells : public SwapCells
{
};

TEST_P (SwapEqualPresetCells, EveryPresetSurvivesUnderItsIR)
{
    run();
}

INSTANTIATE_TEST_SUITE_P (SwapCells, SwapEqualPresetCells, ::testing::ValuesIn (equalPresetCells()), equalName);
} // namespace swaproads

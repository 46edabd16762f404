// The side list's swap of the current preset on every model of the catalogue, on every road the
// swap can take: the current row is the source, the target or neither (the device's footswitch
// chose the target, or another preset, while the row was dragged), the device keeps its slot,
// follows the preset or reloads its slot, and the swap's answer comes on time, after the link's
// wait, never, garbled, as a stale repeat of an earlier swap's answer, or behind (or just ahead
// of) a preset the device's user chose the moment the swap arrived. Then each kind of edit the
// program can carry, on one road per model, and a Save As onto the current slot. Then two
// byte-equal presets under different IRs, which only their IRs tell apart, on every road (the
// swap itself lost among them), device behaviour and answer form. Every cell ends with the
// toolbar's Save.
//
// One judgement, from the simulated device's own stores before the swap and after the Save:
// every preset stored before is stored on some slot after, under the IR it was stored with (the
// current one with its unsaved edit, or with the user told that the edit was lost), no other slot
// changed, program and device stand on one slot with one edit buffer, and "Preset Saved
// Successfully!" shows only where the device holds what the window shows.
//
// Then the cable pulled under the swap at each point (before the device takes it, once it took
// it, after its answer, during the ending's read-back), the device plugged back in, its news card
// closed and a Save pressed, the current preset edited or not: the Save writes in place exactly
// where the device stands on the preset the window edits and opens Save As elsewhere, and every
// preset stored before is on some slot after.

#include "tests/shell/SimShellFixture.h"
#include "KivCutNewsPanel.h"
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
#include "link/VirtualInputDelay.h"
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
/** The amp's and the cabinet's bytes of a Borel preset, in the device's layout. */
constexpr size_t borelAmp = 3, borelCabinet = 9;
/** The slot the device's footswitch chose during the drag where neither row of the swap is current. */
constexpr int elsewhere = 5;
/** Two slots an earlier swap exchanges, so that the device has an answer to repeat. */
constexpr int spareA = 10, spareB = 11;

enum class Current { source, target, neither };
/** `lost`: the device takes the swap and its answer is lost; `dropped`: the swap itself is lost,
    and nothing answers. */
enum class Answer { onTime, afterWait, lost, dropped, garbled, stale, chosen, chosenAfter };
/** The edits of the current preset: those the program sends live, the name typed in the toolbar
    (Borel keeps it for the Save) and a block switched off. */
enum class Edit { control, chain, tempo, pedal, footswitch, silent, masterVolume, irName, name, blockOff, ampOff };

const char* nameOf (Current c) { return c == Current::source ? "currentSource" : c == Current::target ? "currentTarget" : "currentNeither"; }
const char* nameOf (Answer a)
{
    switch (a)
    {
        case Answer::onTime:    return "onTime";
        case Answer::afterWait: return "afterWait";
        case Answer::lost:      return "lost";
        case Answer::dropped:   return "dropped";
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
        case Edit::ampOff:       return "ampOff";
    }
    return "?";
}

/** Where the cable goes under the swap: before the device takes it, once it took it but before
    its answer left, right after its answer (at the ending's first read: framing A's device
    state, Borel's read-back of the slots), or at the ending's read-back of what the device plays. */
enum class Cut { none, beforeTaken, takenBeforeAnswer, afterAnswer, duringReadBack };

const char* nameOf (Cut c)
{
    switch (c)
    {
        case Cut::none:              return "uncut";
        case Cut::beforeTaken:       return "cutBeforeTaken";
        case Cut::takenBeforeAnswer: return "cutTakenBeforeAnswer";
        case Cut::afterAnswer:       return "cutAfterAnswer";
        case Cut::duringReadBack:    return "cutDuringReadBack";
    }
    return "?";
}

/** One road: which row is current (neither: the device's footswitch chose another preset during
    the drag), what the device does with its current preset, how the swap is answered, the edit
    made before the swap, and whether a Save As onto the current slot follows instead of a Save
    in place; or, for the cut roads, where the cable goes and whether the current preset was
    edited. */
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
    Cut cut = Cut::none;
    bool edited = true;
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
    device behaviour x answer (the swap itself lost, and a choice on the device as the swap
    arrives, among them) x answer form. */
std::vector<Cell> equalPresetCells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
        for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
            for (auto answer : { Answer::onTime, Answer::afterWait, Answer::lost, Answer::dropped, Answer::garbled, Answer::stale, Answer::chosen })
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

/** Every model x current row x device behaviour x cut point, the current preset edited or not. */
std::vector<Cell> cutCells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
        for (auto current : { Current::source, Current::target, Current::neither })
            for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
                for (auto cut : { Cut::beforeTaken, Cut::takenBeforeAnswer, Cut::afterAnswer, Cut::duringReadBack })
                    for (bool edited : { true, false })
                    {
                        Cell c { m, current, how, Answer::onTime };
                        c.cut = cut;
                        c.edited = edited;
                        all.push_back (c);
                    }
    return all;
}

std::string cutName (const ::testing::TestParamInfo<Cell>& info)
{
    const auto& c = info.param;
    return std::string (c.model.name) + "_" + nameOf (c.current) + "_" + lumen::sim::describe (c.how) + "_" + nameOf (c.cut)
         + (c.edited ? "_edited" : "_unedited");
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
    const lumen::sim::SimModelTraits& simRow() const { return *cell().model.sim; }

    void SetUp() override
    {
        SimShellFixture::SetUp();
        presetpanels::registerPresetPanels();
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

    Bytes shownEditBuffer() const
    {
        if (borel())
        {
            // What the window shows, as a Save stores it: a block switched off empty.
            const auto e = UserDataBorel::GetInstancePtr()->storedFormOfEditBuffer();
            return Bytes (e.begin(), e.end());
        }
        return device::framingAMirror (id())->getEditBuffer();
    }

    /** Whether the window shows what the device plays (`played`, its edit buffer). On Borel the
        window keeps the amp's cabinet where the device's amp switched off took it, and a name
        typed in the toolbar reaches the device only with a Save. */
    ::testing::AssertionResult showsWhatTheDevicePlays (const Bytes& played) const
    {
        auto shown = shownEditBuffer(), device = played;
        if (borel())
        {
            if (shown[borelAmp] == 0 && device[borelCabinet] == 0)
                shown[borelCabinet] = 0;
            if (nameTyped() && storedName (shown) == typedName)
                for (auto [at, n] : nameRanges())
                    for (size_t i = at; i < at + n; ++i)
                        shown[i] = device[i] = 0;
        }
        if (shown == device)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window shows another preset than the device plays";
    }

    /** Whether the cell typed a name that Borel keeps for the Save. */
    bool nameTyped() const { return borel() && cell().edit == Edit::name; }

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

    /** The chain order, as its drag rearranges it: the stored order (every place of the chain)
        with its first place exchanged with the next one that holds another block, the routing
        as it stands. */
    void editChain()
    {
        const auto& t = *cell().model.row;
        const auto scene = device::framingAMirror (id())->getCurrentSceneBytes();
        ASSERT_GE ((int) scene.size(), t.scene.chainOrder + t.chainLength);
        std::vector<uint8_t> order (scene.begin() + t.scene.chainOrder, scene.begin() + t.scene.chainOrder + t.chainLength);
        for (size_t i = 1; i < order.size(); ++i)
            if (order[i] != order[0])
            {
                std::swap (order[0], order[i]);
                break;
            }
        auto& editing = *model().editing();
        const int flags = editing.routingFlags();
        ASSERT_TRUE (editing.applyChain (order, flags & 1, (flags >> 1) & 1));
    }

    /** The tempo, as the toolbar's field takes it (another one where the preset holds it). */
    void editTempo()
    {
        const auto before = sim->getState().editBuffer;
        model().toolbar().setTempo ("100");
        settle();
        if (sim->getState().editBuffer == before)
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
            case Edit::ampOff:       model().editing()->switchBlock ((int) borelAmp, false); break;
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
        for (int s = 0; s < simRow().scenesPerPreset; ++s)
            ranges.push_back ({ (size_t) (s * simRow().sceneSize + simRow().nameOffset), (size_t) simRow().nameLength });
        return ranges;
    }

    std::string storedName (const Bytes& preset) const
    {
        if (borel())
            return lumen::sim::borel::presetName (preset);
        std::string s;
        for (int i = 0; i < simRow().nameLength && preset[(size_t) (simRow().nameOffset + i)] != 0; ++i)
            s += (char) preset[(size_t) (simRow().nameOffset + i)];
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
        ASSERT_TRUE (pumpUntil ([] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 30000)) << sim->dumpLog();
        settle();
    }

    /** Sets the swap's answer as the cell has it (after the stale answer's earlier swap);
        `chosen` is the preset the device's user chooses as the swap arrives. */
    void arrangeAnswer (int chosen)
    {
        switch (cell().answer)
        {
            case Answer::onTime:    break;
            case Answer::afterWait: sim->setFault (SimRequest::swap, SimFault::afterNext (1)); break;
            case Answer::lost:      sim->setFault (SimRequest::swap, SimFault::unanswered (1)); break;
            case Answer::dropped:   sim->setFault (SimRequest::swap, SimFault::silence (1)); break;
            // Byte 7 names the target slot of framing A's answer and the command of Borel's echo.
            case Answer::garbled:   sim->setFault (SimRequest::swap, SimFault::corrupt (7, 1)); break;
            case Answer::stale:     sim->setFault (SimRequest::swap, SimFault::stale (1)); break;
            case Answer::chosen:    sim->setFault (SimRequest::swap, SimFault::choose (chosen)); break;
            case Answer::chosenAfter: sim->setFault (SimRequest::swap, SimFault::chooseAfter (chosen)); break;
        }
    }

    void run();
    void runCut();

    /** An earlier swap of two spare rows, whose answer the device keeps to repeat. */
    void leaveAStaleAnswer()
    {
        side().swap (spareA, spareB);
        settle();
    }

    /** Makes the swap's current row current: the press on the dragged row, or (the current row
        neither) the device's footswitch choosing `current` while the row was dragged. */
    void standOn (int current)
    {
        ASSERT_TRUE (side().select (source) || side().currentSlot() == source);
        settle();
        if (current != source)
        {
            sim->choosePreset (current);
            ASSERT_TRUE (pumpUntil ([this, current] { return side().currentSlot() == current; }, 30000)) << sim->dumpLog (20);
            settle();
        }
        ASSERT_EQ (sim->getState().currentPreset(), current);
    }
};

void SwapCells::run()
{
    const int current = cell().current == Current::source ? source : cell().current == Current::target ? target : elsewhere;
    if (cell().answer == Answer::stale)
        leaveAStaleAnswer();
    standOn (current);
    if (HasFatalFailure())
        return;

    const auto unedited = sim->getState();
    makeEdit();
    const bool nameKeptForSave = borel() && cell().edit == Edit::name;
    if (! nameKeptForSave)
        ASSERT_NE (sim->getState().editBuffer, unedited.editBuffer) << "the edit reached the device" << sim->dumpLog (20);
    const auto before = sim->getState();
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
        const auto s = sim->getState();
        EXPECT_EQ (side().currentSlot(), s.currentPreset()) << "program and device stand on one slot" << sim->dumpLog (40);
        EXPECT_TRUE (showsWhatTheDevicePlays (s.editBuffer));
    }

    const int hintsAtSave = hints->texts.size();
    if (cell().saveAs)
        saveAsOntoCurrent();
    else
        pressSave();
    if (HasFatalFailure())
        return;

    const auto now = sim->getState();
    // The hints that tell the user the unsaved edit did not go with the preset. "Operation
    // Uncertain" is not one: it says the device may not have taken a write. An edit the device's
    // own user dropped by choosing another preset is gone as it is on the device itself.
    bool told = cell().answer == Answer::chosen || cell().answer == Answer::chosenAfter;
    for (auto* key : { "Swap Drops Edit" })
        told = told || hints->shown (key, hintsBefore);
    const bool savedShown = hints->shown ("Saved Preset Successfully", hintsAtSave);
    const auto log = [&] { return "\nhints: " + hints->texts.joinIntoString (" | ") + "\n" + sim->dumpLog (60); };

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
    const bool editUnsaved = ! savedShown && isEdited (now.editBuffer) && isEdited (shownEditBuffer());
    EXPECT_TRUE (editStored || uneditedStored || ! othersKept)
        << "the current preset (slot " << current << ") is on no slot, with its edit or without" << log();
    EXPECT_TRUE (editStored || editUnsaved || told || ! uneditedStored) << "the edit was lost without a word" << log();

    // Program and device stand on one slot with one edit buffer.
    EXPECT_EQ (side().currentSlot(), now.currentPreset()) << log();
    EXPECT_TRUE (showsWhatTheDevicePlays (now.editBuffer)) << log();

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

void SwapCells::runCut()
{
    const int current = cell().current == Current::source ? source : cell().current == Current::target ? target : elsewhere;
    standOn (current);
    if (HasFatalFailure())
        return;
    if (cell().edited)
    {
        makeEdit();
        ASSERT_NE (sim->getState().editBuffer, sim->getState().presets[(size_t) current]) << "the edit reached the device";
    }
    const auto before = sim->getState();
    ASSERT_NE (before.presets[(size_t) source], before.presets[(size_t) target]);
    ASSERT_EQ (shownEditBuffer(), before.editBuffer);
    const int hintsBefore = hints->texts.size();

    switch (cell().cut)
    {
        case Cut::none:              break;
        case Cut::beforeTaken:       sim->setFault (SimRequest::swap, SimFault::unplugAfter (0)); break;
        case Cut::takenBeforeAnswer: sim->setFault (SimRequest::swap, SimFault::unplugAfterTaking (0)); break;
        // The first request the answer leads to: where the device stands (framing A), the
        // slots read back (Borel, whose echo names none).
        case Cut::afterAnswer:       sim->setFault (borel() ? SimRequest::presetRead : SimRequest::deviceStateRead, SimFault::unplugAfter (0)); break;
        case Cut::duringReadBack:    sim->setFault (SimRequest::currentPresetRead, SimFault::unplugAfter (0)); break;
    }
    side().swap (source, target);
    const auto& ops = device::operationsFor (id());
    ASSERT_TRUE (pumpUntil ([this] { return ! window->isConnected(); }, 30000)) << "the cable never went" << sim->dumpLog (40);
    ASSERT_TRUE (pumpUntil ([&ops] { return ! ops.busy(); }, 30000));
    ASSERT_TRUE (lumen::test::drainMessageThread());
    const auto cutState = sim->getState();
    sim->clearFaults();
    sim->replug();
    ASSERT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog (40);

    // The card tells what the swap left; the user reads it and closes it.
    auto* common = CommonCode::GetInstancePtr();
    ASSERT_TRUE (pumpUntil ([common] { return common->getCutNewsPanel() != nullptr && common->getCutNewsPanel()->isVisible(); }, 30000))
        << "nothing told" << sim->dumpLog (40);
    settle();
    if (HasFatalFailure())
        return;
    const auto exchanged = cutState.presets[(size_t) source] == before.presets[(size_t) target];
    EXPECT_TRUE (common->getCutNewsPanel()->getTextLabel().getText().contains (
        juce::translate (exchanged ? "The device holds the change: it took effect." : "The device holds what it held before: nothing was changed.")))
        << common->getCutNewsPanel()->getTextLabel().getText();
    common->getCutNewsPanel()->getOkButton().triggerClick();
    settle();
    if (HasFatalFailure())
        return;

    const auto atSave = sim->getState();
    const auto log = [&] { return "\nhints: " + hints->texts.joinIntoString (" | ") + "\n" + sim->dumpLog (60); };
    {
        SCOPED_TRACE ("after the reconnect");
        EXPECT_EQ (side().currentSlot(), atSave.currentPreset()) << "program and device stand on one slot" << log();
        EXPECT_EQ (shownEditBuffer(), atSave.editBuffer) << "the window shows what the device plays" << log();
        // The edit made before the swap is on the device's edit buffer, or the user was told it
        // did not go with the preset.
        if (cell().edited && exchanged == false)
            EXPECT_EQ (atSave.editBuffer, before.editBuffer) << "the swap did not happen: the edit is where it was" << log();
        if (cell().edited && exchanged && cell().current != Current::neither)
            EXPECT_TRUE (atSave.editBuffer == before.editBuffer || hints->shown ("Swap Drops Edit", hintsBefore))
                << "the moved preset lost its edit without a word" << log();
    }

    const int hintsAtSave = hints->texts.size();
    juce::takeLongestVirtualInputDelayMs();
    pressSave();
    if (HasFatalFailure())
        return;
    // The program took an answer only after the link's wait for it had ended (a loaded machine):
    // the link gave the save's write up for unanswered although the device took it.
    const bool saveOutran = juce::takeLongestVirtualInputDelayMs() >= 0.9 * lumen::test::deviceMs (1000);
    const auto now = sim->getState();
    auto* saveAs = window->getToolbarPanel (shell::ToolbarPanel::saveAs);
    const bool opensSaveAs = saveAs != nullptr && saveAs->isShowing();
    const bool savedShown = hints->shown ("Saved Preset Successfully", hintsAtSave);

    // The Save writes in place exactly where the device stands on the preset the window edits:
    // the slot it stands on holds the preset the user was editing (moved there or not), or what
    // the device plays, unedited.
    const int at = atSave.currentPreset();
    const bool standsOnEdited = at >= 0 && (atSave.presets[(size_t) at] == before.presets[(size_t) current] || atSave.presets[(size_t) at] == atSave.editBuffer);
    std::vector<int> written;
    for (size_t slot = 0; slot < now.presets.size(); ++slot)
        if (now.presets[slot] != atSave.presets[slot])
            written.push_back ((int) slot);
    if (standsOnEdited)
    {
        EXPECT_FALSE (opensSaveAs) << "the device stands on the preset the window edits: the Save saves there" << log();
        EXPECT_TRUE (written.empty() || (written.size() == 1 && written[0] == at)) << "the Save wrote elsewhere" << log();
        EXPECT_EQ (now.presets[(size_t) at], atSave.editBuffer) << "the slot holds what the window showed" << log();
        EXPECT_TRUE (savedShown || saveOutran) << log();
    }
    else
    {
        EXPECT_TRUE (written.empty()) << "the Save wrote over slot " << (written.empty() ? -1 : written[0]) << ", which holds another preset" << log();
        EXPECT_TRUE (opensSaveAs) << "the Save neither saved nor asked for a slot" << log();
        EXPECT_FALSE (savedShown) << log();
    }

    // Every preset stored before the swap is on some slot: the current one with its edit or
    // without.
    auto held = now.presets;
    for (size_t slot = 0; slot < before.presets.size(); ++slot)
    {
        const bool isCurrent = (int) slot == current;
        auto found = std::find (held.begin(), held.end(), before.presets[slot]);
        if (found == held.end() && isCurrent)
            found = std::find (held.begin(), held.end(), before.editBuffer);
        if (found == held.end())
            ADD_FAILURE() << "the preset that was on slot " << slot << " is on no slot" << log();
        else
            held.erase (found);
    }
    EXPECT_EQ (side().currentSlot(), now.currentPreset()) << log();
    EXPECT_EQ (shownEditBuffer(), now.editBuffer) << "the window shows what the device plays" << log();
}

class SwapRoadCells : public SwapCells
{
};
class CutSwapCells : public SwapCells
{
};

TEST_P (CutSwapCells, TheReconnectEndsTheSwapAndTheSaveWritesNoOtherPreset)
{
    runCut();
}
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

//==============================================================================
// Borel keeps beyond the device's bytes the model of a block switched off in the editor, the
// amp's cabinet while the amp is off, and the name typed in the toolbar; the IR name is a live
// edit beside them. Each of them on every swap road the device can give (answered on time, after
// the link's wait, never, by a stale repeat, or behind a preset the device's user chose), the
// current row being the dragged one or the one dropped on, under every way the device treats its
// current preset in a swap, then a Save. Judged from the simulated device's stores: the preset
// stored afterwards is the one stored before with the edit as the editor kept it (a block
// switched off stored empty and its model back when switched on again, the amp off with its
// cabinet, the typed name), unless the device's user chose another preset meanwhile; no preset
// is lost, and "saved" shows only where the device stores what the window shows.

/** The Borel cells: an edit kind x current row x the device's behaviour x swap road. */
std::vector<Cell> keptCells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
        if (m.row == nullptr)
            for (auto edit : { Edit::ampOff, Edit::blockOff, Edit::name, Edit::irName })
                for (auto current : { Current::source, Current::target })
                    for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
                        for (auto answer : { Answer::onTime, Answer::afterWait, Answer::lost, Answer::stale, Answer::chosen })
                            all.push_back ({ m, current, how, answer, edit });
    return all;
}

std::string keptName (const ::testing::TestParamInfo<Cell>& info)
{
    const auto& c = info.param;
    return std::string (c.model.name) + "_kept_" + nameOf (c.edit) + "_" + nameOf (c.current) + "_" + lumen::sim::describe (c.how) + "_"
           + nameOf (c.answer);
}

class BorelKeptEditCells : public SwapCells
{
protected:
    /** The block switched off by the blockOff cells: the effect block, which holds a model in
        both slots of the swap, as the amp holds one with a cabinet. */
    static constexpr size_t block = 2;

    void SetUp() override
    {
        SimShellFixture::SetUp();
        presetpanels::registerPresetPanels();
        auto made = cell().model.makeDevice();
        auto behaviour = made->getBehaviour();
        behaviour.onSwapCurrent = cell().how;
        made->setBehaviour (behaviour);
        made->withState ([] (lumen::sim::SimDeviceState& s) {
            for (int slot : { source, target })
            {
                auto& p = s.presets[(size_t) slot];
                p[block] = (uint8_t) (slot == source ? 1 : 2);
                p[borelAmp] = (uint8_t) (slot == source ? 7 : 5);
                p[borelCabinet] = (uint8_t) (slot == source ? 7 : 4);
            }
        });
        plugIn (std::move (made), id());
        hints = std::make_unique<HintRecorder> (window->getMagnifier());
    }

    void runKept();
};

void BorelKeptEditCells::runKept()
{
    const int current = cell().current == Current::source ? source : target;
    if (cell().answer == Answer::stale)
        leaveAStaleAnswer();
    standOn (current);
    if (HasFatalFailure())
        return;
    auto& editing = *model().editing();

    // The preset as stored, and as a Save after the edit stores it.
    const auto stored = sim->getState().presets[(size_t) current];
    if (cell().edit == Edit::blockOff)
        editing.switchBlock ((int) block, false);
    else
        makeEdit();
    settle();
    auto edited = stored;
    switch (cell().edit)
    {
        case Edit::ampOff:   edited[borelAmp] = 0; break;
        case Edit::blockOff: edited[block] = 0; break;
        case Edit::irName:
        {
            // As the device plays it after the live write.
            const auto playing = sim->getState().editBuffer;
            const size_t at = lumen::sim::borel::irNameLengthByte;
            ASSERT_NE (Bytes (playing.begin() + (long) at, playing.begin() + (long) at + 11), Bytes (stored.begin() + (long) at, stored.begin() + (long) at + 11));
            std::copy (playing.begin() + (long) at, playing.begin() + (long) at + 11, edited.begin() + (long) at);
            break;
        }
        default: break;
    }
    const auto isEdited = [&] (const Bytes& p) { return cell().edit == Edit::name ? sameButName (p, edited, typedName) : p == edited; };
    const auto before = sim->getState();
    const int hintsBefore = hints->texts.size();

    arrangeAnswer (current == source ? target : source);
    side().swap (source, target);
    settle();
    const bool chosen = cell().answer == Answer::chosen;
    const auto log = [&] { return "\nhints: " + hints->texts.joinIntoString (" | ") + "\n" + sim->dumpLog (60); };
    {
        SCOPED_TRACE ("after the swap");
        const auto s = sim->getState();
        EXPECT_EQ (side().currentSlot(), s.currentPreset()) << log();
        EXPECT_TRUE (showsWhatTheDevicePlays (s.editBuffer)) << log();
        if (! chosen && cell().edit == Edit::blockOff)
        {
            // The block stays off with its model: switched on, the device plays its model again,
            // and the Save stores the preset as it was.
            EXPECT_EQ (editing.blockUse ((int) block), 1) << "the window shows the block off";
            editing.switchBlock ((int) block, true);
            settle();
            EXPECT_EQ (sim->getState().editBuffer[block], stored[block]) << "switched on with its model" << log();
            edited = stored;
        }
    }

    const int hintsAtSave = hints->texts.size();
    pressSave();
    if (HasFatalFailure())
        return;
    const auto now = sim->getState();
    const bool savedShown = hints->shown ("Saved Preset Successfully", hintsAtSave);

    // No preset is lost: the other one is on one of the two slots, and the current one, edited
    // or (where the device's user chose another meanwhile, which drops the edit and is told) not.
    std::vector<Bytes> held { now.presets[(size_t) source], now.presets[(size_t) target] };
    const int other = current == source ? target : source;
    const auto at = std::find (held.begin(), held.end(), before.presets[(size_t) other]);
    ASSERT_NE (at, held.end()) << "the preset that was on slot " << other << " is on no slot" << log();
    held.erase (at);
    if (chosen)
    {
        EXPECT_TRUE (isEdited (held.front()) || held.front() == stored) << "the current preset is on no slot" << log();
        EXPECT_TRUE (isEdited (held.front()) || hints->texts.size() > hintsBefore) << "the edit was lost without a word" << log();
    }
    else
    {
        EXPECT_TRUE (isEdited (held.front())) << "the preset is stored with its edit as the editor kept it" << log();
        EXPECT_TRUE (savedShown) << log();
    }
    for (size_t slot = 0; slot < now.presets.size(); ++slot)
        if ((int) slot != source && (int) slot != target)
            EXPECT_EQ (now.presets[slot], before.presets[slot]) << "slot " << slot << " changed" << log();

    // "Saved" only where the device stores what the window shows, and plays it.
    EXPECT_EQ (side().currentSlot(), now.currentPreset()) << log();
    EXPECT_TRUE (showsWhatTheDevicePlays (now.editBuffer)) << log();
    if (savedShown)
        EXPECT_EQ (now.presets[(size_t) now.currentPreset()], shownEditBuffer()) << "told saved, but the device stores another preset" << log();
}

TEST_P (BorelKeptEditCells, TheEditorsKeptEditSurvivesTheSwapAndTheSave)
{
    runKept();
}

INSTANTIATE_TEST_SUITE_P (SwapCells, SwapRoadCells, ::testing::ValuesIn (roadCells()), roadName);
INSTANTIATE_TEST_SUITE_P (SwapCells, SwapEditCells, ::testing::ValuesIn (editCells()), editName);
INSTANTIATE_TEST_SUITE_P (SwapCells, CutSwapCells, ::testing::ValuesIn (cutCells()), cutName);
INSTANTIATE_TEST_SUITE_P (SwapCells, BorelKeptEditCells, ::testing::ValuesIn (keptCells()), keptName);

class SwapEqualPresetCells : public SwapCells
{
};

TEST_P (SwapEqualPresetCells, EveryPresetSurvivesUnderItsIR)
{
    run();
}

INSTANTIATE_TEST_SUITE_P (SwapCells, SwapEqualPresetCells, ::testing::ValuesIn (equalPresetCells()), equalName);
} // namespace swaproads

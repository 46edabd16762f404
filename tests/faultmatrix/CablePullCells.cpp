// The cable pulled under every device-changing operation, on every model of the catalogue, at
// every point where what the device holds changes character: after the first message it takes,
// at each boundary between the regions the operation writes, inside a long region, after the
// last; and, for the operations that write a preset in parts, a part lost on both writings and a
// slot stored anew on the device while the cable is out. The cells come from the program's own
// list of operations (Operations::kinds) and what each writes on a model (planOf), so an
// operation added later has cells here, failing until it has a plan and a recipe.
//
// What the user must be told is computed from the simulated device's own state: its ledger of
// what each write changed (before, sent, now), never from the program's read-back. Every cell:
// nothing is told under the connect screen, once the device is back the user gets one message
// that stays (the news of the cut) saying what the device holds, and the program's copy of each
// slot the operation touched is the device's. Each cell runs in the three answer forms.

#include "tests/shell/SimShellFixture.h"
#include "ShellWiring.h"
#include "catalogue/ModelCatalogueData.h"
#include "device/BootPictureDevice.h"
#include "device/CaptureSlotAccess.h"
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "device/SettingsDevice.h"
#include "device/SideListSource.h"
#include "link/ConfigLoader.h"
#include "link/KivMessageManager.h"
#include "link/KivMessageManagerListener.h"
#include "link/VirtualInputDelay.h"
#include "protocol/ProtocolHost.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/FramingB.h"
#include "protocol/framingA/PresetFiles.h"
#include "support/LinkSettle.h"
#include "support/OperationsProbe.h"
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimulatedDevice.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>

namespace cablepull
{
using lumen::sim::SimAnswerForm;
using lumen::sim::SimFault;
using lumen::sim::SimLedger;
using lumen::sim::SimModelTraits;
using lumen::sim::SimRequest;
using lumen::sim::SimStore;
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;
using Holds = device::Operations::Holds;

/** Where an IR upload goes: a preset's own IR or an IR library slot, each empty before; where a
    preset import goes: another slot (none) or the current one (preset), on a device that keeps
    its edit buffer after a write. */
enum class Target { none, preset, library };

//==============================================================================
/** One region of an operation's writes as the device's message tables give it: the request,
    how many messages of it in a row, and where a cut inside it goes (a long region's). */
struct PlanRegion
{
    SimRequest kind;
    int messages = 1;
    int insideAt = 20;
};

using Plan = std::vector<PlanRegion>;

/** What `kind` writes on the model of `t`, in the order the program sends it; nothing when the
    model has no such operation; an empty plan for an operation of the device's own that the
    program sends nothing for (the factory restore). */
std::optional<Plan> planOf (Kind kind, Target target, const SimModelTraits& t, int deviceId)
{
    const bool b = t.framing == lumen::sim::SimFraming::b;
    const int parts = t.presetPartByte ? t.scenesPerPreset : 1;
    const int sampleChunks = t.irSampleCount / 32, curveChunks = (t.irCurvePoints + 63) / 64;
    Plan preset;
    for (int p = 0; p < parts; ++p)
        preset.push_back ({ SimRequest::presetWrite });
    auto then = [] (Plan a, const Plan& more) { a.insert (a.end(), more.begin(), more.end()); return a; };
    // Borel's upload: its start packet, 84 data packets, the total and the final packet.
    const Plan borelUpload { { SimRequest::irSamplesWrite, 87 } };
    // Framing A's upload: the samples, the record naming them, the display curve.
    auto upload = [&] (bool library) {
        Plan p { { library ? SimRequest::librarySamplesWrite : SimRequest::irSamplesWrite, sampleChunks },
                 { library ? SimRequest::libraryRecordWrite : SimRequest::irRecordWrite, 1 } };
        if (! library || t.libraryCurves)
            p.push_back ({ library ? SimRequest::libraryCurveWrite : SimRequest::irCurveWrite, curveChunks });
        return p;
    };
    switch (kind)
    {
        case Kind::save:             return b ? Plan { { SimRequest::presetWrite } } : preset;
        case Kind::saveAs:           return b ? Plan { { SimRequest::presetWrite }, { SimRequest::saveAs } } : then ({ { SimRequest::saveAs } }, preset);
        case Kind::presetImport:
        {
            if (b)
                return Plan { { SimRequest::presetWrite } };
            // The file's IR, with its display curve where the model's files carry one.
            auto ir = upload (false);
            const auto* row = traits::forDeviceId (deviceId);
            if (row == nullptr || ! row->patchFiles.carriesCurve)
                ir.pop_back();
            return then (ir, preset);
        }
        case Kind::allPresetsImport:
        {
            // One run of stored presets, as many as the file carries (known once the program
            // runs: resolvePlan); the cut inside it goes with the sixteenth preset.
            return Plan { { SimRequest::presetWrite, t.presetCount * parts, 15 * parts } };
        }
        case Kind::irUpload:
            if (target == Target::library)
                return t.libraryIrSlots > 0 && ! b ? std::optional<Plan> (upload (true)) : std::nullopt;
            return b ? borelUpload : upload (false);
        case Kind::irApply:          return t.libraryIrSlots > 0 && ! b ? std::optional<Plan> ({ { SimRequest::libraryIrApply } }) : std::nullopt;
        case Kind::irDelete:         return t.libraryIrSlots > 0 && ! b ? std::optional<Plan> ({ { SimRequest::libraryIrDelete } }) : std::nullopt;
        case Kind::irPaste:          return b ? std::nullopt : std::optional<Plan> ({ { SimRequest::irPaste } });
        case Kind::captureUpload:
            if (t.captureSlots <= 0)
                return std::nullopt;
            return Plan { { SimRequest::captureSetInfo }, { SimRequest::captureLoad, (t.captureDataBytes + 135) / 136 } };
        case Kind::captureDelete:    return t.captureSlots > 0 ? std::optional<Plan> ({ { SimRequest::captureDelete } }) : std::nullopt;
        case Kind::presetSwap:       return Plan { { SimRequest::swap } };
        // The copied scene goes with the whole edit buffer, scene by scene.
        case Kind::sceneCopy:
            if (b || t.scenesPerPreset < 2)
                return std::nullopt;
            return Plan (t.scenesPerPreset, PlanRegion { SimRequest::currentPresetWrite });
        case Kind::bootPicture:
            if (t.bootPictureBytes <= 0)
                return std::nullopt;
            return Plan { { SimRequest::bootPicture, (t.bootPictureBytes + 127) / 128 } };
        // Borel sends its USB settings as three of its fixed controls, one settings byte each
        // (the device answers none: a cut just before the last of them, once all have left,
        // cannot be told).
        case Kind::settingsWrite:    return b ? Plan { { SimRequest::controlChange, 3 } } : Plan { { SimRequest::systemSettingsWrite } };
        case Kind::midiMapApply:     return b ? std::nullopt : std::optional<Plan> ({ { SimRequest::ccTableWrite } });
        case Kind::factoryRestore:   return b ? std::nullopt : std::optional<Plan> (Plan {});
    }
    return std::nullopt;
}

/** Where each kind may go: an IR upload into a preset or the IR library, a preset import into
    another slot or the current one; the other kinds where they go. */
std::vector<Target> targetsOf (Kind kind)
{
    if (kind == Kind::irUpload)
        return { Target::preset, Target::library };
    if (kind == Kind::presetImport)
        return { Target::none, Target::preset };
    return { Target::none };
}

int messagesOf (const Plan& plan)
{
    int n = 0;
    for (const auto& r : plan)
        n += r.messages;
    return n;
}

//==============================================================================
/** How the cable goes in a cell. */
enum class Way
{
    pull,            ///< the device vanishes at ledger entry `at`, having taken it or not
    lostTwice,       ///< no cut: the preset's second part is lost on both writings
    storedWhileOut,  ///< cut after the first message; while out, the device's user stores a preset of its own over the slot
    clean,           ///< no cut: the device receives what the plan lists, and holds it
    repeatedAnswer,  ///< no cut: the first message is lost and answered by the device's answer to an earlier one of its kind
    during,          ///< the operation sends nothing: the device vanishes while it runs
    // The device's answer faults, no cut (then a plain Save):
    answerLost,      ///< the first message is taken and its answer lost on the way back
    answerRepeated,  ///< the first message is lost and answered by the device's answer to an earlier one of its kind
    garbled,         ///< the first message is taken and its answer comes with a byte changed
    chosenAfter,     ///< the first message is taken and answered; right after, the device's user chooses another preset
    lostThenChosen,  ///< the first message is lost and answered by an earlier answer of its kind; the device's user
                     ///  chooses another preset before the program reads back what it wrote
    libraryRenewed,  ///< no fault: between two connections an IR library slot took other samples under its name
    laterRepeated,   ///< a later message of a request the operation sends more than once is lost and answered by
                     ///  the device's answer to the one before it (Cell::region, Cell::at: which of them)
    // A write of controllers, which nothing answers (Borel's USB settings), and the read of the
    // settings that follows it:
    controlLost,     ///< a controller is lost (the first of the three, the last of a drag)
    staleRead,       ///< the read is lost and answered by the device's answer to an earlier read
    changedOnDevice, ///< the device's user turns a setting just before the read reaches the device
    cutBeforeRead    ///< the device vanishes as the read reaches it, after every controller
};

/** Whether the cell's device answers wrongly (no cut), the operation followed by a plain Save. */
bool answerFault (Way w)
{
    return w == Way::answerLost || w == Way::answerRepeated || w == Way::garbled || w == Way::chosenAfter || w == Way::lostThenChosen
        || w == Way::libraryRenewed || w == Way::laterRepeated || w == Way::controlLost || w == Way::staleRead
        || w == Way::changedOnDevice;
}

/** Where a cut goes: at a message counted over everything the ledger records, at the first
    message of the n-th region the device is sent (in whatever order the program sends them), or
    at a message inside the first region of a kind. */
enum class Where { entry, regionStart, insideKind };

struct Cell
{
    std::string model;   ///< the catalogue's model, by its simulated device's name
    int deviceId = DEVICE_ID_NONE;
    Kind kind = Kind::save;
    Target target = Target::none;
    Way way = Way::pull;
    std::string cut;     ///< the cut point's name
    Where where = Where::entry;
    int at = 0;          ///< the entry (-1: the last), the region, or the message inside the region
    SimRequest region = SimRequest::unknown;   ///< Where::insideKind: the region's request
    bool taking = false; ///< whether the device takes that message first
    int planIndex = 0;   ///< where the cut falls in the plan's order (one cell per place)
    SimAnswerForm form = SimAnswerForm::standard;
    bool storesOwnForm = false;
    /** The old and the new content are alike where a shortcut would look (one name over other
        samples, byte-equal presets over other IRs, one capture name over another record, a
        settings byte, the first entries of a table, a picture's first chunks, a scene's or a
        preset's name) and differ elsewhere. */
    bool alike = false;
    /** Borel's USB settings sent as a fader drag does, one level after another, instead of the
        three of OK. */
    bool drag = false;
};

std::string cellName (const Cell& c)
{
    auto name = c.model + "_" + device::Operations::nameOf (c.kind)
              + (c.target == Target::preset ? (c.kind == Kind::presetImport ? "ToCurrent" : "ToPreset") : c.target == Target::library ? "ToLibrary" : "")
              + "_" + c.cut + "_"
              + lumen::sim::describe (c.form) + (c.storesOwnForm ? "_ownForm" : "") + (c.alike ? "_alike" : "") + (c.drag ? "_drag" : "");
    for (auto& ch : name)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return name;
}

void PrintTo (const Cell& c, std::ostream* os) { *os << cellName (c); }

/** The cut points of a plan: before the device took anything, after the first message, at each
    boundary between its regions, inside each long region, after the last (each place once). */
std::vector<Cell> cutPoints (Cell base, const Plan& plan, bool partsLost)
{
    std::vector<Cell> out;
    const int total = messagesOf (plan);
    auto add = [&] (std::string name, Where where, int at, int planIndex, bool taking, Way way = Way::pull, SimRequest region = SimRequest::unknown) {
        for (const auto& c : out)
            if (c.way == way && c.planIndex == planIndex && c.taking == taking)
                return;
        auto c = base;
        c.cut = std::move (name);
        c.where = where;
        c.at = at;
        c.region = region;
        c.planIndex = planIndex;
        c.taking = taking;
        c.way = way;
        out.push_back (c);
    };
    if (total == 0)
    {
        add ("during", Where::entry, 0, 0, false, Way::during);
        if (base.kind == Kind::factoryRestore)
            add ("restoredWhileOut", Where::entry, 0, 1, false, Way::during);
        return out;
    }
    add ("clean", Where::entry, 0, -1, false, Way::clean);
    add ("beforeTaken", Where::entry, 0, 0, false);
    if (total > 1)
        add ("afterFirst", Where::entry, 1, 1, false);
    int start = 0;
    for (size_t r = 0; r < plan.size(); ++r)
    {
        if (r > 0)
            add ("atRegion" + std::to_string (r), Where::regionStart, (int) r, start, false);
        if (plan[r].messages > plan[r].insideAt)
        {
            // A run of presets counts its messages; an upload's chunks count within their region.
            if (plan.size() == 1 && base.kind == Kind::allPresetsImport)
                add ("inside", Where::entry, plan[r].insideAt, start + plan[r].insideAt, false);
            else
                add (std::string ("inside_") + lumen::sim::requestName (plan[r].kind), Where::insideKind, plan[r].insideAt,
                     start + plan[r].insideAt, false, Way::pull, plan[r].kind);
        }
        start += plan[r].messages;
    }
    add ("afterLast", Where::entry, -1, total - 1, true);   // the last message, once the plan is resolved
    if (base.kind == Kind::save || base.kind == Kind::saveAs || base.kind == Kind::presetImport)
    {
        add ("storedWhileOut", Where::entry, total > 1 ? 1 : 0, total > 1 ? 1 : 0, false, Way::storedWhileOut);
        if (partsLost)
            add ("partLostTwice", Where::entry, 0, 0, false, Way::lostTwice);
    }
    return out;
}

struct CablePullFaultMatrix;
/** The first IR library slot (on the device) whose IR is (or is not) empty and unlike `unlike`. */
int librarySlot (CablePullFaultMatrix& c, bool empty, const lumen::sim::Bytes& unlike = {});

/** What a cell does for one kind of operation: whether the model has it (from the program's
    facets), what it sets up before the operation (nothing of it is in the ledger), and how it
    starts the operation. */
struct Recipe
{
    std::function<bool (CablePullFaultMatrix&)> has;
    /** Readies the operation; false when it cannot be readied. */
    std::function<bool (CablePullFaultMatrix&)> prepare;
    /** Starts it; false when it did not start. */
    std::function<bool (CablePullFaultMatrix&)> start;
};

const std::map<Kind, Recipe>& recipes();

/** Kinds whose plan is held region by region against the program's own list. */
const std::set<Kind> plannedFromList { Kind::settingsWrite, Kind::midiMapApply, Kind::bootPicture, Kind::sceneCopy, Kind::captureDelete };

/** The cells a kind has beyond the plain ones, where a shortcut of the judgement would look:
    - ownForm: the device stores what it is sent in a form of its own;
    - alikeBlock: what the operation writes is alike what the device held in the bytes a shortcut
      would compare, different elsewhere (the recipe readies that once connected);
    - alikeContent: the old and the new IR, preset or capture content share their names or their
      preset bytes and differ in the rest (makeAlike readies it before the device connects).
    Every kind of Operations::kinds is decided here: a kind added later must say which it has. */
enum class Shortcut { none, ownForm, alikeBlock, alikeContent };

Shortcut shortcutOf (Kind kind)
{
    switch (kind)
    {
        case Kind::save:
        case Kind::allPresetsImport:
            return Shortcut::ownForm;
        case Kind::settingsWrite:
        case Kind::midiMapApply:
        case Kind::sceneCopy:
        case Kind::factoryRestore:
        case Kind::bootPicture:
            return Shortcut::alikeBlock;
        case Kind::saveAs:
        case Kind::irApply:
        case Kind::irPaste:
        case Kind::presetSwap:
        case Kind::captureUpload:
            return Shortcut::alikeContent;
        case Kind::presetImport:
        case Kind::irUpload:
        case Kind::irDelete:
        case Kind::captureDelete:
            return Shortcut::none;
    }
    return Shortcut::none;
}

/** Takes the list of what the operation writes as it starts. */
struct ListTaker final : device::Operations::Listener
{
    explicit ListTaker (device::Operations& o) : ops (o) { ops.addListener (this); }
    ~ListTaker() override { ops.removeListener (this); }
    void operationStarted (Kind) override
    {
        if (taken == nullptr)
            taken = lumen::test::OperationsProbe::writes (ops);
    }
    device::Operations& ops;
    std::shared_ptr<const device::Operations::Writes> taken;
};

/** What the program tells the user while a cell's operation runs and settles: every hint card
    it shows (a card goes after two seconds, sooner than a loaded machine may settle), and the
    notifications its panels turn into words (a pasted IR, the boot picture's end, Borel's
    uploaded IR). */
struct ToldLog final : juce::ComponentListener, juce::KivMessageManagerListener
{
    ToldLog()
    {
        if (auto* host = CommonCode::GetInstancePtr()->getOverlayHost())
            magnifier = host->getMagnifier();
        if (magnifier != nullptr)
            magnifier->addComponentListener (this);
        juce::KivMessageManager::getInstance()->addListener (this);
    }

    ~ToldLog() override
    {
        juce::KivMessageManager::getInstance()->removeListener (this);
        if (magnifier != nullptr)
            magnifier->removeComponentListener (this);
    }

    void componentChildrenChanged (juce::Component& parent) override
    {
        for (auto* child : parent.getChildren())
            if (auto* hint = dynamic_cast<KivHintPanel*> (child))
                if (std::none_of (seen.begin(), seen.end(), [hint] (const auto& s) { return s.getComponent() == hint; }))
                {
                    seen.emplace_back (hint);
                    hints.add (hint->getTextLabel().getText());
                }
    }

    void handleNotification (int id, void*, int) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        posted.insert (id);
    }

    bool wasPosted (int id) const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return posted.count (id) > 0;
    }

    juce::Component::SafePointer<juce::Component> magnifier;
    std::vector<juce::Component::SafePointer<juce::Component>> seen;
    juce::StringArray hints;           ///< in the order shown (message thread)
    mutable std::mutex lock;
    std::set<int> posted;              ///< the bus may be posted to from the MIDI input thread
};

struct CablePullFaultMatrix : SimShellFixture, ::testing::WithParamInterface<Cell>
{
    int slot = -1;     ///< the slot a recipe's operation writes
    int other = -1;    ///< the slot it takes from (a paste's source, a swap's other slot)
    juce::File file;   ///< the file a recipe imports
    std::optional<bool> saved;   ///< what a save's own result said
    std::optional<bool> uploaded;   ///< what an IR or capture upload's own result said
    std::unique_ptr<ToldLog> told;  ///< what the program tells while an answer-fault cell's operation runs
    int editedAtStart = -1;         ///< the slot whose preset the window edited as the operation began

    void SetUp() override
    {
        SimShellFixture::SetUp();
        sim = simulatedDevice (GetParam().model);
        ASSERT_NE (sim, nullptr) << "no simulated device for " << GetParam().model;
        sim->setAnswerForm (GetParam().form);
        auto behaviour = sim->getBehaviour();
        behaviour.storesOwnFlag = GetParam().storesOwnForm;
        // An import into the current slot, on a device that keeps playing its edit buffer.
        if (GetParam().kind == Kind::presetImport && GetParam().target == Target::preset)
            behaviour.afterWrite = lumen::sim::SimReload::none;
        sim->setBehaviour (behaviour);
        if (GetParam().alike)
            sim->withState ([this] (lumen::sim::SimDeviceState& s) { makeAlike (s); });
        // A save as answered wrongly: every preset under an IR of its own, so that the copy's IR
        // shows whether the copy landed.
        if (answerFault (GetParam().way) && GetParam().kind == Kind::saveAs && sim->traits().framing == lumen::sim::SimFraming::a)
            sim->withState ([] (lumen::sim::SimDeviceState& s) {
                for (size_t p = 0; p < s.presetIrs.size() && p < 16; ++p)
                {
                    auto& ir = s.presetIrs[p];
                    std::fill (ir.record.begin(), ir.record.end(), 0);
                    ir.record[0] = 1;
                    const auto name = "OWN IR " + std::to_string (p);
                    std::copy (name.begin(), name.end(), ir.record.begin() + 4);
                    for (size_t i = 0; i < ir.samples.size(); ++i)
                        ir.samples[i] = (float) (0.3 + 0.01 * (double) p) * (float) std::exp (-(double) i / (100.0 + 10.0 * (double) p));
                }
            });
        plugIn (id());
    }

    void TearDown() override
    {
        told.reset();
        SimShellFixture::TearDown();
    }

    /** Whether the cell's fault repeats an earlier answer of the operation's kind (which the
        recipe then gets the device to give first). */
    bool repeatsAnEarlierAnswer() const
    {
        const auto w = GetParam().way;
        return w == Way::repeatedAnswer || w == Way::answerRepeated || w == Way::lostThenChosen;
    }

    /** Between two connections, the IR library slot the Apply takes gets other samples under its
        name (another computer wrote it): the program's copy, trusted by the name, is stale. */
    bool renewLibrarySlot()
    {
        const int s = librarySlot (*this, false);
        if (s < 0)
            return false;
        // The program has read the slot's samples (its copy is the device's) before the device goes.
        if (! pumpUntil ([this, s] { return model().irs()->libraryCache (s).irValid != 0; }, 15000))
            return false;
        sim->unplug();
        if (! pumpUntil ([this] { return ! window->isConnected(); }, 30000))
            return false;
        sim->withState ([s] (lumen::sim::SimDeviceState& st) {
            for (auto& x : st.libraryIrs[(size_t) s].samples)
                x = x * 0.5f + 0.002f;
        });
        sim->replug();
        slot = s;
        return pumpUntil ([this] { return window->isConnected(); }, 30000) && settled()
            && model().irs()->libraryCache (s).irValid != 0;
    }

    /** The request that first reads back what `kind` wrote, where the program reads it back:
        the device's user chooses another preset just before it (Way::lostThenChosen). Every kind
        of Operations::kinds is decided here (nothing: it gets no such cell), so that one added
        later must say which it has. */
    static std::optional<SimRequest> readBackOf (Kind kind, Target target)
    {
        switch (kind)
        {
            case Kind::save:
            case Kind::saveAs:
            case Kind::presetImport:
            case Kind::presetSwap:    return SimRequest::presetRead;
            case Kind::irApply:
            case Kind::irPaste:       return SimRequest::irRecordRead;
            case Kind::irUpload:      return target == Target::library ? SimRequest::libraryRecordRead : SimRequest::irRecordRead;
            case Kind::irDelete:      return SimRequest::libraryRecordRead;
            case Kind::allPresetsImport:
            case Kind::captureUpload:
            case Kind::captureDelete:
            case Kind::sceneCopy:
            case Kind::bootPicture:
            case Kind::settingsWrite:
            case Kind::midiMapApply:
            case Kind::factoryRestore: return std::nullopt;
        }
        return std::nullopt;
    }

    /** A user slot the device's user may choose: none the operation names, nor the current one. */
    int slotToChoose() const
    {
        const int current = sim->getState().currentPreset();
        for (int s : { 6, 7, 5, 8, 9, 2 })
            if (s != current && s != slot && s != other && library().isUserSlot (s))
                return s;
        return -1;
    }

    /** After an operation the device answered wrongly: nothing told as done that the device does
        not hold; after the device's own choice of a preset nothing written where the operation
        had not written before it; every preset the operation did not aim at still on some slot;
        the program's copies the device's; then a plain Save goes into the slot the device plays
        and nowhere else. `chosenAt`: how many writes the device had received when its user chose
        (-1: no choice). */
    void expectAnswerFaultEndsRight (int chosenAt)
    {
        const auto ledger = sim->ledger();
        const auto now = sim->getState();
        const auto finding = ledger.judge (now, true);
        SCOPED_TRACE ("the device holds: " + std::string (describe (finding)) + "\n" + ledger.dump());
        const bool success = holdsAsSent (ledger, now);
        if (toldDone())
            EXPECT_TRUE (success) << "told done; hints: " << (told != nullptr ? told->hints.joinIntoString (" | ").toStdString() : std::string())
                                  << "\n" << sim->dumpLog (60);

        // Where the operation aimed: the slots it wrote before the device's user chose (a preset
        // with its IR, an IR library slot, a capture slot; an import of every preset aims at all).
        using SK = SimStore::Kind;
        const auto placeOf = [] (const SimStore& store) {
            switch (store.kind)
            {
                case SK::preset: case SK::presetIrRecord: case SK::presetIrSamples: case SK::presetIrCurve: return std::pair (0, store.slot);
                case SK::libraryIrRecord: case SK::libraryIrSamples: case SK::libraryIrCurve:              return std::pair (1, store.slot);
                case SK::captureInfo: case SK::captureData:                                              return std::pair (2, store.slot);
                default:                                                                                 return std::pair (3, 0);
            }
        };
        std::set<std::pair<int, int>> aimed;
        const bool aimsAtAll = GetParam().kind == Kind::allPresetsImport;
        const auto& entries = ledger.entries();
        for (size_t i = 0; i < entries.size(); ++i)
            for (const auto& store : entries[i].stores)
            {
                if (chosenAt < 0 || (int) i < chosenAt || aimsAtAll)
                    aimed.insert (placeOf (store));
                else if (entries[i].taken)
                    EXPECT_TRUE (aimed.count (placeOf (store)) > 0) << describe (store) << " written after the device's user chose another preset";
            }
        for (size_t s = 0; s < ledger.before().presets.size(); ++s)
            if (aimed.count ({ 0, (int) s }) == 0)
                EXPECT_NE (std::find (now.presets.begin(), now.presets.end(), ledger.before().presets[s]), now.presets.end())
                    << "preset " << s << ", not aimed at, is on no slot";

        expectProgramHoldsWhatTheDeviceHolds (ledger);
        if (GetParam().kind == Kind::irApply && slot >= 0)
        {
            const auto cache = model().irs()->libraryCache (slot);
            if (cache.irValid != 0)
                EXPECT_TRUE (std::equal (now.libraryIrs[(size_t) slot].samples.begin(), now.libraryIrs[(size_t) slot].samples.end(), cache.irData.begin()))
                    << "the program's copy of IR library slot " << slot << " holds other samples";
        }
        if (! borel())
            EXPECT_EQ (mirror()->getCurrentPresetSlot(), now.currentPreset()) << "the program follows the device";

        // A plain Save of an edit made on the device.
        const int current = library().currentSlot();
        if (! library().isUserSlot (current) || ! library().savesInPlace (current))
            return;
        editOnDevice();
        ASSERT_TRUE (settled());
        sim->startLedger();
        const int plays = sim->getState().currentPreset();
        std::optional<bool> plain;
        ASSERT_TRUE (library().save (library().currentSlot(), false, {}, [&plain] (writecheck::Ending e) { plain = e == writecheck::Ending::done; }));
        ASSERT_TRUE (pumpUntil ([&plain] { return plain.has_value(); }, 30000)) << sim->dumpLog();
        ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 30000));
        ASSERT_TRUE (settled());
        const auto saveLedger = sim->ledger();
        for (const auto& e : saveLedger.entries())
            for (const auto& store : e.stores)
                if (store.kind == SimStore::Kind::preset)
                    EXPECT_EQ (store.slot, plays) << "the Save writes only into the slot the device plays";
        if (*plain)
            EXPECT_EQ (saveLedger.judge (sim->getState(), true), SimLedger::Finding::asSent) << "the Save told done";
    }

    /** Whether the device holds what the operation sent, as far as it can be known: every store
        as sent; where a message wrote only stores the device never reports (a capture's
        filters, the boot picture, an IR curve the model only writes), which leaves the whole
        unknowable, every store of the operation it does report (the capture's info record, the
        IR's record and samples). */
    bool holdsAsSent (const SimLedger& ledger, const lumen::sim::SimDeviceState& now) const
    {
        const auto finding = ledger.judge (now, true);
        const auto touched = ledger.touched();
        return finding == SimLedger::Finding::asSent
            || (finding == SimLedger::Finding::unreadable && std::all_of (touched.begin(), touched.end(), [&] (const SimStore& s) {
                    return ! readable (s, traits()) || storeBytes (now, s) == storeBytes (ledger.sent(), s);
                }));
    }

    /** Whether the program told the user that the cell's operation ended well, from what it
        showed while the operation ran (told) and what it handed back. A success hint counts for
        every kind; besides, each kind tells in its own way. A doubt is the news or any hint but
        a success's ("Swap Drops Edit" tells a swap that went, its edit left behind). */
    bool toldDone() const
    {
        const juce::StringArray successes { juce::translate ("Saved Preset Successfully"), juce::translate ("Load Preset Successfully"),
                                            juce::translate ("IR Update Successfully"), juce::translate ("Paste IR Successfully"),
                                            juce::translate ("Picture Successfully"), juce::translate ("Swap Drops Edit") };
        auto hints = told != nullptr ? told->hints : juce::StringArray();
        if (const auto onScreen = hintShown(); onScreen.isNotEmpty() && hints[hints.size() - 1] != onScreen)
            hints.add (onScreen);
        bool doubt = news() != nullptr;
        for (const auto& hint : hints)
        {
            if (successes.contains (hint))
                return true;
            doubt = true;
        }
        const auto posted = [this] (int id) { return told != nullptr && told->wasPosted (id); };
        switch (GetParam().kind)
        {
            // A save and an upload hand their result back, which their panels tell ("Saved
            // Preset Successfully", "IR Update Successfully", "The capture NAME is loaded.");
            // Borel's cabinet chooser tells its upload from NOTIFY_PRESET_IR_UPLOADED.
            case Kind::save:
            case Kind::saveAs:
                return saved.value_or (false);
            case Kind::irUpload:
                return uploaded.value_or (false) || (borel() && posted (NOTIFY_PRESET_IR_UPLOADED));
            case Kind::captureUpload:
                return uploaded.value_or (false);
            // An import shows "Load Preset Successfully" (a hint, above); an import of all
            // presets leaves its progress card standing at "Finished".
            case Kind::presetImport:
                return false;
            case Kind::allPresetsImport:
            {
                auto* progress = dynamic_cast<KivPresetProgressPanel*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel());
                return progress != nullptr && progress->isFinished();
            }
            // The paste panel tells "Paste IR Successfully" on NOTIFY_IR_PASTED, the boot picture
            // panel "Picture Successfully" on NOTIFY_BOOT_PICTURE_DONE.
            case Kind::irPaste:
                return posted (NOTIFY_IR_PASTED);
            case Kind::bootPicture:
                return posted (NOTIFY_BOOT_PICTURE_DONE);
            // A scene copy makes the copy current in the preset it copied in: the window shows
            // the target scene of the preset it edited.
            case Kind::sceneCopy:
                return ! doubt && library().currentSlot() == editedAtStart && mirror()->getCurrentSceneIndex() == slot;
            // These tell nothing when done: ending without a doubt is their success.
            case Kind::irApply:
            case Kind::irDelete:
            case Kind::captureDelete:
            case Kind::presetSwap:
            case Kind::settingsWrite:
            case Kind::midiMapApply:
                return ! doubt;
            // The device's own, which the program sends nothing for (no answer to fault): its
            // end is the restore panel's.
            case Kind::factoryRestore:
                return false;
        }
        return false;
    }

    /** An operation that starts without a result to hand back runs, or has sent its writes already. */
    bool startedOrSent() const { return operations().busy() || ! sim->ledger().entries().empty(); }

    int id() const { return GetParam().deviceId; }
    bool borel() const { return id() == DEVICE_ID_BOREL; }
    device::ModelDevice& model() const { return *device::forId (id()); }
    device::PresetLibrary& library() const { return model().presets(); }
    UserDataFramingA* mirror() const { return device::framingAMirror (id()); }
    const SimModelTraits& traits() const { return sim->traits(); }

    /** The slots of a cell whose contents are alike (makeAlike): the preset made current, the
        slot an operation writes and the slot it takes from. */
    static constexpr int alikeCurrent = 3, alikeTarget = 5, alikeSwapA = 4, alikeSwapB = 6;

    /** Readies the device of an "alike" cell (before it connects, so that the program reads what
        it holds as it would any device): the content the operation replaces and the content it
        writes share their names, or their preset bytes, and differ in the rest. */
    void makeAlike (lumen::sim::SimDeviceState& s) const
    {
        using lumen::sim::SimIr;
        const auto& t = sim->traits();
        const auto kind = GetParam().kind;
        if (shortcutOf (kind) != Shortcut::alikeContent)
            return;   // the other kinds ready their content once connected (their recipes)
        lumen::sim::selectPreset (s, t, alikeCurrent);
        // An IR under a name of its own (crc word 1), where the slot holds none.
        const auto named = [] (SimIr& ir, const char* name, float scale) {
            if (ir.crc() != 0)
                return;
            std::fill (ir.record.begin(), ir.record.end(), 0);
            ir.record[0] = 1;
            std::copy (name, name + std::strlen (name), ir.record.begin() + 4);
            for (size_t i = 0; i < ir.samples.size(); ++i)
                ir.samples[i] = scale * (float) std::sin ((double) i * 0.07) * (float) std::exp (-(double) i / 300.0);
        };
        // `ir` takes `like`'s record and keeps samples unlike its.
        const auto sameNameOtherSamples = [] (SimIr& ir, const SimIr& like) {
            ir.record = like.record;
            if (ir.samples == like.samples)
                for (auto& x : ir.samples)
                    x = x * 0.5f + 0.01f;
        };
        // Two slots' IRs that differ in record and samples.
        const auto unlike = [&named] (SimIr& a, SimIr& b) {
            named (a, "ALIKE IR A", 0.4f);
            named (b, "ALIKE IR B", 0.3f);
            if (a.record == b.record)
                b.record[4] = (uint8_t) (b.record[4] == 'Z' ? 'Y' : 'Z');
            if (a.samples == b.samples)
                for (auto& x : b.samples)
                    x = x * 0.5f - 0.01f;
        };
        switch (GetParam().kind)
        {
            // The save as goes onto a slot holding the current preset byte for byte, under another IR.
            case Kind::saveAs:
                s.presets[(size_t) alikeTarget] = s.presets[(size_t) alikeCurrent];
                unlike (s.presetIrs[(size_t) alikeCurrent], s.presetIrs[(size_t) alikeTarget]);
                break;
            // The library slot applied holds the current preset's IR name over other samples.
            case Kind::irApply:
                named (s.presetIrs[(size_t) alikeCurrent], "ALIKE IR", 0.4f);
                if (! s.libraryIrs.empty())
                    sameNameOtherSamples (s.libraryIrs[0], s.presetIrs[(size_t) alikeCurrent]);
                break;
            // The paste's target holds the source's IR name over other samples.
            case Kind::irPaste:
                named (s.presetIrs[(size_t) alikeCurrent], "ALIKE IR", 0.4f);
                sameNameOtherSamples (s.presetIrs[(size_t) alikeTarget], s.presetIrs[(size_t) alikeCurrent]);
                break;
            // Two byte-equal presets under different IRs.
            case Kind::presetSwap:
                s.presets[(size_t) alikeSwapB] = s.presets[(size_t) alikeSwapA];
                unlike (s.presetIrs[(size_t) alikeSwapA], s.presetIrs[(size_t) alikeSwapB]);
                break;
            // The capture re-uploaded keeps the slot's name; its record differs beyond it.
            case Kind::captureUpload:
                if (! s.captures.empty() && s.captures[0].name().empty())
                {
                    const char* name = "ALIKE CAPTURE";
                    std::copy (name, name + std::strlen (name), s.captures[0].info.begin());
                }
                break;
            default: break;
        }
    }

    /** A user slot whose stored preset (on the device) differs from `other`'s, and that is not `other`. */
    int userSlotUnlike (int other) const
    {
        const auto state = sim->getState();
        for (int s = 0; s < library().presetCount(); ++s)
            if (s != other && library().isUserSlot (s) && (other < 0 || state.presets[(size_t) s] != state.presets[(size_t) other]))
                return s;
        return -1;
    }

    /** Makes a user slot current. */
    bool onUserSlot (int s = 3)
    {
        if (library().isUserSlot (library().currentSlot()))
            return true;
        return library().recall (s, PresetRecallOrigin::toolbarList) && settled();
    }

    /** An edit of the current preset made on the device, which the program follows: in its
        second scene, where the model has scenes (the part a lost part loses). */
    void editOnDevice()
    {
        if (borel())
        {
            auto& m = KivMidiTransmissionBorel::GetInstancePtr()->mirror;
            const uint8_t value = (uint8_t) ((m.getEditBuffer()[13] + 17) % 100);
            static_cast<lumen::sim::SimulatedBorel&> (*sim).turnKnob (12, value);
            ASSERT_TRUE (pumpUntil ([&] { return m.getEditBuffer()[13] == value; }, 3000));
            return;
        }
        if (traits().scenesPerPreset >= 2 && traits().presetPartByte && mirror()->getCurrentSceneIndex() != 1)
        {
            sim->chooseScene (1);
            ASSERT_TRUE (pumpUntil ([this] { return mirror()->getCurrentSceneIndex() == 1; }, 3000));
            ASSERT_TRUE (settled());
        }
        const int cc = mirror()->getCurrentPresetMidiCC (MODULE_AMP, 0);
        const auto table = sim->getState().ccTable;
        const auto entry = std::find (table.begin(), table.end(), cc);
        ASSERT_NE (entry, table.end());
        const auto value = (uint8_t) ((mirror()->getCurrentPresetMidiCCValue ((uint8_t) cc, true) + 17) % 100);
        sim->turnControl ((int) (entry - table.begin()), value);
        ASSERT_TRUE (pumpUntil ([this] { return model().editing()->presetEdited(); }, 3000));
    }

    /** An IR file's content: a decaying tone unlike any the device holds. */
    static LocalIRRecord fileIR (const char* name)
    {
        LocalIRRecord ir;
        ir.irValid = 1;
        std::copy (name, name + std::strlen (name), ir.irName.begin());
        for (size_t i = 0; i < ir.irData.size(); ++i)
            ir.irData[i] = (float) (0.5 * std::exp (-(double) i / 200.0) * std::sin ((double) i * 0.3));
        for (size_t i = 0; i < ir.irCurve.size(); ++i)
            ir.irCurve[i] = (int16_t) (i % 97);
        return ir;
    }

    /** A one-preset file carrying another slot's preset (and, for framing A, an IR of its own). */
    juce::File presetFile (int from)
    {
        const auto f = files.dir.getChildFile ("one" + library().filePattern().fromFirstOccurrenceOf ("*", false, false));
        if (borel())
        {
            const auto bytes = library().presetFileBytes (from);
            return bytes.getSize() > 0 && f.replaceWithData (bytes.getData(), bytes.getSize()) ? f : juce::File();
        }
        const auto record = presetfile::recordBytes (mirror()->traits, from, sim->getState().presets[(size_t) from], fileIR ("CUTFILEIR"));
        return f.replaceWithData (record.data(), record.size()) ? f : juce::File();
    }

    /** An all-presets file whose every preset is another slot's (so each differs from what its
        slot holds), for the model's own file format. */
    juce::File allPresetsFile()
    {
        const int slots = library().allPresetsFileSlots();
        const auto state = sim->getState();
        if (borel())
        {
            std::vector<borelfile::Record> records;
            for (int s = 0; s < borelfile::userSlots; ++s)
            {
                framingB::Preset other {};
                const auto& p = state.presets[(size_t) ((s + 1) % slots)];
                std::copy (p.begin(), p.begin() + (std::ptrdiff_t) std::min (p.size(), other.size()), other.begin());
                records.push_back (borelfile::buildRecord (s, other, nullptr));
            }
            const auto payload = borelfile::allPayload (records);
            const juce::String key (borelfile::containerKey);
            juce::MemoryOutputStream out;
            out.writeInt (12 + (int) key.getNumBytesAsUTF8() + (int) payload.size());
            out.writeInt ((int) key.getNumBytesAsUTF8());
            out.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
            out.writeInt ((int) payload.size());
            out.write (payload.data(), payload.size());
            const auto f = files.dir.getChildFile (borelfile::allPresetFileName);
            return f.replaceWithData (out.getData(), out.getDataSize()) ? f : juce::File();
        }
        const auto& t = mirror()->traits;
        std::vector<uint8_t> all (presetfile::allFileSizeOf (t), 0);
        for (int s = 0; s < slots; ++s)
        {
            const auto record = presetfile::recordBytes (t, s, state.presets[(size_t) ((s + 1) % slots)], LocalIRRecord {});
            std::copy (record.begin(), record.end(), all.begin() + (std::ptrdiff_t) (record.size() * (size_t) s));
        }
        const auto f = files.dir.getChildFile ("all" + presetfile::extension (t));
        return f.replaceWithData (all.data(), all.size()) ? f : juce::File();
    }

    /** The cable pulled under the operation, the device gone and back: true once the program is
        connected again. Nothing is told while the device is away, and nothing blames the
        device. `whileOut` runs on the device while it is away. */
    bool cutAndReplug (const std::function<void()>& whileOut = {})
    {
        if (! pumpUntil ([this] { return ! window->isConnected(); }, 30000))
            return false;
        if (! pumpUntil ([this] { return ! operations().busy(); }, 30000))
            return false;
        EXPECT_TRUE (lumen::test::drainMessageThread());
        EXPECT_EQ (news(), nullptr) << "told under the connect screen";
        if (auto* hint = CommonCode::GetInstancePtr()->getHintPanel(); hint != nullptr && hint->isVisible())
            for (auto* blame : { "Preset Import Stopped", "Preset Save Failed", "IR Upload Incomplete", "Transfer Refused", "Picture Upload Failed" })
                EXPECT_NE (hint->getTextLabel().getText(), juce::translate (blame)) << "a hint under the connect screen";
        if (whileOut)
            whileOut();
        sim->replug();
        return pumpUntil ([this] { return window->isConnected(); }, 30000);
    }

    /** The news the device's own state calls for. */
    device::Operations::CutNews expectedNews (const SimLedger& ledger, const lumen::sim::SimDeviceState& now, bool complete) const
    {
        device::Operations::CutNews n;
        n.kind = GetParam().kind;
        switch (n.kind)
        {
            // The device restores on its own, content the program does not know: nothing was
            // changed where every preset and its IR hold what they held, else the window shows
            // what the device holds.
            case Kind::factoryRestore:
            {
                n.holds = Holds::untouched;
                for (size_t s = 0; s < now.presets.size(); ++s)
                    if (now.presets[s] != ledger.before().presets[s]
                        || (s < now.presetIrs.size() && now.presetIrs[s].record != ledger.before().presetIrs[s].record))
                        n.holds = Holds::shown;
                return n;
            }
            case Kind::allPresetsImport:
            {
                // The presets the device holds as the file carries them, every part of each taken.
                std::map<int, int> partsTaken;
                for (const auto& e : ledger.entries())
                    if (e.taken)
                        ++partsTaken[e.region.slot];
                const int parts = traits().presetPartByte ? traits().scenesPerPreset : 1;
                n.holds = Holds::count;
                n.total = library().allPresetsFileSlots();
                for (const auto& [s, taken] : partsTaken)
                {
                    const SimStore store { SimStore::Kind::preset, s };
                    n.held += taken >= parts && storeBytes (now, store) == storeBytes (ledger.sent(), store) ? 1 : 0;
                }
                return n;
            }
            default: break;
        }
        switch (ledger.judge (now, complete))
        {
            case SimLedger::Finding::asSent:     n.holds = Holds::done; break;
            case SimLedger::Finding::asBefore:   n.holds = Holds::untouched; break;
            case SimLedger::Finding::part:       n.holds = Holds::part; break;
            case SimLedger::Finding::unreadable: n.holds = Holds::unknown; break;
        }
        // A Borel IR the device took whole was cut at its final packet: the confirmation that
        // its name and cabinet follow never came.
        if (borel() && n.kind == Kind::irUpload && n.holds == Holds::done)
            n.unsent = device::Operations::Unsent::irNameAndCabinet;
        // Part or unknown, the news names the slots that do not hold what was sent: where a
        // store reads otherwise, the device cannot report it, or (the operation cut short) a
        // region of the slot was never sent.
        if (n.holds == Holds::part || n.holds == Holds::unknown)
            for (const auto& e : ledger.entries())
                for (const auto& store : e.stores)
                    if (! complete || ! readable (store, traits()) || storeBytes (now, store) != storeBytes (ledger.sent(), store))
                        if (const auto name = slotName (store); ! name.empty() && std::find (n.slots.begin(), n.slots.end(), name) == n.slots.end())
                            n.slots.push_back (name);
        return n;
    }

    /** A store's slot as the window names it. */
    std::string slotName (const SimStore& store) const
    {
        using K = SimStore::Kind;
        switch (store.kind)
        {
            case K::libraryIrRecord:
            case K::libraryIrSamples:
            case K::libraryIrCurve:
                return (juce::translate ("IR library slot") + " " + juce::String (store.slot + 1)).toStdString();
            // The capture list labels its rows from 0.
            case K::captureInfo:
            case K::captureData:
                return (juce::translate ("Capture slot") + " " + juce::String (store.slot)).toStdString();
            case K::preset:
            case K::presetIrRecord:
            case K::presetIrSamples:
            case K::presetIrCurve:
                return library().indexName (store.slot).toStdString();
            default:
                return {};   // the picture, the settings, the edit buffer: no slot
        }
    }

    /** After the reconnect (and the cut operation's ending), a plain Save writes in place only
        where the device stands on the preset the window edits: its slot holds what the device
        plays, or still holds the preset the window edited when the operation began, or holds
        the save the operation made of the edit (judged landed from the device's ledger); it
        opens Save As everywhere else. `atStart`: the device as the operation began. */
    void expectPlainSaveAimsAtThePresetEdited (const SimLedger& ledger, const lumen::sim::SimDeviceState& atStart) const
    {
        const auto now = sim->getState();
        const int at = now.currentPreset();
        ASSERT_EQ (library().currentSlot(), at) << "program and device stand on one slot";
        if (at < 0 || at >= (int) now.presets.size() || ! library().isUserSlot (at))
            return;
        const auto kind = GetParam().kind;
        const bool saved = (kind == Kind::save || kind == Kind::saveAs) && at == slot && ledger.judge (now, true) == SimLedger::Finding::asSent;
        const bool onEdited = now.presets[(size_t) at] == now.editBuffer
                           || (at == atStart.currentPreset() && now.presets[(size_t) at] == atStart.presets[(size_t) at]) || saved;
        EXPECT_EQ (library().savesInPlace (at), onEdited)
            << (onEdited ? "the device stands on the preset the window edits: a Save saves there"
                         : "a plain Save would write over another preset (slot " + std::to_string (at) + ")");
    }

    /** The program's copy of every store the ledger names that the program keeps a copy of
        equals the device's. */
    void expectProgramHoldsWhatTheDeviceHolds (const SimLedger& ledger) const
    {
        const auto now = sim->getState();
        auto* irs = model().irs();
        for (const auto& store : ledger.touched())
        {
            SCOPED_TRACE (describe (store));
            const auto held = storeBytes (now, store);
            using K = SimStore::Kind;
            switch (store.kind)
            {
                case K::preset:
                    if (! borel())
                        EXPECT_EQ (programStored (store.slot), held) << "the program's stored preset";
                    else if (const auto mine = programStored (store.slot); mine.size() == held.size())
                        EXPECT_EQ (mine, held) << "the program's stored preset";
                    break;
                case K::presetIrRecord:
                case K::libraryIrRecord:
                {
                    if (irs == nullptr || borel())
                        break;
                    const auto record = store.kind == K::presetIrRecord ? irs->presetIRRecord (store.slot)
                                                                        : irs->libraryRecords().at ((size_t) store.slot);
                    const auto bytes = record.toBytes();
                    EXPECT_EQ (lumen::sim::Bytes (bytes.begin(), bytes.end()), held) << "the program's IR record";
                    break;
                }
                case K::presetIrSamples:
                case K::libraryIrSamples:
                {
                    if (irs == nullptr || borel())
                        break;
                    const auto cache = store.kind == K::presetIrSamples ? irs->presetIRCache (store.slot) : irs->libraryCache (store.slot);
                    if (cache.irValid == 0)
                        break;   // no copy kept
                    const auto samples = now.presetIrs.size() > (size_t) store.slot && store.kind == K::presetIrSamples
                                             ? now.presetIrs[(size_t) store.slot].samples
                                             : now.libraryIrs[(size_t) store.slot].samples;
                    EXPECT_TRUE (std::equal (samples.begin(), samples.end(), cache.irData.begin())) << "the program's IR cache holds other samples";
                    break;
                }
                case K::captureInfo:
                    if (auto* captures = model().captures(); captures != nullptr && store.slot < captures->names().size())
                        EXPECT_EQ (captures->names()[store.slot].trim().toStdString(), now.captures[(size_t) store.slot].name()) << "the program's capture name";
                    break;
                case K::systemSettings:
                    if (mirror() != nullptr)
                        EXPECT_EQ (mirror()->getSystemSettings(), held) << "the program's settings block";
                    else if (auto* settings = model().settings(); borel() && settings != nullptr)
                    {
                        // Borel's USB settings (global parameter bytes 4, 5, 6).
                        using Usb = device::SettingsDevice::Usb;
                        const std::vector<int> mine { settings->usb (Usb::routing), settings->usb (Usb::record), settings->usb (Usb::playback) };
                        EXPECT_EQ (mine, std::vector<int> (held.begin() + 4, held.begin() + 7)) << "the program's USB settings";
                    }
                    break;
                case K::ccTable:
                    if (mirror() != nullptr)
                        EXPECT_EQ (mirror()->getCCTable(), held) << "the program's controller table";
                    break;
                default:
                    break;
            }
        }
        // What the operation did not touch the program keeps as the device does: every stored
        // preset, and every IR it keeps a copy of.
        for (size_t s = 0; s < now.presets.size(); ++s)
            if (const auto mine = programStored ((int) s); ! borel() || mine.size() == now.presets[s].size())
                EXPECT_EQ (mine, now.presets[s]) << "the program's stored preset " << s;
        if (irs != nullptr && ! borel())
            for (size_t s = 0; s < now.presetIrs.size(); ++s)
                if (const auto cache = irs->presetIRCache ((int) s); cache.irValid != 0)
                    EXPECT_TRUE (std::equal (now.presetIrs[s].samples.begin(), now.presetIrs[s].samples.end(), cache.irData.begin()))
                        << "the program's cached IR of preset " << s << " holds other samples";
    }
};

/** A recording-level drag on Borel: its steps, and the level of step `step` from `from`. */
constexpr int dragSteps = 5;
int dragLevel (int from, int step) { return (from + 2 * step) % 25; }

bool always (CablePullFaultMatrix&) { return true; }
bool framingA (CablePullFaultMatrix& c) { return c.mirror() != nullptr; }
bool hasLibrary (CablePullFaultMatrix& c) { return c.model().irs() != nullptr && c.model().irs()->librarySlotCount() > 0; }
bool hasCaptures (CablePullFaultMatrix& c) { return c.model().captures() != nullptr && c.model().captures()->slotCount() > 0; }
bool nothingToReady (CablePullFaultMatrix&) { return true; }

int librarySlot (CablePullFaultMatrix& c, bool empty, const lumen::sim::Bytes& unlike)
{
    const auto state = c.sim->getState();
    for (int s = 0; s < (int) state.libraryIrs.size() && s < c.model().irs()->librarySlotCount(); ++s)
        if ((state.libraryIrs[(size_t) s].crc() == 0) == empty && state.libraryIrs[(size_t) s].record != unlike)
            return s;
    return -1;
}

const std::map<Kind, Recipe>& recipes()
{
    static const std::map<Kind, Recipe> table {
        // An edit made on the device saved in place.
        { Kind::save, { always, [] (CablePullFaultMatrix& c) {
              if (! c.onUserSlot())
                  return false;
              // An earlier save of another edit into the slot, answered, gives the device an
              // answer to repeat.
              if (c.repeatsAnEarlierAnswer())
              {
                  c.editOnDevice();
                  if (! c.settled() || ! c.library().save (c.library().currentSlot(), false, {}, {}))
                      return false;
                  if (! pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) || ! c.settled())
                      return false;
              }
              c.editOnDevice();
              c.slot = c.library().currentSlot();
              return c.settled();
          }, [] (CablePullFaultMatrix& c) {
              return c.library().save (c.slot, false, {}, [&c] (writecheck::Ending e) { c.saved = e == writecheck::Ending::done; });
          } } },
        // The current preset, edited, saved under a new name into a slot holding another preset.
        // Alike: the current preset unedited onto a slot holding it byte for byte, under another IR.
        { Kind::saveAs, { always, [] (CablePullFaultMatrix& c) {
              if (! c.onUserSlot())
                  return false;
              // An earlier save as, answered, gives the device an answer to repeat.
              if (c.repeatsAnEarlierAnswer() && ! c.borel())
              {
                  const int earlier = c.userSlotUnlike (c.library().currentSlot());
                  if (earlier < 0 || ! c.library().save (earlier, true, "EARLIER", {}))
                      return false;
                  if (! pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) || ! c.settled())
                      return false;
              }
              if (c.GetParam().alike)
              {
                  c.slot = CablePullFaultMatrix::alikeTarget;
                  return c.library().currentSlot() == CablePullFaultMatrix::alikeCurrent && c.settled();
              }
              c.editOnDevice();
              c.slot = c.userSlotUnlike (c.library().currentSlot());
              return c.slot >= 0 && c.settled();
          }, [] (CablePullFaultMatrix& c) {
              return c.library().save (c.slot, true, "CUTNAME", [&c] (writecheck::Ending e) { c.saved = e == writecheck::Ending::done; });
          } } },
        // Another slot's preset, with an IR of the file's own, imported into a slot holding
        // another preset and another IR.
        { Kind::presetImport, { always, [] (CablePullFaultMatrix& c) {
              int from = 0;
              while (from < c.library().presetCount() && c.borel() && c.library().presetFileBytes (from).getSize() == 0)
                  ++from;   // a slot whose file needs no IR read first
              c.slot = c.userSlotUnlike (from);
              // Into the current slot: the slot made current, its preset edited on the device.
              if (c.GetParam().target == Target::preset)
              {
                  if (c.slot < 0 || (c.library().currentSlot() != c.slot && ! c.library().recall (c.slot, PresetRecallOrigin::toolbarList))
                      || ! c.settled())
                      return false;
                  c.editOnDevice();
                  if (! c.settled() || c.library().currentSlot() != c.slot)
                      return false;
              }
              c.file = c.presetFile (from);
              return c.slot >= 0 && c.file.existsAsFile();
          }, [] (CablePullFaultMatrix& c) { return c.library().importPresetFile (c.slot, c.file); } } },
        { Kind::allPresetsImport, { always, [] (CablePullFaultMatrix& c) {
              c.file = c.allPresetsFile();
              return c.file.existsAsFile();
          }, [] (CablePullFaultMatrix& c) { return c.library().importAllPresets (c.file); } } },
        // An IR file into an empty slot: the current preset's own IR (Borel: the cabinet
        // chooser's upload), or an IR library slot.
        { Kind::irUpload, { [] (CablePullFaultMatrix& c) {
              return c.model().irs() != nullptr && (c.GetParam().target != Target::library || hasLibrary (c));
          }, [] (CablePullFaultMatrix& c) {
              lumen::test::writeToneWav (c.files.dir.getChildFile ("cab.wav"));
              if (c.GetParam().target == Target::library)
              {
                  c.slot = librarySlot (c, true);
                  return c.slot >= 0;
              }
              // A user slot whose IR is empty becomes current.
              const auto state = c.sim->getState();
              for (int s = 0; s < c.library().presetCount() && c.slot < 0; ++s)
                  if (c.library().isUserSlot (s) && (c.borel() || state.presetIrs[(size_t) s].crc() == 0))
                      c.slot = s;
              return c.slot >= 0 && (c.library().currentSlot() == c.slot || (c.library().recall (c.slot, PresetRecallOrigin::toolbarList) && c.settled()));
          }, [] (CablePullFaultMatrix& c) {
              const auto wav = c.files.dir.getChildFile ("cab.wav");
              auto* irs = c.model().irs();
              if (c.GetParam().target == Target::library)
              {
                  const auto starts = irs->importToLibrary ({ { c.slot, wav, "CUTIR" } }, [&c] (bool ok, int) { c.uploaded = ok; });
                  return starts.size() == 1 && starts[0] == device::IRDevice::Start::started;
              }
              return irs->importToPreset (wav, "CUTIR", [&c] (bool ok, int) { c.uploaded = ok; }) == device::IRDevice::Start::started;
          } } },
        // Repeated answer: an earlier Apply into another preset, answered, gives the device an
        // answer to repeat.
        { Kind::irApply, { hasLibrary, [] (CablePullFaultMatrix& c) {
              if (c.GetParam().way == Way::libraryRenewed)
                  return c.renewLibrarySlot();
              if (c.repeatsAnEarlierAnswer())
              {
                  const auto recall = [&c] (int s) { return c.library().recall (s, PresetRecallOrigin::toolbarList) && c.settled(); };
                  if (! recall (CablePullFaultMatrix::alikeTarget + 2) || ! c.model().irs()->apply (2))
                      return false;
                  if (! pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) || ! c.settled() || ! recall (CablePullFaultMatrix::alikeCurrent))
                      return false;
              }
              const auto state = c.sim->getState();
              if (c.GetParam().alike)
              {
                  c.slot = 0;
                  return state.libraryIrs[0].record == state.presetIrs[(size_t) state.currentPreset()].record
                      && state.libraryIrs[0].samples != state.presetIrs[(size_t) state.currentPreset()].samples;
              }
              c.slot = librarySlot (c, false, state.presetIrs[(size_t) state.currentPreset()].record);
              return c.slot >= 0;
          }, [] (CablePullFaultMatrix& c) { return c.model().irs()->apply (c.slot); } } },
        // Repeated answer: the same slot deleted before, answered, then given an IR again by an
        // upload, gives the device the very answer the cell's delete would get.
        { Kind::irDelete, { hasLibrary, [] (CablePullFaultMatrix& c) {
              c.slot = librarySlot (c, false);
              if (c.slot < 0 || ! c.repeatsAnEarlierAnswer())
                  return c.slot >= 0;
              lumen::test::writeToneWav (c.files.dir.getChildFile ("again.wav"));
              const auto idle = [&c] { return pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) && c.settled(); };
              if (! c.model().irs()->deleteLibraryIR (c.slot) || ! idle())
                  return false;
              const auto starts = c.model().irs()->importToLibrary ({ { c.slot, c.files.dir.getChildFile ("again.wav"), "AGAIN" } }, {});
              return starts.size() == 1 && starts[0] == device::IRDevice::Start::started && idle()
                  && c.sim->getState().libraryIrs[(size_t) c.slot].crc() != 0;
          }, [] (CablePullFaultMatrix& c) { return c.model().irs()->deleteLibraryIR (c.slot); } } },
        { Kind::irPaste, { framingA, [] (CablePullFaultMatrix& c) {
              const auto state = c.sim->getState();
              if (c.GetParam().alike)
              {
                  c.other = CablePullFaultMatrix::alikeCurrent;
                  c.slot = CablePullFaultMatrix::alikeTarget;
                  return state.presetIrs[(size_t) c.slot].record == state.presetIrs[(size_t) c.other].record;
              }
              int source = -1;
              for (int s = 0; s < c.model().irs()->presetSlotCount (false) && c.slot < 0; ++s)
              {
                  if (source < 0 && state.presetIrs[(size_t) s].crc() != 0)
                      source = s;
                  else if (source >= 0 && state.presetIrs[(size_t) s].record != state.presetIrs[(size_t) source].record)
                      c.slot = s;
              }
              c.other = source;
              if (source < 0 || c.slot < 0 || ! c.repeatsAnEarlierAnswer())
                  return source >= 0 && c.slot >= 0;
              // Repeated answer: the same pair pasted before, answered, then the target's IR
              // deleted, gives the device the very answer the cell's paste would get.
              const auto idle = [&c] { return pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) && c.settled(); };
              return c.model().irs()->paste (c.other, c.slot) && idle() && c.model().irs()->deletePresetIR (c.slot) && idle()
                  && c.sim->getState().presetIrs[(size_t) c.slot].record != c.sim->getState().presetIrs[(size_t) c.other].record;
          }, [] (CablePullFaultMatrix& c) { return c.model().irs()->paste (c.other, c.slot); } } },
        // A capture re-uploaded under the name its slot already holds, with other filters.
        { Kind::captureUpload, { hasCaptures, [] (CablePullFaultMatrix& c) {
              // An earlier upload into the slot, answered, under another record, gives the device
              // an answer to repeat.
              // Its record is the one the cell then sends but for the bytes after the name
              // (which the cell's upload changes back).
              if (! c.repeatsAnEarlierAnswer())
                  return true;
              const auto held = c.sim->getState().captures[0];
              std::array<uint8_t, 128> earlier {};
              std::copy (held.info.begin(), held.info.begin() + (std::ptrdiff_t) std::min<size_t> (128, held.info.size()), earlier.begin());
              if (held.name().empty())
              {
                  const char* title = "CUTCAPTURE";
                  std::copy (title, title + 10, earlier.begin());
              }
              for (size_t i = 32; i < 48; ++i)
                  earlier[i] = (uint8_t) (earlier[i] ^ (0x21 + i));
              std::vector<float> g (1024, 0.0f);
              return c.model().captures()->upload (0, 0, earlier.data(), g.data(), g.data(), {})
                  && pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) && c.settled();
          }, [] (CablePullFaultMatrix& c) {
              const auto held = c.sim->getState().captures[0];
              std::array<uint8_t, 128> record {};
              std::copy (held.info.begin(), held.info.begin() + (std::ptrdiff_t) std::min<size_t> (128, held.info.size()), record.begin());
              if (held.name().empty())
              {
                  const char* title = "CUTCAPTURE";
                  std::copy (title, title + 10, record.begin());
              }
              // Alike: the name kept, the type and parameters after it changed (after an earlier
              // upload: changed back).
              if (c.GetParam().alike || c.repeatsAnEarlierAnswer())
                  for (size_t i = 32; i < 48; ++i)
                      record[i] = (uint8_t) (record[i] ^ (0x21 + i));
              std::vector<float> g1 (1024), g2 (1024);
              for (size_t i = 0; i < g1.size(); ++i)
              {
                  g1[i] = 0.001f * (float) (i % 13);
                  g2[i] = -0.002f * (float) (i % 7);
              }
              return c.model().captures()->upload (0, 0, record.data(), g1.data(), g2.data(), [&c] (bool ok) { c.uploaded = ok; });
          } } },
        { Kind::captureDelete, { hasCaptures, nothingToReady, [] (CablePullFaultMatrix& c) { return c.model().captures()->deleteCapture (0); } } },
        { Kind::presetSwap, { always, [] (CablePullFaultMatrix& c) {
              if (c.GetParam().alike)
              {
                  c.slot = CablePullFaultMatrix::alikeSwapA;
                  c.other = CablePullFaultMatrix::alikeSwapB;
                  return true;
              }
              c.slot = c.userSlotUnlike (-1);
              c.other = c.userSlotUnlike (c.slot);
              return c.slot >= 0 && c.other >= 0;
          }, [] (CablePullFaultMatrix& c) {
              c.model().sideList().swap (c.slot, c.other);
              return c.startedOrSent();
          } } },
        { Kind::sceneCopy, { [] (CablePullFaultMatrix& c) {
              return c.mirror() != nullptr && c.mirror()->traits.sceneCount >= 2 && c.mirror()->traits.sceneStateByte >= 0;
          }, [] (CablePullFaultMatrix& c) {
              const int size = c.mirror()->traits.scene.size, current = c.mirror()->getCurrentSceneIndex();
              if (c.GetParam().alike)
              {
                  // The preset the device plays, its next scene made the current one's but for
                  // its last bytes: alike in name and first bytes, different at the end.
                  c.slot = (current + 1) % c.mirror()->traits.sceneCount;
                  const auto at = (size_t) (size * c.slot), from = (size_t) (size * current);
                  // Eight of its last bytes, clear of those the model's row says the device may
                  // keep in a form of its own.
                  const auto own = traits::ownFormOfGroup (c.mirror()->traits);
                  std::vector<size_t> changed;
                  for (size_t i = (size_t) size - 1; i > (size_t) size / 2 && changed.size() < 8; --i)
                      if (std::none_of (own.begin(), own.end(), [&] (const writecheck::OwnForm& r) { return at + i >= r.first && at + i <= r.last; }))
                          changed.push_back (i);
                  c.sim->withState ([&] (lumen::sim::SimDeviceState& s) {
                      auto& played = s.editBuffer;
                      std::copy_n (played.begin() + (std::ptrdiff_t) from, size, played.begin() + (std::ptrdiff_t) at);
                      for (auto i : changed)
                          played[at + i] = (uint8_t) ((played[from + i] + 1) & 0x7F);
                  });
                  // Stored on the device, which the program then reads again.
                  c.sim->storePreset (c.sim->getState().currentPreset());
                  if (! pumpUntil ([&c] { return c.mirror()->getEditBuffer() == c.sim->getState().editBuffer; }, 5000) || ! c.settled())
                      return false;
                  if (c.mirror()->getCurrentSceneIndex() != current)
                  {
                      c.sim->chooseScene (current);
                      if (! pumpUntil ([&c, current] { return c.mirror()->getCurrentSceneIndex() == current; }, 3000) || ! c.settled())
                          return false;
                  }
                  const auto group = c.mirror()->getEditBuffer();
                  return group == c.sim->getState().editBuffer && (int) group.size() >= size * (c.slot + 1)
                      && std::equal (group.begin() + (std::ptrdiff_t) from, group.begin() + (std::ptrdiff_t) from + size / 2, group.begin() + (std::ptrdiff_t) at)
                      && ! std::equal (group.begin() + (std::ptrdiff_t) from, group.begin() + (std::ptrdiff_t) from + size, group.begin() + (std::ptrdiff_t) at);
              }
              const auto group = c.mirror()->getEditBuffer();
              for (int s = 0; s < c.mirror()->traits.sceneCount && c.slot < 0; ++s)
                  if (s != current && ! std::equal (group.begin() + size * s, group.begin() + size * (s + 1), group.begin() + size * current))
                      c.slot = s;
              return c.slot >= 0;
          }, [] (CablePullFaultMatrix& c) { return c.model().editing()->copyCurrentSceneTo (c.slot); } } },
        { Kind::bootPicture, { [] (CablePullFaultMatrix& c) { return c.model().bootPicture() != nullptr; }, nothingToReady, [] (CablePullFaultMatrix& c) {
              std::vector<uint8_t> picture ((size_t) c.traits().bootPictureBytes);
              for (size_t i = 0; i < picture.size(); ++i)
                  picture[i] = (uint8_t) (i * 7);
              // Alike: its first chunks are the picture the device shows.
              if (c.GetParam().alike)
              {
                  const auto held = c.sim->getState().bootPicture;
                  std::copy_n (held.begin(), std::min<size_t> (held.size(), 4 * 128), picture.begin());
              }
              return c.model().bootPicture()->upload (std::move (picture)) == device::BootPictureDevice::Start::started;
          } } },
        // Framing A writes the settings block; Borel sends its USB settings as controllers.
        { Kind::settingsWrite, { [] (CablePullFaultMatrix& c) { return c.model().settings() != nullptr; }, [] (CablePullFaultMatrix& c) {
              // An earlier write of the block as it is, answered, gives the device an answer to
              // repeat (Borel's controllers are answered by nothing).
              if (! c.repeatsAnEarlierAnswer() || c.borel())
                  return true;
              const auto writes = [&c] {
                  const auto log = c.sim->getLog();
                  return std::count_if (log.begin(), log.end(), [] (const auto& e) { return ! e.fromDevice && e.kind == SimRequest::systemSettingsWrite; });
              };
              const auto before = writes();
              c.model().settings()->writeBlock();
              return pumpUntil ([&c] { return ! c.operations().busy(); }, 30000) && c.settled() && writes() > before;
          }, [] (CablePullFaultMatrix& c) {
              auto* settings = c.model().settings();
              const bool alike = c.GetParam().alike;
              if (c.borel() && c.GetParam().drag)
              {
                  // The recording level dragged: a controller at each step, a little apart.
                  const int from = settings->usb (device::SettingsDevice::Usb::record);
                  for (int step = 1; step <= dragSteps; ++step)
                  {
                      settings->sendUsb (device::SettingsDevice::Usb::record, dragLevel (from, step));
                      lumen::test::pumpFor (10);
                  }
                  return c.startedOrSent();
              }
              if (c.borel())
              {
                  // Alike: the routing, the first controller, as the device holds it already.
                  const int routing = settings->usb (device::SettingsDevice::Usb::routing);
                  settings->storeUsb (alike ? routing : 1 - juce::jlimit (0, 1, routing), 7, 9);
                  return c.startedOrSent();
              }
              // Alike: the picture choice set to what it is, the dry/wet byte changed.
              const int byte = 5, dryWet = 18;
              const auto edit = alike ? std::vector<device::SettingsEdit> { { byte, (uint8_t) settings->blockByte (byte), 0xFF },
                                                                             { dryWet, (uint8_t) ((settings->blockByte (dryWet) + 1) % 100), 0xFF } }
                                      : std::vector<device::SettingsEdit> { { byte, (uint8_t) (settings->blockByte (byte) == 0 ? 1 : 0), 0xFF } };
              if (! settings->editBlock (edit))
                  return false;
              settings->writeBlock();
              return pumpUntil ([&c] { return c.startedOrSent(); }, 3000);
          } } },
        { Kind::midiMapApply, { [] (CablePullFaultMatrix& c) { return c.model().settings() != nullptr && ! c.model().settings()->midiMap().empty(); },
          nothingToReady, [] (CablePullFaultMatrix& c) {
              auto table = c.model().settings()->midiMap();
              if (c.GetParam().alike)
              {
                  // The first entries as they are; two of the last that differ exchanged.
                  size_t i = table.size() - 1;
                  while (i > 1 && table[i] == table[i - 1])
                      --i;
                  std::swap (table[i], table[i - 1]);
              }
              else
                  std::swap (table[0], table[1]);
              return c.model().settings()->applyMidiMap (table) && c.startedOrSent();
          } } },
        // The device restores on its own; the cable goes while it does. Before, the device's user
        // stored an edit of the preset it plays (alike: under its own name, the edit further on).
        { Kind::factoryRestore, { framingA, [] (CablePullFaultMatrix& c) {
              const bool alike = c.GetParam().alike;
              c.sim->withState ([&] (lumen::sim::SimDeviceState& s) {
                  // Alike: a knob of the first scene's third parameter group, clear of the name.
                  auto& ch = s.editBuffer[(size_t) (alike ? 30 : c.traits().nameOffset)];
                  ch = (uint8_t) (alike ? (ch + 1) % 100 : ch == 'Q' ? 'R' : 'Q');
              });
              c.slot = c.sim->getState().currentPreset();
              c.sim->storePreset (c.slot);
              return pumpUntil ([&c] { return c.programStored (c.slot) == c.sim->getState().presets[(size_t) c.slot]; }, 5000) && c.settled();
          }, [] (CablePullFaultMatrix& c) {
              c.sim->startFactoryRestore();
              if (! pumpUntil ([&c] { return c.operations().running() == Kind::factoryRestore; }, 5000))
                  return false;
              c.sim->unplug();
              return true;
          } } },
    };
    return table;
}

TEST_P (CablePullFaultMatrix, WhatTheDeviceHoldsIsTold)
{
    const auto& cell = GetParam();
    const auto found = recipes().find (cell.kind);
    ASSERT_NE (found, recipes().end()) << "no cable-pull recipe for " << device::Operations::nameOf (cell.kind);
    const auto plan = planOf (cell.kind, cell.target, traits(), cell.deviceId);
    ASSERT_TRUE (plan.has_value()) << "no plan for " << device::Operations::nameOf (cell.kind);
    const auto& recipe = found->second;
    ASSERT_TRUE (recipe.has (*this)) << "the model's device offers no " << device::Operations::nameOf (cell.kind);
    ASSERT_TRUE (recipe.prepare (*this)) << "the operation could not be readied\n" << sim->dumpLog();

    // An all-presets import writes as many presets as the model's files carry.
    auto resolved = *plan;
    if (cell.kind == Kind::allPresetsImport)
        resolved[0].messages = library().allPresetsFileSlots() * (traits().presetPartByte ? traits().scenesPerPreset : 1);
    const int total = messagesOf (resolved);
    const int cutAt = cell.at < 0 ? total - 1 : cell.at;

    sim->startLedger();
    juce::takeLongestVirtualInputDelayMs();   // how long the program took to take an answer, from here
    const size_t logFrom = sim->getLog().size();
    // The write messages of each planned kind the device received since the ledger started, a
    // message the link sent again right after itself counted once: its answer came after the
    // link's wait (a loaded machine), and the device took the same message twice.
    const auto writtenOnce = [this, logFrom] (const std::map<SimRequest, int>& planned) {
        std::map<SimRequest, int> written;
        const auto log = sim->getLog();
        const lumen::sim::Bytes* previous = nullptr;
        for (size_t i = std::min (logFrom, log.size()); i < log.size(); ++i)
        {
            const auto& e = log[i];
            if (e.fromDevice)
                continue;
            if (planned.count (e.kind) > 0 && (previous == nullptr || *previous != e.bytes))
                ++written[e.kind];
            previous = &e.bytes;
        }
        return written;
    };
    if (cell.way == Way::pull || cell.way == Way::storedWhileOut)
        sim->setLedgerCut ([cell, cutAt] (const SimLedger& soFar, const lumen::sim::SimLedgerEntry& incoming) {
            using Cut = lumen::sim::SimulatedDevice::Cut;
            bool here = false;
            switch (cell.where)
            {
                case Where::entry:       here = lumen::sim::countOnce (soFar.entries()) == cutAt; break;
                case Where::regionStart: here = incoming.regionIndex == cell.at && incoming.inRegion == 0; break;
                case Where::insideKind:  here = incoming.region.kind == cell.region && incoming.inRegion == cell.at; break;
            }
            // A message the link sent again after its wait (its answer came late: a loaded
            // machine) is the one before it again: the cut falls on the message the cell names.
            here = here && ! incoming.linkRepeat;
            return here ? (cell.taking ? Cut::pullAfterTaking : Cut::pull) : Cut::none;
        });
    if (cell.way == Way::repeatedAnswer)
        sim->setFault (cell.region, SimFault::stale (1));
    if (cell.way == Way::cutBeforeRead)
        sim->setFault (SimRequest::systemSettingsRead, SimFault::unplugAfter (0));
    if (cell.way == Way::lostTwice)
    {
        // Part 1 of the preset is lost on the first writing and on the second (its messages
        // counted over the parts of both), answered with the answer part 0 had.
        const int parts = traits().scenesPerPreset;
        sim->setFault (SimRequest::presetWrite, SimFault::stale (1, 1));
        sim->addFault (SimRequest::presetWrite, SimFault::stale (1, parts + 1));
    }
    // The device answers wrongly: its user's choice of a preset is counted against the writes
    // it had received by then (the device's threads: plain counters).
    std::atomic<int> writesSeen { 0 }, chosenAt { -1 };
    if (answerFault (cell.way))
    {
        const int choice = slotToChoose();
        switch (cell.way)
        {
            case Way::answerLost:     sim->setFault (cell.region, SimFault::unanswered (1)); break;
            case Way::answerRepeated: sim->setFault (cell.region, SimFault::stale (1)); break;
            case Way::laterRepeated:  sim->setFault (cell.region, SimFault::stale (1, cell.at)); break;
            case Way::garbled:        sim->setFault (cell.region, SimFault::corrupt (-1, 1)); break;
            case Way::chosenAfter:    ASSERT_GE (choice, 0); sim->setFault (cell.region, SimFault::chooseAfter (choice)); break;
            case Way::lostThenChosen:
                ASSERT_GE (choice, 0);
                sim->setFault (cell.region, SimFault::stale (1));
                sim->setFault (*readBackOf (cell.kind, cell.target), SimFault::choose (choice));
                break;
            // The three of OK lose the routing; a drag keeps only its first step.
            case Way::controlLost:    sim->setFault (SimRequest::controlChange, cell.drag ? SimFault::silence (-1, 1) : SimFault::silence (1)); break;
            case Way::staleRead:      sim->setFault (SimRequest::systemSettingsRead, SimFault::stale (1)); break;
            case Way::changedOnDevice:
            {
                // The recording level turned on the device to a value the program did not send:
                // after OK's recording level went out (before its playback level), or, on a drag,
                // as the read reaches the device.
                const int sent = cell.drag ? dragLevel (model().settings()->usb (device::SettingsDevice::Usb::record), dragSteps) : 7;
                const int turned = (sent + 3) % 25;
                if (cell.drag)
                    sim->setFault (SimRequest::systemSettingsRead, SimFault::turn (68, turned));
                else
                    sim->setFault (SimRequest::controlChange, SimFault::turn (68, turned, 2));
                break;
            }
            default: break;
        }
        const bool byControl = borel();
        sim->setLogObserver ([&writesSeen, &chosenAt, byControl] (const lumen::sim::SimulatedDevice::LogEntry& e) {
            if (! e.fromDevice && lumen::sim::isWrite (e.kind))
                ++writesSeen;
            const bool choice = e.bytes.size() >= 2
                             && (byControl ? (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 60 : (e.bytes[0] & 0xF0) == 0xC0);
            int none = -1;
            if (e.fromDevice && choice)
                chosenAt.compare_exchange_strong (none, writesSeen.load());
        });
    }
    ListTaker lists (operations());
    if (answerFault (cell.way))
    {
        told = std::make_unique<ToldLog>();
        editedAtStart = library().currentSlot();
    }
    ASSERT_TRUE (recipe.start (*this)) << "the operation did not start\n" << sim->dumpLog();
    if (answerFault (cell.way))
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 30000)) << sim->dumpLog();
        ASSERT_TRUE (settled());
        ASSERT_TRUE (lumen::test::drainMessageThread());
        sim->setLogObserver (nullptr);
        if (cell.way == Way::controlLost || cell.way == Way::staleRead || cell.way == Way::changedOnDevice)
        {
            // Nothing answers the controllers: the read after them decides. The user is told
            // exactly where the device does not hold what was last sent (that it lacks the change,
            // where the read came back), and nothing is sent again.
            const bool holds = sim->ledger().judge (sim->getState(), true) == SimLedger::Finding::asSent;
            const auto shown = [&] (const char* key) {
                const auto text = juce::translate (key);
                return hintShown() == text || (told != nullptr && told->hints.contains (text));
            };
            const bool doubt = shown ("Operation Uncertain") || shown ("Operation Not Done");
            EXPECT_EQ (doubt, ! holds) << "hint: " << hintShown() << "\n" << sim->dumpLog (60);
            if (holds)
                EXPECT_FALSE (shown ("Operation Not Done"));
            if (! cell.drag)
            {
                auto sent = writtenOnce ({ { SimRequest::controlChange, 3 } });
                EXPECT_EQ (sent[SimRequest::controlChange], 3) << "controllers sent";
            }
            sim->clearFaults();   // the plain Save below sends controllers of its own
        }
        expectAnswerFaultEndsRight (chosenAt.load());
        return;
    }
    // Every kind lists the regions it writes: its list is the running operation's from its start.
    ASSERT_TRUE (pumpUntil ([&lists] { return lists.taken != nullptr; }, 3000)) << device::Operations::nameOf (cell.kind) << " lists no writes";
    EXPECT_FALSE (lists.taken->empty()) << device::Operations::nameOf (cell.kind) << " lists nothing it writes";
    if (cell.way == Way::clean && plannedFromList.count (cell.kind) > 0)
    {
        // The cut points come from the plan: it is the program's list, region by region (a
        // run of one request the plan keeps as one region, counted whole).
        std::vector<int> listed, planned;
        for (const auto& w : *lists.taken)
            listed.push_back (w.messages);
        for (const auto& r : resolved)
            planned.push_back (r.messages);
        if (listed.size() != planned.size() && planned.size() == 1)
            listed = { std::accumulate (listed.begin(), listed.end(), 0) };
        EXPECT_EQ (listed, planned) << "messages per region: the program's list against the plan";
    }

    if (cell.way == Way::lostTwice || cell.way == Way::clean || cell.way == Way::repeatedAnswer)
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 30000)) << sim->dumpLog();
        ASSERT_TRUE (settled());
        ASSERT_TRUE (lumen::test::drainMessageThread());
        const auto ledger = sim->ledger();
        const auto finding = ledger.judge (sim->getState(), true);
        SCOPED_TRACE ("the device holds: " + std::string (describe (finding)) + "\n" + ledger.dump());
        // The program took an answer only after the link's wait for it had ended (a loaded
        // machine): a save whose write it sends once then ends unconfirmed there, and reads
        // back what the device holds.
        const bool endedUnconfirmed = saved.has_value() && ! *saved
                                   && juce::takeLongestVirtualInputDelayMs() >= 0.9 * lumen::test::deviceMs (1000);
        if (cell.way == Way::clean)
        {
            // Uncut, the device receives what the plan lists (the cut points come from it).
            std::map<SimRequest, int> planned;
            for (const auto& r : resolved)
                planned[r.kind] += r.messages;
            if (! endedUnconfirmed)
                EXPECT_EQ (writtenOnce (planned), planned) << "what the operation writes on this model";
            EXPECT_EQ (news(), nullptr) << "no news without a cut";
        }
        // Success is told only where the device holds everything that was sent.
        const bool success = holdsAsSent (ledger, sim->getState());
        if (saved.has_value() && ! endedUnconfirmed)
            EXPECT_EQ (*saved, success) << "the save's result";
        auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
        const bool toldSuccess = hint != nullptr && hint->isVisible()
                              && (hint->getTextLabel().getText() == juce::translate ("Saved Preset Successfully")
                                  || hint->getTextLabel().getText() == juce::translate ("Load Preset Successfully"));
        if (! success)
            EXPECT_FALSE (toldSuccess) << "told: " << hint->getTextLabel().getText();
        // A repeat stands for no lost message: the write goes once more, and the device holds it.
        if (cell.way == Way::repeatedAnswer)
            EXPECT_EQ (finding, SimLedger::Finding::asSent) << sim->dumpLog (40);
        if (cell.way == Way::lostTwice || cell.way == Way::repeatedAnswer)
            expectProgramHoldsWhatTheDeviceHolds (ledger);
        return;
    }

    const auto whileOut = [this, &cell] {
        if (cell.kind == Kind::factoryRestore && cell.cut == "restoredWhileOut")
            sim->finishFactoryRestore();
        // The device's own user renames its current preset and stores it over the slot the
        // operation wrote: the slot holds neither what it held nor what was sent.
        if (cell.way == Way::storedWhileOut && slot >= 0)
        {
            sim->withState ([this] (lumen::sim::SimDeviceState& s) {
                const size_t at = (size_t) (borel() ? lumen::sim::borel::nameLengthByte + 1 : traits().nameOffset);
                for (int scene = 0; scene < (borel() ? 1 : traits().scenesPerPreset); ++scene)
                {
                    auto& ch = s.editBuffer[at + (size_t) (scene * traits().sceneSize)];
                    ch = (uint8_t) (ch == 'Q' ? 'R' : 'Q');
                }
            });
            if (borel())
                static_cast<lumen::sim::SimulatedBorel&> (*sim).storePresetHere (slot);
            else
                sim->storePreset (slot);
        }
    };
    ASSERT_TRUE (cutAndReplug (whileOut)) << sim->dumpLog();

    const auto ledger = sim->ledger();
    SCOPED_TRACE ("the device's ledger of writes:\n" + ledger.dump());
    if (cell.way == Way::pull)
    {
        // The cut fell where it was meant to: on the message the cell names, which the program
        // sent in the place the plan has for it; after the last, everything the plan lists.
        ASSERT_FALSE (ledger.entries().empty()) << "nothing written";
        const auto& last = ledger.entries().back();
        switch (cell.where)
        {
            case Where::entry:       EXPECT_EQ (lumen::sim::countOnce (ledger.entries()), cutAt + 1) << "writes the device received"; break;
            case Where::regionStart: EXPECT_TRUE (last.regionIndex == cell.at && last.inRegion == 0) << "cut at region " << cell.at; break;
            case Where::insideKind:  EXPECT_TRUE (last.region.kind == cell.region && last.inRegion == cell.at) << "cut inside the region"; break;
        }
        if (cell.at < 0)
        {
            std::map<SimRequest, int> planned;
            for (const auto& r : resolved)
                planned[r.kind] += r.messages;
            EXPECT_EQ (writtenOnce (planned), planned) << "what the operation writes on this model";
        }
    }

    // Nothing answers some messages (a control change, Borel's own save after a save as). One
    // sent after the operation told its result cuts nothing, and nothing is to be told: the
    // device then holds what was sent, as far as the program can tell. One the operation still
    // waits on is known to have reached the device only if its port is still there after it, so
    // a device gone under it is told like any other cut.
    const auto unanswered = [this] (SimRequest k) { return k == SimRequest::controlChange || (borel() && k == SimRequest::saveAs); };
    const bool cutUnanswered = cell.way != Way::during && cell.way != Way::cutBeforeRead && ! ledger.entries().empty() && unanswered (ledger.entries().back().region.kind)
                            && std::all_of (ledger.entries().begin(), ledger.entries().end() - 1, [] (const auto& e) { return e.taken; });
    if (cutUnanswered)
    {
        ASSERT_TRUE (settled());
        ASSERT_TRUE (lumen::test::drainMessageThread());
        if (news() == nullptr && ! operations().cutPending())
        {
            if (cell.way == Way::pull)
                EXPECT_EQ (ledger.judge (sim->getState(), true), SimLedger::Finding::asSent);
            expectProgramHoldsWhatTheDeviceHolds (ledger);
            return;
        }
    }

    // One message, in the user's language, that stays until closed.
    ASSERT_TRUE (pumpUntil ([&] { return news() != nullptr && news()->isVisible(); }, 15000)) << "nothing told\n" << sim->dumpLog();
    EXPECT_FALSE (operations().cutPending()) << "told once";
    ASSERT_TRUE (settled());
    ASSERT_TRUE (lumen::test::drainMessageThread());
    const auto now = sim->getState();
    const auto expected = expectedNews (ledger, now, lumen::sim::countOnce (ledger.entries()) >= total);
    EXPECT_EQ (news()->getTextLabel().getText(), shell::cutNewsText (expected)) << sim->dumpLog();

    expectProgramHoldsWhatTheDeviceHolds (ledger);
    if (cell.kind == Kind::factoryRestore)
        for (int s = 0; s < (int) now.presets.size(); ++s)
            EXPECT_EQ (programStored (s), now.presets[(size_t) s]) << "the program's stored preset " << s;
    if (cell.kind == Kind::allPresetsImport)
        EXPECT_EQ (now.bulkMode, 0) << "bulk mode ends at the reconnect";
    if (cell.kind == Kind::save && cell.way == Way::pull && ! borel())
        EXPECT_EQ (model().editing()->presetEdited(), expected.holds != Holds::done) << "an edit the device did not store stays unsaved";
    ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 30000));
    ASSERT_TRUE (settled());
    expectPlainSaveAimsAtThePresetEdited (ledger, ledger.before());
}

/** Every model of the catalogue with every kind of operation it has, at each of its cut points,
    in each answer form. */
std::vector<Cell> cells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
    {
        const auto* traits = lumen::sim::findSimModel (entry.portText);
        if (traits == nullptr)
        {
            // A model without a simulated device fails in its one cell.
            all.push_back ({ entry.portText, entry.deviceId, Kind::save, Target::none, Way::pull, "noDevice" });
            continue;
        }
        for (auto kind : device::Operations::kinds)
            for (auto target : targetsOf (kind))
            {
                const auto plan = planOf (kind, target, *traits, entry.deviceId);
                if (! plan.has_value())
                    continue;
                Cell base { traits->modelName, entry.deviceId, kind, target };
                const bool partsLost = traits->presetPartByte && traits->scenesPerPreset >= 2;
                for (const auto& point : cutPoints (base, *plan, partsLost))
                    for (auto form : { SimAnswerForm::standard, SimAnswerForm::minimal, SimAnswerForm::longest })
                    {
                        auto c = point;
                        c.form = form;
                        all.push_back (c);
                    }
            }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P (CutCells, CablePullFaultMatrix, ::testing::ValuesIn (cells()),
                          [] (const ::testing::TestParamInfo<Cell>& info) { return cellName (info.param); });

/** The kinds of Operations::kinds whose shortcut is `shortcut`, in that list's order. */
std::vector<Kind> kindsWith (Shortcut shortcut)
{
    std::vector<Kind> kinds;
    for (auto kind : device::Operations::kinds)
        if (shortcutOf (kind) == shortcut)
            kinds.push_back (kind);
    return kinds;
}

/** A device that stores what it is sent in a form of its own: a save it took is saved, and an
    import counts every preset it holds. */
std::vector<Cell> ownFormCells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
        if (const auto* traits = lumen::sim::findSimModel (entry.portText); traits != nullptr && traits->framing == lumen::sim::SimFraming::a)
            for (auto kind : kindsWith (Shortcut::ownForm))
            {
                const auto plan = planOf (kind, Target::none, *traits, entry.deviceId);
                Cell base { traits->modelName, entry.deviceId, kind, Target::none };
                base.storesOwnForm = true;
                for (const auto& point : cutPoints (base, *plan, false))
                    if (point.way == Way::pull && (point.cut == "afterLast" || point.cut.rfind ("inside", 0) == 0))
                        all.push_back (point);
            }
    return all;
}

/** What an operation writes alike what the device held where a shortcut would look, different
    elsewhere: each model's settings write, MIDI map, scene copy and factory restore at each of
    their cut points, and the boot picture cut after its first chunks (nothing of it is read
    back), in the standard answer form. */
std::vector<Cell> alikeBlockCells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
        if (const auto* traits = lumen::sim::findSimModel (entry.portText))
            for (auto kind : kindsWith (Shortcut::alikeBlock))
            {
                const auto plan = planOf (kind, Target::none, *traits, entry.deviceId);
                if (! plan.has_value())
                    continue;
                Cell base { traits->modelName, entry.deviceId, kind, Target::none };
                base.alike = true;
                for (const auto& point : cutPoints (base, *plan, false))
                    if (kind != Kind::bootPicture || point.cut == "beforeTaken" || point.cut == "afterFirst")
                        all.push_back (point);
            }
    return all;
}

INSTANTIATE_TEST_SUITE_P (AlikeBlockCutCells, CablePullFaultMatrix, ::testing::ValuesIn (alikeBlockCells()),
                          [] (const ::testing::TestParamInfo<Cell>& info) { return cellName (info.param); });

/** The IR, preset and capture kinds whose old and new content can be alike where a shortcut
    would look (one name over other samples, byte-equal presets over other IRs, one capture name
    over another record), on every model that has them, at each cut point and just after the
    first message is taken, in each answer form; an Apply also lost and answered by a repeat. */
std::vector<Cell> alikeCells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
        if (const auto* traits = lumen::sim::findSimModel (entry.portText); traits != nullptr)
            for (auto kind : kindsWith (Shortcut::alikeContent))
            {
                // Borel's presets name their IRs: its swap is the one whose IRs alone can differ.
                if (traits->framing == lumen::sim::SimFraming::b && kind != Kind::presetSwap)
                    continue;
                const auto plan = planOf (kind, Target::none, *traits, entry.deviceId);
                if (! plan.has_value())
                    continue;
                Cell base { traits->modelName, entry.deviceId, kind, Target::none };
                base.alike = true;
                auto points = cutPoints (base, *plan, false);
                // Cut as the device has taken the first message, before anything after it left.
                if (messagesOf (*plan) > 1)
                {
                    auto first = base;
                    first.cut = "firstTaken";
                    first.taking = true;
                    points.push_back (first);
                }
                // An Apply's answer names nothing: one the device repeats reads as its own.
                if (kind == Kind::irApply)
                {
                    auto repeated = base;
                    repeated.cut = "repeatedAnswer";
                    repeated.way = Way::repeatedAnswer;
                    repeated.region = SimRequest::libraryIrApply;
                    points.push_back (repeated);
                }
                for (const auto& point : points)
                    if (point.way == Way::pull || point.way == Way::clean || point.way == Way::repeatedAnswer)
                        for (auto form : { SimAnswerForm::standard, SimAnswerForm::minimal, SimAnswerForm::longest })
                        {
                            auto c = point;
                            c.form = form;
                            all.push_back (c);
                        }
            }
    return all;
}

INSTANTIATE_TEST_SUITE_P (AlikeCutCells, CablePullFaultMatrix, ::testing::ValuesIn (alikeCells()),
                          [] (const ::testing::TestParamInfo<Cell>& info) { return cellName (info.param); });

/** Every kind of operation on every model and in every answer form, the first message it sends
    answered wrongly (its answer lost, garbled, or an earlier answer in its place; the device's
    user choosing another preset right after it, or before what it wrote is read back), and each
    request it sends more than once lost at its second sending and answered with the answer to
    the first; each then followed by a plain Save. And an Apply of an IR library slot that took
    other samples under its name between two connections. */
std::vector<Cell> answerCells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
        if (const auto* traits = lumen::sim::findSimModel (entry.portText); traits != nullptr)
            for (auto kind : device::Operations::kinds)
                for (auto target : targetsOf (kind))
                {
                    const auto plan = planOf (kind, target, *traits, entry.deviceId);
                    if (! plan.has_value() || plan->empty())
                        continue;
                    Cell base { traits->modelName, entry.deviceId, kind, target };
                    std::vector<Cell> ways;
                    const auto add = [&ways, &base] (Way way, std::string name, SimRequest region, int at = 0) {
                        auto c = base;
                        c.way = way;
                        c.cut = std::move (name);
                        c.region = region;
                        c.at = at;
                        ways.push_back (c);
                    };
                    // The message whose answer is faulted: the first that is answered.
                    const auto first = plan->front().kind;
                    // Controllers, answered by nothing, are judged by the read after them: each
                    // of OK's three and a drag's steps lost, that read answered by an earlier
                    // one's answer, a setting changed on the device before it, and (OK's) the
                    // device gone as it arrives.
                    if (first == SimRequest::controlChange)
                        for (bool drag : { false, true })
                        {
                            const auto before = ways.size();
                            add (Way::controlLost, "controlLost", first);
                            add (Way::staleRead, "staleRead", SimRequest::systemSettingsRead);
                            add (Way::changedOnDevice, "changedOnDevice", first);
                            if (! drag)
                                add (Way::cutBeforeRead, "cutBeforeRead", SimRequest::systemSettingsRead);
                            for (size_t i = before; i < ways.size(); ++i)
                                ways[i].drag = drag;
                        }
                    else   // answered by nothing
                    {
                        add (Way::answerLost, "answerLost", first);
                        add (Way::answerRepeated, "repeatedAnswer", first);
                        add (Way::garbled, "garbledAnswer", first);
                        add (Way::chosenAfter, "chosenAfterWrite", first);
                        if (CablePullFaultMatrix::readBackOf (kind, target).has_value())
                            add (Way::lostThenChosen, "lostThenChosen", first);
                        if (kind == Kind::irApply)
                            add (Way::libraryRenewed, "libraryRenewedUnderName", first);
                    }
                    // Each request the plan sends more than once, its second sending lost.
                    std::map<SimRequest, int> sendings;
                    for (const auto& r : *plan)
                        sendings[r.kind] += r.messages;
                    std::set<SimRequest> done;
                    for (const auto& r : *plan)
                        if (sendings[r.kind] >= 2 && r.kind != SimRequest::controlChange && done.insert (r.kind).second)
                            add (Way::laterRepeated, std::string ("laterRepeated_") + lumen::sim::requestName (r.kind), r.kind, 1);
                    for (const auto& c : ways)
                        for (auto form : { SimAnswerForm::standard, SimAnswerForm::minimal, SimAnswerForm::longest })
                        {
                            auto withForm = c;
                            withForm.form = form;
                            all.push_back (withForm);
                        }
                }
    return all;
}

INSTANTIATE_TEST_SUITE_P (AnswerCutCells, CablePullFaultMatrix, ::testing::ValuesIn (answerCells()),
                          [] (const ::testing::TestParamInfo<Cell>& info) { return cellName (info.param); });

INSTANTIATE_TEST_SUITE_P (OwnFormCutCells, CablePullFaultMatrix, ::testing::ValuesIn (ownFormCells()),
                          [] (const ::testing::TestParamInfo<Cell>& info) { return cellName (info.param); });
} // namespace cablepull


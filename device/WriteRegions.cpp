#include "device/WriteRegions.h"
#include "device/CaptureSlotAccess.h"
#include "device/FramingAInstances.h"

#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/codec/IRRecords.h"
#include "protocol/codec/WriteLists.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace device
{
Operations::CutReport::Found judgeWrites (const Operations::Writes& writes, const RegionReads& reads)
{
    if (reads.countSlots)
    {
        // Slot by slot, each judged over its own regions (in their order).
        std::vector<int> slots;
        for (const auto& w : writes)
            if (std::find (slots.begin(), slots.end(), w.slot) == slots.end())
                slots.push_back (w.slot);
        auto one = reads;
        one.countSlots = false;
        one.messagesSent = nullptr;
        Operations::CutReport::Found found;
        found.holds = Operations::Holds::count;
        found.total = (int) slots.size();
        for (int slot : slots)
        {
            Operations::Writes own;
            for (const auto& w : writes)
                if (w.slot == slot)
                    own.push_back (w);
            found.held += judgeWrites (own, one).holds == Operations::Holds::done ? 1 : 0;
        }
        return found;
    }

    std::vector<std::optional<std::vector<uint8_t>>> held;
    for (const auto& w : writes)
        held.push_back (reads.now ? reads.now (w) : std::nullopt);
    std::vector<const std::vector<uint8_t>*> each;
    for (const auto& h : held)
        each.push_back (h ? &*h : nullptr);
    const auto finding = writecheck::judgeList (writes, each, reads.messagesSent ? reads.messagesSent() : std::nullopt);

    Operations::CutReport::Found found;
    using F = writecheck::Finding::Holds;
    switch (finding.holds)
    {
        case F::done:      found.holds = Operations::Holds::done; break;
        case F::untouched: found.holds = Operations::Holds::untouched; break;
        case F::part:      found.holds = Operations::Holds::part; break;
        case F::unknown:   found.holds = Operations::Holds::unknown; break;
        case F::shown:     found.holds = Operations::Holds::shown; break;
    }
    for (auto i : finding.notHeld)
    {
        const auto name = reads.slotName ? reads.slotName (writes[i]) : std::string();
        if (! name.empty() && std::find (found.slots.begin(), found.slots.end(), name) == found.slots.end())
            found.slots.push_back (name);
    }
    return found;
}

struct SentCount::Seen
{
    std::mutex lock;
    std::vector<std::shared_ptr<juce::KIV_MIDI_IO::Transfer>> transfers;
};

SentCount::SentCount() : seen (std::make_shared<Seen>()) {}

std::unique_ptr<juce::KIV_MIDI_IO::ScopedTransferWatch> SentCount::watch() const
{
    return std::make_unique<juce::KIV_MIDI_IO::ScopedTransferWatch> ([s = seen] (std::shared_ptr<juce::KIV_MIDI_IO::Transfer> t) {
        const std::lock_guard<std::mutex> l (s->lock);
        s->transfers.push_back (std::move (t));
    });
}

size_t SentCount::sent() const
{
    const std::lock_guard<std::mutex> l (seen->lock);
    size_t n = 0;
    for (const auto& t : seen->transfers)
        n += (size_t) t->requestsSent();
    return n;
}

std::function<std::optional<size_t>()> SentCount::reader() const
{
    return [count = *this]() -> std::optional<size_t> { return count.sent(); };
}

swapending::Exchange swapFound (Operations::Holds holds)
{
    switch (holds)
    {
        case Operations::Holds::done:      return swapending::Exchange::done;
        case Operations::Holds::untouched: return swapending::Exchange::notDone;
        default:                           return swapending::Exchange::unknown;
    }
}

void readBack (const Operations::Writes& writes, const RegionReads& reads, std::function<void()> then)
{
    Operations::afterReads ([&writes, &reads] {
        if (reads.queue)
            for (const auto& w : writes)
                reads.queue (w);
    }, std::move (then));
}

Operations::CutReport writesReport (Operations::Writes writes, RegionReads reads)
{
    auto list = std::make_shared<const Operations::Writes> (std::move (writes));
    Operations::CutReport report;
    report.writes = list;
    report.check = [list, reads] (Operations::CutReport::FoundFn found) {
        readBack (*list, reads, [list, reads, found] { found (judgeWrites (*list, reads)); });
    };
    return report;
}

namespace
{
using Area = writecheck::Written::Area;

/** What the reads of one operation's IR contents brought, chunk by chunk (MIDI input thread),
    for the judgement (message thread): the content of a slot whose record names no IR. */
struct ContentReads
{
    std::mutex lock;
    struct Content
    {
        std::vector<uint8_t> bytes;
        std::vector<bool> seen;   ///< per byte: a chunk carried it
    };
    std::map<std::pair<int, int>, Content> byRegion;   ///< (area, slot)

    void take (Area area, int slot, size_t total, size_t at, const uint8_t* data, size_t size)
    {
        const std::lock_guard<std::mutex> l (lock);
        auto& c = byRegion[{ (int) area, slot }];
        c.bytes.resize (total);
        c.seen.resize (total);
        for (size_t i = 0; i < size && at + i < total; ++i)
        {
            c.bytes[at + i] = data[i];
            c.seen[at + i] = true;
        }
    }

    std::optional<std::vector<uint8_t>> whole (Area area, int slot)
    {
        const std::lock_guard<std::mutex> l (lock);
        const auto it = byRegion.find ({ (int) area, slot });
        if (it == byRegion.end() || std::find (it->second.seen.begin(), it->second.seen.end(), false) != it->second.seen.end())
            return std::nullopt;
        return it->second.bytes;
    }
};

/** Which IR slots the reads of one operation read back, and whose record came (the record's
    answer, MIDI input thread; the judgement, message thread). An IR slot is read once for its
    record, samples and curve alike: its record is read again with the cache dropped, and the
    record's answer reads the samples and curve into the cache, which the judgement then reads;
    a slot whose record names no IR (where an upload may have left chunks) has its samples and
    curve read as they are, beside the cache. */
struct IRSlotReads : std::enable_shared_from_this<IRSlotReads>
{
    using Key = std::pair<bool, int>;   ///< (library, slot)

    /** Queues the read of IR slot `key` unless this turn of queueing read it already (message
        thread): the regions of one slot are queued one after another, and share the read. */
    void read (UserDataFramingA& m, KivMidiTransmissionFramingA& p, Key key, bool content)
    {
        if (content)
        {
            // The list judges the slot's samples or curve, not its record alone.
            const std::lock_guard<std::mutex> l (lock);
            wantsContent.insert (key);
        }
        if (! queuedNow.insert (key).second)
            return;
        if (queuedNow.size() == 1)
            juce::MessageManager::callAsync ([weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->queuedNow.clear();
            });
        {
            const std::lock_guard<std::mutex> l (lock);
            recordRead[key] = false;
        }
        p.rereadIR (key.first, key.second, [weak = weak_from_this(), key, &m, &p] {
            auto self = weak.lock();
            if (self == nullptr)
                return;
            {
                const std::lock_guard<std::mutex> l (self->lock);
                self->recordRead[key] = true;
            }
            {
                const std::lock_guard<std::mutex> l (self->lock);
                if (self->wantsContent.count (key) == 0)
                    return;
            }
            const auto [library, slot] = key;
            if ((library ? m.getCollectionIRRecord (slot) : m.getPresetIRRecord (slot)).crc != 0)
                return;
            for (const bool curve : { false, true })
            {
                if (curve && ! traits::irReadIncludesCurve (m.traits, library))
                    continue;   // the model reads no such curve back
                const auto area = curve ? (library ? Area::libraryCurve : Area::presetIRCurve) : (library ? Area::librarySamples : Area::presetIRSamples);
                const size_t total = curve ? (size_t) m.traits.irCurvePointCount * sizeof (int16_t) : (size_t) irSampleCount * sizeof (float);
                p.readIRContent (library, curve, slot, [self, area, slot = slot, total] (size_t at, const uint8_t* b, size_t n) {
                    self->contents.take (area, slot, total, at, b, n);
                });
            }
        });
    }

    /** Whether the last read of `key` brought its record. */
    bool answered (Key key)
    {
        const std::lock_guard<std::mutex> l (lock);
        const auto it = recordRead.find (key);
        return it != recordRead.end() && it->second;
    }

    std::mutex lock;
    std::map<Key, bool> recordRead;   // lock
    std::set<Key> wantsContent;       ///< slots whose samples or curve a list judges  (lock)
    std::set<Key> queuedNow;          // message thread
    ContentReads contents;            ///< of slots whose record names no IR
};

bool isLibrary (Area a) { return a == Area::libraryRecord || a == Area::librarySamples || a == Area::libraryCurve; }
bool isCurve (Area a) { return a == Area::presetIRCurve || a == Area::libraryCurve; }

/** How many bytes `w` covers: what was sent, or (what the device writes itself) what it held. */
size_t bytesOf (const writecheck::Written& w) { return w.bytes.byDevice ? w.bytes.before.size() : w.bytes.sent.size(); }

/** The bytes of `w` within `all` (from its offset, as many as were sent); nothing when `all` is
    shorter. */
std::optional<std::vector<uint8_t>> sliceOf (const std::vector<uint8_t>& all, const writecheck::Written& w)
{
    const auto size = bytesOf (w);
    if (w.offset + size > all.size())
        return std::nullopt;
    return std::vector<uint8_t> (all.begin() + (std::ptrdiff_t) w.offset, all.begin() + (std::ptrdiff_t) (w.offset + size));
}
} // namespace

RegionReads framingAReads (UserDataFramingA& m, KivMidiTransmissionFramingA& p)
{
    auto irs = std::make_shared<IRSlotReads>();
    RegionReads reads;
    reads.queue = [&m, &p, irs] (const writecheck::Written& w) {
        switch (w.area)
        {
            case Area::preset: break;   // the connect read every preset again
            // The slot's record is read again with its cache dropped: the record's answer reads
            // the samples and the curve back into the cache, once for all three regions.
            case Area::presetIRRecord:
            case Area::libraryRecord:
            case Area::presetIRSamples:
            case Area::librarySamples:
            case Area::presetIRCurve:
            case Area::libraryCurve:
                irs->read (m, p, { isLibrary (w.area), w.slot }, w.area != Area::presetIRRecord && w.area != Area::libraryRecord);
                break;
            case Area::captureInfo: p.resetAllBlackBoxName(); break;
            // The connect read the settings block, the controller table and the preset the
            // device plays again; nothing reads the boot picture back.
            case Area::captureFilters:
            case Area::settings:
            case Area::controllerTable:
            case Area::bootPicture:
            case Area::currentPreset: break;
        }
    };
    reads.now = [&m, irs] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
        switch (w.area)
        {
            case Area::preset:
            {
                const auto stored = m.getStoredPreset (w.slot);
                const auto size = bytesOf (w);
                if (w.offset + size > stored.size())
                    return std::nullopt;
                return std::vector<uint8_t> (stored.begin() + (std::ptrdiff_t) w.offset, stored.begin() + (std::ptrdiff_t) (w.offset + size));
            }
            case Area::presetIRRecord:
                if (! irs->answered ({ false, w.slot }))
                    return std::nullopt;
                return writelist::bytesOf (m.getPresetIRRecord (w.slot));
            case Area::libraryRecord:
            {
                if (! irs->answered ({ true, w.slot }))
                    return std::nullopt;
                const auto all = m.getCollectionIRRecords();
                if (w.slot < 0 || w.slot >= (int) all.size())
                    return std::nullopt;
                return writelist::bytesOf (all[(size_t) w.slot]);
            }
            case Area::presetIRSamples:
            case Area::librarySamples:
            case Area::presetIRCurve:
            case Area::libraryCurve:
            {
                // As the record's read brought them into the cache; nothing where that read was
                // not answered, the slot holds no IR or the model reads no such curve back.
                const bool library = isLibrary (w.area), curve = isCurve (w.area);
                if (curve && ! traits::irReadIncludesCurve (m.traits, library))
                    return std::nullopt;
                if (! irs->answered ({ library, w.slot }))
                    return std::nullopt;
                if ((library ? m.getCollectionIRRecord (w.slot) : m.getPresetIRRecord (w.slot)).crc == 0)
                    return irs->contents.whole (w.area, w.slot);
                const auto held = irContentOf (m, library, w.slot);
                const auto& bytes = curve ? held.curve : held.samples;
                return bytes.empty() ? std::nullopt : std::optional<std::vector<uint8_t>> (bytes);
            }
            case Area::captureInfo:
            {
                auto info = m.getCaptureInfo (w.slot);
                return info.empty() ? std::nullopt : std::optional<std::vector<uint8_t>> (std::move (info));
            }
            case Area::settings: return sliceOf (m.getSystemSettings(), w);
            case Area::controllerTable: return sliceOf (m.getCCTable(), w);
            case Area::currentPreset: return sliceOf (m.getEditBuffer(), w);
            case Area::captureFilters:
            case Area::bootPicture: break;
        }
        return std::nullopt;
    };
    reads.slotName = [&m] (const writecheck::Written& w) -> std::string {
        switch (w.area)
        {
            case Area::libraryRecord:
            case Area::librarySamples:
            case Area::libraryCurve:
                return (TRANS ("IR library slot") + " " + juce::String (w.slot + 1)).toStdString();
            // As the capture list labels its rows: from 0.
            case Area::captureInfo:
            case Area::captureFilters:
                return (TRANS ("Capture slot") + " " + CaptureSlotAccess::rowLabel (w.slot)).toStdString();
            // No slot: the device holds one of each.
            case Area::settings:
            case Area::controllerTable:
            case Area::bootPicture:
            case Area::currentPreset:
                return {};
            default:
                return m.getUserPresetIndexName (w.slot).toStdString();
        }
    };
    return reads;
}

Operations::CutReport borelWritesReport (Operations::Writes writes, KivMidiTransmissionBorel& protocol,
                                         std::function<std::vector<uint8_t> (int slot)> stored,
                                         std::function<std::string (int slot)> slotName, bool countSlots)
{
    auto irs = std::make_shared<KivMidiTransmissionBorel::IRsBySlot>();
    RegionReads reads;
    reads.now = [stored, irs] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
        if (w.area == Area::preset)
        {
            auto bytes = stored (w.slot);
            return bytes.empty() ? std::nullopt : std::optional<std::vector<uint8_t>> (std::move (bytes));
        }
        const auto read = irs->find (w.slot);
        if (w.bytes.sent.empty())
            return std::nullopt;   // what was sent is not known: nothing to judge it by
        return read != irs->end() ? std::optional<std::vector<uint8_t>> (read->second) : std::nullopt;
    };
    reads.slotName = [slotName] (const writecheck::Written& w) { return slotName (w.slot); };
    reads.countSlots = countSlots;
    std::vector<int> irSlots;
    const auto readIR = [&irSlots] (int slot) {
        if (std::find (irSlots.begin(), irSlots.end(), slot) == irSlots.end())
            irSlots.push_back (slot);
    };
    for (const auto& w : writes)
        if (w.area == Area::presetIRSamples)
        {
            readIR (w.slot);
            if (w.copiedFrom >= 0)
                readIR (w.copiedFrom);
        }
    auto report = writesReport (std::move (writes), reads);
    if (irSlots.empty())
        return report;
    // The IR is read first; its read runs on answers of its own. A region the device copies from
    // another slot is judged against what that slot holds.
    auto list = report.writes;
    auto judge = [list, irs, reads] (Operations::CutReport::FoundFn found) {
        auto filled = *list;
        for (auto& w : filled)
            if (w.copiedFrom >= 0)
                if (const auto from = irs->find (w.copiedFrom); from != irs->end())
                {
                    w.bytes.sent = from->second;
                    w.bytes.partSize = from->second.size();
                }
        found (judgeWrites (filled, reads));
    };
    report.check = [&protocol, irs, irSlots, judge] (Operations::CutReport::FoundFn found) {
        const bool reading = protocol.readPresetIRs (irSlots, [irs, judge, found] (std::optional<KivMidiTransmissionBorel::IRsBySlot> read) {
            if (read)
                *irs = *read;
            juce::MessageManager::callAsync ([judge, found] { judge (found); });
        }, KivMidiTransmissionBorel::IRReadFor::judgement);
        if (! reading)
            judge (found);
    };
    return report;
}

writelist::IRContent irContentOf (UserDataFramingA& m, bool library, int slot)
{
    writelist::IRContent c;
    const auto& t = m.traits;
    if (library)
    {
        const auto all = m.getCollectionIRRecords();
        if (slot < 0 || slot >= (int) all.size())
            return c;
        c.record = writelist::bytesOf (all[(size_t) slot]);
    }
    else
    {
        if (slot < 0 || slot >= t.presetCount)
            return c;
        c.record = writelist::bytesOf (m.getPresetIRRecord (slot));
    }
    const auto cache = library ? m.loadCollectionLocalIRData ((uint8_t) slot) : m.loadLocalIRData ((uint8_t) slot);
    if (cache.irValid == 0)
        return c;
    c.samples = writelist::bytesOf (cache.irData.data(), cache.irData.size());
    if (traits::irReadIncludesCurve (t, library))
        c.curve = writelist::bytesOf (cache.irCurve.data(), (size_t) std::min ((int) cache.irCurve.size(), t.irCurvePointCount.get()));
    return c;
}

Operations::CutReport factoryRestoreReport (int deviceId)
{
    auto* m = framingAMirror (deviceId);
    auto* p = framingAProtocol (deviceId);
    if (m == nullptr || p == nullptr)
        return Operations::CutReport::fixed (Operations::Holds::shown);
    std::vector<std::vector<uint8_t>> presets, records;
    for (int s = 0; s < m->traits.presetCount; ++s)
        presets.push_back (m->getStoredPreset (s));
    for (int s = 0; s < m->getPresetIRCount(); ++s)
        records.push_back (writelist::bytesOf (m->getPresetIRRecord (s)));
    return writesReport (writelist::factoryRestore (presets, traits::ownFormOfGroup (m->traits), records), framingAReads (*m, *p));
}
} // namespace device

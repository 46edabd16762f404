#pragma once

#include "link/ConfigLoader.h"
#include "link/DelayedCalls.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMidi.h"
#include "link/MidiPortBackend.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

/** What every fuzz harness shares: JUCE started once on the fuzzing thread (which becomes the
    message thread), a scratch folder of the process's own, the application-data root inside it,
    and the splitting of an input into MIDI messages. */
/** The harness's own bookkeeping (splitting an input, walking the queue) is not the code under
    test: its branches would count as coverage the fuzzer steers by, and cost a trace call each
    (a queue of a thousand requests is walked for every message). */
#if defined(__clang__)
 #define LUMEN_FUZZ_UNTRACED __attribute__ ((no_sanitize ("coverage")))
#else
 #define LUMEN_FUZZ_UNTRACED
#endif
/** A step of the queue's walk, made part of the walk itself (it runs for every request a
    message passes). */
#if defined(__GNUC__)
 #define LUMEN_FUZZ_INLINE inline __attribute__ ((always_inline))
#else
 #define LUMEN_FUZZ_INLINE inline
#endif

namespace lumen::fuzz
{
/** The framework's initialiser, held for the life of the process by a global the leak checker
    scans (an initialiser no pointer holds is reported as a leak, and the harness stops there).
    It is never deleted: shutting the framework down at exit would pull it from under the
    objects the process's static teardown still frees. */
inline juce::ScopedJuceInitialiser_GUI* heldInitialiser = nullptr;

/** Starts JUCE's message manager on this thread and points HOME, the application-data root and
    the temporary folder into a folder made uniquely for this process (mkdtemp), removed at the
    process's exit. Call once, from
    LLVMFuzzerInitialize. Where JUCE already runs (the test program that replays the inputs
    starts and ends it in its main) only the folders are set: a second initialiser would keep
    the framework from shutting down at the main's end, and with it every object deleted at
    shutdown (the port object's among them) would be left behind. */
inline void startJuce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    std::vector<char> pattern;
    // In memory where the system has a memory file system: the inputs write and delete files
    // (IR caches, settings) by the thousand, and a disk's syncs would cost more than the parsing.
    const juce::File shm ("/dev/shm");
    const juce::File root = shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const juce::String base = root.getChildFile ("lumen-fuzz-XXXXXX").getFullPathName();
    pattern.assign (base.toRawUTF8(), base.toRawUTF8() + base.getNumBytesAsUTF8() + 1);
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    const juce::File folder (juce::String (pattern.data()));
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    static std::string made;
    made = pattern.data();
    std::atexit ([] { std::error_code ignored; std::filesystem::remove_all (made, ignored); });
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        heldInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ConfigLoader::setApplicationDataRoot (folder.getChildFile ("KIV"));
}

/** The harness's LLVMFuzzerInitialize when it only needs JUCE started. */
#define LUMEN_FUZZ_STARTS_JUCE                                    \
    extern "C" int LLVMFuzzerInitialize (int*, char***)           \
    {                                                             \
        lumen::fuzz::startJuce();                                 \
        return 0;                                                 \
    }

/** The process's scratch folder (the one startJuce made). */
inline juce::File scratchFolder() { return juce::File (juce::String (getenv ("HOME"))); }

/** Writes `data` over the file at `f`, in place: the memory file system then keeps the pages
    of the last input's file instead of freeing them and taking fresh ones (the framework's
    replacing write goes through a temporary file and a rename, which cost more than the
    parsing of a small input). */
inline void writeInPlace (const juce::File& f, const uint8_t* data, size_t size)
{
    const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    while (done < size)
    {
        const auto n = ::pwrite (fd, data + done, size - done, (off_t) done);
        if (n <= 0)
            std::abort();
        done += (size_t) n;
    }
    if (::ftruncate (fd, (off_t) size) != 0)
        std::abort();
    ::close (fd);
}

/** A scratch file holding `data`, named `name` in the scratch folder. */
inline juce::File writeScratch (const juce::String& name, const uint8_t* data, size_t size)
{
    auto f = scratchFolder().getChildFile (name);
    writeInPlace (f, data, size);
    return f;
}

} // namespace lumen::fuzz

namespace juce
{
/** One step of the framework's message loop on this system (the loop of the message manager's
    runDispatchLoopUntil): dispatches what is ready, or returns false at once when nothing is. */
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lumen::fuzz
{
/** Runs what was posted to the message thread, so that no work of one input leaks into the
    next: the loop's steps until none finds anything ready, what the messages post meanwhile
    included. (The message manager's own loop, run for no time, sleeps a millisecond when nothing
    is ready, and a message posted to wake it costs a write and a read of the loop's socket.) */
inline void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Ends an input, so that the next one starts from the state the first one met: runs what the
    input posted to the message thread, frees the delayed calls it left waiting (the watchdogs of
    transfers whose protocol object is gone, which would do nothing when due, in whichever later
    input that is) and empties the application-data root (local IR caches and settings the
    input's replies wrote) but for the editor's own settings file, which every data mirror reads
    when it is made and writes again only when it does not hold them. An input then frees everything it allocated unless it leaks, so the
    fuzzer's leak check (a second run and a heap scan for every input that ends with more
    allocations than frees) only runs where there may be a leak. */
inline void endInput()
{
    drainMessages();
    juce::KivDelayedCalls::dropAll();
    // A listing costs as much as a small input's parsing: the root is listed only when an entry
    // was made or removed in it since the last listing, which then marks it with a write time
    // long past (every file an input writes is a new entry of the root or lies in one, since
    // the root keeps no folder; a temporary file and its renaming are such entries).
    const std::filesystem::path root (juce::ConfigLoader::getApplicationDataRoot().getFullPathName().toStdString());
    const std::filesystem::file_time_type listed {};   // the clock's epoch
    std::error_code error;
    if (std::filesystem::last_write_time (root, error) == listed && ! error)
        return;
    const std::filesystem::path settings (juce::ConfigLoader::fullpath.toStdString());
    for (const auto& entry : std::filesystem::directory_iterator (root, error))
        if (entry.path() != settings)
            std::filesystem::remove_all (entry.path(), error);
    std::filesystem::last_write_time (root, listed, error);
}

/** One message of an input and the request it is offered to. */
struct FuzzMessage
{
    /** Index of the queued request to offer it to; `anyHead` offers it to every queued request
        in turn (as replies meet the request at the head of the queue); `noHead` hands it straight
        to the device-message handler. */
    int head = anyHead;
    static constexpr int anyHead = 0xFE, noHead = 0xFF;
    juce::MidiMessage message;
};

/** Splits an input into messages: pieces end at 0xF7. A piece's first byte picks the head, the
    rest is the message: a control change (B0..BF and two bytes), a program change (C0..CF and
    one byte) or else a system-exclusive message (F0 added when missing, F7 appended). */
LUMEN_FUZZ_UNTRACED inline std::vector<FuzzMessage> splitMessages (const uint8_t* data, size_t size, size_t maxMessages = 512)
{
    std::vector<FuzzMessage> out;
    out.reserve (std::min (maxMessages, size / 2 + 1));
    size_t i = 0;
    while (i < size && out.size() < maxMessages)
    {
        size_t end = i;
        while (end < size && data[end] != 0xF7)
            ++end;
        if (end > i + 1)
        {
            FuzzMessage m;
            m.head = data[i];
            const uint8_t* body = data + i + 1;
            const size_t n = end - i - 1;
            if (body[0] >= 0xB0 && body[0] <= 0xBF && n >= 3)
                m.message = juce::MidiMessage (body[0], body[1] & 0x7F, body[2] & 0x7F);
            else if (body[0] >= 0xC0 && body[0] <= 0xCF && n >= 2)
                m.message = juce::MidiMessage (body[0], body[1] & 0x7F);
            else
            {
                // Built in a buffer kept for the process: the message copies it.
                static std::vector<uint8_t> sysex;
                sysex.clear();
                if (body[0] != 0xF0)
                    sysex.push_back (0xF0);
                sysex.insert (sysex.end(), body, body + n);
                sysex.push_back (0xF7);
                m.message = juce::MidiMessage (sysex.data(), (int) sysex.size());
            }
            out.push_back (std::move (m));
        }
        i = end + 1;
    }
    return out;
}

/** What the answer of a request of a read series names of it (its slot, part or chunk offset),
    as its reply check compares it with the request's bytes: a request takes only an answer of its
    kind that names what it asked for (`values`, one per thing named; `any`: not compared). */
struct ReplyNaming
{
    static constexpr int none = -1;    ///< the request's check compares nothing the harness knows
    static constexpr int64_t any = -1;
    static constexpr int kinds = 8;    ///< kinds are 0..kinds-1
    using Values = std::array<int64_t, 3>;
    int kind = none;
    Values values { any, any, any };
};

/** A queued request of QueuedRequests: made, or kept as its pending bytes, check and completion
    (`pendingIndex`) until a message is first offered to it. */
struct QueuedEntry
{
    juce::KIV_MIDI_IO::SendData* request;
    int key;            ///< the key of its answers; QueuedRequests::anyKey: it may take any
    int pendingIndex;
    ReplyNaming naming;
};

/** Requests of the kinds that depend on nothing an input changes (the connect burst, the IR
    trains), made by the first input of a process and queued again by every later one without
    being made again: building them cost far more than most inputs' parsing. Their checks call
    the protocol object of the input under way (`boundTo`); what a kind made once queues carries
    no completion that holds state (a completion of a transfer's, say), and its making changes
    nothing in its protocol object that a fresh one lacks. */
struct RequestsMadeOnce
{
    using SendData = juce::KIV_MIDI_IO::SendData;
    std::vector<std::unique_ptr<SendData>> owned;    ///< every request made once
    std::vector<std::vector<QueuedEntry>> entries;   ///< each kind's requests as queued, with their keys
    bool made = false;
    void* boundTo = nullptr;   ///< the protocol object of the input under way
    size_t next = 0;           ///< the next kind an input queues

    /** A kind made only by the inputs that may reach it (QueuedRequests::madeWhenReached): where
        it stands in the queue and the keys and namings of its requests, as the first input made
        it. */
    struct Reached
    {
        bool known = false;
        size_t start = 0;
        std::vector<QueuedEntry> requests;
        std::vector<int> keys;   ///< the keys of `requests`, sorted, each once
    };
    std::vector<Reached> reached;
    size_t nextReached = 0;
    /** The messages of the input under way (null: every kind is made). */
    const std::vector<FuzzMessage>* input = nullptr;

    /** An input starts with `proto`. */
    void begin (void* proto)
    {
        boundTo = proto;
        next = 0;
        nextReached = 0;
    }
};

/** A protocol object's queue as the harnesses keep it: the requests it submitted, in order,
    each offered the messages as the port object offers them to its head.

    A message offered to every queued request (head `anyHead`) meets them in queue order until
    one claims it. With an answer key it meets only the requests of its key (and those that
    have none), in the same order. Framing A's answers repeat their request's command at a byte
    of their own (`answerKeyByte`), but for the replies known by their length alone
    (`answersByLength`), which still meet every request. Framing B's replies carry no command
    of their request and are told apart by their length (`keyedByLength`): a request's key is
    the length of the answer its check takes, given when it is queued. Which request claims a
    message is then the same, as a request of another key turns it away;
    LUMEN_FUZZ_VERIFY_INDEX (and the replaying test program, always) offers every message to
    every request and stops the process when one the key would have passed over claims it.

    An input's own requests are kept as their bytes, check and completion, and made into the
    port object's request only when a message is first offered to them: most are never offered
    one (a read-back queues a hundred at once), and making them would cost more than parsing the
    input. A request made is never reused. */
struct QueuedRequests
{
    using SendData = juce::KIV_MIDI_IO::SendData;
    using Entry = QueuedEntry;

private:
    /** Requests of keys below this are listed by key, so that a message meets only those of its
        key (and those that take any) without walking the rest of the queue. Every request's key
        is below it: a command byte, or the length of a framing-B answer. */
    static constexpr int indexedKeys = 512;

    /** A request as its key's list holds it: its place in `items`, and a fingerprint of what its
        answer must name (ReplyNaming; 0: nothing), so that a walk passes the requests of other
        slots and offsets without reading them. Equal namings have equal fingerprints. */
    struct Listed
    {
        uint32_t place;
        uint32_t fingerprint;
    };

    /** The fingerprint of the values `named` keeps where `mask` has a bit, for a naming `kind`:
        the kind and mask in its top bits, a hash of the values below. 0 for no naming, or one
        that compares nothing. */
    LUMEN_FUZZ_UNTRACED LUMEN_FUZZ_INLINE static uint32_t fingerprint (int kind, uint32_t mask, const ReplyNaming::Values& named)
    {
        if (kind < 0 || kind >= ReplyNaming::kinds || mask == 0)
            return 0;
        uint64_t h = 0x9E3779B97F4A7C15ull * (uint64_t) (kind + 1);
        for (size_t i = 0; i < named.size(); ++i)
            if ((mask >> i) & 1u)
                h = (h ^ (uint64_t) named[i]) * 0x100000001B3ull;
        return 0x80000000u | ((uint32_t) kind << 28) | (mask << 25) | (uint32_t) ((h ^ (h >> 29)) & 0x1FFFFFFu);
    }

    /** The fingerprint of a request's naming: over the values it compares. */
    LUMEN_FUZZ_UNTRACED LUMEN_FUZZ_INLINE static uint32_t fingerprintOf (const ReplyNaming& n)
    {
        uint32_t mask = 0;
        for (size_t i = 0; i < n.values.size(); ++i)
            if (n.values[i] != ReplyNaming::any)
                mask |= 1u << i;
        return fingerprint (n.kind, mask, n.values);
    }

    /** An input's request not made yet: its bytes (in `bytes`), check and completion. */
    struct Pending
    {
        size_t offset, size;
        SendData::Check check;
        SendData::Completion completion;
        /** Or a member check of a protocol object, bound when the request is made (a train
            queues one check many times, and most of its requests are never offered a message). */
        void* proto = nullptr;
        const void* member = nullptr;
        SendData::Check (*bindMember) (void* proto, const void* member) = nullptr;
        bool hasCheck() const { return check != nullptr || bindMember != nullptr; }
    };
    /** What a queue holds. Kept for the process and handed from one input's queue to the next
        emptied, so that an input reuses the room the inputs before it made. */
    struct Storage
    {
        std::vector<Entry> items;
        std::vector<Pending> pending;
        std::vector<uint8_t> bytes;
        // Each request is made once and stays where it was made (the framework's move
        // assignment of a MidiMessage loses a longer message's storage).
        std::vector<std::unique_ptr<SendData>> own;
        /** The requests of each indexed key (`anyKey` first), in queue order, and where the
            first that may still be queued stands in each; the keys listed. */
        std::array<std::vector<Listed>, indexedKeys + 1> byKey;
        std::array<size_t, indexedKeys + 1> byKeyFront {};
        std::vector<int> keysListed;
        Storage()
        {
            items.reserve (2048);
            pending.reserve (1024);
            bytes.reserve (1024 * 16);
            own.reserve (256);
            keysListed.reserve (indexedKeys + 1);
        }
        void clearLists()
        {
            for (int k : keysListed)
            {
                byKey[(size_t) k].clear();
                byKeyFront[(size_t) k] = 0;
            }
            keysListed.clear();
        }
    };
    static std::unique_ptr<Storage>& spare()
    {
        static std::unique_ptr<Storage> kept;
        return kept;
    }
    struct PooledStorage
    {
        std::unique_ptr<Storage> storage { spare() != nullptr ? std::move (spare()) : std::make_unique<Storage>() };
        PooledStorage() = default;
        PooledStorage (PooledStorage&&) = default;
        ~PooledStorage()
        {
            if (storage == nullptr)
                return;
            storage->own.clear();
            storage->clearLists();
            storage->pending.clear();
            storage->bytes.clear();
            storage->items.clear();
            if (spare() == nullptr)
                spare() = std::move (storage);
        }
    };
    PooledStorage pooled;
    std::vector<Pending>& pending = pooled.storage->pending;
    std::vector<uint8_t>& bytes = pooled.storage->bytes;
    std::vector<std::unique_ptr<SendData>>& own = pooled.storage->own;
    Storage& lists = *pooled.storage;

    /** The queue, in order: this input's requests and those made once. An answered request
        stays as a gap (`removed`) instead of moving every request behind it. */
    std::vector<Entry>& items = pooled.storage->items;
    size_t live = 0;        ///< requests in `items` that are not gaps
    size_t frontGaps = 0;   ///< gaps before the first request (requests are mostly answered in order)
    static constexpr int removed = -2;   ///< pendingIndex of a gap
    static bool isGap (const Entry& e) { return e.request == nullptr && e.pendingIndex == removed; }

public:
    static constexpr size_t maxItems = 4096;
    static constexpr int anyKey = -1;
    static constexpr int keyFromBytes = -2;   ///< add: the key is the request's answerKeyByte

    int answerKeyByte = -1;             ///< no key: a message meets every request
    std::vector<int> answersByLength;   ///< lengths of the replies that name no command
    bool keyedByLength = false;         ///< a message's key is its length

    /** What a message names as an answer of requests of naming `kind` (ReplyNaming): false when
        it is no such answer, which a request of that kind's check then turns away. Set by a
        protocol object whose requests are queued with a naming. */
    using NamedBy = bool (*) (const void* proto, int kind, const juce::MidiMessage&, ReplyNaming::Values&);
    NamedBy namedBy = nullptr;
    const void* namingProto = nullptr;

    QueuedRequests() = default;
    QueuedRequests (int keyByte, std::vector<int> byLength) : answerKeyByte (keyByte), answersByLength (std::move (byLength)) {}
    /** Framing B's: requests keyed by the length of their answers, given to add. */
    static QueuedRequests byAnswerLength()
    {
        QueuedRequests q;
        q.keyedByLength = true;
        return q;
    }

    /** The requests queued. */
    size_t size() const { return live; }

    /** The `index`th queued request, made if it was not yet. */
    LUMEN_FUZZ_UNTRACED SendData* requestAt (size_t index) { return made (placeOf (index)); }

private:
    /** Where in `items` the `index`th queued request is. */
    LUMEN_FUZZ_UNTRACED size_t placeOf (size_t index) const
    {
        if (live + frontGaps == items.size())
            return frontGaps + index;
        size_t i = frontGaps;
        for (;; ++i)
            if (! isGap (items[i]) && index-- == 0)
                return i;
    }

    /** The request at `items[place]`, made if it was not yet. */
    LUMEN_FUZZ_UNTRACED SendData* made (size_t place)
    {
        auto& e = items[place];
        if (e.request == nullptr)
        {
            auto& p = pending[(size_t) e.pendingIndex];
            auto request = std::make_unique<SendData>();
            request->message = juce::MidiMessage (bytes.data() + p.offset, (int) p.size);
            request->check = p.bindMember != nullptr ? p.bindMember (p.proto, p.member) : std::move (p.check);
            request->completion = std::move (p.completion);
            request->sendCount = 1;   // a reply answers a request that has gone out
            e.request = request.get();
            own.push_back (std::move (request));
        }
        return e.request;
    }

public:
    /** A member reply check of `proto` as the port object calls it (null stays null); while a
        kind is being made once, bound to whichever protocol object the input under way has. */
    template <typename Proto>
    LUMEN_FUZZ_UNTRACED SendData::Check bind (Proto* proto, typename Proto::Check check) const
    {
        if (check == nullptr)
            return {};
        // Two pointers: the call fits in the function object itself, without an allocation of
        // its own for every request.
        const auto* c = storedCheck<Proto> (check);
        if (recording != nullptr)
            return [once = recording, c] (const juce::MidiMessage& m, const SendData* head) LUMEN_FUZZ_UNTRACED { return (static_cast<Proto*> (once->boundTo)->*(*c)) (m, head); };
        return [proto, c] (const juce::MidiMessage& m, const SendData* head) LUMEN_FUZZ_UNTRACED { return (proto->*(*c)) (m, head); };
    }

    /** The stored member check `member` of `proto`, as the port object calls it. */
    template <typename Proto>
    LUMEN_FUZZ_UNTRACED static SendData::Check bindStored (void* proto, const void* member)
    {
        auto* p = static_cast<Proto*> (proto);
        const auto* c = static_cast<const typename Proto::Check*> (member);
        return [p, c] (const juce::MidiMessage& m, const SendData* head) LUMEN_FUZZ_UNTRACED { return (p->*(*c)) (m, head); };
    }

    /** The check, kept for the process at an address of its own (a member function pointer is
        twice a pointer's size). */
    template <typename Proto>
    LUMEN_FUZZ_UNTRACED static const typename Proto::Check* storedCheck (typename Proto::Check check)
    {
        static std::vector<std::unique_ptr<typename Proto::Check>> checks;
        static const typename Proto::Check* last = nullptr;   // a train queues one check many times
        if (last != nullptr && *last == check)
            return last;
        for (const auto& kept : checks)
            if (*kept == check)
                return last = kept.get();
        checks.push_back (std::make_unique<typename Proto::Check> (check));
        return last = checks.back().get();
    }

    LUMEN_FUZZ_UNTRACED void add (const uint8_t* data, size_t n, SendData::Check check, SendData::Completion completion = {},
                                  int key = keyFromBytes, ReplyNaming naming = {})
    {
        if (live >= maxItems || n == 0)
            return;
        key = keyFor (data, n, key);
        if (recording == nullptr)
        {
            pending.push_back ({ bytes.size(), n, std::move (check), std::move (completion) });
            bytes.insert (bytes.end(), data, data + n);
            push (nullptr, key, (int) pending.size() - 1, naming);
            return;
        }
        auto request = std::make_unique<SendData>();
        request->message = juce::MidiMessage (data, (int) n);
        request->check = std::move (check);
        request->completion = std::move (completion);
        request->sendCount = 1;   // a reply answers a request that has gone out
        push (request.get(), key, -1, naming);
        recording->owned.push_back (std::move (request));
    }
    void add (const std::vector<uint8_t>& data, SendData::Check check) { add (data.data(), data.size(), std::move (check)); }

    /** add, for a member reply check of `proto` (null: none): bound only when the request is
        made. */
    template <typename Proto>
    LUMEN_FUZZ_UNTRACED void addMember (Proto* proto, typename Proto::Check check, const uint8_t* data, size_t n,
                                        SendData::Completion completion, int key = keyFromBytes, ReplyNaming naming = {})
    {
        if (recording != nullptr || check == nullptr)
        {
            add (data, n, bind (proto, check), std::move (completion), key, naming);
            return;
        }
        if (live >= maxItems || n == 0)
            return;
        key = keyFor (data, n, key);
        auto& p = pending.emplace_back();
        p.offset = bytes.size();
        p.size = n;
        if (completion)
            p.completion = std::move (completion);
        p.proto = proto;
        p.member = storedCheck<Proto> (check);
        p.bindMember = &bindStored<Proto>;
        bytes.insert (bytes.end(), data, data + n);
        push (nullptr, key, (int) pending.size() - 1, naming);
    }

    /** Queues the requests `make` queues: made by `make` and kept in `once` the first time,
        then queued from there. Without `once`, `make` runs every time. */
    template <typename Make>
    LUMEN_FUZZ_UNTRACED void madeOnce (RequestsMadeOnce* once, Make&& make)
    {
        if (once == nullptr)
        {
            make();
            return;
        }
        if (! once->made)
        {
            recording = once;
            const size_t start = items.size();
            make();
            recording = nullptr;
            once->entries.emplace_back (items.begin() + (std::ptrdiff_t) start, items.end());
        }
        else
        {
            const auto& kind = once->entries[once->next];
            const size_t count = std::min (maxItems - std::min (maxItems, live), kind.size());
            const size_t start = items.size();
            items.insert (items.end(), kind.begin(), kind.begin() + (std::ptrdiff_t) count);
            live += count;
            for (size_t i = start; i < items.size(); ++i)
                list (i);
        }
        ++once->next;
    }

    /** Queues the requests `make` queues when a message of the input may reach one of them: one
        offered to all whose key one of them takes, or one whose head index may name one of them
        (a message's index falls by at most one for every message before it, as each removes at
        most the request it is offered to). Else as many stand-ins that claim nothing keep the
        places of the requests after them. The first input makes them, and learns their places
        and keys. For a kind whose making changes nothing an unanswered request of it does not
        (a transfer nothing else asks after): the input then goes as it would with it made.
        The verifying mode (and the replaying test program) makes them always and stops the
        process when one an input would not have made claims a message. */
    template <typename Make>
    LUMEN_FUZZ_UNTRACED void madeWhenReached (RequestsMadeOnce* once, Make&& make)
    {
        if (once == nullptr || once->input == nullptr)
        {
            make();
            return;
        }
        if (once->reached.size() <= once->nextReached)
            once->reached.emplace_back();
        auto& kind = once->reached[once->nextReached++];
        // Kinds are queued before any message is offered: there is no gap yet.
        const size_t start = items.size();
        const bool reachable = ! kind.known || start != kind.start || reaches (*once->input, kind);
        if (! reachable && ! verifying)
        {
            static SendData standIn;   // no check: claims nothing
            for (size_t i = 0; i < kind.requests.size() && live < maxItems; ++i)
                push (&standIn, kind.requests[i].key);
            return;
        }
        make();
        if (! kind.known)
        {
            kind.known = true;
            kind.start = start;
            kind.requests.assign (items.begin() + (std::ptrdiff_t) start, items.end());
            kind.keys.clear();
            for (const auto& r : kind.requests)
                kind.keys.push_back (r.key);
            std::sort (kind.keys.begin(), kind.keys.end());
            kind.keys.erase (std::unique (kind.keys.begin(), kind.keys.end()), kind.keys.end());
        }
        else if (! reachable)
            for (size_t i = start; i < items.size(); ++i)
                unreached.push_back (made (i));
    }

    /** Offers `m` to the request at `items[place]`: true when its check claimed it (answered
        and refused requests leave, as they leave the port object's queue). */
    LUMEN_FUZZ_UNTRACED bool offer (size_t place, const juce::MidiMessage& m)
    {
        if (const auto& e = items[place]; e.request == nullptr ? ! pending[(size_t) e.pendingIndex].hasCheck() : e.request->check == nullptr)
            return false;
        SendData* const head = made (place);
        if (isUnreached (head))
        {
            const int r = head->check (m, head);
            if (r != juce::SEND_CHECK_NOT_MINE)
            {
                std::fprintf (stderr, "fuzz harness: a request of a kind the input would not have made claimed a message\n");
                std::abort();
            }
            return false;
        }
        const auto& check = head->check;   // a check may queue further requests; the request stays where it is
        const int r = check (m, head);
        if (r == juce::SEND_CHECK_DONE || r == juce::SEND_CHECK_REFUSED)
            removeAt (place);
        else if (r == juce::SEND_CHECK_CLEAR_QUEUE)
            clear();
        return r != juce::SEND_CHECK_NOT_MINE;
    }

    /** Hands every message of the input to the checks it names, and what none claimed to the
        device-message handler. */
    template <typename Proto>
    void feed (Proto& proto, const uint8_t* data, size_t size)
    {
        feed (proto, splitMessages (data, size));
    }
    template <typename Proto>
    LUMEN_FUZZ_UNTRACED void feed (Proto& proto, const std::vector<FuzzMessage>& messages)
    {
        for (auto& m : messages)
        {
            bool claimed = false;
            if (m.head == FuzzMessage::anyHead)
                claimed = offerInTurn (m.message);
            else if (m.head != FuzzMessage::noHead && (size_t) m.head < live)
                claimed = offer (placeOf ((size_t) m.head), m.message);
            if (! claimed)
                proto.handleIncomingMidiMessage (nullptr, m.message);
        }
    }

private:
    RequestsMadeOnce* recording = nullptr;   // the kind being made once, while it is
    std::vector<const SendData*> unreached;  // verifying: requests made that the input would not have made

    /** Whether a message of `input` may reach a request of `kind`. */
    LUMEN_FUZZ_UNTRACED bool reaches (const std::vector<FuzzMessage>& input, const RequestsMadeOnce::Reached& kind) const
    {
        for (size_t j = 0; j < input.size(); ++j)
        {
            const auto& m = input[j];
            if (m.head == FuzzMessage::anyHead)
            {
                // A reply known by its length alone still names a command where the others do,
                // and only a request of that command, or of none, takes it; of a request whose
                // answer names what it asked, only the answer that names that.
                const int key = reachKeyOf (m.message);
                if (key != anyKey && ! std::binary_search (kind.keys.begin(), kind.keys.end(), key)
                    && ! std::binary_search (kind.keys.begin(), kind.keys.end(), anyKey))
                    continue;
                NamesOfMessage names { m.message };
                for (const auto& r : kind.requests)
                    if (mayTake (r, key, names))
                        return true;
            }
            else if (m.head != FuzzMessage::noHead && (size_t) m.head + j >= kind.start && (size_t) m.head < kind.start + kind.requests.size())
                return true;
        }
        return false;
    }

    static const bool verifying;

    /** The key a request of `n` bytes is queued under: `key`, or its answerKeyByte. */
    LUMEN_FUZZ_UNTRACED int keyFor (const uint8_t* data, size_t n, int key) const
    {
        if (key != keyFromBytes)
            return key;
        return answerKeyByte >= 0 && (int) n > answerKeyByte ? data[answerKeyByte] : anyKey;
    }

    LUMEN_FUZZ_UNTRACED void push (SendData* r, int key, int pendingIndex = -1, ReplyNaming naming = {})
    {
        items.push_back ({ r, key, pendingIndex, naming });
        ++live;
        list (items.size() - 1);
    }

    /** The list of the requests of `key` (anyKey first), or null for a key not listed. */
    LUMEN_FUZZ_UNTRACED static int listOf (int key) { return key >= anyKey && key < indexedKeys ? key + 1 : -1; }

    /** Lists the request at `items[place]` under its key. */
    LUMEN_FUZZ_UNTRACED void list (size_t place)
    {
        const int l = listOf (items[place].key);
        if (l < 0)
            return;
        auto& listed = lists.byKey[(size_t) l];
        if (listed.empty())
            lists.keysListed.push_back (l);
        listed.push_back ({ (uint32_t) place, fingerprintOf (items[place].naming) });
    }

    LUMEN_FUZZ_UNTRACED void removeAt (size_t place)
    {
        items[place].request = nullptr;
        items[place].pendingIndex = removed;
        --live;
        while (frontGaps < items.size() && isGap (items[frontGaps]))
            ++frontGaps;
        if (frontGaps == items.size())
        {
            items.clear();
            lists.clearLists();
            frontGaps = 0;
        }
    }

    LUMEN_FUZZ_UNTRACED bool isUnreached (const SendData* r) const
    {
        for (const auto* u : unreached)
            if (u == r)
                return true;
        return false;
    }

    void clear()
    {
        items.clear();
        lists.clearLists();
        live = 0;
        frontGaps = 0;
    }

    /** The key of the requests of a kind made when reached that a message offered to all may
        answer: those checks take only the replies of their own command (the verifying mode
        stops the process where one takes another). A message too short to name one answers
        none but a request that takes any. */
    LUMEN_FUZZ_UNTRACED int reachKeyOf (const juce::MidiMessage& m) const
    {
        const int n = m.getRawDataSize();
        if (keyedByLength)
            return n;
        if (answerKeyByte < 0)
            return anyKey;
        return n > answerKeyByte ? m.getRawData()[answerKeyByte] : tooShort;
    }
    static constexpr int tooShort = -3;

    /** The key of the requests a message offered to all may answer; anyKey: every request. */
    LUMEN_FUZZ_UNTRACED int keyOf (const juce::MidiMessage& m) const
    {
        const int n = m.getRawDataSize();
        if (keyedByLength)
            return n;
        if (answerKeyByte < 0 || n <= answerKeyByte
            || std::find (answersByLength.begin(), answersByLength.end(), n) != answersByLength.end())
            return anyKey;
        return m.getRawData()[answerKeyByte];
    }

    /** What a message names as an answer of each naming kind, worked out when a request of
        that kind first meets it. */
    struct NamesOfMessage
    {
        const juce::MidiMessage& message;
        std::array<int8_t, ReplyNaming::kinds> state {};   // 0 not worked out, 1 names nothing, 2 `values`
        std::array<ReplyNaming::Values, ReplyNaming::kinds> values {};
        std::array<uint32_t, ReplyNaming::kinds * 8> fingerprints {};   // by kind and mask; 0: not worked out
    };

    /** Whether `names`' message names anything of `kind` (working it out the first time). */
    LUMEN_FUZZ_UNTRACED LUMEN_FUZZ_INLINE bool namesAny (int kind, NamesOfMessage& names) const
    {
        auto& state = names.state[(size_t) kind];
        if (state == 0)
            state = namedBy (namingProto, kind, names.message, names.values[(size_t) kind]) ? 2 : 1;
        return state == 2;
    }

    /** Whether a listed request may take the message by its fingerprint: false only when it
        names other values than the message does, or the message names nothing of its kind. */
    LUMEN_FUZZ_UNTRACED LUMEN_FUZZ_INLINE bool fingerprintMatches (uint32_t listed, NamesOfMessage& names) const
    {
        if (listed == 0 || namedBy == nullptr)
            return true;
        const int kind = (int) ((listed >> 28) & 7u);
        const uint32_t mask = (listed >> 25) & 7u;
        if (! namesAny (kind, names))
            return false;
        auto& own = names.fingerprints[(size_t) (kind * 8) + mask];
        if (own == 0)
            own = fingerprint (kind, mask, names.values[(size_t) kind]);
        return own == listed;
    }

    /** Whether the request `e` may take a message of `key`: its key takes it, and when its
        answers name what it asked for, the message names just that. */
    LUMEN_FUZZ_UNTRACED LUMEN_FUZZ_INLINE bool mayTake (const Entry& e, int key, NamesOfMessage& names) const
    {
        if (! (key == anyKey || e.key == anyKey || e.key == key))
            return false;
        const int kind = e.naming.kind;
        if (kind < 0 || kind >= ReplyNaming::kinds || namedBy == nullptr)
            return true;
        if (! namesAny (kind, names))
            return false;
        const auto& named = names.values[(size_t) kind];
        for (size_t i = 0; i < named.size(); ++i)
            if (e.naming.values[i] != ReplyNaming::any && e.naming.values[i] != named[i])
                return false;
        return true;
    }

    /** Offers `m` to the request at `items[place]` when it may take it; in the verifying mode
        to every request, stopping the process when one that may not claims it. */
    LUMEN_FUZZ_UNTRACED LUMEN_FUZZ_INLINE bool offerIfTaken (size_t place, const juce::MidiMessage& m, int key, NamesOfMessage& names)
    {
        const bool candidate = mayTake (items[place], key, names);
        if (! candidate && ! verifying)
            return false;
        const int k = items[place].key;
        if (! offer (place, m))
            return false;
        if (! candidate)
        {
            std::fprintf (stderr, "fuzz harness: a request of answer key %d claimed a message of key %d it was not to meet\n", k, key);
            std::abort();
        }
        return true;
    }

    LUMEN_FUZZ_UNTRACED bool offerInTurn (const juce::MidiMessage& m)
    {
        const int key = keyOf (m);
        NamesOfMessage names { m };
        const int l = listOf (key);
        if (key == anyKey || l < 0 || verifying)
        {
            // Indexed, as a check may queue requests meanwhile.
            for (size_t i = frontGaps; i < items.size(); ++i)
                if (! isGap (items[i]) && offerIfTaken (i, m, key, names))
                    return true;
            return false;
        }
        // The requests of its key and those that take any, merged in queue order (the lists only
        // grow while they are walked, and a claim ends the walk).
        const auto& own = lists.byKey[(size_t) l];
        const auto& open = lists.byKey[0];
        auto& ownFront = lists.byKeyFront[(size_t) l];
        auto& openFront = lists.byKeyFront[0];
        while (ownFront < own.size() && isGap (items[own[ownFront].place]))
            ++ownFront;
        while (openFront < open.size() && isGap (items[open[openFront].place]))
            ++openFront;
        constexpr size_t end = ~size_t { 0 };
        for (size_t a = ownFront, b = openFront;;)
        {
            const size_t pa = a < own.size() ? own[a].place : end;
            const size_t pb = b < open.size() ? open[b].place : end;
            if (pa == end && pb == end)
                return false;
            const bool fromOwn = pa < pb;
            const uint32_t listed = fromOwn ? own[a++].fingerprint : open[b++].fingerprint;
            const size_t place = fromOwn ? pa : pb;
            if (fingerprintMatches (listed, names) && ! isGap (items[place]) && offerIfTaken (place, m, key, names))
                return true;
        }
    }
};

#ifdef LUMEN_FUZZ_REPLAY
inline const bool QueuedRequests::verifying = true;
#else
inline const bool QueuedRequests::verifying = std::getenv ("LUMEN_FUZZ_VERIFY_INDEX") != nullptr;
#endif

/** Opens a pair of ports of the virtual MIDI service with the real port object, so that the
    transfers that first ask whether the device's ports are open start; what is written to them
    is dropped and nothing arrives on them. Call once, after startJuce. */
inline void openVirtualPorts()
{
    static bool open = false;
    if (open)
        return;
    auto backend = std::dynamic_pointer_cast<juce::VirtualMidiPortBackend> (juce::MidiPortBackend::getDefault());
    if (backend == nullptr)
    {
        backend = std::make_shared<juce::VirtualMidiPortBackend>();
        juce::MidiPortBackend::setDefault (backend);
    }
    const juce::String name ("lumen-fuzz");
    backend->addInputPort (name);
    backend->addOutputPort (name, [] (const juce::MidiMessage&) {});
    auto* midi = KivMidi::GetInstancePtr();
    open = midi->getMidiIO()->setMidiInput (name, nullptr) && midi->getMidiIO()->setMidiOutput (name);
    if (! open)
        std::abort();
}

/** At the process's exit: runs the message loop for `ms` so that the delayed work the inputs
    left behind (transfer watchdogs, which outlive their protocol objects and then do nothing)
    ends, then deletes the framework's shutdown objects (the port object among them) while the
    framework still runs. Else the process's static teardown frees the lists that hold them
    first, and the sanitizer's exit check reports them. Call once, after openVirtualPorts. The
    test program that replays the inputs (LUMEN_FUZZ_REPLAY) ends the framework itself. */
inline void settleAtExit (int ms)
{
#ifndef LUMEN_FUZZ_REPLAY
    static int settleMs = 0;
    if (settleMs != 0)
        return;
    settleMs = std::max (1, ms);
    std::atexit ([] {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
        juce::DeletedAtShutdown::deleteAll();
    });
#else
    juce::ignoreUnused (ms);
#endif
}
} // namespace lumen::fuzz

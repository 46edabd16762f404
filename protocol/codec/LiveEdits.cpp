/*
 * Turns the difference between a stored and an edited preset into the live messages that reproduce
 * it. Both device families work the same way: the full list of candidate messages is built from
 * the edited bytes alone, each noting the bytes it sets and their values. One path then filters
 * that list down to the messages that carry a change, while the other marks the bytes the list
 * reaches and reports whether a change remains outside them. Because both paths share the
 * builders, what can be sent and what needs a Save cannot drift apart. The functions keep no state
 * between calls.
 */
#include "protocol/codec/LiveEdits.h"

#include "protocol/codec/FramingARequests.h"

#include <algorithm>

namespace liveedits
{
namespace
{
/** A framing-A live message that sets `bytes`, built from an edited scene. */
struct Setter
{
    // The kind decides which request framingAMessage builds and how it reads `bytes`.
    enum class Kind { controlChange, chain, tempo, pedal };
    Kind kind;
    // Stays -1 for the three system-exclusive kinds; a control change has 0 to 127 here.
    int controller = -1;
    // Scene offsets, already checked to lie inside the scene, so framingAMessage indexes with them
    // unchecked. A control change has exactly one.
    std::vector<int> bytes;
};

/** The edited bytes `m` carries. */
std::vector<int> carried (const Message& m, const uint8_t* stored, const uint8_t* edited)
{
    std::vector<int> bytes;
    // A byte counts only if it was edited and the message leaves it at the edited value. A message
    // that would set a changed byte to something else gets no credit for it.
    for (auto [byte, value] : m.sets)
        if (stored[byte] != edited[byte] && value == edited[byte])
            bytes.push_back (byte);
    // std::includes in carrying() needs sorted ranges, and `sets` follows message layout rather
    // than byte order.
    std::sort (bytes.begin(), bytes.end());
    return bytes;
}

/** The messages of `all` that carry some edit, leaving out one whose edits another carries as
    well: the one that carries more, or the earlier of two that carry the same (a pedal byte that
    a controller stores too goes out once). */
Edits carrying (std::vector<Message> all, const uint8_t* stored, const uint8_t* edited)
{
    std::vector<std::vector<int>> edits;
    for (const auto& m : all)
        edits.push_back (carried (m, stored, edited));
    Edits result;
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (edits[i].empty())
            continue;
        bool covered = false;
        // With edits {40} and {40, 41} the first message is dropped; with {40} twice the earlier
        // stays; {40, 41} and {41, 42} both stay, since neither contains the other. Being ruled
        // out by a message that is itself dropped loses nothing: whatever dropped that one
        // contains these edits too, and the index tie-break keeps two equal messages from dropping
        // each other.
        for (size_t j = 0; j < all.size() && ! covered; ++j)
            covered = j != i && std::includes (edits[j].begin(), edits[j].end(), edits[i].begin(), edits[i].end())
                      && (edits[j].size() > edits[i].size() || j < i);
        // Moving out of `all` is harmless here because later rounds compare only `edits`. Kept
        // messages retain their build order.
        if (! covered)
            result.messages.push_back (std::move (all[i]));
    }
    return result;
}

/** The bytes some message of `messages` sets to the value `edited` holds. */
void markCovered (const std::vector<Message>& messages, const uint8_t* edited, std::vector<bool>& covered)
{
    for (const auto& m : messages)
        for (auto [byte, value] : m.sets)
            if (value == edited[byte])
                covered[(size_t) byte] = true;
}

// True when a byte differs and is not marked in `covered`, whose length sets how many bytes of
// both buffers are read.
bool beyond (const uint8_t* stored, const uint8_t* edited, const std::vector<bool>& covered)
{
    for (size_t i = 0; i < covered.size(); ++i)
        if (stored[i] != edited[i] && ! covered[i])
            return true;
    return false;
}

// `value` is what goes over the wire, `edited` the whole byte recorded as set; they differ when
// the byte holds bits the controller does not carry.
Message controlChange (int controller, int byte, uint8_t value, uint8_t edited)
{
    Message m;
    m.controller = controller;
    m.value = value;
    m.sets = { { byte, edited } };
    return m;
}

//==============================================================================
// Framing A.

std::vector<Setter> framingASetters (const FramingATraits& t, const std::vector<uint8_t>& ccTable)
{
    const int size = t.scene.size;
    // Also rejects a negative offset or an empty range, so a field the scene lacks produces no
    // setter.
    const auto inScene = [size] (int byte, int count) { return byte >= 0 && count > 0 && byte + count <= size; };
    std::vector<Setter> setters;
    // A controller the device's table gives the entry (an entry without one, 128 and above, sends nothing).
    const auto control = [&] (int entry, int byte)
    {
        const int cc = entry >= 0 && (size_t) entry < ccTable.size() ? ccTable[(size_t) entry] : -1;
        if (cc >= 0 && cc < 128 && inScene (byte, 1))
            setters.push_back ({ Setter::Kind::controlChange, cc, { byte } });
    };
    traits::forEachSceneEntry (t, [&] (const traits::SceneEntry& e) { control (e.entry, e.sceneByte); });

    if (inScene (t.scene.chainOrder, t.chainLength))
    {
        Setter chain { Setter::Kind::chain, -1, {} };
        for (int i = 0; i < t.chainLength; ++i)
            chain.bytes.push_back (t.scene.chainOrder + i);
        // The routing byte makes the list one longer than chainLength, and framingAMessage picks
        // the request by that length: with a chain of 8, nine bytes give setModuleLink and eight
        // give setModuleOrder.
        if (t.hasRoutingPairs && inScene (t.scene.routing, 1))
            chain.bytes.push_back (t.scene.routing);
        setters.push_back (chain);
    }
    if (inScene (t.scene.tempoHigh, 1) && inScene (t.scene.tempoLow, 1))
        setters.push_back ({ Setter::Kind::tempo, -1, { t.scene.tempoHigh, t.scene.tempoLow } });
    // The pedal write carries 5 or 9 bytes; a pedal area of another size has no message.
    if ((t.pedalLength() == 5 || t.pedalLength() == 9) && inScene (t.scene.pedalFirst, t.pedalLength()))
    {
        Setter pedal { Setter::Kind::pedal, -1, {} };
        for (int i = 0; i < t.pedalLength(); ++i)
            pedal.bytes.push_back (t.scene.pedalFirst + i);
        setters.push_back (pedal);
    }
    return setters;
}

Message framingAMessage (const FramingATraits& t, const Setter& s, const uint8_t* edited)
{
    Message m;
    switch (s.kind)
    {
        case Setter::Kind::controlChange:
        {
            // A stored flag nibble is no part of the value the controller carries.
            const uint8_t byte = edited[s.bytes[0]];
            return controlChange (s.controller, s.bytes[0], traits::withoutFlagNibble (byte), byte);
        }
        case Setter::Kind::chain:
        {
            const uint8_t* order = edited + t.scene.chainOrder;
            m.sysex = (int) s.bytes.size() > t.chainLength
                          ? framingA::request::setModuleLink (edited[t.scene.routing], order, (size_t) t.chainLength)
                          : framingA::request::setModuleOrder (order, (size_t) t.chainLength);
            break;
        }
        case Setter::Kind::tempo:
        {
            // Byte 8 is the model's own mark of an edited tempo, whatever the scene holds; the
            // scene keeps it where the model stores it.
            const auto extra = (uint8_t) t.tempoWriteExtra;
            m.sysex = framingA::request::setBPM (edited[t.scene.tempoHigh], edited[t.scene.tempoLow], extra);
            for (int byte : s.bytes)
                m.sets.emplace_back (byte, edited[byte]);
            // The extra byte is recorded with the value sent, not the one in the edited scene, so
            // it counts as carried only where the two agree. The early return keeps the loop after
            // the switch from listing the tempo bytes twice.
            if (t.tempoReplyHasExtra && t.scene.tempoExtra >= 0 && t.scene.tempoExtra < t.scene.size)
                m.sets.emplace_back (t.scene.tempoExtra, extra);
            return m;
        }
        case Setter::Kind::pedal:
            m.sysex = framingA::request::setPedalSet (edited + t.scene.pedalFirst, (size_t) t.pedalLength());
            m.answered = t.pedalWriteAnswered;
            break;
    }
    // Reached by the chain and pedal kinds, which send their bytes exactly as the edited scene
    // holds them.
    for (int byte : s.bytes)
        m.sets.emplace_back (byte, edited[byte]);
    return m;
}

std::vector<Message> framingAMessages (const FramingATraits& t, const std::vector<uint8_t>& ccTable, const uint8_t* edited)
{
    std::vector<Message> all;
    for (const auto& s : framingASetters (t, ccTable))
        all.push_back (framingAMessage (t, s, edited));
    return all;
}

//==============================================================================
// Borel.

std::vector<Message> borelMessages (const framingB::Preset& playing, int slot)
{
    namespace preset = framingB::preset;
    namespace controller = framingB::controller;
    std::vector<Message> all;
    const auto control = [&] (int cc, int byte) { all.push_back (controlChange (cc, byte, (uint8_t) (playing[(size_t) byte] & 0x7F), playing[(size_t) byte])); };
    for (int block = 0; block < framingB::blockCount; ++block)   // block byte b is controller b
        control (block, block);
    for (int cc = controller::firstParameter; cc <= controller::lastParameter; ++cc)
        control (cc, preset::parameterOf (cc));
    control (controller::microphonePosition, preset::microphonePosition);
    control (controller::irLevel, preset::irLevel);
    control (controller::cc73, preset::cc73);
    control (controller::cc74, preset::cc74);

    Message tempo;
    // High 7 and low 8 give 7 * 16 + 8 = 120, which splits back into 7 and 8. A low byte above 15
    // does not come back the same: 7 and 20 give 132, recorded as 8 and 4, so those bytes do not
    // count as set to their edited values.
    const int bpm = playing[preset::tempoHigh] * 16 + playing[preset::tempoLow];
    tempo.sysex = framingB::request::tempo (bpm);
    tempo.sets = { { preset::tempoHigh, (uint8_t) (bpm >> 4) }, { preset::tempoLow, (uint8_t) (bpm & 0x0F) } };
    all.push_back (tempo);

    Message irName;
    // One byte longer than the name, because the length byte travels in front of it.
    std::array<uint8_t, framingB::irNameLength + 1> codes {};
    std::copy_n (playing.begin() + preset::irNameLengthByte, codes.size(), codes.begin());
    irName.sysex = framingB::request::irName ((uint8_t) slot, codes, false);
    for (int i = 0; i < (int) codes.size(); ++i)
        irName.sets.emplace_back (preset::irNameLengthByte + i, codes[(size_t) i]);
    all.push_back (irName);
    return all;
}
} // namespace

std::vector<uint8_t> Message::wire() const
{
    if (isControlChange())
        return { 0xB0, (uint8_t) (controller & 0x7F), (uint8_t) (value & 0x7F) };
    return sysex;
}

std::vector<Message> lostFrom (const std::vector<Message>& edits, const uint8_t* now, size_t size)
{
    std::vector<Message> lost;
    // One differing byte is enough to return the whole message. Offsets outside `now` are skipped,
    // so they never count as lost.
    for (const auto& m : edits)
        if (std::any_of (m.sets.begin(), m.sets.end(), [&] (const auto& s) { return s.first >= 0 && (size_t) s.first < size && now[s.first] != s.second; }))
            lost.push_back (m);
    return lost;
}

Edits framingAScene (const FramingATraits& t, const std::vector<uint8_t>& ccTable, const uint8_t* stored, const uint8_t* edited)
{
    return carrying (framingAMessages (t, ccTable, edited), stored, edited);
}

bool framingABeyond (const FramingATraits& t, const std::vector<uint8_t>& ccTable, const std::vector<uint8_t>& stored,
                     const std::vector<uint8_t>& edited)
{
    const int size = t.scene.size;
    if (size <= 0 || stored.size() != (size_t) t.groupSize() || edited.size() != stored.size())
        return false;
    for (int scene = 0; scene < t.sceneCount; ++scene)
    {
        const auto* s = stored.data() + scene * size;
        const auto* e = edited.data() + scene * size;
        // Starts afresh for each scene, since whether a message covers a byte depends on that
        // scene's edited values.
        std::vector<bool> covered ((size_t) size, false);
        markCovered (framingAMessages (t, ccTable, e), e, covered);
        const auto follows = [&] (int byte, int count)
        {
            // A negative offset marks nothing and a range past the end is cut: offset 98 with
            // count 6 in a 100-byte scene marks 98 and 99.
            for (int i = std::max (0, byte); byte >= 0 && i < byte + count && i < size; ++i)
                covered[(size_t) i] = true;
        };
        follows (t.scene.sceneMasks, 6);
        follows (t.scene.name, t.presetNameLength);
        // A byte the device stores in a form of its own differs after every Save: no edit.
        for (size_t i = 0; i < t.ownFormCount.get(); ++i)
        {
            const auto& own = t.ownForm.get()[i];
            // `last` is inclusive, hence the + 1: a range 10 to 12 covers three bytes. The offsets
            // are relative to the scene and apply to each one.
            follows ((int) own.first, (int) (own.last - own.first + 1));
        }
        if (beyond (s, e, covered))
            return true;
    }
    return false;
}

Edits borel (const framingB::Preset& stored, const framingB::Preset& playing, int slot)
{
    return carrying (borelMessages (playing, slot), stored.data(), playing.data());
}

bool borelBeyond (const framingB::Preset& stored, const framingB::Preset& playing)
{
    std::vector<bool> covered (stored.size(), false);
    // The slot goes only into the IR-name request, not into the bytes a message sets, so 0 serves
    // here.
    markCovered (borelMessages (playing, 0), playing.data(), covered);
    return beyond (stored.data(), playing.data(), covered);
}

std::vector<bool> borelLiveBytes()
{
    std::vector<bool> live (framingB::Preset().size(), false);
    // An all-zero preset is enough, because which bytes the messages address does not depend on
    // the preset's content, only the values do.
    for (const auto& m : borelMessages (framingB::Preset {}, 0))
        for (const auto& set : m.sets)
            live[(size_t) set.first] = true;
    return live;
}
} // namespace liveedits

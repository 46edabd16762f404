#pragma once

#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/FramingB.h"

#include <cstdint>
#include <utility>
#include <vector>

/** Which bytes of the current preset a live message sets, and how: the one list per model.

    While the user edits, each edit goes to the device at once: a control change for a block
    byte, a block parameter, a footswitch function, an entry stored without notice or the master
    volume; the chain-order write; the tempo write; the pedal write; on Borel the IR-name write.
    The device then plays the preset as edited. When it plays the same preset as stored again (a
    swap moved it, a save made it reload), these messages, rebuilt here from the edited bytes
    against the stored ones, bring it back to the edit, byte for byte as the live edit sent them.
    What an edit changed beyond them no live message can set again: only a Save keeps it, and
    the user is told before it is lost.

    Everything here is pure: it takes the model's row (and on framing A the device's CC table)
    and the bytes, and returns messages. */
namespace liveedits
{
/** One live message, as the live edit sends it. */
struct Message
{
    int controller = -1;            ///< a control change (channel 1): its number; -1 for a system-exclusive message
    uint8_t value = 0;              ///< the control change's value
    std::vector<uint8_t> sysex;     ///< the system-exclusive message, F0 to F7
    bool answered = false;          ///< the device acknowledges it (a framing-A pedal write on a model whose row says so)
    /** The preset bytes (scene bytes on framing A) it sets, each with the value it takes. */
    std::vector<std::pair<int, uint8_t>> sets;

    bool isControlChange() const { return controller >= 0; }
    /** The message as it leaves the port: B0 cc value, or the system-exclusive bytes. */
    std::vector<uint8_t> wire() const;
    bool operator== (const Message& other) const { return wire() == other.wire() && answered == other.answered; }
    bool operator!= (const Message& other) const { return ! (*this == other); }
};

/** The live messages of one scene (or of a Borel preset) that carry some edit, in the order the
    device takes them: control changes (block bytes first, so that a block's model stands before
    its parameters), then the chain order, the tempo, the pedal and the IR name. */
struct Edits
{
    std::vector<Message> messages;
    bool empty() const { return messages.empty(); }
};

/** Of `edits`, those that set some byte of `now` (a scene, or a Borel preset) to another value
    than `now` holds: what a device holding `now` lost of them. */
std::vector<Message> lostFrom (const std::vector<Message>& edits, const uint8_t* now, size_t size);

//==============================================================================
// Framing A, one scene at a time.

/** The messages that bring a device playing scene `stored` to scene `edited` (scene.size bytes
    each), with the device's CC table: each live message that sets some byte `edited` changed to
    the value it has there. */
Edits framingAScene (const FramingATraits& t, const std::vector<uint8_t>& ccTable, const uint8_t* stored, const uint8_t* edited);

/** Whether preset group `edited` differs from `stored` (groupSize() bytes each) in some byte no
    live message sets to its edited value. The block-on masks follow the block bytes, and the
    name is renamed in the stored preset by its own message, and the bytes the model's row lists
    as the device's own form differ after every Save: none of them counts. False for groups of
    another size. */
bool framingABeyond (const FramingATraits& t, const std::vector<uint8_t>& ccTable, const std::vector<uint8_t>& stored,
                     const std::vector<uint8_t>& edited);

//==============================================================================
// Borel.

/** The messages that bring a device playing `stored` to `playing`, the edit buffer as the
    device plays it (a block switched off in the editor at 0); the IR-name write names `slot`. */
Edits borel (const framingB::Preset& stored, const framingB::Preset& playing, int slot);

/** Whether `playing` differs from `stored` in some byte no live message sets: the preset's name
    (which reaches the device only with a Save) and the bytes no controller addresses. */
bool borelBeyond (const framingB::Preset& stored, const framingB::Preset& playing);

/** Which bytes of a Borel preset some live message sets (indexed by byte); the others (the
    preset's name, the first byte of each block's group) reach the device only with a Save. */
std::vector<bool> borelLiveBytes();
} // namespace liveedits

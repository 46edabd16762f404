#pragma once

#include <string>

namespace lumen::sim
{
/** What the device recognised an incoming message as. Faults and counters are keyed by it. */
enum class SimRequest
{
    versionQuery,
    editorVersion,
    systemSettingsRead, systemSettingsWrite,
    deviceStateRead, deviceStateWrite,
    tempoRead, tempoWrite,
    chainRead, chainWrite,
    ccTableRead, ccTableWrite,
    pedalRead, pedalWrite,
    loopRead, loopWrite,
    drumRead, drumWrite,
    presetRead, presetWrite,
    currentPresetRead, currentPresetWrite,
    saveAs, swap, rename, userFactory, bulkMode,
    irRecordRead, irRecordWrite, irSamplesRead, irSamplesWrite, irCurveRead, irCurveWrite,
    libraryRecordRead, libraryRecordWrite, librarySamplesRead, librarySamplesWrite, libraryCurveRead, libraryCurveWrite,
    irDelete, libraryIrDelete, libraryIrApply, irPaste,
    bootPicture,
    cpuRead,
    captureCount, captureInfoRead, captureLoad, captureSetInfo, captureDelete,
    controlChange, programChange,
    unknown,
    count_ ///< number of kinds, not a kind
};

/** "presetRead" and so on; for logs and failure messages. */
const char* requestName (SimRequest kind);

/** Whether the request changes what the device holds (a write, a save, a swap, a delete, an
    Apply, a paste, a chunk of an upload); control and program changes are not counted. */
bool isWrite (SimRequest kind);

/** A fault the device injects into its answer to a request.

    Which requests it hits: the first `skip` matching requests are answered normally, then the
    next `times` ones (all following ones when `times` is -1) get the fault.
*/
struct SimFault
{
    enum class Type
    {
        none,      ///< answer normally
        silence,   ///< the request is lost: no answer, nothing applied
        late,      ///< the answer leaves `delayMs` later (at KivDeviceTime's scale, as the link's
                   ///  waits), from the device's own timer thread
        duplicate, ///< the answer is sent twice
        corrupt,   ///< one byte of the answer is changed by +1, kept 7-bit (`byteIndex`, -1: the last
                   ///  byte before F7); byte 4 gives a wrong command, byte 6 a reply naming another slot
        truncate,  ///< the answer is cut to `length` bytes (-1: half) and closed with F7
        unplug,    ///< the device vanishes from the MIDI service instead of answering; with
                   ///  `length` 1 it takes (applies) the request first
        refuse,    ///< a negative status (editor version refused, write not accepted); the write
                   ///  is not applied. Requests without a status byte are answered normally.
        stale,     ///< the request is lost (nothing applied), and the answer the device gave to
                   ///  the previous request of its kind arrives in its place, as a late answer to
                   ///  an earlier sending does; nothing when there was none
        choose,    ///< just before the request reaches it, the device's own user chooses preset
                   ///  `length`: it becomes current and its program change (Borel: its preset
                   ///  control 60) goes out;
                   ///  then the request is handled as one arriving while the device loads it
                   ///  (SimBehaviour::whileLoading)
        chooseAfter, ///< the request is handled and answered; right after its answer the device's
                     ///  own user chooses preset `length`, as with `choose` (its program change,
                     ///  or Borel's preset control 60, follows the answer)
        slow,      ///< the device works on the request for `delayMs` (KivDeviceTime's scale) before
                   ///  it takes it: only then is it applied and answered, from the device's own
                   ///  timer thread; with `length` >= 0 the answer goes again `length` ms after
                   ///  the first (a device that repeats its acknowledgement)
        held,      ///< the request is applied and its answer kept until the test lets it go
                   ///  (SimulatedDevice::releaseHeldAnswers): an operation stays open for as long
                   ///  as the test needs, as long as that is within the link's wait
        unanswered, ///< the request is applied and its answer lost on the way back: the program
                    ///  hears nothing of a write the device took (notices after it still go)
        repeatBefore, ///< the request is applied and answered, but the device's answer to the
                      ///  previous request of its kind goes again right before its own: a repeat
                      ///  that left late, after this request reached the device (nothing extra
                      ///  when there was none)
        turn,      ///< just before the request reaches it, the device's own user turns its fixed
                   ///  control `byteIndex` (Borel) to `length`: applied, and its control change goes
                   ///  out; then the request is handled
        afterNext  ///< the request is applied and its answer kept until the program's next
                   ///  message reaches the device (sent once its wait for this answer ran out: the
                   ///  same request again, or what it sends instead), and leaves right after that
                   ///  message's own answer: an answer after the link's wait however long the
                   ///  program's wait takes on a loaded machine
    };

    Type type = Type::none;
    int delayMs = 0;
    int byteIndex = -1;
    int length = -1;
    int skip = 0;
    int times = -1;

    static SimFault silence (int times = -1, int skip = 0) { return { Type::silence, 0, -1, -1, skip, times }; }
    static SimFault late (int delayMs, int times = -1, int skip = 0) { return { Type::late, delayMs, -1, -1, skip, times }; }
    static SimFault duplicate (int times = -1, int skip = 0) { return { Type::duplicate, 0, -1, -1, skip, times }; }
    static SimFault corrupt (int byteIndex = -1, int times = -1, int skip = 0) { return { Type::corrupt, 0, byteIndex, -1, skip, times }; }
    static SimFault truncate (int length = -1, int times = -1, int skip = 0) { return { Type::truncate, 0, -1, length, skip, times }; }
    static SimFault unplugAfter (int answered) { return { Type::unplug, 0, -1, -1, answered, 1 }; }
    /** As unplugAfter, but the device takes the request before it vanishes: the cable goes
        between the write and its answer. */
    static SimFault unplugAfterTaking (int answered) { return { Type::unplug, 0, -1, 1, answered, 1 }; }
    static SimFault refuse (int times = -1, int skip = 0) { return { Type::refuse, 0, -1, -1, skip, times }; }
    static SimFault stale (int times = 1, int skip = 0) { return { Type::stale, 0, -1, -1, skip, times }; }
    static SimFault choose (int slot, int skip = 0) { return { Type::choose, 0, -1, slot, skip, 1 }; }
    static SimFault chooseAfter (int slot, int skip = 0) { return { Type::chooseAfter, 0, -1, slot, skip, 1 }; }
    static SimFault slow (int delayMs, int repeatAfterMs = -1, int times = -1, int skip = 0)
    {
        return { Type::slow, delayMs, -1, repeatAfterMs, skip, times };
    }
    static SimFault held (int times = 1, int skip = 0) { return { Type::held, 0, -1, -1, skip, times }; }
    static SimFault turn (int control, int value, int skip = 0) { return { Type::turn, 0, control, value, skip, 1 }; }
    static SimFault afterNext (int times = 1, int skip = 0) { return { Type::afterNext, 0, -1, -1, skip, times }; }
    static SimFault unanswered (int times = 1, int skip = 0) { return { Type::unanswered, 0, -1, -1, skip, times }; }
    static SimFault repeatBefore (int times = 1, int skip = 0) { return { Type::repeatBefore, 0, -1, -1, skip, times }; }
};

std::string faultName (SimFault::Type type);
} // namespace lumen::sim

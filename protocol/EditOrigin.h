#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/** Where the edit buffer came from: the stored slot it was loaded from and what that slot held
    as the program last read it. A Save in place writes only where the origin still stands: the
    origin's slot is the one saved into, the device stands there, and the slot still holds the
    preset the buffer edits. A slot whose stored bytes changed under the buffer (a swap the
    program did not follow, the device's own store, a read-back that found another preset) no
    longer holds the preset the buffer edits. Each data mirror keeps one under its own lock.

    The events that change what a slot stores or what the device plays, and where the origin
    follows each (UserDataFramingA, UserDataBorel and their protocol objects). Every event has
    its cells, which judge a plain Save by what the simulated device stores; most are in
    SaveTwice (tests/presets/SaveTwiceTest.cpp: every model, every way the device takes a
    written preset, then a plain Save twice), named after the event; a save whose answer went
    wrong in SaveEnding (tests/presets/SaveEndingTest.cpp); the swap's roads are in
    tests/faultmatrix/SwapCells.cpp (SwapRoadCells, SwapEditCells, CutSwapCells) and
    SwapCurrentCells:

    | Event                              | The origin                                                        | Cell      |
    |------------------------------------|-------------------------------------------------------------------|-----------|
    | connect, reconnect                 | unknown as the connection starts (connectionBegins); the first    | reconnect, |
    |                                    | read of the device's current preset anchors it where the device   | choiceWhileAway, |
    |                                    | stands only where that slot provably holds the preset edited: the | CutSwapCells |
    |                                    | device plays it as stored, or it holds what it held as the last   |           |
    |                                    | connection left the origin there, or this is the first connection |           |
    |                                    | (connectionRead); else a Save in place opens Save As. An operation|           |
    |                                    | the lost connection cut then ends by its own rule from what the   |           |
    |                                    | reconnect reads (Operations::CutReport::ending): a swap through   |           |
    |                                    | the swap's one ending, which anchors it as an answered swap does  |           |
    | device choice (program change,     | anchored to the chosen slot as the edit buffer loads it           | deviceChoice |
    | Borel's preset control, the list)  | (changeCurrentPreset; a read of the current preset that equals    |           |
    |                                    | its slot)                                                         |           |
    | save in place                      | anchored once the read-back judges the save held, never before:   | save,     |
    |                                    | to what was sent (storeSavedPreset), on Borel to the slot as read | SaveEnding |
    |                                    | (takeSave); a save not held, or not known, leaves it where it was |           |
    | ... kept in the device's own form  | follows onto the form the read-back holds (keptInOwnForm, where   | save (own form) |
    |                                    | the write's judgement finds it landed)                            |           |
    | save as                            | anchored to the target, which the device selects; where the       | saveAs    |
    |                                    | device stays on the slot it edited (Borel), the origin it had     |           |
    |                                    | before stays (restoreEditOrigin)                                  |           |
    | import into a slot (single, all)   | anchored to the imported slot as the device holds it              | presetImport, |
    |                                    | (storeLoadedPreset; a read of the current preset); a slot's own   | allPresetsImport |
    |                                    | preset written again follows the device's own form (keptInOwnForm)|           |
    | IR apply, paste, upload, delete    | the preset's IR record changes, not its stored bytes: the origin  | irApply, irPaste, |
    |                                    | stays; a byte the program changes in the slot moves it along      | irUpload, irDelete |
    |                                    | (storedChangedByProgram)                                          |           |
    | swap of two slots, on every road   | goes with its preset (exchanged), then the swap's one ending      | presetSwap, |
    | (answered on time or late, lost,   | anchors it from what the device holds (SwapEnding); a swap cut by | SwapRoadCells, |
    | garbled, stale, behind a preset    | the cable ends so after the reconnect (see connect)               | SwapEditCells, |
    | the device's user chose, cut)      |                                                                   | SwapCurrentCells, CutSwapCells |
    | scene copy                         | the current preset's edit buffer changes, not its slot: stays     | sceneCopy |
    | the device's own store             | anchored to the slot it stored into (storeEditBuffer)             | deviceStore |
    | a preset the device reset          | anchored again by the read-back of slot and edit buffer           | SaveOrigin |
    | factory restore                    | anchored by the read of the current preset, which equals its      | factoryRestore |
    |                                    | slot after the restore                                            |           |
    | settings, MIDI map, boot picture,  | nothing a slot stores changes: stays                              | settingsWrite, |
    | captures                           |                                                                   | midiMapApply, bootPicture, captureUpload, captureDelete |
*/
struct EditOrigin
{
    using Bytes = std::vector<uint8_t>;

    int slot = -1;
    Bytes stored;

    /** The edit buffer was loaded from `s`, which holds `bytes`. */
    void anchor (int s, Bytes bytes)
    {
        slot = s;
        stored = std::move (bytes);
    }
    /** Not known: a Save in place asks for a slot. */
    void forget()
    {
        slot = -1;
        stored.clear();
    }

    /** A connection begins: the device may have changed while it was away (an operation the
        lost connection cut may have moved presets under the edit buffer). The origin is not
        known until the connection's first read of the device's current preset
        (connectionRead); what it was as the last connection left it is kept to be confirmed
        there. */
    void connectionBegins()
    {
        if (! awaitingRead)
            lastConnection = { slot, stored };
        forget();
        awaitingRead = true;
    }
    /** Whether the connection's first read of the current preset is still to come. */
    bool awaitsConnectionRead() const { return awaitingRead; }
    /** The connection's first read of the device's current preset: the device stands on
        `standing` (-1 on none of the stored slots), which stores `storedNow`, and plays
        `playing`. The origin is `standing` only where that slot provably holds the preset the
        edit buffer edits: the device plays it as stored; or the slot holds what it held as the
        last connection left the origin there (the edit, the program's or the device user's, is
        of that preset); or this is the first connection, whose edit is the device's own, of the
        preset it stands on. Else it is not known, and a Save in place asks for a slot. */
    void connectionRead (int standing, const Bytes& storedNow, const Bytes& playing)
    {
        awaitingRead = false;
        const bool first = ! connectedBefore;
        connectedBefore = true;
        const bool confirmed = lastConnection.first == standing && lastConnection.second == storedNow;
        if (standing >= 0 && (storedNow == playing || confirmed || first))
            anchor (standing, storedNow);
        else
            forget();
    }
    /** The two slots exchanged their stored presets: the origin goes with its preset. */
    void exchanged (int a, int b)
    {
        if (slot == a)
            slot = b;
        else if (slot == b)
            slot = a;
    }
    /** The program itself changed what slot `s` stores (a name, a byte): the origin follows
        where it still stood on what the slot held before. */
    void storedChangedByProgram (int s, const Bytes& before, const Bytes& after)
    {
        if (s == slot && before == stored)
            stored = after;
    }
    /** The device keeps what the program wrote into `s` (`sent`, judged landed by the write's
        read-back) in a form of its own (`held`): the origin follows where it stood on what was
        sent. The same preset, in the device's form: a Save in place still writes there. */
    void keptInOwnForm (int s, const Bytes& sent, const Bytes& held) { storedChangedByProgram (s, sent, held); }
    /** Whether a Save in place into `target` writes over the preset the buffer edits: the origin
        is `target`, the device stands there (`current`) and the slot holds what it held. */
    bool holds (int target, int current, const Bytes& storedNow) const
    {
        return slot >= 0 && slot == target && current == target && storedNow == stored;
    }

private:
    bool awaitingRead = false;
    bool connectedBefore = false;
    /** The origin as the last connection left it (slot, stored bytes). */
    std::pair<int, Bytes> lastConnection { -1, {} };
};

#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/** Where the edit buffer came from: the stored slot it was loaded from and what that slot held
    as the program last read it. A Save in place writes only where the origin still stands: the
    origin's slot is the one saved into, the device stands there, and the slot still holds the
    preset the buffer edits. A slot whose stored bytes changed under the buffer (a swap the
    program did not follow, the device's own store, a read-back that found another preset) no
    longer holds the preset the buffer edits. Each data mirror keeps one under its own lock. */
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

#pragma once

#include <cstdint>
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
    void forget() { *this = {}; }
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
};

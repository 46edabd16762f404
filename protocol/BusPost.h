#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

enum class PresetRecallOrigin : unsigned char;

/** How the protocol objects and data mirrors reach the message thread and the bus. */
namespace buspost
{
/** Posts `id` on the bus now, on the calling thread: without payload, with an int or a u8. */
void now (int id);
void nowInt (int id, int value);
void nowByte (int id, unsigned char value);
/** Posts the ids on the bus now, in this order and without payload, on the calling thread. */
void nowIds (std::initializer_list<int> ids);
/** The notices of another preset having become current, or of a stored preset having changed,
    posted now on the calling thread: preset names, current preset loaded, preset list, side-list
    scroll. */
void presetChanged();
/** The notices of a recall of a preset, the same for every road that recalls one: preset
    names, current preset loaded, preset list, and the side-list scroll carrying `from`. Posted
    now on the calling thread. */
void presetRecalled (PresetRecallOrigin from);

/** Runs `fn` on the message thread after everything handed over before it (FIFO). Any thread.
    This is the "one millisecond later" of the device messages: what one caller hands over runs
    in the order it was handed over, never on the MIDI input thread. */
void later (std::function<void()> fn);
/** Posts the ids, in this order and without payload, on the message thread (as later()). */
void laterIds (std::initializer_list<int> ids);
/** Runs `fn` on the message thread after about `ms` milliseconds. */
void afterDelay (int ms, std::function<void()> fn);
/** `fn` wrapped so that it does nothing once `owner` has expired: work that a protocol object
    hands to the message thread, where the object is also destroyed. */
std::function<void()> whileAlive (std::weak_ptr<char> owner, std::function<void()> fn);

/** The after-read burst on which every panel fills itself from the data mirror, posted now in
    its order: preset names, tempo and volume, preset list, side-list scroll, current preset
    loaded, connection state 1 (left out when the device's ports have closed meanwhile).
    Message thread. */
void afterReadBurst();
} // namespace buspost

// Borel's reads: the requests that read the device, and the checks that take their answers into
// the mirror by its rule of what a read takes (UserDataBorel.h).

#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/BorelRequestHead.h"

#include "protocol/BusPost.h"
#include "protocol/ControlCrossing.h"
#include "link/NotificationId.h"

#include <algorithm>

using namespace framingB;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

namespace
{
using head::view;
using head::requestByte;

/** What readStanding hands to readCheck on the same thread: the swap's ending reads the
    current preset after its read of where the device stands. */
thread_local bool ownerReadsPreset = false;
} // namespace

KivMidiTransmissionBorel::SendData::Check KivMidiTransmissionBorel::readCheck (Check check)
{
    using T = KivMidiTransmissionBorel;
    if (check == &T::getCurrentPresetCheck)
        // The link sends in order: a control change queued after this read goes out after its
        // answer, which then lacks it; the mirror stamped what that change set. The read counts
        // among those out while its check is held (currentReadsOut). A preset chosen on the
        // device that arrives after the read was asked is not overtaken by its answer.
        return [this, asked = askCurrentRead(), out = currentReadsOut, queuedAt = controlcrossing::changesQueued(),
                choices = deviceChoices.load()] (const juce::MidiMessage& m, const SendData* head) {
            return takeCurrentPreset (m, head, asked, controlcrossing::changesQueued() != queuedAt, deviceChoices.load() != choices);
        };
    if (check == &T::getGlobleParameterCheck)
        return [this, asked = mirror.askGlobalRead(), owner = ownerReadsPreset] (const juce::MidiMessage& m, const SendData* head) {
            return takeGlobalParameters (m, head, asked, owner);
        };
    if (check == &T::getOnePresetCheck)
        return [this, asked = mirror.askStoredRead()] (const juce::MidiMessage& m, const SendData* head) {
            return takeStoredPreset (m, head, asked);
        };
    if (check != nullptr)
        return [this, check] (const juce::MidiMessage& m, const SendData* head) { return (this->*check) (m, head); };
    return {};
}

UserDataBorel::CurrentAsk KivMidiTransmissionBorel::askCurrentRead()
{
    // The reports counted first: one that arrives meanwhile counts as arrived after the ask.
    const auto reports = reportsArrived.load();
    auto asked = mirror.askCurrentRead();
    asked.reports = reports;
    return asked;
}

void KivMidiTransmissionBorel::getGlobleParameter() { queue (request::getGlobalParameter(), &KivMidiTransmissionBorel::getGlobleParameterCheck); }

void KivMidiTransmissionBorel::readGlobalParameters (std::function<void (const framingB::GlobalParameters&)> answered)
{
    queue (request::getGlobalParameter(), &KivMidiTransmissionBorel::getGlobleParameterCheck,
           [answered = std::move (answered)] (int type, void* data, unsigned long size) {
               if (type != 2 || data == nullptr || size != (unsigned long) framingB::globalParameterSize)
                   return;
               framingB::GlobalParameters g;
               std::copy_n (static_cast<const uint8_t*> (data), g.size(), g.begin());
               answered (g);
           });
}

void KivMidiTransmissionBorel::getOnePreset (int slot)
{
    if (slot >= 0 && slot < 128)
        queue (request::getPreset ((uint8_t) slot), &KivMidiTransmissionBorel::getOnePresetCheck);
}

void KivMidiTransmissionBorel::getAllPreset()
{
    for (int slot = 0; slot < traits::borel.totalPresetCount; ++slot)
        getOnePreset (slot);
}

void KivMidiTransmissionBorel::getCurrentPreset (Completion completion)
{
    queue (request::getCurrentPreset(), &KivMidiTransmissionBorel::getCurrentPresetCheck, std::move (completion),
           [this] (const SendData& d) { requestDropped (d); });
}


void KivMidiTransmissionBorel::readStanding (std::function<void (int)> done)
{
    // Where the device stands as the answer names it (the mirror keeps a slot selected since).
    // The ending shows what the device plays after it.
    readGlobalsBeforePreset ([done = std::move (done)] (int type, void* data, unsigned long size) {
        if (type == 2 && data != nullptr && size == (unsigned long) framingB::globalParameterSize)
            done (static_cast<const uint8_t*> (data)[framingB::global::currentSlot]);
    });
}

void KivMidiTransmissionBorel::readGlobalsBeforePreset (Completion done)
{
    ownerReadsPreset = true;
    queue (request::getGlobalParameter(), &KivMidiTransmissionBorel::getGlobleParameterCheck, std::move (done));
    ownerReadsPreset = false;
}

void KivMidiTransmissionBorel::readPlaying (int, std::function<void (Bytes, int)> done)
{
    // The answer names the slot the device stands on.
    getCurrentPreset ([this, done = std::move (done)] (int answered, void*, unsigned long) {
        if (answered != 2)
            return;
        const auto playing = mirror.getEditBuffer();
        done (Bytes (playing.begin(), playing.end()), mirror.getCurrentPresetSlot());
    });
}


int KivMidiTransmissionBorel::getGlobleParameterCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeGlobalParameters (m, head, UserDataBorel::noneMovedSince);
}

int KivMidiTransmissionBorel::takeGlobalParameters (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked,
                                                    bool ownerReadsPreset)
{
    const auto g = reply::globalParameter (view (m));
    if (! g)
        return SEND_CHECK_NOT_MINE;
    // The block names the slot the device stands on, not the preset it plays there (a preset
    // its user chose while the read was out): the current preset is read, unless a read of it
    // is on its way already. A choice still to be applied is not overtaken by this answer.
    if (mirror.takeGlobalRead (*g, asked) && ! ownerReadsPreset && currentReadsOut.use_count() == 1)
        later ([this] { readBackCurrentPreset(); });
    // The completion learns the block as the device sent it (the mirror may keep settings of
    // the program's own over it).
    if (head != nullptr && head->completion)
        head->completion (2, (void*) g->data(), (unsigned long) g->size());
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::getOnePresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeStoredPreset (m, head, UserDataBorel::noneMovedSince);
}

int KivMidiTransmissionBorel::takeStoredPreset (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked)
{
    const auto d = reply::presetData (view (m), { SYXB_PRESET_DATA });
    // A reply naming another slot than the read at the head answers an earlier read.
    if (! d || (requestByte (head, 8) >= 0 && requestByte (head, 8) != d->slot))
        return SEND_CHECK_NOT_MINE;
    mirror.takeStoredRead (d->slot, d->preset, asked);
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::getCurrentPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeCurrentPreset (m, head, {}, false);
}

int KivMidiTransmissionBorel::takeCurrentPreset (const juce::MidiMessage& m, const SendData* head, UserDataBorel::CurrentAsk asked,
                                                 bool editsBehind, bool choiceArrivedSince)
{
    const auto d = reply::presetData (view (m), { SYXB_CURRENT_PRESET_DATA });
    if (! d)
        return SEND_CHECK_NOT_MINE;
    // The answer names the device's current slot: the program follows it where the slot exists,
    // keeping what the editor keeps beyond the device's bytes where the read is of the preset it
    // edits and the program's own edit explains it, and every byte changed since the read was
    // asked (an edit sent behind it, a change the device reported itself).
    // A preset selected since it was asked (ours, or the device's choice applied) leaves the
    // answer behind it: the device is read again. So it is, once, behind control changes queued
    // after the read (`editsBehind`): what the device made of them (one it dropped while loading
    // a preset it chose, a repeated answer taken for its own notice) shows in that read.
    // An answer to a read asked after the device's choices arrived overtakes them, counted before
    // it is taken (a choice applied in between is then taken over by it).
    if (! choiceArrivedSince)
        ++standAnswers;
    const auto read = mirror.takeCurrentPresetRead (d->slot, d->preset, asked, deviceChoices.load());
    if (read == UserDataBorel::CurrentRead::stale || editsBehind)
        later ([this] { readBackCurrentPreset(); });
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}


void KivMidiTransmissionBorel::readBackCurrentPreset()
{
    const auto changes = controlcrossing::changesQueued();
    getCurrentPreset ([changes] (int type, void*, unsigned long) {
        // A read behind edits queued after this one follows; it tells the panels.
        if (type == 2 && controlcrossing::changesQueued() == changes)
            buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_SIDE_LIST_REFRESH,
                                 NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL });
    });
}

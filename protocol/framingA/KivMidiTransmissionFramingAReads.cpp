// The reads of the blocks a framing-A mirror takes whole (settings, MIDI map, drum, looper) and of
// the current preset: each binds the stamp of its asking, and its answer leaves what changed since
// as the mirror holds it (UserDataFramingA.h).

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "link/NotificationId.h"

using namespace framingA;
using namespace framingA::head;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

// Builds the callable that judges a reply, and takes replies for the whole blocks into the mirror.
// For the settings, MIDI map, looper, drum and current preset, readCheck takes a stamp from the
// mirror while binding, and the callable hands that stamp on with each reply. The four takes
// defined here parse first: a message that does not parse returns SEND_CHECK_NOT_MINE with the
// mirror untouched, otherwise block and stamp go to the mirror together. The named check methods
// run the same takes with noneMovedSince in place of a stamp.
KivMidiTransmissionFramingA::SendData::Check KivMidiTransmissionFramingA::readCheck (Check check)
{
    using T = KivMidiTransmissionFramingA;
    using B = UserDataFramingA::ReadBlock;
    const auto bind = [this] (B block, auto take) -> SendData::Check {
        // The capture runs askRead once, when the callable is made and not when the reply comes.
        // Bind anew for each asking: a reused callable would carry the stamp of the earlier one.
        return [this, take, asked = mirror.askRead (block)] (const juce::MidiMessage& m, const SendData* head) { return take (m, head, asked); };
    };
    // Both settings checks read the same block; which of them was passed is settled here and kept
    // as readBack.
    if (check == &T::getSystemSetCheck || check == &T::readBackSystemSetCheck)
        return bind (B::settings, [this, readBack = check == &T::readBackSystemSetCheck] (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked) {
            return takeSystemSettings (m, head, asked, readBack);
        });
    if (check == &T::getMidiParaCheck || check == &T::readMidiParaCheck)
        return bind (B::midiMap, [this, completes = check == &T::readMidiParaCheck] (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked) {
            return takeMidiMap (m, head, asked, completes);
        });
    if (check == &T::getLoopCheck)
        return bind (B::looper, [this] (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked) { return takeLoop (m, head, asked); });
    if (check == &T::getDrumCheck)
        return bind (B::drum, [this] (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked) { return takeDrum (m, head, asked); });
    if (check == &T::getCurrentPresetCheck)
    {
        // Raised once per binding, before any reply, so a call of readCheck for this check counts
        // even if its request is never sent.
        ++currentPartsOut;
        return bind (B::editBuffer, [this] (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked) {
            return takeCurrentPresetPart (m, head, asked);
        });
    }
    // Any other check is called directly, without a stamp and without askRead.
    if (check != nullptr)
        return [this, check] (const juce::MidiMessage& msg, const SendData* head) { return (this->*check) (msg, head); };
    // A null check gives an empty callable.
    return {};
}

int KivMidiTransmissionFramingA::getSystemSetCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeSystemSettings (m, head, UserDataFramingA::noneMovedSince, false);
}

int KivMidiTransmissionFramingA::readBackSystemSetCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeSystemSettings (m, head, UserDataFramingA::noneMovedSince, true);
}

int KivMidiTransmissionFramingA::takeSystemSettings (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked, bool readBack)
{
    const auto block = reply::systemSettings (view (m), (size_t) traits.systemSettingsSize);
    if (! block)
        return SEND_CHECK_NOT_MINE;
    // A copy, taken before the block is stored, so that the comparison below sees the old values.
    const auto before = mirror.getSystemSettings();
    // The mirror may keep values changed since the asking, so the comparison below reads the
    // mirror again instead of using the block.
    mirror.setSystemSettings (*block, asked);
    // A plain read posts the notification even when nothing changed, and does not call the
    // completion.
    if (! readBack)
    {
        buspost::laterIds ({ NOTIFY_SYSTEM_SETTINGS });
        return SEND_CHECK_DONE;
    }
    // The panels refill from the block (and take it as what their Cancel goes back to) only
    // where the device holds something else than the program showed.
    if (mirror.getSystemSettings() != before)
        buspost::laterIds ({ NOTIFY_SYSTEM_SETTINGS });
    // Runs whether or not the settings differed, after the mirror is up to date.
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getMidiParaCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeMidiMap (m, head, UserDataFramingA::noneMovedSince, false);
}

int KivMidiTransmissionFramingA::readMidiParaCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeMidiMap (m, head, UserDataFramingA::noneMovedSince, true);
}

int KivMidiTransmissionFramingA::takeMidiMap (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp asked, bool completes)
{
    const auto table = reply::ccTable (view (m), (size_t) traits.ccTableSize);
    if (! table)
        return SEND_CHECK_NOT_MINE;
    mirror.setCCTable (*table, asked);
    // Both map checks store the table alike; only the one bound with completes set reports to the
    // request's completion.
    if (completes && head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getLoopCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeLoop (m, head, UserDataFramingA::noneMovedSince);
}

int KivMidiTransmissionFramingA::takeLoop (const juce::MidiMessage& m, const SendData*, ReadStamps::Stamp asked)
{
    const auto b = reply::loop (view (m));
    if (! b)
        return SEND_CHECK_NOT_MINE;
    // The head is ignored: a looper read ends with the mirror updated, and no completion is called
    // here.
    mirror.takeLoopRead (*b, asked);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getDrumCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeDrum (m, head, UserDataFramingA::noneMovedSince);
}

int KivMidiTransmissionFramingA::takeDrum (const juce::MidiMessage& m, const SendData*, ReadStamps::Stamp asked)
{
    const auto b = reply::drum (view (m));
    if (! b)
        return SEND_CHECK_NOT_MINE;
    // As with the looper, storing the block is all that happens here.
    mirror.setDrumBlock (*b, asked);
    return SEND_CHECK_DONE;
}

#pragma once

#include "tests/sim/SimDeviceState.h"
#include "tests/sim/SimRequest.h"

#include <memory>
#include <string>
#include <vector>

namespace lumen::sim
{
/** How much an acknowledgement carries. The message tables name a few bytes of each
    acknowledgement (a verdict, a slot) and leave the rest open; the device may stop after the
    last named byte or fill the framing's fixed form. */
enum class SimAnswerForm
{
    standard, ///< the 15-byte fixed form, the named bytes in place, every other byte 0
    minimal,  ///< cut after the last named byte (a bare F0 43 58 70 cmd op F7 where none is named)
    longest   ///< the fixed form with every byte that is not named set to 0x55 (bytes no check may read)
};

/** What the device does with a stored preset where the message tables are silent. */
enum class SimReload
{
    none,       ///< nothing: the current preset and its edit buffer stay as they are
    firstScene, ///< the slot becomes current, reloaded from its stored copy, on the first scene
    sameScene   ///< the same, on the scene that was current before
};

/** What the device does with a control or program change that reaches it right after its own
    user chose another preset on it (within SimBehaviour::loadingMs of the choice). */
enum class SimLateControl
{
    applied, ///< it acts on the preset just chosen
    dropped  ///< it is loading that preset and drops the change
};

/** What the device does with its current preset when a swap moves it (the tables name the
    swap and its answer, not where the device stands afterwards, nor, on framing A, until the
    program's selection that follows the answer). */
enum class SimSwapCurrent
{
    keepsSlot,     ///< the current slot stays, with its edit buffer: it plays the preset now stored elsewhere
    followsPreset, ///< the current slot moves with the preset to the slot it went to; the edit buffer stays
    reloadsSlot    ///< the current slot stays and reloads the preset that came into it
};

/** The device's behaviour where the tables say nothing. Every combination is a device the
    program must agree with. */
struct SimBehaviour
{
    /** How long after its own choice of a preset the device may still be loading it, ms at
        KivDeviceTime's scale. */
    static constexpr int loadingMs = 100;

    /** After the last message of a stored-preset write (framing A 0B 01, framing B 0E). */
    SimReload afterWrite = SimReload::firstScene;
    /** On a selection naming the preset that is already current (a program change, framing A's
        device-state write; Borel's control change 60). Another preset is always selected on its
        first scene. */
    SimReload onSelectCurrent = SimReload::none;
    /** A control or program change from the program, or a write into the current preset (framing
        A: its edit buffer 0C 01, a library IR applied 6E 01), arriving while the device loads the
        preset its user chose (Borel: its preset control 60 too). */
    SimLateControl whileLoading = SimLateControl::applied;
    /** A pedal write of a model whose tables give it no answer (Elvar, 13 01): acknowledged
        with 13 03 as the Ostra family's is, or left unanswered. */
    bool answersUnlistedPedalWrite = true;
    /** That pedal write names no scene: the device puts it in its current scene only, or
        copies it into every scene of the current preset too. */
    bool unlistedPedalWriteEveryScene = false;
    /** A boot picture chunk's acknowledgement carries its status (2 more to come, 3 the picture
        is complete), or none (byte 6 left out in the least form, 0 in the others). */
    bool bootPictureAckStatus = true;
    /** Whether the device repeats its acknowledgement of a write (isWrite): -1 never, else the
        acknowledgement goes again this long after it first went (ms at KivDeviceTime's scale),
        by then possibly behind the program's next message. */
    int repeatsWriteAnswersMs = -1;
    /** After a library IR applied to the current preset (framing A 6E 01): the notice 6C 00 with
        the library slot follows the acknowledgement, or nothing does. */
    bool noticesLibraryApplied = true;
    /** A preset the program writes into a slot is stored in the device's own form: one byte of
        each scene that no message names (ownFlagByte) keeps a flag of the device's, 0x40, set
        whatever was sent. Reads give the stored form. */
    bool storesOwnFlag = false;
    /** A swap of two stored presets of which one is current. */
    SimSwapCurrent onSwapCurrent = SimSwapCurrent::keepsSlot;

    bool operator== (const SimBehaviour& o) const
    {
        return afterWrite == o.afterWrite && onSelectCurrent == o.onSelectCurrent && whileLoading == o.whileLoading
            && answersUnlistedPedalWrite == o.answersUnlistedPedalWrite
            && unlistedPedalWriteEveryScene == o.unlistedPedalWriteEveryScene && bootPictureAckStatus == o.bootPictureAckStatus
            && repeatsWriteAnswersMs == o.repeatsWriteAnswersMs && noticesLibraryApplied == o.noticesLibraryApplied
            && storesOwnFlag == o.storesOwnFlag && onSwapCurrent == o.onSwapCurrent;
    }
};

/** Where a device with SimBehaviour::storesOwnFlag keeps its flag in a stored scene: the byte
    of a block the model does not use, else the scene's last byte (unused on those models). */
int ownFlagByte (const SimModelTraits& traits);

/** Every combination of the reload options (afterWrite, onSelectCurrent), for test tables; the
    tables about the device's own choices add whileLoading. */
std::vector<SimBehaviour> allBehaviours();
/** "afterWrite_firstScene_onSelectCurrent_none", for test names and logs. */
std::string describe (const SimBehaviour& behaviour);
std::string describe (SimLateControl late);
std::string describe (SimSwapCurrent swap);
std::string describe (SimAnswerForm form);

/** Applies a reload option to `slot` (nothing for SimReload::none). */
void reloadPreset (SimDeviceState& state, const SimModelTraits& traits, int slot, SimReload how);

/** What the device does with one incoming message. */
struct SimResponse
{
    SimRequest kind = SimRequest::unknown;
    std::vector<Bytes> replies; ///< first the answer (if any), then messages the device sends after it (notices)
    std::string note;           ///< why a message was ignored, for the log
};

/** The device side of one framing: recognises a message, applies it to the state and builds the
    exact replies. Pure with respect to threads: the caller holds the device's state lock. */
class SimResponder
{
public:
    virtual ~SimResponder() = default;

    /** What the message is, without changing anything. */
    virtual SimRequest classify (const Bytes& message) const = 0;

    /** Applies the message to `state` and returns the device's answer. With `refuse` a request
        that carries a status in its answer gets a negative status and is not applied. */
    virtual SimResponse respond (SimDeviceState& state, const Bytes& message, bool refuse) = 0;

    /** The options (the caller holds the device's state lock). */
    void setAnswerForm (SimAnswerForm f) { form = f; }
    void setBehaviour (SimBehaviour b) { behaviour = b; }

protected:
    SimAnswerForm form = SimAnswerForm::standard;
    SimBehaviour behaviour;
};

/** The responder for the model's framing. */
std::unique_ptr<SimResponder> makeResponder (const SimModelTraits& traits);
} // namespace lumen::sim

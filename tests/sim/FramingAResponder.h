#pragma once

#include "tests/sim/SimResponder.h"

namespace lumen::sim
{
/** The device side of framing A (Ostra, OstraPlus; later Cindra, BorelPlus, Elvar through their
    traits): F0 43 58 70 cmd op ... F7, the two short queries, long capture messages, control
    and program changes on MIDI channel 1.

    What the device answers:
    - a read (op 00) with the same command and op 02, a write (op 01) with op 03, except the
      writes of 08, 15, 16, 6D, 6E and 75, answered with op 02;
    - the chain-order, CC-table, tempo and USER/FACTORY writes and control and program changes
      are applied without an answer;
    - every acknowledgement carries the bytes its table names (a verdict, a slot) and nothing
      else, in the answer form set on the device (SimAnswerForm); the two short-query replies are
      taken by their length, so only their read bytes are the device's in the minimal and
      longest forms;
    - after the last part of a stored preset write, and on a program change naming the current
      preset, it does what the behaviour options say (SimBehaviour; the tables are silent);
    - applying an IR library slot to the current preset is answered and then announced with the
      notice 7E 02 6C 00 slot;
    - a message of a known command with a wrong length, a slot or part out of range or a data
      byte above 7F is ignored (no answer) and the reason goes to the log note.
*/
class FramingAResponder final : public SimResponder
{
public:
    explicit FramingAResponder (const SimModelTraits& traits) : t (traits) {}

    SimRequest classify (const Bytes& message) const override;
    SimResponse respond (SimDeviceState& state, const Bytes& message, bool refuse) override;

    /** Exact length of a well-formed request of this kind, 0 when it varies (long messages). */
    int expectedLength (SimRequest kind) const;

private:
    const SimModelTraits& t;
};
} // namespace lumen::sim

/*
 * Turns request kinds and fault types into text for logs and failure messages, and sorts the kinds
 * into those that change what the device holds and those that do not. The functions keep no state,
 * so a thread needs no lock to call them. A kind added to the enum needs its place in the name
 * table and, if it changes the device, a case in isWrite.
 */
#include "tests/sim/SimRequest.h"

namespace lumen::sim
{
const char* requestName (SimRequest kind)
{
    // The enum value is the index, so the order here must be the enum's: versionQuery is 0 and
    // finds the first string. Two swapped names would still compile and would mislabel log lines.
    static const char* const names[] = {
        "versionQuery", "editorVersion",
        "systemSettingsRead", "systemSettingsWrite",
        "deviceStateRead", "deviceStateWrite",
        "tempoRead", "tempoWrite",
        "chainRead", "chainWrite",
        "ccTableRead", "ccTableWrite",
        "pedalRead", "pedalWrite",
        "loopRead", "loopWrite",
        "drumRead", "drumWrite",
        "presetRead", "presetWrite",
        "currentPresetRead", "currentPresetWrite",
        "saveAs", "swap", "rename", "userFactory", "bulkMode",
        "irRecordRead", "irRecordWrite", "irSamplesRead", "irSamplesWrite", "irCurveRead", "irCurveWrite",
        "libraryRecordRead", "libraryRecordWrite", "librarySamplesRead", "librarySamplesWrite", "libraryCurveRead", "libraryCurveWrite",
        "irDelete", "libraryIrDelete", "libraryIrApply", "irPaste",
        "bootPicture",
        "cpuRead",
        "captureCount", "captureInfoRead", "captureLoad", "captureSetInfo", "captureDelete",
        "controlChange", "programChange",
        "unknown",
    };
    // Catches a name too few or too many, but not names in the wrong order.
    static_assert (sizeof (names) / sizeof (names[0]) == (size_t) SimRequest::count_, "one name per kind");
    const auto i = (size_t) kind;
    // count_ and values beyond it give "?" instead of a read past the end of the table.
    return i < (size_t) SimRequest::count_ ? names[i] : "?";
}

bool isWrite (SimRequest kind)
{
    // A kind not listed falls to the default and counts as no write, so a new write kind must be
    // entered here by hand. bulkMode and control and program changes take that default.
    switch (kind)
    {
        case SimRequest::systemSettingsWrite: case SimRequest::deviceStateWrite: case SimRequest::tempoWrite:
        case SimRequest::chainWrite: case SimRequest::ccTableWrite: case SimRequest::pedalWrite:
        case SimRequest::loopWrite: case SimRequest::drumWrite: case SimRequest::presetWrite:
        case SimRequest::currentPresetWrite: case SimRequest::saveAs: case SimRequest::swap:
        case SimRequest::rename: case SimRequest::userFactory: case SimRequest::irRecordWrite:
        case SimRequest::irSamplesWrite: case SimRequest::irCurveWrite: case SimRequest::libraryRecordWrite:
        case SimRequest::librarySamplesWrite: case SimRequest::libraryCurveWrite: case SimRequest::irDelete:
        case SimRequest::libraryIrDelete: case SimRequest::libraryIrApply: case SimRequest::irPaste:
        case SimRequest::bootPicture: case SimRequest::captureLoad: case SimRequest::captureSetInfo:
        case SimRequest::captureDelete:
            return true;
        default:
            return false;
    }
}

std::string faultName (SimFault::Type type)
{
    // Without a default case, compilers that check enum switches can report a type that has no
    // name here.
    switch (type)
    {
        case SimFault::Type::none:      return "none";
        case SimFault::Type::silence:   return "silence";
        case SimFault::Type::late:      return "late";
        case SimFault::Type::duplicate: return "duplicate";
        case SimFault::Type::corrupt:   return "corrupt";
        case SimFault::Type::truncate:  return "truncate";
        case SimFault::Type::unplug:    return "unplug";
        case SimFault::Type::refuse:    return "refuse";
        case SimFault::Type::choose:    return "choose";
        case SimFault::Type::chooseAfter: return "chooseAfter";
        case SimFault::Type::stale:     return "stale";
        case SimFault::Type::slow:      return "slow";
        case SimFault::Type::held:      return "held";
        case SimFault::Type::turn: return "turn";
        case SimFault::Type::afterNext: return "afterNext";
        case SimFault::Type::unanswered: return "unanswered";
        case SimFault::Type::repeatBefore: return "repeatBefore";
    }
    return "?";
}
} // namespace lumen::sim

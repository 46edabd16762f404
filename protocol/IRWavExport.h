#pragma once

#include "protocol/codec/IRRecords.h"

#include <juce_core/juce_core.h>
#include <array>

/** The WAV export of one IR, shared by every model: the save dialog "Save As IR File" starts at
    the IR's name on the desktop; a confirmed file gets the extension ".wav" whatever the user
    typed (when that gives the name of an existing file, the dialog opens again with that name,
    so that its overwrite check sees the file that is written) and is replaced by a 24-bit, one-channel, 48 kHz WAV written through a temporary file.
    NOTIFY_CABINET_PARAMS_CHANGED is posted at the end whatever it was (cancelled, written, or a
    failed write, which shows its hint first). Message thread. */
namespace irwav
{
void saveAs (const std::array<float, irSampleCount>& samplesLastFirst, const juce::String& irName);
}

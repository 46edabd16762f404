#pragma once

#include <juce_core/juce_core.h>

#include "protocol/codec/RowField.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>


/** The drum machine and looper panel's rules, apart from any component: the model editions as
    data, the style catalogue, the tempo encoding and limits, tap tempo and the looper's state
    display table. */
namespace drumloop
{
/** One sub-menu of the style menu: its label and the style numbers it holds. */
struct StyleGroup
{
    const char* label;
    int first, count;
};

/** Everything in which the drum and looper panels of the five models differ. Every field is a
    RowField: each row names every field, and a row that leaves one unset is refused by
    `checked` (the rows are constants, so it does not compile). */
struct Edition : CheckedRow<Edition>
{
    static constexpr const char* rowKind = "drum and looper";

    RowField<const char*> modelName;
    RowField<int> deviceId;

    /** Entry k of the style list is entry styleSource[k] of the full catalogue. */
    RowField<const uint8_t*> styleSource;
    RowField<int> styleCount;
    RowField<const StyleGroup*> groups;
    RowField<int> groupCount;

    RowField<int> tempoMin, tempoMax;
    /** The mouse wheel over the tempo field steps the tempo. */
    RowField<bool> wheelTempo;
    /** The second layout: the body 8 pixels wider to the left, the section titles placed from
        the panel's width. */
    RowField<bool> wideBody;
    /** The looper state in which the undo button offers undo; the other of 18 and 34 offers redo. */
    RowField<int> undoOfferedState;

    /** Calls visit ("name", field) for every field (CheckedRow). */
    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const;
};

#define LUMEN_DRUM_LOOP_ROW_FIELDS(X)                                                                      \
    X (modelName) X (deviceId) X (styleSource) X (styleCount) X (groups)                                   \
    X (groupCount) X (tempoMin) X (tempoMax) X (wheelTempo) X (wideBody) X (undoOfferedState)

template <typename Visit>
constexpr void Edition::visitFields (Visit&& visit) const
{
    LUMEN_DRUM_LOOP_ROW_FIELDS (LUMEN_VISIT_ROW_FIELD)
}

namespace editions
{
extern const Edition ostra, ostraPlus, cindra, borelPlus, elvar;
/** The edition of a device id, or null for a model without the panel. */
const Edition* forDevice (int deviceId);
} // namespace editions

//==============================================================================
/** The 75 style names of the full catalogue, in the device's order (untranslated keys). */
const std::array<const char*, 75>& catalogueStyleNames();

/** The untranslated name of style number `style` of an edition; empty for a number beyond the
    edition's list (a device may report one). */
juce::String styleName (const Edition&, int style);

/** The group that holds a style number, or -1. */
int groupOfStyle (const Edition&, int style);

//==============================================================================
/** The tempo limited to the edition's range. */
int clampTempo (const Edition&, int bpm);
/** Drum block bytes 6 and 7 of a tempo: bits 7..13 and bits 0..6. */
std::pair<uint8_t, uint8_t> encodeTempo (int bpm);
int decodeTempo (uint8_t high, uint8_t low);
/** The leading decimal integer of a text: blanks skipped, one sign, digits up to the first
    other character; 0 without digits; saturates at the int limits. */
int leadingInt (const juce::String& text);

/** Tap tempo over a monotonic clock in milliseconds. A tap measures the time since the tap
    before it; the first tap, and a tap after a pause of staleMs or more (or after the clock went
    back), only starts the measuring. */
class TapTempo
{
public:
    static constexpr juce::int64 staleMs = 2000;

    /** The tempo of this tap (60000 / gap, whole beats per minute), or nothing. */
    std::optional<int> tap (juce::int64 nowMs);

private:
    std::optional<juce::int64> lastTap;
};

//==============================================================================
/** The pictures of the transport buttons. */
enum class Picture
{
    recordLit, recordDim, playLit, playDim, overdubLit, overdubDim, stopLit, stopDim,
    clearLit, clearDim, undoLit, undoDim, redoLit, redoDim, wait
};
constexpr int pictureCount = 15;

/** Resource name ("..._png") of a transport picture (104 x 104). */
juce::String pictureName (Picture);
/** Resource names of the drum on/off button's pictures (60 x 60). */
juce::String drumButtonPicture (bool drumOn, bool pressed);
/** Resource name of the knob filmstrip (1272 x 1060, 12 x 10 frames of 106 pixels). */
inline const char* const knobStrip = "DrumLoop_Knob_png";

struct ButtonLook
{
    Picture normal, pressed;
    bool enabled;
};

/** How the transport section shows one looper state. */
struct LoopLook
{
    ButtonLook main, stop, clear, undo;
    const char* mainCaption;
    const char* undoCaption;
    /** The blink timer runs; blinkOn is the phase it starts with. */
    bool blinks;
    bool blinkOn;
};

/** The look of a known looper state (0, 1, 2, 3, 9, 18, 34), nothing for another value. */
std::optional<LoopLook> loopLook (const Edition&, int state);

/** What a looper state leaves usable of the drum section and the toggles. */
struct Locks
{
    bool tapEnabled, tempoEditable, togglesEnabled, drumButtonEnabled;
};
Locks loopLocks (int state);

/** The main button's pictures (normal, pressed) at one blink step, nothing when the state does
    not blink its picture. */
std::optional<std::pair<Picture, Picture>> blinkPictures (int state, bool blinkOn);

/** The values a transport button sends on the loop transport control. */
enum TransportValue : int { mainValue = 1, stopValue = 2, clearValue = 4, undoValue = 8 };
} // namespace drumloop

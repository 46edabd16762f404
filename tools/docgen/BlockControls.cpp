// The controls each kind of effect really has, bound to the parameter indices its block holds
// in a preset. Framing-A blocks hold wah 2, compressor 4, effect 6, amp 8, EQ 12, gate 4,
// modulation 6, delay 8 and reverb 4 parameters; Borel holds 6 per block. Effect models are
// also offered in the compressor slot and delays in the reverb slot, so their pages stay within
// parameters 0..3 to fit the smaller block.
#include "BlockControls.h"

namespace docgen
{
namespace
{
// Plain substring search, case-sensitive and blind to word boundaries, so "DIST" also matches
// "DISTORTION". The page choosers below test in sequence and return at the first hit, so the order
// of their tests is part of the mapping.
bool hasAny (const juce::String& name, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (name.contains (w))
            return true;
    return false;
}

// The index counts within the block. addModelPage drops a control whose index is not below
// parameterCount for the slot, and the builder later adds Borel's control change offset.
ControlSpec knob (const char* key, int parameter, double def = 50.0) { return { key, parameter, kindKnob, 0.0, 100.0, def }; }
// The builder writes 0, 1 and 0 for toggles itself, so changing this range alone does not alter
// the documents.
ControlSpec toggle (const char* key, int parameter) { return { key, parameter, kindToggle, 0.0, 1.0, 0.0 }; }
ControlSpec fader (const char* key, int parameter) { return { key, parameter, kindFader, 0.0, 100.0, 50.0 }; }
// Has no knob range, and controlElement clears the language key of this kind, so the key given
// here never reaches a document.
ControlSpec harmony (int parameter) { return { "MOD_HARMO", parameter, kindHarmonyLed, 0.0, 0.0, 0.0 }; }

PageStyle wahPage (const juce::String&)
{
    return { { knob ("WAH_RANGE", 0), knob ("WAH_CONTOUR", 1) }, 0 };
}

// Models from the effect list can also sit in this slot, but they get their page from effectPage,
// since the page follows the model's own category and not the slot.
PageStyle compressorPage (const juce::String& name)
{
    // The editor replaces the knobs only where the model's traits allow it. Elsewhere these four
    // knobs are laid out as an ordinary pedal, so they must stay complete.
    if (hasAny (name, { "STUDIO" }))
        return { { knob ("CMP_THR", 0, 40), knob ("CMP_RATIO", 1, 30), knob ("CMP_ATTACK", 2, 20), knob ("CMP_GAIN", 3, 50) },
                 1, Editor::studioCompressor };
    if (hasAny (name, { "LIMIT" }))
        return { { knob ("CMP_SENSITIVITY", 0, 60), knob ("CMP_RELEASE", 1, 40), knob ("CMP_OUTPUT", 2, 50) }, 2 };
    return { { knob ("CMP_SUSTAIN", 0, 60), knob ("CMP_ATTACK", 1, 40), knob ("CMP_LEVEL", 2, 50) }, 0 };
}

// The effect block holds 6 parameters, but the same models may be shown in the compressor slot,
// which holds 4 outside Borel. A control at index 4 or above would be dropped there.
PageStyle effectPage (const juce::String& name)
{
    // Tested first, so a name with both "BOOST" and "FUZZ" gets this page and not the fuzz one.
    if (hasAny (name, { "LIFT", "BOOST" }))
        return { { knob ("EFX_GAIN", 0, 40), knob ("EFX_BASS", 1), knob ("EFX_TREBLE", 2), knob ("EFX_VOLUME", 3, 60) }, 0 };
    // The exclusion lets "SPARK OCTAVE" pass on to the next test, where it gets three controls
    // instead of two.
    if (hasAny (name, { "SPARK" }) && ! hasAny (name, { "OCTAVE" }))
        return { { knob ("EFX_BOOST", 0, 60), knob ("EFX_VOLUME", 1, 50) }, 0 };
    // Must come before the fuzz test: "OCTAVE FUZZ" would otherwise lose its mode toggle.
    if (hasAny (name, { "OCTAVE" }))
        return { { knob ("EFX_SUSTAIN", 0, 70), knob ("EFX_VOLUME", 1), toggle ("EFX_MODE", 2) }, 3 };
    if (hasAny (name, { "FUZZ", "CLOUD", "BUZZ" }))
        return { { knob ("EFX_SUSTAIN", 0, 70), knob ("EFX_TONE", 1), knob ("EFX_VOLUME", 2) }, 3 };
    if (hasAny (name, { "FILTER", "TOUCH" }))
        return { { knob ("EFX_SENS", 0, 60), knob ("EFX_FILTER", 1), knob ("EFX_DECAY", 2, 40), toggle ("EFX_MODE", 3) }, 4 };
    if (hasAny (name, { "CRUSH", "BIT" }))
        return { { knob ("EFX_SPECTRUM", 0, 30), knob ("EFX_FILTER", 1, 70), knob ("EFX_LEVEL", 2) }, 4 };
    if (hasAny (name, { "RUMBLE", "SYNTH" }))
        return { { knob ("EFX_SENSITIVITY", 0, 60), knob ("EFX_FILTER", 1, 30), knob ("EFX_VOLUME", 2) }, 4 };
    if (hasAny (name, { "EDGE", "DIST", "TEETH", "FLASH", "STORM", "GRIT" }))
        return { { knob ("EFX_DISTORTION", 0, 60), knob ("EFX_BASS", 1), knob ("EFX_TREBLE", 2), knob ("EFX_LEVEL", 3) }, 2 };
    // Fallback for a name that matches no word above, so a new effect without a listed word still
    // gets a three-knob page.
    return { { knob ("EFX_DRIVE", 0, 40), knob ("EFX_TONE", 1), knob ("EFX_LEVEL", 2) }, 1 };
}

PageStyle modulationPage (const juce::String& name)
{
    if (hasAny (name, { "CHORUS" }))
        return { { knob ("MOD_RATE", 0, 30), knob ("MOD_DEPTH", 1), knob ("MOD_TONE", 2), knob ("MOD_MIX", 3) }, 0 };
    if (hasAny (name, { "FLANGE", "JET" }))
        return { { knob ("MOD_RATE", 0, 20), knob ("MOD_DEPTH", 1, 60), knob ("MOD_F.BACK", 2, 40), knob ("MOD_MIX", 3) }, 0 };
    if (hasAny (name, { "PHASE", "SHIFTER" }))
        return { { knob ("MOD_RATE", 0, 30), knob ("MOD_DEPTH", 1, 60), knob ("MOD_F.BACK", 2, 30), knob ("MOD_LEVEL", 3) }, 1 };
    if (hasAny (name, { "TREMOLO" }))
        return { { knob ("MOD_SPEED", 0, 40), knob ("MOD_INTENSITY", 1, 60), knob ("MOD_VOLUME", 2) }, 1 };
    if (hasAny (name, { "VIBRATO" }))
        return { { knob ("MOD_RATE", 0, 40), knob ("MOD_DEPTH", 1), knob ("MOD_LEVEL", 2) }, 1 };
    if (hasAny (name, { "ROTARY" }))
        return { { knob ("MOD_SPEED", 0, 30), knob ("MOD_DEPTH", 1), knob ("MOD_BALANCE", 2), knob ("MOD_LEVEL", 3) }, 2 };
    if (hasAny (name, { "RING" }))
        return { { knob ("MOD_RATE", 0, 40), knob ("MOD_TONE", 1), knob ("MOD_MIX", 2) }, 2 };
    if (hasAny (name, { "OCTAVE" }))
        return { { knob ("MOD_SUB", 0, 60), knob ("MOD_UP", 1, 0), knob ("MOD_DRY", 2, 70) }, 3 };
    if (hasAny (name, { "HARMONY" }))
        return { { harmony (0), knob ("MOD_MIX", 1), knob ("MOD_LEVEL", 2) }, 3 };
    // Fallback for the remaining names; the two shifts start 10 below and 10 above the knob's
    // middle, at 40 and 60.
    return { { knob ("MOD_SHIFT-L", 0, 40), knob ("MOD_SHIFT-R", 1, 60), knob ("MOD_MIX", 2) }, 3 };
}

// Indices end at 3 because these models are also listed for the reverb slot, which holds 4
// parameters outside Borel.
PageStyle delayPage (const juce::String& name)
{
    if (hasAny (name, { "DUAL" }))
        return { { knob ("DLY_TIME1", 0, 40), knob ("DLY_TIME2", 1, 60), knob ("DLY_REPEATS", 2, 30), knob ("DLY_MIX", 3, 30) }, 2 };
    // Comes before the tape test, so "TAPE SLAP" gets two knobs and not four.
    if (hasAny (name, { "SLAP" }))
        return { { knob ("DLY_TIME", 0, 15), knob ("DLY_MIX", 1, 35) }, 1 };
    if (hasAny (name, { "TAPE", "ANALOG", "SWIRL" }))
        return { { knob ("DLY_TIME", 0, 40), knob ("DLY_REPEAT", 1, 35), knob ("DLY_MIX", 2, 30), knob ("DLY_MOD", 3, 20) }, 1 };
    return { { knob ("DLY_TIME", 0, 40), knob ("DLY_F.BACK", 1, 35), knob ("DLY_MIX", 2, 30) }, 0 };
}

PageStyle reverbPage (const juce::String& name)
{
    if (hasAny (name, { "SPRING" }))
        return { { knob ("RVB_LIVELINESS", 0), knob ("RVB_TONE", 1), knob ("RVB_MIX", 2, 30) }, 1 };
    if (hasAny (name, { "SHIMMER" }))
        return { { knob ("RVB_DECAY", 0, 70), knob ("RVB_SHIM", 1, 40), knob ("RVB_TONE", 2), knob ("RVB_MIX", 3, 30) }, 2 };
    return { { knob ("RVB_DECAY", 0), knob ("RVB_PRE.D", 1, 20), knob ("RVB_TONE", 2), knob ("RVB_MIX", 3, 30) }, 0 };
}

PageStyle equaliserPage (const juce::String& name)
{
    // pedalLayout looks only at the first control to choose the fader layout, so faders and knobs
    // should not be mixed on a page. With 6 parameters per block, as on Borel, index 6 fails the
    // limit and the level fader would be left out: six faders, 6 * 60 + 60 = 420 px wide instead
    // of 480.
    if (hasAny (name, { "GRAPHIC" }))
        return { { fader ("EQ_100Hz", 0), fader ("EQ_250Hz", 1), fader ("EQ_630Hz", 2), fader ("EQ_1.6kHz", 3),
                   fader ("EQ_4kHz", 4), fader ("EQ_10kHz", 5), fader ("EQ_LEVEL", 6) }, 0 };
    // Where the model's traits do not allow the EQ editor, the six knobs are shown instead, in two
    // rows of three.
    if (hasAny (name, { "PARAMETRIC" }))
        return { { knob ("EQ_LOW", 0), knob ("EQ_MID", 1), knob ("EQ_FREQ", 2), knob ("EQ_Q", 3, 30), knob ("EQ_HIGH", 4),
                   knob ("EQ_LEVEL", 5) }, 1, Editor::paraEq };
    if (hasAny (name, { "TILT" }))
        return { { knob ("EQ_TILT", 0), knob ("EQ_LEVEL", 1) }, 2 };
    return { { knob ("EQ_BASS", 0), knob ("EQ_FREQ", 1, 30), knob ("EQ_HPF", 2, 0), knob ("EQ_LEVEL", 3) }, 2 };
}

PageStyle gatePage (const juce::String&)
{
    return { { knob ("GATE_SENS", 0, 30), knob ("GATE_DECAY", 1, 40) }, 0 };
}

// Keep the gain at parameter 0 in each family, because the tube view is bound to parameter 0 and
// glows with it. The enclosure numbers equal the AmpFamily ordinals (bass is 3), which the builder
// casts to a style for the combo and head pictures, so reordering the enum would set the two
// apart.
PageStyle ampPage (const juce::String& name)
{
    switch (ampFamilyFor (name))
    {
        case AmpFamily::clean:
            return { { knob ("AMP_GAIN", 0, 30), knob ("AMP_BASS", 1), knob ("AMP_MIDDLE", 2), knob ("AMP_TREB", 3),
                       knob ("AMP_MASTER", 4), toggle ("AMP_BRIGHT", 5) }, 0 };
        case AmpFamily::crunch:
            return { { knob ("AMP_GAIN", 0), knob ("AMP_BASS", 1), knob ("AMP_MIDDLE", 2), knob ("AMP_TREB", 3),
                       knob ("AMP_MASTER", 4), knob ("AMP_PRES", 5) }, 1 };
        case AmpFamily::bass:
            return { { knob ("AMP_GAIN", 0, 40), knob ("AMP_BASS", 1), knob ("AMP_MIDDLE", 2), knob ("AMP_TREB", 3),
                       knob ("AMP_MASTER", 4), toggle ("AMP_DEEP", 5) }, 3 };
        case AmpFamily::acoustic:
            return { { knob ("AMP_GAIN", 0, 30), knob ("AMP_BASS", 1), knob ("AMP_MIDDLE", 2), knob ("AMP_TREB", 3),
                       knob ("AMP_MASTER", 4) }, 4 };
        case AmpFamily::highGain:
        default:
            return { { knob ("AMP_GAIN", 0, 70), knob ("AMP_BASS", 1), knob ("AMP_MIDDLE", 2), knob ("AMP_TREB", 3),
                       knob ("AMP_MASTER", 4), knob ("AMP_PRES", 5) }, 2 };
    }
}
} // namespace

// Expects the name without its list number. Adding or removing a control changes a model's element
// total: padElements fills a shortfall with lamps and badges, but it cannot remove a surplus and
// then asserts.
PageStyle pageStyleFor (Category c, const juce::String& name)
{
    switch (c)
    {
        case Category::wah: return wahPage (name);
        case Category::cmp: return compressorPage (name);
        case Category::efx: return effectPage (name);
        case Category::amp: return ampPage (name);
        case Category::eq: return equaliserPage (name);
        case Category::gate: return gatePage (name);
        case Category::mod: return modulationPage (name);
        case Category::dly: return delayPage (name);
        case Category::rvb: return reverbPage (name);
        // These get an empty page with no editor; the send/return and volume pages are built in
        // addSpecialPages instead.
        case Category::cabinet:
        case Category::sendReturn:
        case Category::volume:
        default: return {};
    }
}

// Also decides the amp's picture in the cabinet view: clean, crunch and acoustic become combos,
// bass and high gain become heads.
AmpFamily ampFamilyFor (const juce::String& name)
{
    // Comes first so that "JAZZ BASS" is a bass amp, although "JAZZ" is in the clean list.
    if (name.contains ("BASS"))
        return AmpFamily::bass;
    if (hasAny (name, { "ACOUSTIC", "ARCHTOP" }))
        return AmpFamily::acoustic;
    if (hasAny (name, { "CLEAN", "JAZZ", "JANGLE", "PARLOR", "TWANG", "SPARK", "CHAPEL", "LAKESIDE", "CHIME",
                        "BARN", "DUSTY", "SUNSET" }))
        return AmpFamily::clean;
    if (hasAny (name, { "CRUNCH", "CROWN", "HOUSE", "LANTERN", "BLUES", "GLOW", "TOAST", "REDWOOD", "DUSK",
                        "LATE SHOW", "HALL", "ROAR", "GARAGE", "BRICK", "HONEY" }))
        return AmpFamily::crunch;
    // Names without a listed word end here: "GOLDEN STACK" matches none, so it gets a presence
    // knob, a gain default of 70 and a head picture.
    return AmpFamily::highGain;
}

// The layout also sets the cabinet picture's size and, through speakerOffsetX, where the cabinet
// stands relative to the microphone.
SpeakerLayout speakerLayoutFor (const juce::String& name)
{
    // No prefix here begins another, so the row order does not matter. A shorter one such as "1X1"
    // would catch "1X10" and "1X12" if placed before them.
    struct Row { const char* prefix; SpeakerLayout layout; };
    const Row rows[] = {
        { "1X6", SpeakerLayout::s1x6 },   { "1X8", SpeakerLayout::s1x8 },   { "1X10", SpeakerLayout::s1x10 },
        { "1X12", SpeakerLayout::s1x12 }, { "2X10", SpeakerLayout::s2x10 }, { "2X12", SpeakerLayout::s2x12 },
        { "4X10", SpeakerLayout::s4x10 }, { "4X12", SpeakerLayout::s4x12 }, { "8X10", SpeakerLayout::s8x10 },
        { "1X15", SpeakerLayout::s1x15 }, { "2X15", SpeakerLayout::s2x15 }, { "1X18", SpeakerLayout::s1x18 },
    };
    // The size must open the name, so a leading list number has to be stripped first: "2X12 ..."
    // matches, "3. 2X12 ..." does not.
    for (auto& r : rows)
        if (name.startsWith (r.prefix))
            return r.layout;
    // Reached only when no size matched, so "1X8 RADIO" keeps its single 8 layout.
    if (name.contains ("ACOUSTIC"))
        return SpeakerLayout::acoustic;
    if (hasAny (name, { "RADIO", "HORN" }))
        return SpeakerLayout::radio;
    return SpeakerLayout::s4x12;
}

// The result goes straight into PictureSpec::style, so renumbering changes the pictures. The first
// match wins: "RIBBON ROOM" gives 1, not 4.
int microphoneStyleFor (const juce::String& name)
{
    if (name.contains ("RIBBON"))
        return 1;
    if (name.contains ("CONDENSER"))
        return 2;
    if (name.contains ("BOUNDARY"))
        return 3;
    if (name.contains ("ROOM"))
        return 4;
    return 0;   // dynamic
}
} // namespace docgen

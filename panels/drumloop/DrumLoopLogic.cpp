/*
 * Holds the drum and looper rules as tables and plain functions without any component. An Edition
 * row selects a style list, tempo limits and the undo state; the style and tempo functions take
 * the row and work from its fields. Style numbers are positions in the edition's own list and
 * become catalogue names through styleSource. The looper functions turn a state number into
 * pictures, captions and locks, and answer nothing for states they do not know, so the caller
 * decides what stays on screen. TapTempo is the one type here that keeps state between calls.
 */
#include "panels/drumloop/DrumLoopLogic.h"

#include "catalogue/DeviceId.h"
#include "panels/common/FramingARows.h"

#include <climits>

namespace drumloop
{
namespace
{
// The device's drum patterns, in its order: eleven groups of genre and feel.
const std::array<const char*, 75> catalogue {
    // Metronome, 0..7
    "Click 1/4", "Click 2/4", "Click 3/4", "Click 4/4", "Click 5/4", "Click 6/8", "Click 7/8", "Click 12/8",
    // Rock, 8..14
    "Rock Straight", "Rock Drive", "Rock Shuffle", "Rock Half Time", "Rock Gallop", "Rock Fast", "Rock Slow",
    // Country, 15..21
    "Country Train", "Country Two-Step", "Country Shuffle", "Country Waltz", "Country Swing", "Country Brush", "Country Fast",
    // Blues, 22..27
    "Blues Shuffle", "Blues Slow", "Blues Swing", "Blues 12/8", "Blues Boogie", "Blues Straight",
    // Metal, 28..34
    "Metal Double Kick", "Metal Blast", "Metal Gallop", "Metal Half Time", "Metal Thrash", "Metal Groove", "Metal Break",
    // Funk, 35..41
    "Funk Sixteenth", "Funk Ghost Notes", "Funk Shuffle", "Funk Break", "Funk Syncopated", "Funk Slow", "Funk Fast",
    // Jazz, 42..48
    "Jazz Swing", "Jazz Brush", "Jazz Waltz", "Jazz Bossa", "Jazz Latin", "Jazz Fast", "Jazz Slow",
    // Ballad, 49..55
    "Ballad Slow", "Ballad 6/8", "Ballad Brush", "Ballad Half Time", "Ballad Waltz", "Ballad Soft", "Ballad Straight",
    // Pop, 56..62
    "Pop Straight", "Pop Dance", "Pop Half Time", "Pop Shuffle", "Pop Soft", "Pop Fast", "Pop Syncopated",
    // Reggae, 63..69
    "Reggae One Drop", "Reggae Rockers", "Reggae Steppers", "Reggae Ska", "Reggae Dub", "Reggae Slow", "Reggae Fast",
    // Electronic, 70..74
    "Electro House", "Electro Breakbeat", "Electro Trap", "Electro Dance", "Electro Half Time",
};

// Each group starts where the one before it ends, and the last ends at the list's length: 70 + 5 =
// 75. The numbers are positions in the edition's list, so they must change together with its
// source table.
constexpr StyleGroup fullGroups[] = {
    { "MET", 0, 8 },     { "ROCK", 8, 7 },  { "CTRY", 15, 7 }, { "BLUES", 22, 6 },   { "METAL", 28, 7 }, { "FUNK", 35, 7 },
    { "JAZZ", 42, 7 },   { "BALD", 49, 7 }, { "POP", 56, 7 },  { "REGGAE", 63, 7 }, { "ELEC", 70, 5 },
};
// Positions in the shorter list, not in the catalogue: the metronome is at 34 here because 34
// styles, rock to funk, come before it. The last group ends at 63 + 5 = 68.
constexpr StyleGroup shortGroups[] = {
    { "ROCK", 0, 7 },  { "CTRY", 7, 7 },  { "BLUES", 14, 6 }, { "METAL", 20, 7 },  { "FUNK", 27, 7 },
    { "MET", 34, 8 },  { "BALD", 42, 7 }, { "POP", 49, 7 },   { "REGGAE", 56, 7 }, { "ELEC", 63, 5 },
};

// Each style number is its own catalogue index, so the full list goes through the same lookup as
// the shorter one.
constexpr std::array<uint8_t, 75> fullSource = [] {
    std::array<uint8_t, 75> a {};
    for (int i = 0; i < 75; ++i)
        a[(size_t) i] = (uint8_t) i;
    return a;
}();
// The shorter list: rock to funk first, the metronome after them, no jazz.
constexpr std::array<uint8_t, 68> shortSource = [] {
    std::array<uint8_t, 68> a {};
    int k = 0;
    // The three runs add 34, 8 and 26 entries, exactly the 68 of the array. Changing a bound means
    // changing the array size and shortGroups too.
    for (int m = 8; m <= 41; ++m) a[(size_t) k++] = (uint8_t) m;
    for (int m = 0; m <= 7; ++m) a[(size_t) k++] = (uint8_t) m;
    for (int m = 49; m <= 74; ++m) a[(size_t) k++] = (uint8_t) m;
    return a;
}();

constexpr int fullGroupCount = (int) (sizeof (fullGroups) / sizeof (fullGroups[0]));
constexpr int shortGroupCount = (int) (sizeof (shortGroups) / sizeof (shortGroups[0]));

/** The two style lists: the full catalogue with the metronome first, and the shorter one. */
constexpr void fullStyles (Edition& e)
{
    e.styleSource = fullSource.data();
    e.styleCount = (int) fullSource.size();
    e.groups = fullGroups;
    e.groupCount = fullGroupCount;
}

constexpr void shortStyles (Edition& e)
{
    e.styleSource = shortSource.data();
    e.styleCount = (int) shortSource.size();
    e.groups = shortGroups;
    e.groupCount = shortGroupCount;
}

constexpr Edition ostraFamilyRow (const char* name, int deviceId)
{
    Edition e {};
    e.modelName = name;
    e.deviceId = deviceId;
    fullStyles (e);
    e.tempoMin = 30;
    e.tempoMax = 480;
    e.wheelTempo = true;
    e.wideBody = false;
    e.undoOfferedState = 34;
    return Edition::checked (e);
}

constexpr Edition shortListRow (const char* name, int deviceId)
{
    Edition e {};
    e.modelName = name;
    e.deviceId = deviceId;
    shortStyles (e);
    e.tempoMin = 40;
    e.tempoMax = 240;
    e.wheelTempo = false;
    e.wideBody = true;
    e.undoOfferedState = 18;
    return Edition::checked (e);
}
} // namespace

namespace editions
{
const Edition ostra = ostraFamilyRow ("Ostra", DEVICE_ID_OSTRA);
const Edition ostraPlus = ostraFamilyRow ("OstraPlus", DEVICE_ID_OSTRAPLUS);
const Edition cindra = shortListRow ("Cindra", DEVICE_ID_CINDRA);
const Edition borelPlus = shortListRow ("BorelPlus", DEVICE_ID_BORELPLUS);
const Edition elvar = shortListRow ("Elvar", DEVICE_ID_ELVAR);

const Edition* forDevice (int deviceId)
{
    // Built on the first call and kept, so the returned pointers refer to the rows and need no
    // release by the caller.
    static const auto rows = panelfamily::everyFramingARow ({ &ostra, &ostraPlus, &cindra, &borelPlus, &elvar });
    for (auto* e : rows)
        if (e->deviceId == deviceId)
            return e;
    return nullptr;
}
} // namespace editions

const std::array<const char*, 75>& catalogueStyleNames() { return catalogue; }

juce::String styleName (const Edition& e, int style)
{
    if (style < 0 || style >= e.styleCount)
        return {};
    // In the shorter list style 42 maps to catalogue entry 49, "Ballad Slow"; in the full list 42
    // is "Jazz Swing".
    return catalogue[e.styleSource[style]];
}

int groupOfStyle (const Edition& e, int style)
{
    // The end of a range is exclusive: in the full list style 27 is the last of BLUES (22 + 6 =
    // 28) and gives group 3, while 28 gives group 4.
    for (int g = 0; g < e.groupCount; ++g)
        if (style >= e.groups[g].first && style < e.groups[g].first + e.groups[g].count)
            return g;
    return -1;
}

//==============================================================================
int clampTempo (const Edition& e, int bpm) { return juce::jlimit (e.tempoMin.get(), e.tempoMax.get(), bpm); }

std::pair<uint8_t, uint8_t> encodeTempo (int bpm)
{
    // A tempo of 480 becomes 3 and 96, since 3 * 128 + 96 = 480. Seven bits per byte keep both
    // values below 128; bits above 13 are dropped, so callers limit the tempo first.
    return { (uint8_t) ((bpm >> 7) & 0x7F), (uint8_t) (bpm & 0x7F) };
}

int decodeTempo (uint8_t high, uint8_t low) { return high * 128 + low; }

int leadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Capping at each digit keeps the product within long long however long the text is. The cap
    // is one above INT_MAX so that a negated value can still reach INT_MIN; the last line brings a
    // positive one back to INT_MAX.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + (*p - '0'), (long long) INT_MAX + 1);
    value = negative ? -value : value;
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}

std::optional<int> TapTempo::tap (juce::int64 nowMs)
{
    const auto previous = lastTap;
    // Stored before the checks, so a tap that yields no tempo still starts the measuring for the
    // next one.
    lastTap = nowMs;
    if (! previous)
        return std::nullopt;
    const auto gap = nowMs - *previous;
    // Also keeps a zero gap out of the division below. A gap of 500 ms gives 120; the longest
    // accepted, 1999 ms, gives 30. Very short gaps give huge values, which the caller has to
    // limit.
    if (gap <= 0 || gap >= staleMs)
        return std::nullopt;
    return (int) (60000 / gap);
}

//==============================================================================
juce::String pictureName (Picture p)
{
    // In the order of the Picture enum, whose value is the index. A new picture needs its name at
    // the same position and a larger pictureCount.
    static const char* const names[pictureCount] = {
        "Record_Lit", "Record_Dim", "Play_Lit", "Play_Dim", "Overdub_Lit", "Overdub_Dim", "Stop_Lit", "Stop_Dim",
        "Clear_Lit", "Clear_Dim", "Undo_Lit", "Undo_Dim", "Redo_Lit", "Redo_Dim", "Wait",
    };
    return juce::String ("DrumLoop_") + names[(int) p] + "_png";
}

juce::String drumButtonPicture (bool drumOn, bool pressed)
{
    // The picture shows what a click will do: Pause while the drum runs, Play while it is stopped.
    return juce::String ("DrumLoop_Drum_") + (drumOn ? "Pause" : "Play") + (pressed ? "_D" : "_N") + "_png";
}

std::optional<LoopLook> loopLook (const Edition& e, int state)
{
    using P = Picture;
    // An "off" look is disabled and dim both ways; an "on" look is lit and goes dim while pressed.
    // clearHeld is enabled but stays lit even when pressed.
    const ButtonLook stopOff { P::stopDim, P::stopDim, false }, stopOn { P::stopLit, P::stopDim, true };
    const ButtonLook clearOff { P::clearDim, P::clearDim, false }, clearOn { P::clearLit, P::clearDim, true },
                     clearHeld { P::clearLit, P::clearLit, true };
    const ButtonLook undoOff { P::undoDim, P::undoDim, false }, undoOn { P::undoLit, P::undoDim, true },
                     redoOn { P::redoLit, P::redoDim, true };
    const ButtonLook record { P::recordLit, P::recordDim, true }, play { P::playLit, P::playDim, true };

    switch (state)
    {
        case 0:  return LoopLook { record, stopOff, clearOff, undoOff, "REC", "UNDO", false, false };
        case 1:  return LoopLook { record, stopOff, clearOn, undoOff, "REC", "UNDO", true, false };
        case 2:  return LoopLook { play, stopOn, clearOn, undoOff, "PLAY", "UNDO", true, false };
        case 3:  return LoopLook { { P::overdubLit, P::overdubDim, true }, stopOn, clearHeld, undoOff, "DUB", "UNDO", true, false };
        case 9:  return LoopLook { { P::wait, P::wait, true }, stopOff, clearOn, undoOff, "WAIT REC", "UNDO", true, false };
        case 18:
        case 34:
        {
            // The same state can mean opposite things: state 34 shows UNDO on Ostra, whose row
            // says 34, and REDO on Cindra, whose row says 18. The starting blink phase depends on
            // the state alone.
            const bool undo = state == e.undoOfferedState;
            return LoopLook { play, stopOn, clearHeld, undo ? undoOn : redoOn, "PLAY", undo ? "UNDO" : "REDO", true, state == 34 };
        }
        default: return std::nullopt;
    }
}

Locks loopLocks (int state)
{
    // Tapping, typing a tempo and the toggles are open only in state 0. The drum button is locked
    // only in states 1 and 9, so a state unknown to loopLook still gets an answer here.
    const bool idle = state == 0;
    return { idle, idle, idle, state != 1 && state != 9 };
}

std::optional<std::pair<Picture, Picture>> blinkPictures (int state, bool blinkOn)
{
    using P = Picture;
    // State 9 is absent although loopLook makes it blink: its timer runs, but the wait picture
    // stays. The pressed picture is the dim one in both phases.
    switch (state)
    {
        case 1:  return std::make_pair (blinkOn ? P::recordLit : P::recordDim, P::recordDim);
        case 2:
        case 18:
        case 34: return std::make_pair (blinkOn ? P::playLit : P::playDim, P::playDim);
        case 3:  return std::make_pair (blinkOn ? P::overdubLit : P::overdubDim, P::overdubDim);
        default: return std::nullopt;
    }
}
} // namespace drumloop

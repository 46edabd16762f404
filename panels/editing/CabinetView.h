#pragma once

#include "app/DisplayConfig.h"
#include "protocol/codec/RowField.h"
#include "widgets/KivImage.h"

#include <array>

/** The cabinet view of the editing panels: the amp and cabinet pictures under the page, and the
    microphone on its stand in front of the cabinet. Message thread only, except the pure
    functions. */
namespace editing
{
/** How one model shows the microphone's place. Written with named fields in the model's row. */
struct MicRow
{
    /** The tips of positions 0, 1 and 2 (translation keys). */
    RowField<std::array<const char*, 3>> tipKeys;
    /** Where the tip stands beside the microphone (juce::BubbleComponent::BubblePlacement). */
    RowField<int> tipPlacement;
};

/** Left edge of the microphone over its stand at positions 0, 1 and 2, for the stand in front of
    a cabinet and for the stand moved right (framing-A cabinet 2): the stand picture's marks. */
inline constexpr int micStandOffsets[2][3] = { { 93, 122, 150 }, { 153, 182, 210 } };
/** The microphone's top edge below its stand's. */
inline constexpr int micStandDrop = 41;
/** The stand picture's size, and its top: its feet and place marks stay clear of the panel's
    lower edge, which is the window's. */
inline constexpr int micStageWidth = 264, micStageHeight = 182;
inline constexpr int micStageTop = 533;

/** Left edge of the stand picture that puts the microphone at its place `centredPlace` (0..2) in
    front of the middle of the cabinet shown at `cabinet` (row `offsetsRow` of micStandOffsets, a
    microphone `micWidth` wide), kept inside a panel `panelWidth` wide; `fallbackX` while no
    cabinet shows. A cabinet of two speakers takes the middle place (1) between them; one of a
    single speaker the centre place (2) over its cone. */
int micStageX (const juce::Component& cabinet, int offsetsRow, int micWidth, int fallbackX, int panelWidth, int centredPlace = 1);

/** Shows the tip of microphone position `position` (0..2; nothing for another) beside `mic`. */
void showMicTip (juce::Component& mic, const MicRow& row, int position);

/** One event of a microphone drag: the new position and whether the start x moves to the
    mouse. `d` is the mouse x minus the start x, `step` the step width in pixels. */
struct MicStep { int position; bool restart; };
MicStep micDragStep (int position, int d, int step);

/** The step width of a microphone drag on a panel `W` pixels wide: round(0.55 W) - round(0.51 W). */
int micStepWidth (int W);

/** The pictures of the cabinet view, as each panel names them. */
struct CabinetViewParts
{
    KivImage& cabinet;
    /** The amp head standing on the cabinet. */
    KivImage& cabinetHead;
    /** A combo amp beside the cabinet. */
    KivImage& amp;
    /** An amp head behind the cabinet. */
    KivImage& ampHead;
};

void hideCabinetView (const CabinetViewParts& parts);

/** Shows a cabinet record's picture (bottom centre at its (x, y) as fractions of `panelSize`,
    scaled) and the head it carries, if any. */
void placeCabinet (const CabinetViewParts& parts, const AmpCabinetDisplayConfig& cabinet, juce::Rectangle<int> panelSize);

/** Shows the amp of record `amp` (none: no amp) with the cabinet shown: a head on the cabinet where the cabinet's record
    has a head place (yHead != 0, at smallHead scale when given), else behind it; an amp without a
    head picture as a combo beside the cabinet, unless the cabinet is bypassed. A head needs the
    cabinet's record. Hides the amp pictures first. */
void placeAmpBesideCabinet (const CabinetViewParts& parts, const AmpCabinetDisplayConfig* amp, const AmpCabinetDisplayConfig* cabinet,
                            bool cabinetBypassed, juce::Rectangle<int> panelSize);
} // namespace editing

/*
 * Builds the settings-panel layouts of four models as constant data, made once during static
 * initialisation. Each row function fills a DeviceSettingsEdition with its link, level range,
 * card, separators and placements, then passes it through the checked step, whose result becomes
 * the constant. Cindra and BorelPlus share their upper controls, card and separators through
 * helpers and differ in microphone, AUX IN and routing places; Elvar and Borel spell out
 * everything themselves. A panel asks find for a control's place and gets null where the model
 * lacks that control.
 */
#include "DeviceSettingsEdition.h"
#include "catalogue/DeviceId.h"

using C = SettingsControl;

// Linear search in list order, so the first entry wins if a control were listed twice. The result
// is the address of the entry itself and must not be used after the edition is gone.
const SettingsPlacement* DeviceSettingsEdition::find (SettingsControl c) const
{
    for (auto& p : placements.get())
        if (p.control == c)
            return &p;
    // A normal answer, not an error: asking Cindra for routingPicture ends here, so callers must
    // test the pointer before reading bounds.
    return nullptr;
}

namespace settingsEditions
{
namespace
{
/** The controls Cindra and BorelPlus share, before their microphone, AUX IN and routing rows. */
std::vector<SettingsPlacement> cindraFamilyTop()
{
    // Returned by value, so each model appends to its own copy. Appended controls come later in
    // the list and are therefore created and painted after these.
    return { { C::recordValue, { 700, 174, 50, 25 } },     { C::playbackValue, { 700, 209, 50, 25 } },
             { C::straightToggle, { 537, 450, 19, 19 } },  { C::roundToggle, { 662, 450, 19, 19 } },
             { C::title, { 390, 108, 200, 24 } },          { C::usbHeading, { 204, 146, 200, 18 } },
             { C::recordCaption, { 232, 179, 180, 18 } },  { C::playbackCaption, { 232, 216, 180, 18 } },
             { C::knobHeading, { 204, 442, 200, 18 } },    { C::straightCaption, { 400, 451, 133, 18 } },
             { C::roundCaption, { 578, 451, 80, 18 } },    { C::resetLink, { 250, 577, 250, 45 } },
             { C::recordFader, { 416, 179, 280, 18 } },    { C::playbackFader, { 416, 214, 280, 18 } },
             { C::resetIcon, { 220, 590, 20, 20 } },       { C::version, { 220, 509, 256, 18 } },
             { C::firmware, { 220, 544, 256, 18 } },       { C::languageHeading, { 506, 509, 120, 18 } },
             { C::languageBox, { 550, 543, 150, 24 } },    { C::cancelButton, { 514, 586, 124, 33 } },
             { C::okButton, { 653, 586, 124, 33 } },       { C::midiButton, { 416, 384, 124, 33 } },
             { C::midiHeading, { 204, 367, 200, 18 } } };
}

/** Microphone and AUX IN rows with the knobs at x0, x0 + 60, x0 + 120 and auxX. */
void addMicAux (std::vector<SettingsPlacement>& p, int x0, int auxX, int captionShift, int noiseGateX, int auxHeadingX)
{
    // With the shift of 45 that both callers pass, the 60-wide captions sit centred under the
    // 30-wide knobs. For x0 = 255, cx is 210 and the volume caption spans 240 to 300, centre 270,
    // which is also the knob's centre. The decay caption lies 2 pixels further right.
    const int cx = x0 - captionShift;
    // Only x varies between the models; the rows' heights are fixed to fit between the separators
    // at 249 and 360 that cindraFamily sets, so move both together. The AUX caption starts at auxX
    // - 45 and is 120 wide, which centres it on its knob at auxX + 15.
    p.insert (p.end(), { { C::micVolumeKnob, { x0, 296, 30, 30 } },          { C::micThresholdKnob, { x0 + 60, 296, 30, 30 } },
                         { C::micDecayKnob, { x0 + 120, 296, 30, 30 } },      { C::micVolumeCaption, { cx + 30, 335, 60, 18 } },
                         { C::micThresholdCaption, { cx + 90, 335, 60, 18 } }, { C::micDecayCaption, { cx + 152, 335, 60, 18 } },
                         { C::noiseGateCaption, { noiseGateX, 270, 120, 18 } }, { C::auxVolumeKnob, { auxX, 296, 30, 30 } },
                         { C::auxVolumeCaption, { auxX - 45, 335, 120, 18 } },  { C::microphoneHeading, { 200, 253, 200, 18 } },
                         { C::auxInHeading, { auxHeadingX, 253, 120, 18 } } });
}

std::vector<SettingsPlacement> cindraPlaces()
{
    auto p = cindraFamilyTop();
    addMicAux (p, 255, 511, 45, 300, 456);
    // Cindra's routing section holds Loopback alone; it has no Normal, Reamp or Dry Out switches,
    // so find returns null for those.
    p.insert (p.end(), { { C::loopbackToggle, { 636, 304, 19, 19 } }, { C::loopbackCaption, { 672, 304, 80, 18 } },
                         { C::routingHeading, { 612, 253, 180, 18 } } });
    return p;
}

std::vector<SettingsPlacement> borelPlusPlaces()
{
    // The knobs start 25 pixels further left than Cindra's and AUX IN 59, which makes room for a
    // routing column from x = 530.
    auto p = cindraFamilyTop();
    // The trailing nullptr, 0 keeps the usual text but forces plain weight. The Normal caption
    // ends at 598 + 68 = 666, 4 pixels before the Loopback box at 670.
    addMicAux (p, 230, 452, 45, 275, 411);
    // The Normal caption ends before the Loopback box on its row, its words a gap clear of it; the
    // three routing captions start just right of their boxes so that "Normal" has the room.
    p.insert (p.end(), { { C::reampToggle, { 574, 307, 19, 19 } },        { C::normalToggle, { 574, 277, 19, 19 } },
                         { C::dryOutToggle, { 574, 337, 19, 19 } },       { C::normalCaption, { 598, 278, 68, 18 }, nullptr, 0 },
                         { C::reampCaption, { 598, 308, 150, 18 }, nullptr, 0 }, { C::dryOutCaption, { 598, 338, 150, 18 }, nullptr, 0 },
                         { C::loopbackToggle, { 670, 277, 19, 19 } },     { C::loopbackCaption, { 706, 278, 80, 18 } },
                         { C::routingHeading, { 530, 253, 200, 18 } } });
    return p;
}
/** Cindra and BorelPlus: levels and knobs as control changes, switches as the whole block. */
void cindraFamily (DeviceSettingsEdition& e)
{
    // Sets only what the two models share; the name, device id and placements remain for the
    // caller to fill before the row is checked.
    e.link = SettingsLink::ccAndBlock;
    e.levelMax = 100;
    e.card = juce::Rectangle<int> { 178, 101, 625, 530 };
    e.cardArea = juce::Rectangle<int> { 178, 100, 625, 530 };
    e.separatorX = -1;
    e.separatorWidth = 567;
    // Not in top-to-bottom order. Each line lies 4 to 7 pixels above a section heading, such as
    // 140 over the USB heading at 146, so a moved section needs its line moved too.
    e.separatorYs = std::vector<int> { 360, 437, 503, 140, 249 };
}

DeviceSettingsEdition cindraRow()
{
    DeviceSettingsEdition e;
    e.modelName = "Cindra";
    e.deviceId = DEVICE_ID_CINDRA;
    cindraFamily (e);
    e.placements = cindraPlaces();
    // Must come last, because a field still unset at this point gets the row refused.
    return DeviceSettingsEdition::checked (e);
}

DeviceSettingsEdition borelPlusRow()
{
    DeviceSettingsEdition e;
    e.modelName = "BorelPlus";
    e.deviceId = DEVICE_ID_BORELPLUS;
    cindraFamily (e);
    e.placements = borelPlusPlaces();
    return DeviceSettingsEdition::checked (e);
}

DeviceSettingsEdition elvarRow()
{
    DeviceSettingsEdition e;
    e.modelName = "Elvar";
    e.deviceId = DEVICE_ID_ELVAR;
    e.link = SettingsLink::wholeBlock;
    e.levelMax = 100;
    e.card = juce::Rectangle<int> { 178, 51, 625, 635 };
    e.cardArea = juce::Rectangle<int> { 178, 51, 625, 635 };
    e.separatorX = -1;
    e.separatorWidth = 567;
    e.separatorYs = std::vector<int> { 98, 199, 259, 501, 552 };
    // Holds every control except the microphone and AUX IN ones. The routing picture precedes the
    // switches, and the captions beside it end at 258 + 155 = 413, just short of its left edge at
    // 419.
    e.placements = std::vector<SettingsPlacement> {
        { C::recordValue, { 700, 130, 50, 25 } },     { C::playbackValue, { 700, 165, 50, 25 } },
        { C::routingPicture, { 419, 298, 326, 177 } }, { C::reampToggle, { 222, 387, 19, 19 } },
        { C::normalToggle, { 222, 317, 19, 19 } },    { C::dryOutToggle, { 222, 452, 19, 19 } },
        { C::straightToggle, { 537, 513, 19, 19 } },  { C::roundToggle, { 662, 513, 19, 19 } },
        { C::title, { 390, 57, 200, 24 } },           { C::usbHeading, { 204, 102, 200, 18 } },
        { C::recordCaption, { 232, 135, 180, 18 } },  { C::playbackCaption, { 232, 172, 180, 18 } },
        { C::routingHeading, { 204, 263, 200, 18 } }, { C::normalCaption, { 258, 318, 155, 18 } },
        { C::reampCaption, { 258, 388, 155, 18 } },   { C::dryOutCaption, { 258, 453, 155, 18 } },
        { C::knobHeading, { 204, 505, 200, 18 } },    { C::straightCaption, { 400, 514, 133, 18 } },
        { C::roundCaption, { 578, 514, 80, 18 } },    { C::resetLink, { 250, 637, 250, 45 } },
        { C::recordFader, { 416, 135, 280, 18 } },    { C::playbackFader, { 416, 170, 280, 18 } },
        { C::resetIcon, { 220, 651, 20, 20 } },       { C::version, { 220, 556, 160, 18 } },
        { C::firmware, { 220, 586, 256, 18 } },       { C::cpu1, { 220, 617, 120, 18 } },
        { C::cpu2, { 361, 617, 120, 18 } },           { C::loopbackToggle, { 222, 342, 19, 19 } },
        { C::loopbackCaption, { 258, 343, 80, 18 } }, { C::languageHeading, { 506, 556, 120, 18 } },
        { C::languageBox, { 550, 590, 150, 24 } },    { C::cancelButton, { 514, 633, 124, 33 } },
        { C::okButton, { 653, 633, 124, 33 } },       { C::midiButton, { 416, 220, 124, 33 } },
        { C::midiHeading, { 204, 203, 200, 18 } }
    };
    return DeviceSettingsEdition::checked (e);
}

DeviceSettingsEdition borelRow()
{
    DeviceSettingsEdition e;
    e.modelName = "Borel";
    e.deviceId = DEVICE_ID_BOREL;
    e.link = SettingsLink::fixedControllers;
    // The level range ends at 24 here, not 100, so code that scales faders or values must read
    // levelMax and not assume percent.
    e.levelMax = 24;
    e.card = juce::Rectangle<int> { 178, 105, 625, 525 };
    e.cardArea = juce::Rectangle<int> { 178, 104, 625, 525 };
    // An explicit left edge instead of centring: the lines run from 205 to 775, inside a card that
    // spans 178 to 803.
    e.separatorX = 205;
    e.separatorWidth = 570;
    e.separatorYs = std::vector<int> { 147, 263, 480, 530 };
    // Routing captions stand left of their boxes here, ending at 325 with the boxes at 326. The
    // reset link carries its own text key and, with no reset icon in this list, starts at 204,
    // where Elvar's starts at 250.
    e.placements = std::vector<SettingsPlacement> {
        { C::recordValue, { 700, 180, 50, 25 } },     { C::playbackValue, { 700, 215, 50, 25 } },
        { C::routingPicture, { 419, 284, 326, 177 } }, { C::reampToggle, { 326, 378, 19, 19 } },
        { C::normalToggle, { 326, 311, 19, 19 } },    { C::dryOutToggle, { 326, 443, 19, 19 } },
        { C::straightToggle, { 537, 493, 19, 19 } },  { C::roundToggle, { 662, 493, 19, 19 } },
        { C::title, { 390, 112, 200, 24 } },          { C::usbHeading, { 204, 152, 200, 18 } },
        { C::recordCaption, { 225, 185, 185, 18 } },  { C::playbackCaption, { 225, 222, 185, 18 } },
        { C::routingHeading, { 204, 267, 200, 18 } }, { C::normalCaption, { 225, 312, 100, 18 } },
        { C::reampCaption, { 225, 379, 100, 18 } },   { C::dryOutCaption, { 225, 444, 100, 18 } },
        { C::knobHeading, { 204, 485, 200, 18 } },    { C::straightCaption, { 400, 494, 133, 18 } },
        { C::roundCaption, { 578, 494, 80, 18 } },    { C::resetLink, { 204, 579, 300, 45 }, "RESET TO DEFAULT" },
        { C::recordFader, { 416, 185, 280, 18 } },    { C::playbackFader, { 416, 220, 280, 18 } },
        { C::version, { 545, 550, 200, 24 } },        { C::loopbackToggle, { 326, 338, 19, 19 } },
        { C::loopbackCaption, { 225, 340, 100, 18 } }, { C::languageHeading, { 204, 535, 160, 18 } },
        { C::languageBox, { 326, 550, 150, 24 } },    { C::cancelButton, { 514, 585, 124, 33 } },
        { C::okButton, { 653, 585, 124, 33 } }
    };
    return DeviceSettingsEdition::checked (e);
}
} // namespace

// The header's extern declarations give these constants external linkage; without them a
// namespace-scope const would be private to this file. They are built at run time, so a static
// initialiser in another source file must not read them, as the order between files is not fixed.
const DeviceSettingsEdition cindra = cindraRow();
const DeviceSettingsEdition borelPlus = borelPlusRow();
const DeviceSettingsEdition elvar = elvarRow();
const DeviceSettingsEdition borel = borelRow();
} // namespace settingsEditions

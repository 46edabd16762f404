#pragma once

/*  The display documents of the six models and the artwork they name, built from one table of
    block controls (BlockControls.cpp) and the catalogue's block-model lists.

    lumen_docgen writes the documents into resources/documents (run it by hand after changing a
    table; the documents are committed). The artwork generator links this library and draws
    every picture of artworkList() under its name. Everything here is pure and deterministic:
    the same tables always give byte-identical documents.
*/

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace docgen
{
/** Kinds of controls on a page (the documents' elementType values). */
enum ElementKind
{
    kindImage = 1,
    kindKnob = 2,
    kindFader = 3,
    kindSwitch = 6,
    kindToggle = 7,
    kindNamLabel = 10,
    kindHarmonyLed = 90,
    kindSendReturn = 91,
    kindParaEq = 92,
    kindStudioCompress = 93,
    kindAmpTube = 95,
    kindPatchLevel = 96,
    kindPatchLevelPlus = 97,
};

/** Block categories; the numbers are the framing-A block numbers (MODULE_*). */
enum class Category
{
    wah = 0, cmp = 1, efx = 2, amp = 3, eq = 4, gate = 5, mod = 6, dly = 7, rvb = 8,
    cabinet = 9, sendReturn = 10, volume = 11
};

struct Element
{
    int type = 0;
    int x = 0, y = 0, width = 0, height = 0;
    float startAngle = 0.0f, endAngle = 0.0f;
    juce::String image1, image2, image3, languageKey;
    double parameter1 = 0.0, parameter2 = 0.0, parameter3 = 0.0;
    int midiCC = -1;
};

struct ModuleEntry
{
    juce::String name, image, icon;
    int pointType = 1;
    float x = 0.5f, y = 0.65f;
    std::vector<Element> elements;
    int block = -1;          // the block whose page this is (Category numbers); -1 for none
};

struct MicEntry
{
    juce::String name, image;
    std::vector<juce::Point<int>> points;
};

struct AmpCabinetEntry
{
    juce::String name, image, imageHead;
    float scale = 1.0f, x = 0.5f, y = 0.5f;
    float xHead = 0.0f, yHead = 0.0f, xHeadBack = 0.5f, yHeadBack = 0.5f;
    int showMic = 1, sameAmp = 0;
    float smallHead = 0.0f;
};

struct ModelDocuments
{
    int deviceId = 0;
    juce::String filePrefix;          // "Ostra", "OstraPlus", ...
    bool ccNumbersAreBindings = false; // Borel: midiCC is the control change number itself
    bool writeExtendedCabinetKeys = true;
    std::vector<ModuleEntry> modules;
    std::vector<MicEntry> mics;
    std::vector<AmpCabinetEntry> ampCabinets;
};

/** What a picture shows; the artwork generator draws each kind. */
enum class PictureKind
{
    pedalPage,      // a stompbox front with sockets for its controls
    rackPage,       // a rack face for pages that carry one of the editors
    ampPage,        // the control strip of an amp
    chainIcon,      // a small pedal, wah or amp stack in the signal chain
    comboAmp,       // an amp with its speaker in one box
    ampHead,
    cabinet,        // a speaker cabinet; style: speaker layout
    irCabinet,      // the user IR and IR library cabinets
    microphone,
    knobStrip,      // 120-frame filmstrip, 12 columns by 10 rows
    footSwitch,     // block switch, on or off
    miniToggle,     // two-way toggle, on or off
    tubeFrame,      // one frame of the glowing tube
    pilotLamp,
};

/** A control's footprint printed on a page picture, in shown pixels from the picture's corner. */
struct Socket
{
    int kind = kindKnob;
    juce::Rectangle<int> area;
};

struct PictureSpec
{
    juce::String name;          // resource name without "_png"
    int width = 0, height = 0;  // pixels (twice the shown size)
    PictureKind kind = PictureKind::pedalPage;
    Category category = Category::efx;
    int style = 0;              // per kind: enclosure style, speaker layout, knob finish, ...
    float hue = 0.0f;           // 0..1, the model's colour
    bool on = false;            // switch and toggle pictures; disabled fader thumb when false
    int frame = 0;              // tube frames
    juce::String label;         // model name printed on the picture (a product name, not translated)
    std::vector<Socket> sockets;

    bool sameDrawingAs (const PictureSpec& other) const;
};

/** The documents of all six models, in the order Borel, Ostra, OstraPlus, Elvar, Cindra, BorelPlus. */
const std::vector<ModelDocuments>& allDocuments();

/** Every picture the documents name, each once. */
const std::vector<PictureSpec>& artworkList();

/** The document texts: sorted keys, three-blank indentation, CR LF line ends. */
juce::String moduleDocumentText (const ModelDocuments&);
juce::String micDocumentText (const ModelDocuments&);
juce::String ampCabinetDocumentText (const ModelDocuments&);

/** File names of a model's three documents ("Ostra_ModuleDisplay.json", ...). */
juce::StringArray documentFileNames (const ModelDocuments&);
juce::StringArray documentTexts (const ModelDocuments&);

/** Panel size the pages are laid out for. */
constexpr int panelWidth = 734;
constexpr int panelHeight = 735;

/** Number of parameters a block holds in a preset (framing A), or 6 on Borel. */
int parameterCount (int deviceId, int block);
} // namespace docgen

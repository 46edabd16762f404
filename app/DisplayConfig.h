#pragma once

#include <memory>
#include <unordered_map>
#include <vector>
#include <juce_graphics/juce_graphics.h>

/** One control of a block page. Positions and sizes are in pixels of the shown (half-size)
    artwork; how each kind places itself is up to the editing panels. */
struct ElementDisplayConfig
{
    int elementType = 0;              // Element_Type: 0..10, 90..97
    int elementX = 0;
    int elementY = 0;
    int elementWidth = 0;
    int elementHeight = 0;
    float elementStartAngle = 0.0f;   // degrees, 0..360, clockwise from the bottom
    float elementEndAngle = 0.0f;
    juce::String elementImage1;
    juce::String elementImage2;
    juce::String elementImage3;
    juce::String languageKey;         // translation key, becomes the control's component name
    double parameter1 = 0.0;          // knob minimum / frame count / font height + 2, by kind
    double parameter2 = 0.0;          // knob maximum
    double parameter3 = 0.0;          // knob default, -1 = current value
    juce::int8 midiCC = 0;            // 0..49 parameter, 50 + block = block switch, -1 unbound;
                                      // on Borel the control change number itself
};

/** One entry of a module display document: a block model's page. */
struct ImageDisplayConfig
{
    juce::String name;
    juce::String image;
    juce::String icon;
    int pointType = 0;                // 1: (x, y) is the picture's centre; otherwise x centre, y top
    float x = 0.0f;                   // fraction of the editing panel's width
    float y = 0.0f;                   // fraction of the editing panel's height
    std::vector<std::unique_ptr<ElementDisplayConfig>> elements;
};

/** One entry of a mic display document. */
struct MicDisplayConfig
{
    juce::String image;
    std::vector<juce::Point<int>> points;
};

/** One entry of an amp-cabinet display document. The initial values are what a record keeps
    for keys that are not read at all (Borel's documents carry no showMic/sameAmp/smallHead). */
struct AmpCabinetDisplayConfig
{
    juce::String image;
    float scale = 1.0f;
    float x = 0.5f;
    float y = 0.5f;
    juce::String imageHead;
    float xHead = 0.0f;
    float yHead = 0.0f;
    float xHeadBack = 0.5f;
    float yHeadBack = 0.5f;
    int showMic = 1;
    int sameAmp = 0;
    float smallHead = 0.0f;
};

/** Records of one display document by entry name (exact, case-sensitive). Owns its records. */
template <typename Record>
class DisplayMap
{
public:
    /** The record stored under `name`, or null. The pointer stays valid while the map lives. */
    Record* find (const juce::String& name) const
    {
        auto it = records.find (name);
        return it == records.end() ? nullptr : it->second.get();
    }

    /** Stores a record; a repeated name replaces the earlier record. */
    void set (const juce::String& name, std::unique_ptr<Record> record) { records[name] = std::move (record); }

    int size() const { return (int) records.size(); }
    void clear() { records.clear(); }

private:
    std::unordered_map<juce::String, std::unique_ptr<Record>> records;
};

/** Parsing of the display documents (JSON whose root is an object; each member is one entry).

    A text that is not valid JSON, or whose root is not an object, adds nothing. A value of another
    JSON type than its key expects reads as absent (0, 0.0, empty text, no elements); an entry,
    element or point that is not an object reads like one without keys. Integers out of the
    32-bit range read as absent too.
    Pure functions of their input; safe on any thread. */
namespace DisplayDocuments
{
    void parseModuleDocument (const char* text, size_t size, DisplayMap<ImageDisplayConfig>& map);
    void parseMicDocument (const char* text, size_t size, DisplayMap<MicDisplayConfig>& map);

    /** `readExtendedKeys` is false for Borel, whose records keep showMic 1, sameAmp 0, smallHead 0. */
    void parseAmpCabinetDocument (const char* text, size_t size, DisplayMap<AmpCabinetDisplayConfig>& map,
                                  bool readExtendedKeys);
}

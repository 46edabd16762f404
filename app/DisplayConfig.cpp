/*
 * Turns the JSON text of a display document into typed records. Each public parser passes a lambda
 * to forEachEntry, which parses the text and calls it for each root member; the lambda fills a new
 * record through the typed readers and moves it into the caller's map. The map is added to, not
 * cleared, so entries from an earlier call stay unless a later one has the same name. The parsed
 * JSON lives only inside forEachEntry, so records hold copies and never pointers into it.
 */
#include "DisplayConfig.h"

#include <rapidjson/document.h>

namespace
{
using Value = rapidjson::Value;

// The returned pointer refers into the parsed document and must not outlive it.
const Value* member (const Value& object, const char* key)
{
    // An entry or element that is not an object reads like an object without keys.
    if (! object.IsObject())
        return nullptr;

    auto it = object.FindMember (key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Every reader checks the JSON type first: a value of another type reads as absent.
int readInt (const Value& object, const char* key)
{
    auto* v = member (object, key);
    // IsInt looks at how the number was written: 12 reads as 12, but 12.0 is stored as a double
    // and reads as 0.
    return v != nullptr && v->IsInt() ? v->GetInt() : 0;
}

double readNumber (const Value& object, const char* key)
{
    auto* v = member (object, key);
    // IsNumber also accepts whole numbers, so 5 and 5.0 both read as 5.0.
    return v != nullptr && v->IsNumber() ? v->GetDouble() : 0.0;
}

float readFloat (const Value& object, const char* key) { return (float) readNumber (object, key); }

juce::String readString (const Value& object, const char* key)
{
    auto* v = member (object, key);
    if (v == nullptr || ! v->IsString())
        return {};
    // The limit counts characters while the length is in bytes. UTF-8 never has more characters
    // than bytes, so nothing is cut off; an escaped zero character inside the text ends it early.
    return juce::String (juce::CharPointer_UTF8 (v->GetString()), (size_t) v->GetStringLength());
}

// Null covers both a missing key and another type, so callers skip their loop and the record's
// list stays empty.
const Value* readArray (const Value& object, const char* key)
{
    auto* v = member (object, key);
    return v != nullptr && v->IsArray() ? v : nullptr;
}

juce::String nameOf (const rapidjson::Value::ConstMemberIterator& m)
{
    return juce::String (juce::CharPointer_UTF8 (m->name.GetString()), (size_t) m->name.GetStringLength());
}

/** Parses the text and calls `readEntry (name, value)` for each member of the root object, in
    document order. The documents are stored with a terminating zero byte, which is not JSON. */
template <typename Fn>
void forEachEntry (const char* text, size_t size, Fn&& readEntry)
{
    if (text == nullptr)
        return;

    // Testing the size first keeps the index in range. "{}" with two zero bytes shrinks from 4 to
    // 2; a text of zeros alone shrinks to 0, fails to parse and adds nothing.
    while (size > 0 && text[size - 1] == 0)
        --size;

    rapidjson::Document doc;
    doc.Parse (text, size);

    // This check comes before the first callback, so a document broken halfway through adds none
    // of its entries.
    if (doc.HasParseError() || ! doc.IsObject())
        return;

    for (auto m = doc.MemberBegin(); m != doc.MemberEnd(); ++m)
        readEntry (nameOf (m), m->value);
}

std::unique_ptr<ElementDisplayConfig> readElement (const Value& e)
{
    auto element = std::make_unique<ElementDisplayConfig>();
    element->elementType = readInt (e, "elementType");
    element->elementX = readInt (e, "elementX");
    element->elementY = readInt (e, "elementY");
    element->elementWidth = readInt (e, "elementWidth");
    element->elementHeight = readInt (e, "elementHeight");
    element->elementStartAngle = readFloat (e, "elementStartAngle");
    element->elementEndAngle = readFloat (e, "elementEndAngle");
    element->elementImage1 = readString (e, "elementImage1");
    element->elementImage2 = readString (e, "elementImage2");
    element->elementImage3 = readString (e, "elementImage3");
    element->languageKey = readString (e, "languageKey");
    element->parameter1 = readNumber (e, "parameter1");
    element->parameter2 = readNumber (e, "parameter2");
    element->parameter3 = readNumber (e, "parameter3");
    // Keeps the low eight bits and reads them as signed, so both 255 and -1 become -1, and 50
    // stays 50. A missing key gives 0, not the unbound -1.
    element->midiCC = (juce::int8) (juce::uint8) (readInt (e, "midiCC") & 0xff);
    return element;
}
} // namespace

namespace DisplayDocuments
{
void parseModuleDocument (const char* text, size_t size, DisplayMap<ImageDisplayConfig>& map)
{
    forEachEntry (text, size, [&map] (const juce::String& name, const Value& value)
    {
        auto record = std::make_unique<ImageDisplayConfig>();
        record->name = name;
        record->image = readString (value, "image");
        record->icon = readString (value, "icon");
        record->pointType = readInt (value, "pointType");
        record->x = readFloat (value, "x");
        record->y = readFloat (value, "y");

        // Elements keep their array order, and a malformed one still takes its place with zero
        // values, so later indices do not shift.
        if (auto* array = readArray (value, "array"))
            for (auto& e : array->GetArray())
                record->elements.push_back (readElement (e));

        map.set (name, std::move (record));
    });
}

void parseMicDocument (const char* text, size_t size, DisplayMap<MicDisplayConfig>& map)
{
    forEachEntry (text, size, [&map] (const juce::String& name, const Value& value)
    {
        auto record = std::make_unique<MicDisplayConfig>();
        record->image = readString (value, "image");

        // Coordinates must be written as integers: a point with x 3.5 and y 7 becomes (0, 7).
        if (auto* points = readArray (value, "points"))
            for (auto& p : points->GetArray())
                record->points.push_back ({ readInt (p, "x"), readInt (p, "y") });

        map.set (name, std::move (record));
    });
}

void parseAmpCabinetDocument (const char* text, size_t size, DisplayMap<AmpCabinetDisplayConfig>& map,
                              bool readExtendedKeys)
{
    forEachEntry (text, size, [&map, readExtendedKeys] (const juce::String& name, const Value& value)
    {
        auto record = std::make_unique<AmpCabinetDisplayConfig>();
        record->image = readString (value, "image");
        // From here the readers overwrite the initial values, so an entry without "scale" gets 0,
        // not 1.
        record->scale = readFloat (value, "scale");
        record->x = readFloat (value, "x");
        record->y = readFloat (value, "y");
        record->imageHead = readString (value, "imageHead");
        record->xHead = readFloat (value, "xHead");
        record->yHead = readFloat (value, "yHead");
        record->xHeadBack = readFloat (value, "xHeadBack");
        record->yHeadBack = readFloat (value, "yHeadBack");

        // Skipping these reads is what preserves the initial values. With the flag set, a missing
        // showMic becomes 0 instead of staying 1.
        if (readExtendedKeys)
        {
            record->showMic = readInt (value, "showMic");
            record->sameAmp = readInt (value, "sameAmp");
            record->smallHead = readFloat (value, "smallHead");
        }

        map.set (name, std::move (record));
    });
}
} // namespace DisplayDocuments

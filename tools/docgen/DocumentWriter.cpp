// The documents' text form: one JSON object, keys of every object in sorted order, three-blank
// indentation, "key" : value, CR LF line ends, ASCII.
#include "DocModel.h"
#include <map>

namespace docgen
{
namespace
{
/** A JSON value of the small kinds the documents use; objects keep their keys sorted. */
struct Value
{
    // kind alone decides which of the fields below write() reads; the others stay at their
    // defaults and are ignored. A plain Value is the integer 0.
    enum Kind { integer, number, text, array, object } kind = integer;
    juce::int64 i = 0;
    double d = 0.0;
    juce::String s;
    std::vector<Value> items;
    std::map<juce::String, Value> members;   // std::map orders by the keys' characters

    static Value of (int v) { Value x; x.kind = integer; x.i = v; return x; }
    static Value num (double v) { Value x; x.kind = number; x.d = v; return x; }
    static Value str (const juce::String& v) { Value x; x.kind = text; x.s = v; return x; }
    static Value arr() { Value x; x.kind = array; return x; }
    static Value obj() { Value x; x.kind = object; return x; }
    // Adds an empty member when the key is missing and leaves kind alone, so it belongs on a Value
    // made by obj(): on any other kind, write() would pass over the members.
    Value& operator[] (const char* key) { return members[key]; }
};

// Whole values print without a decimal point, so 90.0 gives 90. Fractions are rounded to four
// decimals and lose their trailing zeros: 0.25 becomes 0.2500, then 0.25.
juce::String numberText (double v)
{
    // The size limit keeps the cast to int64 within range. Minus zero also passes here and prints
    // as 0.
    if (v == std::floor (v) && std::abs (v) < 1.0e9)
        return juce::String ((juce::int64) v);
    auto t = juce::String (v, 4);
    while (t.endsWithChar ('0'))
        t = t.dropLastCharacters (1);
    return t;
}

// Only the quote and the backslash get an escape, so a\b is written as "a\\b".
juce::String quoted (const juce::String& s)
{
    juce::String out ("\"");
    for (auto ch : s)
    {
        jassert (ch >= 32 && ch < 127);   // the documents are ASCII
        if (ch == '"' || ch == '\\')
            out << "\\";
        out << juce::String::charToString (ch);
    }
    return out + "\"";
}

// Written into a stream: appending to a juce::String copies the whole text each time it grows,
// which makes a document of a hundred kilobytes quadratic to write.
void write (const Value& v, juce::OutputStream& out, int depth)
{
    const juce::String nl ("\r\n");
    auto indent = [] (int d) { return juce::String::repeatedString ("   ", d); };
    switch (v.kind)
    {
        case Value::integer: out << juce::String (v.i); break;
        case Value::number: out << numberText (v.d); break;
        case Value::text: out << quoted (v.s); break;
        case Value::array:
            if (v.items.empty())
            {
                // An empty array stays on one line, and so does an empty object below.
                out << "[]";
                break;
            }
            out << "[" << nl;
            for (size_t k = 0; k < v.items.size(); ++k)
            {
                out << indent (depth + 1);
                write (v.items[k], out, depth + 1);
                // Commas stand only between items: with three items, k = 0 and 1 get one and k = 2
                // does not.
                out << (k + 1 < v.items.size() ? "," : "") << nl;
            }
            // The closing bracket has no line end of its own; the caller adds the comma and the
            // line end, at whatever level this value sits.
            out << indent (depth) << "]";
            break;
        case Value::object:
        default:
            if (v.members.empty())
            {
                out << "{}";
                break;
            }
            out << "{" << nl;
            // This declaration has no braces of its own, which compiles only because no case label
            // follows it. A case added below would jump past the initialisation.
            size_t k = 0;
            for (auto& [key, member] : v.members)
            {
                out << indent (depth + 1) << quoted (key) << " : ";
                write (member, out, depth + 1);
                // k is raised before the comparison: with two members, 1 < 2 gives a comma and 2 <
                // 2 gives none.
                out << (++k < v.members.size() ? "," : "") << nl;
            }
            out << indent (depth) << "}";
            break;
    }
}

juce::String documentText (const Value& root)
{
    juce::MemoryOutputStream out;
    write (root, out, 0);
    // write() leaves the root's closing brace without a line end, so the last one is added here.
    out << "\r\n";
    return out.toString();
}

Value elementValue (const Element& e)
{
    // The order of these assignments has no effect on the text, since the map sorts the keys.
    // Renaming a key can move its line.
    auto v = Value::obj();
    v["elementType"] = Value::of (e.type);
    v["elementX"] = Value::of (e.x);
    v["elementY"] = Value::of (e.y);
    v["elementWidth"] = Value::of (e.width);
    v["elementHeight"] = Value::of (e.height);
    v["elementStartAngle"] = Value::num (e.startAngle);
    v["elementEndAngle"] = Value::num (e.endAngle);
    v["elementImage1"] = Value::str (e.image1);
    v["elementImage2"] = Value::str (e.image2);
    v["elementImage3"] = Value::str (e.image3);
    v["languageKey"] = Value::str (e.languageKey);
    v["parameter1"] = Value::num (e.parameter1);
    v["parameter2"] = Value::num (e.parameter2);
    v["parameter3"] = Value::num (e.parameter3);
    v["midiCC"] = Value::of (e.midiCC);
    return v;
}
} // namespace

juce::String moduleDocumentText (const ModelDocuments& d)
{
    auto root = Value::obj();
    for (auto& m : d.modules)
    {
        auto v = Value::obj();
        v["image"] = Value::str (m.image);
        v["icon"] = Value::str (m.icon);
        v["pointType"] = Value::of (m.pointType);
        v["x"] = Value::num (m.x);
        v["y"] = Value::num (m.y);
        auto elements = Value::arr();
        for (auto& e : m.elements)
            elements.items.push_back (elementValue (e));
        // This stores a copy, so the loop above must have filled the array first.
        v["array"] = elements;
        // A repeated name replaces the earlier entry, so the last one wins. The order of d.modules
        // does not otherwise show in the text.
        root.members[m.name] = v;
    }
    return documentText (root);
}

juce::String micDocumentText (const ModelDocuments& d)
{
    auto root = Value::obj();
    for (auto& m : d.mics)
    {
        auto v = Value::obj();
        v["image"] = Value::str (m.image);
        auto points = Value::arr();
        for (auto p : m.points)
        {
            auto pv = Value::obj();
            pv["x"] = Value::of (p.x);
            pv["y"] = Value::of (p.y);
            points.items.push_back (pv);
        }
        v["points"] = points;
        root.members[m.name] = v;
    }
    return documentText (root);
}

juce::String ampCabinetDocumentText (const ModelDocuments& d)
{
    auto root = Value::obj();
    for (auto& a : d.ampCabinets)
    {
        auto v = Value::obj();
        v["image"] = Value::str (a.image);
        v["scale"] = Value::num (a.scale);
        v["x"] = Value::num (a.x);
        v["y"] = Value::num (a.y);
        v["imageHead"] = Value::str (a.imageHead);
        v["xHead"] = Value::num (a.xHead);
        v["yHead"] = Value::num (a.yHead);
        v["xHeadBack"] = Value::num (a.xHeadBack);
        v["yHeadBack"] = Value::num (a.yHeadBack);
        // Without the flag these three keys are absent, not written as zero. When present they
        // sort in among the others: sameAmp before scale, showMic and smallHead after it.
        if (d.writeExtendedCabinetKeys)
        {
            v["showMic"] = Value::of (a.showMic);
            v["sameAmp"] = Value::of (a.sameAmp);
            v["smallHead"] = Value::num (a.smallHead);
        }
        root.members[a.name] = v;
    }
    return documentText (root);
}

// main() pairs these names with documentTexts() by index, so both lists must keep the same order
// and length. Swapping two entries in one of them would put a document's text under another's file
// name.
juce::StringArray documentFileNames (const ModelDocuments& d)
{
    return { d.filePrefix + "_ModuleDisplay.json", d.filePrefix + "_MicDisplay.json", d.filePrefix + "_AmpCabinetDisplay.json" };
}

juce::StringArray documentTexts (const ModelDocuments& d)
{
    return { moduleDocumentText (d), micDocumentText (d), ampCabinetDocumentText (d) };
}
} // namespace docgen

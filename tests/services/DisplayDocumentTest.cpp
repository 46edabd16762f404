/*
 * Feeds short JSON texts to the DisplayDocuments parsers and checks the records that land in a
 * DisplayMap, which is then searched by entry name. Module tests go through modules(), mic and
 * cabinet tests call parse() directly, and both build a fresh map for each text, so no state
 * passes between tests. Together they pin down how the parsers treat missing keys, wrong types,
 * broken text and repeated names. Expected values are written out by hand beside the JSON, so a
 * change to a text needs a matching change below it.
 */
#include <gtest/gtest.h>
#include "app/DisplayConfig.h"

namespace
{
// Record appears only in the return type, so callers must name it, while Parse is deduced. The
// callable must accept text, length and map in that order; its return value, if it has one, is
// ignored.
template <typename Record, typename Parse>
DisplayMap<Record> parse (const std::string& json, Parse&& parseFn)
{
    DisplayMap<Record> map;
    // The length counts the zero that c_str() guarantees after the text, so even an empty string
    // reaches the parser as one byte.
    parseFn (json.c_str(), json.size() + 1, map);   // the documents carry a terminating zero byte
    return map;
}

DisplayMap<ImageDisplayConfig> modules (const std::string& json)
{
    return parse<ImageDisplayConfig> (json, DisplayDocuments::parseModuleDocument);
}

TEST (DisplayDocuments, ModuleEntryWithElementsInDocumentOrder)
{
    auto map = modules (R"({
       "3. GLASS FLAME" : {
          "array" : [
             { "elementType" : 2, "elementX" : 12, "elementY" : -35, "elementWidth" : 60, "elementHeight" : 61,
               "elementStartAngle" : 30, "elementEndAngle" : 330.5, "elementImage1" : "Knob_10_png",
               "elementImage2" : "", "languageKey" : "AMP_GAIN", "parameter1" : 0, "parameter2" : 100,
               "parameter3" : -1, "midiCC" : 0 },
             { "elementType" : 6, "elementImage1" : "Sw_On_png", "elementImage2" : "Sw_Off_png", "midiCC" : 53 },
             { "elementType" : 4, "midiCC" : -1 }
          ],
          "icon" : "Icon_Amp_3_png", "image" : "Amp_3_png", "pointType" : 1, "x" : 0.5, "y" : 0.278
       }
    })");

    auto* entry = map.find ("3. GLASS FLAME");
    // ASSERT leaves the test on failure, so the dereferences below never run on a null pointer.
    // The size check further down guards the element indexes in the same way.
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, "3. GLASS FLAME");
    EXPECT_EQ (entry->image, "Amp_3_png");
    EXPECT_EQ (entry->icon, "Icon_Amp_3_png");
    EXPECT_EQ (entry->pointType, 1);
    EXPECT_FLOAT_EQ (entry->x, 0.5f);
    EXPECT_FLOAT_EQ (entry->y, 0.278f);
    ASSERT_EQ (entry->elements.size(), 3u);

    auto& knob = *entry->elements[0];
    EXPECT_EQ (knob.elementType, 2);
    EXPECT_EQ (knob.elementX, 12);
    EXPECT_EQ (knob.elementY, -35);
    EXPECT_EQ (knob.elementWidth, 60);
    EXPECT_EQ (knob.elementHeight, 61);
    EXPECT_FLOAT_EQ (knob.elementStartAngle, 30.0f);
    EXPECT_FLOAT_EQ (knob.elementEndAngle, 330.5f);
    EXPECT_EQ (knob.elementImage1, "Knob_10_png");
    EXPECT_EQ (knob.languageKey, "AMP_GAIN");
    EXPECT_DOUBLE_EQ (knob.parameter2, 100.0);
    EXPECT_DOUBLE_EQ (knob.parameter3, -1.0);
    EXPECT_EQ (knob.midiCC, 0);

    EXPECT_EQ (entry->elements[1]->elementType, 6);
    EXPECT_EQ (entry->elements[1]->midiCC, 53);
    EXPECT_EQ (entry->elements[2]->midiCC, -1);

    // The lookup needs the full text, number included.
    EXPECT_EQ (map.find ("GLASS FLAME"), nullptr);
    // Names also compare with case.
    EXPECT_EQ (map.find ("3. glass flame"), nullptr);
}

TEST (DisplayDocuments, AbsentKeysReadAsZeroAndEmpty)
{
    auto map = modules (R"({ "PL" : { "array" : [ { "elementType" : 97 } ] }, "SR" : {} })");

    auto* pl = map.find ("PL");
    ASSERT_NE (pl, nullptr);
    EXPECT_EQ (pl->pointType, 0);   // not 1: placed like 2
    EXPECT_EQ (pl->image, "");
    EXPECT_FLOAT_EQ (pl->x, 0.0f);
    ASSERT_EQ (pl->elements.size(), 1u);
    EXPECT_FLOAT_EQ (pl->elements[0]->elementStartAngle, 0.0f);
    EXPECT_EQ (pl->elements[0]->midiCC, 0);

    // An empty object still creates a record, so a name with no keys can be found.
    ASSERT_NE (map.find ("SR"), nullptr);
    EXPECT_TRUE (map.find ("SR")->elements.empty());
}

TEST (DisplayDocuments, WrongTypesReadAsAbsent)
{
    // Entry 1 puts a wrong type under each key; entry 2 mixes bad and good values inside one
    // array; entry 3 is not an object at all.
    auto map = modules (R"({
       "1. A" : { "image" : 7, "icon" : null, "pointType" : "1", "x" : "0.5", "y" : true, "array" : { "x" : 1 } },
       "2. B" : { "pointType" : 2.5, "array" : [ 5, "text", { "elementType" : "2", "elementX" : 3.5,
                  "midiCC" : 9999999999, "parameter1" : "7", "languageKey" : 12, "elementWidth" : 40 } ] },
       "3. C" : "not an object"
    })");

    auto* a = map.find ("1. A");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->image, "");
    EXPECT_EQ (a->icon, "");
    EXPECT_EQ (a->pointType, 0);
    EXPECT_FLOAT_EQ (a->x, 0.0f);
    EXPECT_FLOAT_EQ (a->y, 0.0f);
    EXPECT_TRUE (a->elements.empty());

    auto* b = map.find ("2. B");
    ASSERT_NE (b, nullptr);
    // 2.5 is not cut down to 2: a fractional number under an integer key counts as absent.
    EXPECT_EQ (b->pointType, 0);
    ASSERT_EQ (b->elements.size(), 3u);   // non-objects read as elements without keys
    EXPECT_EQ (b->elements[0]->elementType, 0);
    auto& e = *b->elements[2];
    EXPECT_EQ (e.elementType, 0);
    EXPECT_EQ (e.elementX, 0);
    // 9999999999 does not fit in 32 bits and reads as 0. Keeping just its low byte, 255, would
    // have given -1.
    EXPECT_EQ (e.midiCC, 0);
    EXPECT_DOUBLE_EQ (e.parameter1, 0.0);
    EXPECT_EQ (e.languageKey, "");
    // The bad values beside it do not stop a valid key from being read.
    EXPECT_EQ (e.elementWidth, 40);

    // A string in place of the entry object still adds a record under its name, hence three in
    // total.
    ASSERT_NE (map.find ("3. C"), nullptr);
    EXPECT_EQ (map.size(), 3);
}

TEST (DisplayDocuments, MidiCCKeepsTheLowByteAsSigned)
{
    auto map = modules (R"({ "E" : { "array" : [ { "midiCC" : 255 }, { "midiCC" : 300 }, { "midiCC" : 127 } ] } })");
    auto* e = map.find ("E");
    ASSERT_NE (e, nullptr);
    // 255 is over 127, so as a signed byte it becomes 255 - 256 = -1, the same value an explicit
    // -1 gives. 300 keeps 300 - 256 = 44, and 127 is the largest value that stays unchanged.
    EXPECT_EQ (e->elements[0]->midiCC, -1);
    EXPECT_EQ (e->elements[1]->midiCC, 44);
    EXPECT_EQ (e->elements[2]->midiCC, 127);
}

TEST (DisplayDocuments, BrokenOrNonObjectDocumentsAddNothing)
{
    // In the "trailing" case a complete object comes first, yet its "a" must not remain in the
    // map. Extra text after the root is refused although the terminating zero is accepted.
    for (auto* text : { "", "{", "[ { \"a\" : {} } ]", "42", "{ \"a\" : {} } trailing", "{ /* c */ \"a\" : {} }" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (modules (text).size(), 0);
    }

    // Called without the helper, which cannot pass a null pointer or a length of 0.
    DisplayMap<ImageDisplayConfig> map;
    DisplayDocuments::parseModuleDocument (nullptr, 0, map);
    EXPECT_EQ (map.size(), 0);
}

TEST (DisplayDocuments, RepeatedNameReplacesTheEarlierRecord)
{
    auto map = modules (R"({ "A" : { "image" : "first" }, "A" : { "image" : "second" } })");
    ASSERT_NE (map.find ("A"), nullptr);
    // The later entry wins.
    EXPECT_EQ (map.find ("A")->image, "second");
}

TEST (DisplayDocuments, MicPointsInOrder)
{
    auto map = parse<MicDisplayConfig> (R"({
        "1. RIBBON 3" : { "image" : "Mic_1_png", "points" : [ { "x" : 1, "y" : 2 }, { "x" : -3 }, 7 ] },
        "2. DYN 5" : { "points" : "none" } })", DisplayDocuments::parseMicDocument);

    auto* mic = map.find ("1. RIBBON 3");
    ASSERT_NE (mic, nullptr);
    EXPECT_EQ (mic->image, "Mic_1_png");
    ASSERT_EQ (mic->points.size(), 3u);
    EXPECT_EQ (mic->points[0], juce::Point<int> (1, 2));
    // A missing y gives 0, and the bare 7 below becomes (0, 0) instead of being skipped, so
    // indexes still match positions in the document.
    EXPECT_EQ (mic->points[1], juce::Point<int> (-3, 0));
    EXPECT_EQ (mic->points[2], juce::Point<int> (0, 0));
    // A string under "points" reads as an empty list.
    EXPECT_TRUE (map.find ("2. DYN 5")->points.empty());
}

TEST (DisplayDocuments, AmpCabinetExtendedKeysOnlyWhereRead)
{
    const std::string json = R"({
        "USER" : { "image" : "Cab_User_png", "scale" : 0.8, "x" : 0.25, "y" : 0.7, "imageHead" : "Head_png",
                   "xHead" : 4, "yHead" : -67, "xHeadBack" : 0.4, "yHeadBack" : 0.3,
                   "showMic" : 0, "sameAmp" : 12, "smallHead" : 0.35 },
        "2. BOX" : { "image" : "Cab_2_png" } })";

    // The lambda supplies the fourth argument, since parse() passes only three. The same text is
    // read with both flag values so the two results can be compared.
    auto full = parse<AmpCabinetDisplayConfig> (json, [] (const char* t, size_t n, DisplayMap<AmpCabinetDisplayConfig>& m)
                                                { DisplayDocuments::parseAmpCabinetDocument (t, n, m, true); });
    auto borel = parse<AmpCabinetDisplayConfig> (json, [] (const char* t, size_t n, DisplayMap<AmpCabinetDisplayConfig>& m)
                                                 { DisplayDocuments::parseAmpCabinetDocument (t, n, m, false); });

    auto* user = full.find ("USER");
    ASSERT_NE (user, nullptr);
    EXPECT_FLOAT_EQ (user->scale, 0.8f);
    EXPECT_FLOAT_EQ (user->x, 0.25f);
    EXPECT_FLOAT_EQ (user->y, 0.7f);
    EXPECT_EQ (user->imageHead, "Head_png");
    // Whole numbers are accepted for float fields.
    EXPECT_FLOAT_EQ (user->xHead, 4.0f);
    EXPECT_FLOAT_EQ (user->yHead, -67.0f);
    EXPECT_FLOAT_EQ (user->xHeadBack, 0.4f);
    EXPECT_FLOAT_EQ (user->yHeadBack, 0.3f);
    EXPECT_EQ (user->showMic, 0);
    EXPECT_EQ (user->sameAmp, 12);
    EXPECT_FLOAT_EQ (user->smallHead, 0.35f);

    // Absent read keys give 0, not the record's initial values.
    auto* box = full.find ("2. BOX");
    EXPECT_FLOAT_EQ (box->scale, 0.0f);
    EXPECT_FLOAT_EQ (box->xHeadBack, 0.0f);
    EXPECT_EQ (box->showMic, 0);

    // Borel's records keep showMic 1, sameAmp 0, smallHead 0 whatever the document says.
    for (auto* name : { "USER", "2. BOX" })
    {
        auto* r = borel.find (name);
        ASSERT_NE (r, nullptr);
        // USER has 0, 12 and 0.35 in the text and 2. BOX has none of these keys, yet both must
        // give 1, 0 and 0. With the flag true, the missing showMic gave 0 instead.
        EXPECT_EQ (r->showMic, 1);
        EXPECT_EQ (r->sameAmp, 0);
        EXPECT_FLOAT_EQ (r->smallHead, 0.0f);
    }
    // The flag leaves scale alone: it is read from the document either way.
    EXPECT_FLOAT_EQ (borel.find ("USER")->scale, 0.8f);
}
} // namespace

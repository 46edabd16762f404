/*
 * Checks name lookup of embedded resources: fixed hash values, data returned for an exact name
 * only, and no hash shared between listed names.
 */
#include "catalogue/BinaryData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <set>

namespace
{
/** A second name with the same hash: raising the second-last byte by one and lowering the last
    by 31 keeps 31 * a + b. */
juce::String hashTwin (const juce::String& name)
{
    // For a name ending in "ng", 110 and 103 become 111 and 72: 31 * 110 + 103 and 31 * 111 + 72
    // are both 3513. The name needs at least two characters.
    auto n = name.length();
    return name.substring (0, n - 2) + juce::String::charToString (name[n - 2] + 1)
           + juce::String::charToString (name[n - 1] - 31);
}
} // namespace

TEST (ResourceLookup, HashesBytesAsSignedValues)
{
    EXPECT_EQ (BinaryData::hashResourceName ("abc"), 96354u);
    // Signed, the bytes are -61 and -87: 31 * -61 - 87 = -1978, which wraps to this value.
    EXPECT_EQ (BinaryData::hashResourceName ("\xC3\xA9"), 4294965318u);
    EXPECT_EQ (BinaryData::hashResourceName (""), 0u);
    EXPECT_EQ (BinaryData::hashResourceName (nullptr), 0u);
}

TEST (ResourceLookup, FindsOnlyExactNames)
{
    // Starts at -1 so the 0 expected below must come from the call.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);

    const char* known = "UI_Button_OK_N_png";
    ASSERT_NE (BinaryData::getNamedResource (known, size), nullptr);
    EXPECT_EQ (size, BinaryData::UI_Button_OK_N_pngSize);
    EXPECT_EQ (BinaryData::getNamedResource (known, size), BinaryData::UI_Button_OK_N_png);

    for (juce::String other : { juce::String ("UI_Button_ok_N_png"), juce::String ("abc"), juce::String ("\xC3\xA9"),
                                hashTwin (known) })
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (other.toRawUTF8(), size), nullptr) << other;
        EXPECT_EQ (size, 0) << other;
    }
    // Shows the twin really collides, so its refusal above came from comparing names, not hashes.
    EXPECT_EQ (BinaryData::hashResourceName (hashTwin (known).toRawUTF8()), BinaryData::hashResourceName (known));
}

TEST (ResourceLookup, EveryResourceNameHasItsOwnHash)
{
    std::set<unsigned> hashes;
    // insert() reports false in second for a hash already present.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_TRUE (hashes.insert (BinaryData::hashResourceName (BinaryData::namedResourceList[i])).second)
            << BinaryData::namedResourceList[i];
}

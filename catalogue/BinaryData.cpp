/*
 * Finds an embedded resource by name: a binary search over a table sorted by hash, then a string
 * comparison, before LumenBinaryRaw supplies the data and size.
 */
#include "BinaryData.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace BinaryData
{
unsigned int hashResourceName (const char* name) noexcept
{
    unsigned int h = 0;
    // Going through signed char gives bytes above 127 the same hash whether plain char is signed
    // or not. "ab" gives 31 * 97 + 98 = 3105; overflow wraps.
    if (name != nullptr)
        for (; *name != 0; ++name)
            h = 31u * h + (unsigned int) (int) (signed char) *name;
    return h;
}

namespace
{
struct HashedName
{
    unsigned int hash;
    const char* name;
};

const std::vector<HashedName>& hashedNames()
{
    static const std::vector<HashedName> table = []
    {
        std::vector<HashedName> t;
        t.reserve ((size_t) namedResourceListSize);
        for (int i = 0; i < namedResourceListSize; ++i)
            t.push_back ({ hashResourceName (namedResourceList[i]), namedResourceList[i] });
        // equal_range below needs this order.
        std::sort (t.begin(), t.end(), [] (auto& a, auto& b) { return a.hash < b.hash; });
        return t;
    }();
    return table;
}
} // namespace

const char* getNamedResource (const char* name, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    const auto h = hashResourceName (name);
    auto& table = hashedNames();
    auto range = std::equal_range (table.begin(), table.end(), HashedName { h, nullptr },
                                   [] (auto& a, auto& b) { return a.hash < b.hash; });
    // Different names can share a hash ("Aa" and "BB" both give 2112), so the text decides.
    for (auto it = range.first; it != range.second; ++it)
        if (std::strcmp (it->name, name) == 0)
            return LumenBinaryRaw::getNamedResource (it->name, dataSizeInBytes);
    return nullptr;
}
} // namespace BinaryData

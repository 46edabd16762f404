/*
 * Gathers the name lists of the ModelerConfig instance, or just their sizes, into arrays whose
 * order is the index callers use, fetching them afresh on each call.
 */
#include "SettingsCatalogue.h"
#include "catalogue/ModelerConfig.h"

std::array<juce::StringArray, 12> catalogueBlockLists()
{
    const auto* c = ModelerConfig::GetInstancePtr();
    return { c->wahNameList, c->cmpNameList, c->efxNameList, c->ampNameList, c->eqNameList, c->gateNameList,
             c->modNameList, c->dlyNameList, c->rvbNameList, c->cabinetNameList, c->srNameList, c->volNameList };
}

std::array<int, 12> catalogueBlockCounts()
{
    std::array<int, 12> counts {};
    const auto lists = catalogueBlockLists();
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = lists[i].size();
    return counts;
}

// Leaves out the wah, sr and volume lists and puts the microphones last, so index 0 is the
// compressor here, not the wah.
std::array<int, 10> catalogueChartListSizes()
{
    const auto* c = ModelerConfig::GetInstancePtr();
    return { c->cmpNameList.size(), c->efxNameList.size(), c->ampNameList.size(), c->eqNameList.size(), c->gateNameList.size(),
             c->modNameList.size(), c->dlyNameList.size(), c->rvbNameList.size(), c->cabinetNameList.size(), c->micNameList.size() };
}

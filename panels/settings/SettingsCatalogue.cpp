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

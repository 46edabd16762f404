#pragma once

#include <juce_core/juce_core.h>
#include <array>

/** The connected model's catalogue lists that the settings panels read, by block number
    (`MODULE_*` 0..11): each list begins with its bypass entry. Message thread. */
std::array<juce::StringArray, 12> catalogueBlockLists();

/** The number of entries of each of those lists. */
std::array<int, 12> catalogueBlockCounts();

/** The sizes of the lists the MIDI chart's block rows count (settingslogic::ChartListSizes). */
std::array<int, 10> catalogueChartListSizes();

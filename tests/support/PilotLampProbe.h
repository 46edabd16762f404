#pragma once

// What an editing panel shows where a pedal page's pilot lamp stands, read from the rendered
// panel whatever control draws the lamp: for the panel tests of both framings.

#include "panels/editing/KivEditingPanel.h"
#include "widgets/KivToggle.h"
#include <string>

namespace lumen::test
{
enum class Lamp { lit, dark, none };

inline std::string lampText (Lamp l) { return l == Lamp::lit ? "lit" : l == Lamp::dark ? "dark" : "no lamp"; }

/** The block switch among the open block page's controls, or null. */
inline KivToggle* pageFootswitch (const KivEditingPanel& panel)
{
    for (auto* c : panel.blockPage())
        if (auto* t = dynamic_cast<KivToggle*> (c); t != nullptr && t->getElementType() == ELEMENT_TYPE_SWITCH)
            return t;
    return nullptr;
}

/** The lamp of the open pedal page: a pedal's 16-pixel lamp stands centred 12 pixels above its
    48-pixel footswitch ring, which is the bottom of the page's switch control. Lit, its lens
    glows bright red; dark, it is a deep red. */
inline Lamp lampShown (KivEditingPanel& panel)
{
    auto* footswitch = pageFootswitch (panel);
    if (footswitch == nullptr)
        return Lamp::none;
    const auto ring = footswitch->getBounds().withTop (footswitch->getBottom() - 48);
    const auto lamp = juce::Rectangle<int> (16, 16).withCentre ({ ring.getCentreX(), ring.getY() - 12 - 8 });
    const auto image = panel.createComponentSnapshot (lamp, false);
    int brightRed = 0, deepRed = 0;
    for (int y = 5; y < 11; ++y)
        for (int x = 5; x < 11; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int r = c.getRed(), other = juce::jmax (c.getGreen(), c.getBlue());
            brightRed += r > 200 && r - other > 60 ? 1 : 0;
            deepRed += r >= 60 && r < 180 && r > 2 * other ? 1 : 0;
        }
    return brightRed >= 4 ? Lamp::lit : deepRed >= 4 ? Lamp::dark : Lamp::none;
}
} // namespace lumen::test

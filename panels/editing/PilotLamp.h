#pragma once

#include "widgets/KivImage.h"

namespace editing
{
/** A block page's pilot lamp: a picture element with a lit and a dark picture that shows the
    state of the page's block switch, lit while the switch is on. It shares the switch's toggle
    state, so it follows every change of the switch (a click, the device's echo, a preset
    change) without being told. Message thread only. */
class PilotLamp final : public KivImage,
                        private juce::Value::Listener
{
public:
    PilotLamp (const juce::Image& lit, const juce::Image& dark);
    ~PilotLamp() override;

    /** From now on the lamp shows the toggle state of `blockSwitch` (the lamp keeps the state
        alive when the switch is deleted first). */
    void follow (juce::Button& blockSwitch);

    bool isLit() const;

private:
    void valueChanged (juce::Value&) override;
    void show();

    juce::Image lit, dark;
    juce::Value state { false };
};

/** Ties every pilot lamp among `controls` to the block switch among them (the page's one
    element of kind switch); a page without a switch leaves its lamps dark. */
void followBlockSwitch (const juce::OwnedArray<juce::Component>& controls);
} // namespace editing

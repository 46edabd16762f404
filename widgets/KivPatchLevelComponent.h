#pragma once

#include <memory>
#include "widgets/KivListenerList.h"
#include "widgets/ThumbTrack.h"

/** Borel's one-thumb patch-level slider (484 x 280): it reports the level (0..100, a
    whole number after a drag) to its listener, which sends it. Message thread only. */
class KivPatchLevelComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void kivPatchLevelChanged (KivPatchLevelComponent* slider) = 0;
    };

    KivPatchLevelComponent();
    ~KivPatchLevelComponent() override;

    /** Stores the value unchanged; the thumb is limited to its track. */
    void setValue (float newValue, bool notify);
    float getValue() const noexcept { return value; }
    void addListener (Listener* listener) { listeners.add (listener); }
    juce::ImageComponent& getThumb() noexcept { return thumb; }
    juce::Label& getLabel() noexcept { return *label; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    bool notifyListeners();

    float value = 0;
    juce::Image backgroundImage;
    ThumbTrack track { true, 47.0f, 375.0f };
    KivListenerList<Listener> listeners;
    juce::ImageComponent thumb;
    std::unique_ptr<juce::Label> label;
};

#pragma once

#include "widgets/KivListenerList.h"

/** A vertical fader whose thumb is a picture child. Value 'end' puts the thumb at the top.
    A disabled fader (the framework's enablement: editor locked, nothing connected) shows its
    disabled thumb and changes nothing. A dimmed fader (its block is off) shows the same thumb
    but still follows drags, the wheel and double-clicks. Message thread only. */
class KivFaderComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void kivFaderValueChanged (KivFaderComponent* fader) = 0;
        virtual void kivFaderMouseEnter (KivFaderComponent*) {}
    };

    KivFaderComponent();
    ~KivFaderComponent() override;

    /** Stores both thumb pictures and resizes the fader; the thumb goes to (0, 0). */
    void resetDisplay (int width, int height, juce::Image thumbNormal, juce::Image thumbDisabled);
    /** Dims the fader (disabled thumb picture) without taking its input away. */
    void setDimmed (bool shouldBeDimmed);
    bool isDimmed() const noexcept { return dimmed; }
    /** Stores the value unchanged; only the thumb is limited to its travel. */
    void setValue (float newValue, bool notify);
    float getValue() const noexcept { return value; }
    void setRange (float start, float end) { range = juce::NormalisableRange<float> (start, end, 1.0f); }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    void setDefaultValue (double newDefault);
    double getDefaultValue() const noexcept { return defaultValue; }
    void addListener (Listener* listener) { listeners.add (listener); }
    const juce::ImageComponent& getThumb() const noexcept { return thumb; }

    /** Thumb top edge for a value over a travel of maxThumbY pixels (top = range end). */
    static float thumbYForValue (const juce::NormalisableRange<float>& range, float v, float maxThumbY);
    /** Value for a thumb top edge (not snapped). */
    static float valueForThumbY (const juce::NormalisableRange<float>& range, float thumbY, float maxThumbY);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;

private:
    void showThumbForState();

    bool isDragging = false, dimmed = false;
    float thumbX = 0, thumbY = 0, minThumbY = 0, maxThumbY = 104;
    double defaultValue = 0;
    float value = 0;
    juce::NormalisableRange<float> range { 0.0f, 99.0f, 1.0f };
    KivListenerList<Listener> listeners;
    juce::Image thumbImage, thumbDisabledImage;
    juce::ImageComponent thumb;
};

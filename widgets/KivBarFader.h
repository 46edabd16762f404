#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The horizontal bar fader (280 x 18) shared by the IR fader and the settings volume fader:
    a thumb picture over a track picture and a yellow bar that follows the thumb.
    Message thread only. */
class KivBarFader : public juce::Component
{
public:
    /** What differs between the editions. */
    struct Traits
    {
        int thumbWidth;
        float rangeEnd;
        bool hasActiveState;
        juce::Point<float> gradientStart, gradientEnd;
        float barStartX;
    };

    ~KivBarFader() override;

    void setRange (float start, float end) { range = juce::NormalisableRange<float> (start, end, 1.0f); }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    const juce::ImageComponent& getThumb() const noexcept { return thumb; }

    /** Thumb left edge for a value over a travel of `travel` pixels. */
    static int thumbXForValue (const juce::NormalisableRange<float>& range, float value, float travel);
    /** Value (truncated) for a thumb left edge. */
    static int valueForThumbX (const juce::NormalisableRange<float>& range, float thumbX, float travel);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    explicit KivBarFader (const Traits&);

    void placeValue (int newValue);
    virtual void notifyValueChanged() = 0;
    /** Bar rectangle x and width, or false for no bar. */
    virtual bool getBar (float& x, float& width) const;
    bool reactsToMouse() const;

    const Traits traits;
    bool active = true;
    bool isDragging = false;
    float thumbX = 0, thumbY = 0, minThumbX = 0, maxThumbX = 0;
    int value = 0;
    juce::NormalisableRange<float> range;
    juce::Image trackImage, thumbImage, thumbOverImage, thumbDownImage;
    juce::ImageComponent thumb;

private:
    void showHover (juce::Point<int> position);
};

#pragma once

#include "widgets/KivListenerList.h"

/** A multi-position switch: shows one of its pictures and steps to the next on every click.
    Message thread only. */
class KivPlistButton : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void kivPlistButtonValueChanged (KivPlistButton* button) = 0;
    };

    KivPlistButton();
    ~KivPlistButton() override;

    /** Replaces the pictures with exactly these three (null pictures included). */
    void setPlistImage (juce::Image first, juce::Image second, juce::Image third);
    /** Shows picture newIndex when it exists; otherwise changes nothing. Notifies nobody. */
    void setIndex (short newIndex);
    short getIndex() const noexcept { return index; }
    void setViewSize (int width, int height) { view.setBounds (0, 0, width, height); }
    void addListener (Listener* listener) { listeners.add (listener); }
    const juce::ImageComponent& getView() const noexcept { return view; }

    void mouseUp (const juce::MouseEvent&) override;

private:
    void show (int i);

    short index = 0;
    juce::Array<juce::Image> images;
    KivListenerList<Listener> listeners;
    juce::ImageComponent view;
};

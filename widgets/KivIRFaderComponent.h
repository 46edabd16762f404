#pragma once

#include "widgets/KivBarFader.h"
#include "widgets/KivListenerList.h"

/** The bar fader of the IR and drum machine panels (range 0..40 until set). Its owner may
    switch it inactive; setValue never notifies. */
class KivIRFaderComponent final : public KivBarFader
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void irFaderValueChanged (KivIRFaderComponent* fader) = 0;
    };

    KivIRFaderComponent();

    void setValue (int newValue, bool /*ignored: never notifies*/ = false) { placeValue (newValue); }
    int getValue() const noexcept { return value; }
    /** 0: bar from the left end to the thumb; 1: from the thumb's centre to the right end; other: none. */
    void setBarStyle (int style) { barStyle = style; }
    void setActive (bool isActive) { active = isActive; }
    bool isActive() const noexcept { return active; }
    void addListener (Listener* listener) { listeners.add (listener); }

private:
    void notifyValueChanged() override;
    bool getBar (float& x, float& width) const override;

    int barStyle = 0;
    KivListenerList<Listener> listeners;
};

/*
 * Forwards value changes to the listeners and picks the bar's extent by style.
 */
#include "widgets/KivIRFaderComponent.h"

KivIRFaderComponent::KivIRFaderComponent()
    : KivBarFader ({ 20, 40.0f, true, { -0.5f, 8.0f }, { -0.5f, 20.0f }, 4.5f })
{
}

void KivIRFaderComponent::notifyValueChanged()
{
    listeners.call (this, [this] (Listener& l) { l.irFaderValueChanged (this); });
}

bool KivIRFaderComponent::getBar (float& x, float& width) const
{
    if (barStyle == 0)
        return KivBarFader::getBar (x, width);
    if (barStyle != 1)
        return false;
    x = (float) (thumb.getX() + thumb.getWidth() / 2);
    // The thumb's x cancels out, so the right end stays at maxThumbX plus three quarters of the
    // thumb's width.
    width = maxThumbX - (float) thumb.getX() + (float) (thumb.getWidth() / 4);
    return true;
}

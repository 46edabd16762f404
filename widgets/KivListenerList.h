#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The listener list of a value widget: pointers, not owned.

    add() ignores null and a pointer already present; there is no removal. call() runs the
    listeners synchronously from the last added to the first, stops at once when a listener
    deletes the widget, and when the list got shorter during a call goes on from the new last
    entry. Message thread only.
*/
template <typename ListenerType>
class KivListenerList
{
public:
    void add (ListenerType* listener)
    {
        if (listener != nullptr && ! listeners.contains (listener))
            listeners.add (listener);
    }

    int size() const noexcept { return listeners.size(); }

    /** Returns false when the widget was deleted by a listener. */
    template <typename Callback>
    bool call (juce::Component* widget, Callback&& callback)
    {
        juce::Component::SafePointer<juce::Component> alive (widget);
        for (int i = listeners.size() - 1; i >= 0; --i)
        {
            if (i >= listeners.size())
                i = listeners.size() - 1;
            if (i < 0)
                break;
            callback (*listeners.getUnchecked (i));
            if (alive == nullptr)
                return false;
        }
        return true;
    }

private:
    juce::Array<ListenerType*> listeners;
};

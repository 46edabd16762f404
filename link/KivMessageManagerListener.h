#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
/** A receiver of the notification bus (KivMessageManager).

    Both handlers run synchronously on the poster's thread, which by the program's rule is the
    message thread. `data` is lent by the poster and valid only during the call; `size` is its
    byte count (0 with a null pointer when there is no payload). A listener is not removed from
    the bus when it is destroyed: it must call KivMessageManager::removeListener itself.
*/
class KivMessageManagerListener
{
public:
    virtual ~KivMessageManagerListener();

    /** A named notification ("MIDI Device Change"). Does nothing unless overridden. */
    virtual void handleNotification (String name, void* data, int size);

    /** A notification by NotificationId. Does nothing unless overridden. */
    virtual void handleNotification (int id, void* data, int size);
};
} // namespace juce

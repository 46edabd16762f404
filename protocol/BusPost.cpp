#include "protocol/BusPost.h"

#include "link/KivMessageManager.h"

#include <juce_events/juce_events.h>
#include <vector>

namespace buspost
{
void now (int id) { juce::KivMessageManager::postNotification (id, nullptr, 0); }
void nowInt (int id, int value) { juce::KivMessageManager::postNotification (id, &value, (int) sizeof (value)); }
void nowByte (int id, unsigned char value) { juce::KivMessageManager::postNotification (id, &value, 1); }

void later (std::function<void()> fn)
{
    juce::MessageManager::callAsync (std::move (fn));
}

void laterIds (std::initializer_list<int> ids)
{
    later ([list = std::vector<int> (ids)] {
        for (int id : list)
            now (id);
    });
}

void afterDelay (int ms, std::function<void()> fn)
{
    // The timer is made on the message thread, whichever thread asks.
    later ([ms, f = std::move (fn)]() mutable { juce::Timer::callAfterDelay (ms, std::move (f)); });
}
} // namespace buspost

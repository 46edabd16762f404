/*
 * Posts notifications on the bus and moves work to the message thread. The now functions post on
 * the calling thread; later queues a call, and laterIds and afterDelay build on it. whileAlive
 * only wraps a function, so its result still has to be handed to one of these.
 */
#include "protocol/BusPost.h"
#include "link/DelayedCalls.h"

#include "link/KivMessageManager.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"

#include <juce_events/juce_events.h>
#include <vector>

namespace buspost
{
void now (int id) { juce::KivMessageManager::postNotification (id, nullptr, 0); }
void nowInt (int id, int value) { juce::KivMessageManager::postNotification (id, &value, (int) sizeof (value)); }
void nowByte (int id, unsigned char value) { juce::KivMessageManager::postNotification (id, &value, 1); }

void nowIds (std::initializer_list<int> ids)
{
    for (int id : ids)
        now (id);
}

void presetChanged()
{
    nowIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL });
}

void presetRecalled (PresetRecallOrigin from)
{
    nowIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED });
    nowByte (NOTIFY_SIDE_LIST_SCROLL, (unsigned char) from);
}

void later (std::function<void()> fn)
{
    juce::MessageManager::callAsync (std::move (fn));
}

void laterIds (std::initializer_list<int> ids)
{
    // The ids are copied into a vector because the array behind an initializer_list may be gone
    // when the call runs.
    later ([list = std::vector<int> (ids)] {
        for (int id : list)
            now (id);
    });
}

std::function<void()> whileAlive (std::weak_ptr<char> owner, std::function<void()> fn)
{
    return [owner = std::move (owner), f = std::move (fn)] {
        // The temporary lock is released before f runs and does not keep the owner alive; this
        // relies on the owner being destroyed on the same thread.
        if (owner.lock() != nullptr)
            f();
    };
}

void afterDelay (int ms, std::function<void()> fn)
{
    // The timer is made on the message thread, whichever thread asks.
    later ([ms, f = std::move (fn)]() mutable { juce::KivDelayedCalls::callAfterDelay (ms, std::move (f)); });
}

void afterReadBurst()
{
    for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_TEMPO_VOLUME_CHANGED, NOTIFY_PRESET_LIST_CHANGED,
                    NOTIFY_SIDE_LIST_SCROLL, NOTIFY_CURRENT_PRESET_LOADED })
        now (id);
    // Posted a moment after the last read: a port lost meanwhile has already said "not
    // connected", and that stands.
    if (auto* midi = KivMidi::getInstanceWithoutCreating(); midi != nullptr && midi->getMidiIO() != nullptr
        && ! (midi->getMidiIO()->isInputOpen() && midi->getMidiIO()->isOutputOpen()))
        return;
    // Goes out last, after the panels' notices. Without a port object the check above does not
    // apply and the state is still posted.
    nowByte (NOTIFY_CONNECTION_STATE, 1);
}
} // namespace buspost

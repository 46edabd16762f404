/*
 * Gives both handlers empty bodies, so a listener can override just the kind it needs.
 */
#include "link/KivMessageManagerListener.h"

namespace juce
{
KivMessageManagerListener::~KivMessageManagerListener() = default;

void KivMessageManagerListener::handleNotification (String, void*, int) {}

void KivMessageManagerListener::handleNotification (int, void*, int) {}
} // namespace juce

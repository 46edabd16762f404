#pragma once

#include "link/ConfigLoader.h"
#include "link/KivMessageManager.h"
#include "support/TestSupport.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <algorithm>
#include <mutex>
#include <vector>

namespace lumen::test
{
/** Records every bus notification (id and, for 1- and 4-byte payloads, the value), with the
    thread it arrived on, from its construction on: what earlier tests left posted to the message
    thread is delivered before it listens, however late a loaded machine runs it. Make it before
    anything of its test runs. */
struct BusRecorder : juce::KivMessageManagerListener
{
    struct Post { int id; int value; bool onMessageThread; };

    BusRecorder()
    {
        drainMessageThread();
        juce::KivMessageManager::getInstance()->addListener (this);
    }
    ~BusRecorder() override { juce::KivMessageManager::getInstance()->removeListener (this); }

    void handleNotification (int id, void* data, int size) override
    {
        int value = -1;
        if (size == 4)
            std::memcpy (&value, data, 4);
        else if (size == 1)
            value = *static_cast<unsigned char*> (data);
        const std::lock_guard<std::mutex> l (m);
        posts.push_back ({ id, value, juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }
    using juce::KivMessageManagerListener::handleNotification;

    std::vector<int> ids() const
    {
        const std::lock_guard<std::mutex> l (m);
        std::vector<int> r;
        for (auto& p : posts)
            r.push_back (p.id);
        return r;
    }
    std::vector<Post> all() const { const std::lock_guard<std::mutex> l (m); return posts; }
    int count (int id) const
    {
        const std::lock_guard<std::mutex> l (m);
        return (int) std::count_if (posts.begin(), posts.end(), [id] (const Post& p) { return p.id == id; });
    }
    void clear() { const std::lock_guard<std::mutex> l (m); posts.clear(); }
    /** Pumps for a short while (for steps a little later), then until everything posted to the
        message thread meanwhile has been delivered. */
    void settle()
    {
        pumpFor (30);
        drainMessageThread();
    }

    mutable std::mutex m;
    std::vector<Post> posts;
};

/** Points the application-data root at a fresh temporary folder for the test's life. */
struct TempAppData
{
    TempAppData() { juce::ConfigLoader::setApplicationDataRoot (folder.dir.getChildFile ("KIV")); }
    ~TempAppData() { juce::ConfigLoader::setApplicationDataRoot ({}); }
    juce::File root() const { return folder.dir.getChildFile ("KIV"); }
    TempFolder folder;
};
} // namespace lumen::test

// The framework's GUI module, compiled here instead of on its own, followed by the idle window
// (IdleWindowPeer.h), which needs the module's Linux window class. Nothing may precede the
// module's own source in this file.
#include <juce_gui_basics/juce_gui_basics.cpp>

#include "IdleWindowPeer.h"

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
namespace
{
// The window's repaint timer is a private member; an explicit instantiation may name it.
Timer& repaintTimerOf (LinuxComponentPeer& peer);

template <typename Member, Member member>
struct RepaintTimerAccess
{
    friend Timer& repaintTimerOf (LinuxComponentPeer& peer) { return peer.*member; }
};

template struct RepaintTimerAccess<decltype (&LinuxComponentPeer::vBlankManager), &LinuxComponentPeer::vBlankManager>;

/** A Linux window whose repaint timer runs only while repaints are being asked for. */
class IdleLinuxPeer final : public LinuxComponentPeer,
                            private ComponentPeer::VBlankListener
{
public:
    IdleLinuxPeer (Component& c, int styleFlags, ::Window parent) : LinuxComponentPeer (c, styleFlags, parent)
    {
        addVBlankListener (this);
        lastRequest = Time::getMillisecondCounter();
    }

    ~IdleLinuxPeer() override { removeVBlankListener (this); }

    void repaint (const Rectangle<int>& area) override
    {
        LinuxComponentPeer::repaint (area);
        lastRequest = Time::getMillisecondCounter();
        auto& timer = repaintTimerOf (*this);
        if (! timer.isTimerRunning() && interval > 0)
            timer.startTimer (interval);
    }

    bool isRepaintTimerRunning() { return repaintTimerOf (*this).isTimerRunning(); }

private:
    // Called by the repaint timer before the pending repaints are drawn.
    void onVBlank() override
    {
        auto& timer = repaintTimerOf (*this);
        interval = timer.getTimerInterval();
        if (Time::getMillisecondCounter() - lastRequest > (uint32) lumen::idleStopMs)
        {
            timer.stopTimer();
            // The window manager's focus poll doubles its period up to 1.7 s and then polls
            // for ever; focus events start it again (at 10 ms), so an idle program can do
            // without it. Its timer is a private base: a C-style cast may name it.
            if (auto* windows = TopLevelWindowManager::getInstanceWithoutCreating())
                ((Timer*) windows)->stopTimer();
        }
    }

    uint32 lastRequest = 0;
    int interval = 0;
};
} // namespace
} // namespace juce

juce::ComponentPeer* lumen::createIdleWindowPeer (juce::Component& component, int styleFlags, void* native)
{
    return new juce::IdleLinuxPeer (component, styleFlags, (::Window) native);
}

bool lumen::isRepaintTimerRunning (juce::Component& component)
{
    if (auto* peer = dynamic_cast<juce::IdleLinuxPeer*> (component.getPeer()))
        return peer->isRepaintTimerRunning();
    return true;
}
#else
juce::ComponentPeer* lumen::createIdleWindowPeer (juce::Component&, int, void*) { return nullptr; }

bool lumen::isRepaintTimerRunning (juce::Component&) { return true; }
#endif

#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

/** The application object: picks the interface language, sets the default typeface name and
    creates the one top-level window, whose destructor tears the program down. */
class LumenApplication : public juce::JUCEApplication
{
public:
    LumenApplication();
    ~LumenApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    StandaloneFilterWindow* getWindow() const noexcept { return window.get(); }

    /** The system's first preferred language tag as JUCE reports it ("zh-TW", "en-US"). */
    static juce::String systemLanguageTag();

protected:
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<StandaloneFilterWindow> window;
};


#pragma once

#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

/** The application object: picks the interface language, sets the default typeface name, runs
    the program's wiring of the panels into the shell and creates the one top-level window,
    whose destructor tears the program down. */
class LumenApplication : public juce::JUCEApplication
{
public:
    /** `wirePanels` registers the panels with the shell's registries (the shell itself knows
        none); it runs once in initialise, before the window is created. */
    explicit LumenApplication (std::function<void()> wirePanels);
    ~LumenApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    StandaloneFilterWindow* getWindow() const noexcept { return window.get(); }

    /** The system's preferred language: on Linux the messages locale of the environment
        ("zh_TW.UTF-8"), elsewhere (or when the environment names none) the language and region
        the framework reports. */
    static juce::String systemLanguageTag();

protected:
    /** The interface language the program starts in (a LanguageType, 1..10), asked once by
        initialise before the window exists: the one the system's language tag names. */
    virtual int startupLanguage() const;

    std::function<void()> wirePanels;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<StandaloneFilterWindow> window;
};


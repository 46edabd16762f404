#include "LumenApplication.h"
#include "LanguageManager.h"
#include "ProgramParts.h"
#include "ShellConstants.h"
#include "ShellModels.h"
#include "StandaloneFilterWindow.h"

LumenApplication::LumenApplication() = default;

LumenApplication::~LumenApplication()
{
    window.reset();   // the window's destructor runs the program's teardown
}

const juce::String LumenApplication::getApplicationName() { return shell::applicationName; }
const juce::String LumenApplication::getApplicationVersion() { return shell::applicationVersion; }

juce::String LumenApplication::systemLanguageTag()
{
    auto language = juce::SystemStats::getUserLanguage();
    auto region = juce::SystemStats::getUserRegion();
    return region.isEmpty() ? language : language + "_" + region;
}

namespace shell
{
juce::String defaultSansSerifTypefaceName()
{
    // The wide-coverage face the interface was designed with; where the system lacks it, every
    // font asking for the default face would draw nothing, so a face of the same coverage
    // that the system has takes its place.
    const auto installed = juce::Font::findAllTypefaceNames();
    for (auto* name : { "Arial Unicode MS", "Noto Sans CJK SC", "DejaVu Sans" })
        if (installed.contains (name))
            return name;
    return "Arial Unicode MS";
}
} // namespace shell

void LumenApplication::initialise (const juce::String&)
{
    LanguageManager::GetInstancePtr()->setType (shell::startupLanguageForTag (systemLanguageTag()));
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (shell::defaultSansSerifTypefaceName());

    registerProgramParts();

    auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    window.reset();
    window = std::make_unique<StandaloneFilterWindow> (getApplicationName(), background);
}

void LumenApplication::systemRequestedQuit()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

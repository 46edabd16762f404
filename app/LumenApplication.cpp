#include "LumenApplication.h"
#include "LanguageManager.h"
#include "ShellConstants.h"
#include "ShellModels.h"
#include "StandaloneFilterWindow.h"
#include "widgets/ProgramLook.h"

#include <cstdlib>

LumenApplication::LumenApplication (std::function<void()> panelWiring) : wirePanels (std::move (panelWiring)) {}

LumenApplication::~LumenApplication()
{
    window.reset();   // the window's destructor runs the program's teardown
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String LumenApplication::getApplicationName() { return shell::applicationName; }
const juce::String LumenApplication::getApplicationVersion() { return shell::applicationVersion; }

juce::String LumenApplication::systemLanguageTag()
{
   #if JUCE_LINUX || JUCE_BSD
    auto locale = shell::posixMessagesLocale (std::getenv ("LC_ALL"), std::getenv ("LC_MESSAGES"), std::getenv ("LANG"));
    if (locale.isNotEmpty() && locale != "C" && locale != "POSIX")
        return locale;
   #endif
    auto language = juce::SystemStats::getUserLanguage();
    auto region = juce::SystemStats::getUserRegion();
    return region.isEmpty() ? language : language + "_" + region;
}

int LumenApplication::startupLanguage() const
{
    return shell::startupLanguageForTag (systemLanguageTag());
}

void LumenApplication::initialise (const juce::String&)
{
    LanguageManager::GetInstancePtr()->setType (startupLanguage());
    // The program draws with the embedded faces, and a text of the program is never cut nor
    // drawn smaller than its neighbours: it fits at its size, or wraps where its box holds more
    // lines, or is translated shorter to say the same; an English text fixed for a box too small
    // for it takes narrower letters at the same height (to about 0.7). A name from the device
    // or the catalogue takes narrower letters too before it is cut with an ellipsis.
    lookAndFeel = programlook::installAsDefault();

    if (wirePanels)
        wirePanels();

    auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    window.reset();
    window = std::make_unique<StandaloneFilterWindow> (getApplicationName(), background);
}

void LumenApplication::systemRequestedQuit()
{
    // The system's quit passes the window's close guard, as its close button does.
    if (window != nullptr)
        window->closeButtonPressed();
    else
        juce::MessageManager::getInstance()->stopDispatchLoop();
}

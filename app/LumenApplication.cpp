#include "LumenApplication.h"
#include "LanguageManager.h"
#include "ShellConstants.h"
#include "ShellModels.h"
#include "StandaloneFilterWindow.h"
#include "catalogue/SharedFonts.h"
#include "widgets/TextFit.h"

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

namespace
{
/** The program's default look-and-feel: fonts that name the default sans-serif face or one of
    the embedded families are drawn with the embedded typefaces (the system may lack them), and
    a label's text that does not fit its box is set smaller or on more lines, never cut. */
class ShellLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override { textfit::drawLabel (g, label); }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (auto embedded = lumen::fonts::typefaceForFont (font))
            return embedded;
        return LookAndFeel_V4::getTypefaceForFont (font);
    }
};
} // namespace

int LumenApplication::startupLanguage() const
{
    return shell::startupLanguageForTag (systemLanguageTag());
}

void LumenApplication::initialise (const juce::String&)
{
    LanguageManager::GetInstancePtr()->setType (startupLanguage());
    lookAndFeel = std::make_unique<ShellLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (lumen::fonts::defaultSansSerifName);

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

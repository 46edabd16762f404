#pragma once

#include <gtest/gtest.h>
#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "app/ServicesWiring.h"
#include "support/TestSupport.h"

namespace services_test
{
/** A stand-in for the top-level window: a 980 x 768 magnifier and a black strip. */
struct FakeWindow : public OverlayHost
{
    FakeWindow()
    {
        magnifier.setSize (980, 768);
        strip.setVisible (false);
    }

    juce::Component* getMagnifier() override { return &magnifier; }
    juce::Component* getBlackComponent() override { return &strip; }
    bool havePanel() const override { return panelOpen; }

    juce::Component magnifier;
    juce::Component strip;
    bool panelOpen = false;
};

/** A translation file of the source tree. */
inline juce::String translationFile (const char* name)
{
    auto root = juce::File (juce::SystemStats::getEnvironmentVariable ("LUMEN_TEST_SOURCE_DIR", {}));
    return root.getChildFile ("resources/translations").getChildFile (name).loadFileAsString();
}

/** Makes `type` current and installs its translation file from the source tree, so tests read
    the same texts whether or not the build embeds the files. */
inline void useLanguage (LanguageManager& languages, int type, const char* file)
{
    ASSERT_TRUE (languages.setType (type));
    juce::LocalisedStrings::setCurrentMappings (LanguageManager::parseTranslation (translationFile (file)).release());
}

/** Fresh interface services over a fake window for every test, in English. */
class ServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services = Singleton<CommonCode>::GetInstancePtr();
        services->setOverlayHost (&window);
        languages = Singleton<LanguageManager>::GetInstancePtr();
        useLanguage (*languages, 1, "lang_en.txt");
        connectWidgetServices();
    }

    void TearDown() override
    {
        Singleton<CommonCode>::DestroyInstance();
        getWidgetServices().reset();
        Singleton<LanguageManager>::DestroyInstance();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        lumen::test::drainMessageThread();   // deferred deletions
    }

    FakeWindow window;
    CommonCode* services = nullptr;
    LanguageManager* languages = nullptr;
};
/** Two fonts are the same face: family and style. */
inline bool sameFace (const juce::Font& a, const juce::Font& b)
{
    return a.getTypefaceName() == b.getTypefaceName() && a.getTypefaceStyle() == b.getTypefaceStyle();
}
} // namespace services_test

#include "ServicesFixture.h"

using namespace services_test;

namespace
{
/** Writes the picture as PNG into $LUMEN_SNAPSHOT_DIR when that is set (for looking at it). */
void keepSnapshot (const juce::Image& image, const char* name)
{
    auto dir = juce::SystemStats::getEnvironmentVariable ("LUMEN_SNAPSHOT_DIR", {});
    if (dir.isEmpty())
        return;

    auto file = juce::File (dir).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST_F (ServicesTest, HintRendersAWhiteCardOnATransparentPanel)
{
    services->showHints (HINT_SAVED_PRESET);
    auto* hint = services->getHintPanel();
    ASSERT_NE (hint, nullptr);

    auto image = hint->createComponentSnapshot (hint->getLocalBounds(), true, 1.0f);
    keepSnapshot (image, "hint.png");

    EXPECT_EQ (image.getPixelAt (330, 390).getARGB(), 0xffffffffu);   // inside the card, below the icon
    EXPECT_EQ (image.getPixelAt (100, 100).getAlpha(), 0);            // outside: transparent
    EXPECT_EQ (image.getPixelAt (315, 217).getAlpha() < 255, true);   // rounded corner
}

TEST_F (ServicesTest, ProgressRendersDimmedContentCardAndBar)
{
    services->showPresetProgressPanel (4, KivPresetProgressPanel::importToDevice);
    auto* p = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
    ASSERT_NE (p, nullptr);
    services->addPresetProgress();
    services->addPresetProgress();

    auto image = p->createComponentSnapshot (p->getLocalBounds(), true, 1.0f);
    keepSnapshot (image, "progress.png");

    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0x70000000u);
    EXPECT_EQ (image.getPixelAt (330, 470).getARGB(), 0xffebebebu);   // card, lower left
    EXPECT_EQ (image.getPixelAt (362 + 64, 371 + 20).getARGB(), 0xff52e6cbu);   // half of the bar filled
}

#include "ServicesFixture.h"

using namespace services_test;

TEST_F (ServicesTest, HintRendersAWhiteCardOnATransparentPanel)
{
    services->showHints (HINT_SAVED_PRESET);
    auto* hint = services->getHintPanel();
    ASSERT_NE (hint, nullptr);

    auto image = hint->createComponentSnapshot (hint->getLocalBounds(), true, 1.0f);
    lumen::test::keepSnapshot (image, "hint.png");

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
    lumen::test::keepSnapshot (image, "progress.png");

    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0x70000000u);
    EXPECT_EQ (image.getPixelAt (330, 470).getARGB(), 0xffebebebu);   // card, lower left
    EXPECT_EQ (image.getPixelAt (362 + 64, 371 + 20).getARGB(), 0xff52e6cbu);   // half of the bar filled
}

TEST_F (ServicesTest, FinishedProgressDrawsTheMarkAndOkInsteadOfTheBar)
{
    services->showPresetProgressPanel (1, KivPresetProgressPanel::importToDevice);
    auto* p = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
    ASSERT_NE (p, nullptr);
    services->addPresetProgress();
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return p->isFinished(); }, 1000));

    auto image = p->createComponentSnapshot (p->getLocalBounds(), true, 1.0f);
    lumen::test::keepSnapshot (image, "progress-finished.png");

    // No track or bar any more: the bar's left end shows the card.
    EXPECT_EQ (image.getPixelAt (370, 384).getARGB(), 0xffebebebu);
    // The finished mark and the OK button are drawn (pictures, not card colour), inside the card.
    auto markCentre = p->getFinishedMark().getBounds().getCentre();
    EXPECT_NE (image.getPixelAt (markCentre.x, markCentre.y).getARGB(), 0xffebebebu);
    auto ok = p->getOkButton().getBounds();
    EXPECT_TRUE (juce::Rectangle<int> (325, 284, 330, 200).contains (ok));
    EXPECT_NE (image.getPixelAt (ok.getCentreX(), ok.getCentreY()).getARGB(), 0xffebebebu);
}

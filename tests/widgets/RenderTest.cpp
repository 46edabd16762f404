/*
 * Paints widgets into images without a window and checks the pixels: opacity when disabled, the 0
 * dB line of two curve views, and a gallery in which the placed widgets must draw something. A
 * test builds its components, lets JUCE paint them into an image and then samples that image,
 * either by alpha or by searching a column for a colour. Widgets get pictures and fonts from the
 * widget services, so FakeServices comes first. The gallery replaces the fake's picture lookup
 * with the embedded artwork and is skipped where that is absent.
 */
#include <gtest/gtest.h>

#include "WidgetFakes.h"
#include "catalogue/BinaryData.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivCustomMenu.h"
#include "widgets/KivEQSpectrumAnalyzer.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivIRFaderComponent.h"
#include "widgets/KivImage.h"
#include "widgets/KivImageButton.h"
#include "widgets/KivImageLanguage.h"
#include "widgets/KivKnob.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivPlistButton.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivSettingVolumeComponent.h"
#include "widgets/KivSideKnob.h"
#include "widgets/KivSpectrumComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/KivToggle.h"
#include "widgets/KivToggleLanguage.h"
#include "widgets/KivVolumeComponent.h"
#include "widgets/KivWarbleLightComponent.h"

using namespace widgettest;

namespace
{
// Scale 1 keeps one image pixel per component unit, so the tests can use component coordinates for
// the lookup.
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** Rows of the column x whose pixel is close to the colour. */
std::vector<int> rowsOfColour (const juce::Image& image, int x, juce::Colour colour)
{
    // Each channel may be off by up to 39, so that the blended edge of an anti-aliased line still
    // counts: a green of 215 accepts 176 to 254. The alpha limit drops faint pixels whose colour
    // happens to match.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto p = image.getPixelAt (x, y);
        if (std::abs (p.getRed() - colour.getRed()) < 40 && std::abs (p.getGreen() - colour.getGreen()) < 40
            && std::abs (p.getBlue() - colour.getBlue()) < 40 && p.getAlpha() > 200)
            rows.push_back (y);
    }
    return rows;
}

/** Embedded artwork by resource name, as the interface services decode it. */
juce::Image embedded (const juce::String& name)
{
    int size = 0;
    // getNamedResource returns null for a name that is not built in; the caller then gets an
    // invalid image and can test it with isValid().
    if (auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}
/** A few rows of a popup menu drawn with the menu's own look-and-feel, as its window would. */
struct MenuRows : public juce::Component
{
    // The fonts come from the widget services, so these must be in place before the object is
    // built.
    MenuRows()
    {
        menu.lookAndFeel.setFont (getWidgetServices().fontPlain(), getWidgetServices().fontBold());
        menu.lookAndFeel.cornerSize = 5;
        // Four text rows of 22 px and a separator of 10 px make 98 px, which is where the last
        // row, 76 + 22, ends.
        setSize (220, 22 * 4 + 10);
    }
    void paint (juce::Graphics& g) override
    {
        auto& lf = menu.lookAndFeel;
        lf.drawPopupMenuBackground (g, getWidth(), getHeight());
        const juce::Colour* none = nullptr;
        // The flags after the area are separator, active, highlighted, ticked and submenu. Between
        // them the rows show a plain item, a tick, a separator, a disabled item with a shortcut
        // and submenu arrow, and text outside ASCII.
        lf.drawPopupMenuItem (g, { 0, 0, 220, 22 }, false, true, false, false, false, "100%", {}, nullptr, none);
        lf.drawPopupMenuItem (g, { 0, 22, 220, 22 }, false, true, false, true, false, "125% (ticked)", {}, nullptr, none);
        lf.drawPopupMenuItem (g, { 0, 44, 220, 10 }, true, true, false, false, false, {}, {}, nullptr, none);
        lf.drawPopupMenuItem (g, { 0, 54, 220, 22 }, false, false, false, false, true, "Disabled", "Ctrl+D", nullptr, none);
        // The bytes are escaped UTF-8, hence the CharPointer_UTF8: a juce::String made from a
        // plain char pointer expects ASCII. The space after the last escape matters, since a D
        // directly behind it would be read as another hex digit.
        lf.drawPopupMenuItem (g, { 0, 76, 220, 22 }, false, true, false, false, false, juce::String (juce::CharPointer_UTF8 ("\xe4\xb8\xad\xe6\x96\x87 Deutsch")), {}, nullptr, none);
    }
    KivCustomMenu menu;
};

/** A list in a viewport with the application look-and-feel, so its vertical scroll bar shows the
    picture thumb, and a combo box in the look-and-feel's font. */
struct LookAndFeelSample : public juce::Component
{
    LookAndFeelSample()
    {
        // 600 px of content in a viewport 110 px high forces the vertical scroll bar to appear.
        content.setSize (180, 600);
        // False leaves the ownership with this struct, as content is a member and must not be
        // deleted by the viewport.
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (true, false);
        viewport.setScrollBarThickness (11);
        addAndMakeVisible (viewport);
        // Item ids count from 1 here, so id 2 below selects the second entry.
        combo.addItemList ({ "English", "Deutsch" }, 1);
        combo.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (combo);
        setLookAndFeel (&lookAndFeel);
        setSize (200, 160);
        viewport.setBounds (0, 0, 200, 110);
        combo.setBounds (0, 125, 160, 30);
    }
    // Detached before the members go, because JUCE does not allow a look-and-feel to be destroyed
    // while a component still refers to it.
    ~LookAndFeelSample() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202224)); }
    // Declared first and so destroyed last, after the components that draw with it.
    CustomLookAndFeel lookAndFeel;
    juce::Component content;
    juce::Viewport viewport;
    juce::ComboBox combo;
};
} // namespace

// Only the parent is disabled, and both children must follow it. The parent paints nothing itself,
// so the alpha in the snapshot comes from the two pictures alone.
TEST (Render, DisabledToggleAndImageDrawAtHalfOpacity)
{
    FakeServices services;
    const auto red = services.addImage ("red", 20, 20);
    juce::Component parent;
    parent.setSize (40, 20);
    KivToggle toggle;
    toggle.setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    // This also gives the toggle its 20 x 20 size at the origin, so x = 10 samples the toggle and
    // x = 30 the image next to it.
    toggle.setImages (red, red);
    KivImage image;
    image.setImage (red);
    image.setBounds (20, 0, 20, 20);
    parent.addAndMakeVisible (toggle);
    parent.addAndMakeVisible (image);

    auto shot = snapshot (parent);
    EXPECT_EQ (shot.getPixelAt (10, 10).getAlpha(), 255);
    EXPECT_EQ (shot.getPixelAt (30, 10).getAlpha(), 255);
    parent.setEnabled (false);
    shot = snapshot (parent);
    // Half of 255 is 127.5; the tolerance of 2 leaves room for rounding while drawing.
    EXPECT_NEAR (shot.getPixelAt (10, 10).getAlpha(), 128, 2);
    EXPECT_NEAR (shot.getPixelAt (30, 10).getAlpha(), 128, 2);
}

TEST (Render, EqGridWithItsFlatLine)
{
    FakeServices services;
    KivEQSpectrumAnalyzer view;
    view.setVisibleBackground (false);
    // The range is symmetrical, so 0 dB lies at half the plot's height, which the expected row
    // below relies on.
    view.setMinDB (-25.0f);
    view.setMaxDB (25.0f);
    view.setBounds (0, 0, 580, 300);
    // The three bands lie at 100, 3100 and 6100 with 50 as their middle value, at which the curve
    // is expected to be flat.
    for (int b = 0; b < 3; ++b)
        view.showSpectrum ((EQ_DBData) b, { 100.0f + 3000.0f * (float) b, 50.0f, 1.0f });

    const auto shot = snapshot (view);
    const auto plot = view.frequencyDrawer.drawArea;
    const int zeroDbY = plot.getY() + plot.getHeight() / 2;
    for (int x : { plot.getX() + 20, plot.getCentreX(), plot.getRight() - 20 })
    {
        const auto rows = rowsOfColour (shot, x, juce::Colour (0xffd9d726));
        // Without this check a column that lacks the colour would pass, because the loop below
        // would have nothing to compare.
        ASSERT_FALSE (rows.empty()) << x;
        // Each matching row has to be near the line, so a bulge or a second line in this colour
        // fails as well as a shifted one.
        for (int y : rows)
            EXPECT_NEAR (y, zeroDbY, 2) << x;
    }
}

TEST (Render, FlatIRCurveOnTheZeroDbLine)
{
    FakeServices services;
    KivSpectrumComponent view;
    view.setBounds (0, 0, 500, 305);
    // Leaves a flat curve, and level 50 adds no offset to it, so the line should lie exactly at 0
    // dB.
    view.cleanSpectrum();
    view.setLevel (50);
    view.setColours (juce::Colours::white, juce::Colour (0xfffedd46));
    const auto shot = snapshot (view);
    const auto plot = view.getPlotArea();
    // -60..+20 dB over the plot: 0 dB lies a quarter of the way down.
    const float zeroDbY = (float) plot.getY() + (float) plot.getHeight() * 20.0f / 80.0f;
    // Three columns away from the edges are enough to tell a flat line from a tilted or bent one.
    for (int x : { plot.getX() + 60, plot.getCentreX(), plot.getRight() - 60 })
    {
        const auto rows = rowsOfColour (shot, x, view.getCurveColour());
        ASSERT_FALSE (rows.empty()) << x;
        for (int y : rows)
            EXPECT_NEAR ((float) y, zeroDbY, 2.0f) << x;
    }
}

TEST (Render, GalleryOfEveryWidget)
{
    FakeServices services (DEVICE_ID_OSTRA);
    // Replaces the fake's lookup, so that widgets asking for a picture by name get the real
    // artwork and not just what a test has registered.
    getWidgetServices().getImageFromMemory = [] (const juce::String& name) { return embedded (name); };
    // A single known picture tells whether the artwork was built in at all; without it the gallery
    // would have little to draw.
    if (! embedded ("Knob_6_png").isValid())
        GTEST_SKIP() << "artwork not embedded in this build";

    // Text as the program draws it: the default sans-serif name resolves to the embedded family.
    struct DefaultLookAndFeel
    {
        // The typeface cache is cleared on both changes, since fonts resolved under the former
        // default would otherwise stay in use.
        DefaultLookAndFeel()
        {
            lnf.setDefaultSansSerifTypefaceName ("Arial Unicode MS");
            juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
            juce::Typeface::clearTypefaceCache();
        }
        ~DefaultLookAndFeel()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }
        // The object is declared before the window and the widgets, so it is destroyed after them
        // and they never outlive the default look-and-feel.
        CustomLookAndFeel lnf;
    } defaultLookAndFeel;

    // The middle value goes in first and the exceptions follow, or the loop would overwrite them.
    // CC 36 lies inside the looped range and is also the tube's: 70 selects frame 70 * 20 / 100 =
    // 14.
    auto& mirror = services.mirror (DEVICE_ID_OSTRA);
    for (int cc = 33; cc <= 41; ++cc)
        mirror.values[cc] = 50;
    mirror.values[34] = 80;   // low gain
    mirror.values[38] = 85;   // middle Q
    mirror.values[15] = 40;   // compressor threshold
    mirror.values[36] = 70;   // tube (block 3, parameter 6)

    juce::Component window;
    window.setSize (1500, 1260);
    std::vector<std::unique_ptr<juce::Component>> widgets;
    // Takes ownership of the component, while the window only refers to it, as addAndMakeVisible
    // on a pointer does not own. The raw pointers used below stay valid because the vector lives
    // to the end of the test. Only the position is set here, so the size has to come from the
    // widget or from the caller.
    auto place = [&] (juce::Component* c, int x, int y) -> juce::Component&
    {
        widgets.emplace_back (c);
        window.addAndMakeVisible (c);
        c->setTopLeftPosition (x, y);
        return *c;
    };

    auto* knob = new KivKnob();
    knob->setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
    knob->setRotaryAngles (30, 330);
    knob->setKnobImage (embedded ("Knob_6_png"));
    knob->setSize (70, 70);
    knob->setValue (65, false);
    place (knob, 20, 20);

    auto* side = new KivSideKnob();
    side->setKnobImage (embedded ("Knob_Side_1_png"));
    side->setMidiValue (40, false);
    place (side, 110, 20);

    auto* plist = new KivPlistButton();
    plist->setPlistImage (embedded ("_Plist_Button_Frame_1_png"), embedded ("_Plist_Button_Frame_2_png"), embedded ("_Plist_Button_Frame_3_png"));
    plist->setSize (55, 55);
    plist->setViewSize (55, 55);
    plist->setIndex (1);
    place (plist, 180, 25);

    auto* fader = new KivFaderComponent();
    fader->setRange (0, 100);
    fader->resetDisplay (28, 120, embedded ("_Fader_1_Normal_png"), embedded ("_Fader_1_Disabled_png"));
    fader->setValue (70, false);
    place (fader, 260, 10);

    auto* irFader = new KivIRFaderComponent();
    irFader->setRange (0, 100);
    irFader->setValue (60);
    place (irFader, 320, 20);

    auto* settingFader = new KivSettingVolumeComponent();
    settingFader->setRange (0, 100);
    settingFader->setVolume (35, false);
    place (settingFader, 320, 60);

    auto* volume = new KivVolumeComponent();
    volume->setVolume (75);
    place (volume, 320, 95);

    auto* toggle = new KivToggle();
    toggle->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    toggle->setImages (embedded ("Widget_SendReturn_Switch_Off_png"), embedded ("Widget_SendReturn_Switch_On_png"));
    toggle->setSize (40, 40);
    place (toggle, 620, 20);

    auto* lights = new KivWarbleLightComponent();
    lights->levelValue = 80;
    lights->directionValue = 1;
    lights->updateAllMidiCCValue();
    place (lights, 690, 10);

    auto* tube = new KivAmpTubeComponent (DEVICE_ID_OSTRA);
    // Frames first, then the id, then the update: the last step needs both the pictures and the CC
    // to choose a frame.
    tube->loadPlistImage (21, "AmpParts_Tube_%04d_png");
    tube->setComponentID ("3 6");
    tube->updatePlist();
    place (tube, 730, 20);

    auto* led = new KivHarmonyLEDComponent (KivHarmonyLEDComponent::KeyPictures::setA);
    led->updatePlistIndex (3);
    place (led, 800, 20);

    auto* eq = new KivParaEQComponent (DEVICE_ID_OSTRA, 32);
    place (eq, 20, 220);
    // The update calls read the mirror filled above; without them the view would not show the
    // values prepared for it.
    eq->updateAllMidiCCValue();
    eq->updateMidiCCValue (38);

    auto* compressor = new KivStudioCompressComponent (DEVICE_ID_OSTRA);
    place (compressor, 560, 580);
    compressor->updateAllMidiCCValue();

    auto* ir = new KivSpectrumComponent();
    ir->setColours (juce::Colour (0xff4a4a4a), juce::Colour (0xfffedd46));
    ir->setBounds (0, 0, 500, 305);
    // The response is written backwards, so its start, exp(0) * cos(0) * 0.5 = 0.5, is in the last
    // sample and the decay runs towards index 0. By i = 60 the envelope has dropped to 0.5 / e,
    // about 0.18.
    std::vector<float> block (2048, 0.0f);
    for (int i = 0; i < 2048; ++i)
        block[(size_t) (2047 - i)] = std::exp (-(float) i / 60.0f) * std::cos ((float) i * 0.3f) * 0.5f;
    ir->setNewDataRaw (block.data());
    ir->setLevel (50);
    place (ir, 20, 540);

    // Two editions each of the multi-thumb patch-level slider and of the send/return editor.
    auto addPatchLevel = [&] (KivMultiPatchLevelComponent* slider, int x, int y, int low, int high)
    {
        place (slider, x, y);
        slider->updateMinValue (low);
        slider->updateMaxValue (high);
        slider->updateMasterValue (50);
    };
    using PatchLevel = KivMultiPatchLevelComponent;
    addPatchLevel (new PatchLevel (PatchLevel::threeThumbLayout (DEVICE_ID_CINDRA, true)), 920, 20, 20, 90);
    addPatchLevel (new PatchLevel (PatchLevel::twoThumbLayout (DEVICE_ID_OSTRA)), 20, 1000, 10, 80);
    // The same pattern with two levels; the unequal values make a swap of send and return visible
    // in the picture.
    auto addSendReturn = [&] (KivSendReturnComponent* editor, int x, int y, int send, int ret)
    {
        place (editor, x, y);
        editor->updateSendValue (send);
        editor->updateReturnValue (ret);
    };
    addSendReturn (new KivSendReturnComponent (KivSendReturnComponent::switchLayout (DEVICE_ID_OSTRA)), 1040, 440, 70, 40);
    addSendReturn (new KivSendReturnComponent (KivSendReturnComponent::switchLayout (DEVICE_ID_OSTRAPLUS)), 1040, 820, 30, 60);

    auto* languageToggle = new KivToggleLanguage();
    languageToggle->initLanguageImages ("PatchLevel_Toggle_Pre", "PatchLevel_Toggle_Post", "_German_png", nullptr);
    place (languageToggle, 580, 110);

    auto* languageButton = new KivButtonLanguage();
    languageButton->setImages ("UI_Button_Cancel_N", "UI_Button_Cancel_O", "UI_Button_Cancel_D", "_German_png");
    // The artwork is twice the display size, so half its width and height is used here and for the
    // pictures that follow.
    languageButton->setSize (embedded ("UI_Button_Cancel_N_German_png").getWidth() / 2, embedded ("UI_Button_Cancel_N_German_png").getHeight() / 2);
    place (languageButton, 660, 110);

    auto* languageImage = new KivImageLanguage();
    languageImage->setImage ("Panel_Serial_On", "_German_png");
    languageImage->setSize (embedded ("Panel_Serial_On_German_png").getWidth() / 2, embedded ("Panel_Serial_On_German_png").getHeight() / 2);
    place (languageImage, 580, 160);

    auto* imageButton = new KivImageButton ("HINT_PEDAL");
    setKivImageButtonImages (*imageButton, embedded ("Toolbar_Pedal_N_png"), embedded ("Toolbar_Pedal_N_png"), embedded ("Toolbar_Pedal_D_png"));
    imageButton->setSize (embedded ("Toolbar_Pedal_N_png").getWidth() / 2, embedded ("Toolbar_Pedal_N_png").getHeight() / 2);
    place (imageButton, 860, 110);

    place (new MenuRows(), 560, 1000);
    place (new LookAndFeelSample(), 820, 1000);

    // Checked before painting because getPixelAt gives a transparent colour outside the image.
    // Such pixels differ from the background and would count as drawn further down. The typeid of
    // the dereferenced pointer names the actual widget class in the message.
    for (auto& w : widgets)
        ASSERT_TRUE (window.getLocalBounds().contains (w->getBounds())) << typeid (*w).name() << " " << w->getBounds().toString();

    juce::Image shot (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    {
        juce::Graphics g (shot);
        // The window paints no background of its own, so this colour remains wherever no widget
        // draws, and the count below relies on it.
        g.fillAll (juce::Colour (0xff41484d));
        window.paintEntireComponent (g, true);
    }
    // Every widget drew something of its own over the window's background.
    for (auto& w : widgets)
    {
        // Every second pixel in both directions is sampled, a quarter of the area: a 70 x 70 knob
        // gives 35 * 35 = 1225 samples. More than 10 of them must differ from the background.
        int drawn = 0;
        const auto b = w->getBounds();
        for (int y = b.getY(); y < b.getBottom(); y += 2)
            for (int x = b.getX(); x < b.getRight(); x += 2)
                drawn += shot.getPixelAt (x, y) != juce::Colour (0xff41484d);
        EXPECT_GT (drawn, 10) << typeid (*w).name();
    }

    // The picture is written only when the variable names a file; otherwise the test leaves
    // nothing on disk.
    if (auto path = juce::SystemStats::getEnvironmentVariable ("LUMEN_WIDGET_GALLERY", {}); path.isNotEmpty())
    {
        juce::File file (path);
        juce::FileOutputStream out (file);
        // JUCE opens an existing file for appending, so the position is set back to 0 and the old
        // content cut off. Otherwise the new PNG would be added behind the previous one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
}

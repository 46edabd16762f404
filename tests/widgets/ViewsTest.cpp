/*
 * Checks grid labels, EQ curves, the spectrum, menu rows and fonts, and the three-band EQ editor.
 * Calculations are tested with hand-worked numbers, and what is drawn through geometry such as
 * point positions, plot areas and pixel columns. In the editor, control changes run two ways:
 * values put in the fake mirror are taken in by updateMidiCCValue, while drags and wheel steps
 * come out in the `sent` and `stored` lists. EqFixture empties both lists, so a test sees its own
 * traffic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WidgetFakes.h"
#include "catalogue/SharedFonts.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivCustomMenu.h"
#include "widgets/KivEQSpectrumAnalyzer.h"
#include "widgets/KivImage.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivSpectrumComponent.h"
#include "widgets/KivToggle.h"

using namespace widgettest;

TEST (LogFrequencyGrid, Get1000String)
{
    // The number is cut, not rounded, so 1999 still reads 1 K, and the unit changes at each factor
    // of 1000. Numbers below 1000, -5 included, stay as they are.
    const std::pair<int, const char*> cases[] = { { 999, "999" }, { 1000, "1 K" }, { 1500, "1 K" }, { 1999, "1 K" }, { 20000, "20 K" },
                                                  { 999999, "999 K" }, { 1000000, "1 M" }, { -5, "-5" }, { 2147483647, "2 G" } };
    for (auto [value, text] : cases)
        EXPECT_EQ (get1000String (value), text) << value;
}

TEST (LogFrequencyGrid, LabelsNeverOverlap)
{
    juce::Font font (12.0f);
    for (float width : { 600.0f, 300.0f, 150.0f })
    {
        std::vector<LogFrequencyGrid::Label> labels, decades;
        // The second rectangle is the value range, not pixels: x and width span 20 to 22000 Hz, y
        // and height span -60 to 20 dB.
        LogFrequencyGrid::frequencyLines ({ 30.0f, 10.0f, width, 200.0f }, { 20.0f, -60.0f, 21980.0f, 80.0f }, font, labels, decades);
        LogFrequencyGrid::thinLabels (labels, decades, 5.0f);
        ASSERT_FALSE (labels.empty());
        // Labels are centred on their x, so neighbours need half of both widths plus the 5 px gap
        // between their centres. Both sides are doubled to avoid halves: widths 20 and 30 need 2 *
        // 30 >= 10 + 50.
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_LE (10.0f + labels[i - 1].width + labels[i].width, 2.0f * (labels[i].x - labels[i - 1].x)) << width;
    }
}

TEST (KivEQSpectrumAnalyzer, BiquadMagnitudes)
{
    struct Case { int band; int gainIndex; float atCentre; };
    // The gain index runs from 0 to 100 with 50 as flat, so 100 is +15 dB. A peak reaches that at
    // its centre, while a shelf has half of it, 7.5 dB, at its corner.
    const Case cases[] = { { EQ_MIDDLE, 100, 15.0f }, { EQ_MIDDLE, 0, -15.0f }, { EQ_MIDDLE, 50, 0.0f },
                           { EQ_LOW, 100, 7.5f }, { EQ_LOW, 0, -7.5f }, { EQ_HIGH, 100, 7.5f }, { EQ_HIGH, 0, -7.5f },
                           { EQ_LOW, 50, 0.0f } };
    for (auto& c : cases)
    {
        const auto k = KivEQSpectrumAnalyzer::bandCoefficients (c.band, 1000.0f, c.gainIndex, 0.7f);
        EXPECT_NEAR (KivEQSpectrumAnalyzer::magnitudeDb (k, 1000.0), c.atCentre, 0.02) << c.band << " " << c.gainIndex;
    }
    // Shelves reach the full gain far on their side.
    EXPECT_NEAR (KivEQSpectrumAnalyzer::magnitudeDb (KivEQSpectrumAnalyzer::bandCoefficients (EQ_LOW, 1000.0f, 100, 0.7f), 20.0), 15.0f, 0.1);
    EXPECT_NEAR (KivEQSpectrumAnalyzer::magnitudeDb (KivEQSpectrumAnalyzer::bandCoefficients (EQ_HIGH, 1000.0f, 100, 0.7f), 20000.0), 15.0f, 0.3);
    // Out-of-table gain indices and Q <= 0 stay finite.
    for (auto [gain, q] : { std::pair<int, float> { 300, 0.7f }, { -20, 0.7f }, { 50, 0.0f }, { 80, -1.0f } })
        EXPECT_TRUE (std::isfinite (KivEQSpectrumAnalyzer::magnitudeDb (KivEQSpectrumAnalyzer::bandCoefficients (EQ_MIDDLE, 1000.0f, gain, q), 900.0)));
}

TEST (KivEQSpectrumAnalyzer, BandsLandAtTheirIndexAndPeaksOnTheGrid)
{
    FakeServices services;
    KivEQSpectrumAnalyzer view;
    view.setBounds (0, 0, 580, 300);
    // The high band first: it must not end up in the low band's slot.
    view.showSpectrum (EQ_HIGH, { 8000.0f, 50.0f, 1.0f });
    view.showSpectrum (EQ_MIDDLE, { 1000.0f, 100.0f, 2.0f });
    const auto& d = view.frequencyDrawer;
    EXPECT_TRUE (d.bandMagnitudes[EQ_LOW].empty());
    ASSERT_EQ ((int) d.bandMagnitudes[EQ_MIDDLE].size(), d.drawArea.getWidth());

    // The peak's column is where the grid draws 1 kHz.
    const auto& mid = d.bandMagnitudes[EQ_MIDDLE];
    const auto peak = (int) (std::max_element (mid.begin(), mid.end()) - mid.begin());
    // The peak is an index from the plot's left edge, so that edge's x is added to get the grid's
    // coordinate.
    EXPECT_NEAR ((float) (peak + d.drawArea.getX()), d.pixelForFrequency (1000.0f), 1.0f);
    EXPECT_NEAR (mid[(size_t) peak], 15.0f, 0.1f);
}

namespace
{
/** Ostra mirror with each band's CC values preset. */
struct EqFixture
{
    // The members are built in the order they are declared, so the editor finds the fakes in
    // place. The CC values are written after that, hence the explicit update.
    EqFixture() : services (DEVICE_ID_OSTRA), mirror (services.mirror (DEVICE_ID_OSTRA))
    {
        // CC-table entry e is CC e + 1: low band CCs 33, 34, 35; middle 36, 37, 38; high 39, 40, 41.
        for (int cc = 33; cc <= 41; ++cc)
            mirror.values[cc] = 50;
        editor.updateAllMidiCCValue();
        services.sent.clear();
        mirror.stored.clear();
    }
    FakeServices services;
    FakeMirror& mirror;
    // 32 is an entry of the CC table, not a CC number; the fake table maps it to CC 33, the first
    // of nine in a row.
    KivParaEQComponent editor { DEVICE_ID_OSTRA, 32 };
};
} // namespace

TEST (KivParaEQComponent, DeviceCCsSelectTheirBandExactly)
{
    EqFixture f;
    EXPECT_EQ (f.editor.getBracketBand(), -1);
    f.mirror.values[37] = 100;   // middle gain
    // The argument is the CC number: 37 is entry 36, the middle band's gain. A value coming in
    // this way moves the point and the bracket but is not sent back.
    f.editor.updateMidiCCValue (37);
    EXPECT_EQ (f.editor.getBracketBand(), EQ_MIDDLE);
    EXPECT_EQ (f.editor.getBandCC (EQ_MIDDLE, KivParaEQComponent::GAIN), 100);
    EXPECT_EQ (f.editor.getPoint (EQ_MIDDLE).getY(), 61);
    EXPECT_TRUE (f.services.sent.empty());

    // A CC number between two of a band's numbers but none of them selects nothing.
    KivParaEQComponent other (DEVICE_ID_OSTRA, 32);
    f.mirror.values[36] = 7;
    other.updateMidiCCValue (20);
    EXPECT_EQ (other.getBracketBand(), -1);
}

TEST (KivParaEQComponent, DragsSendOnlyWhatChanged)
{
    EqFixture f;
    auto& point = f.editor.getPoint (EQ_LOW);
    const int px = point.getX() + 5, py = point.getY() + 5;
    f.editor.mouseDown (mouseAt (f.editor, (float) px, (float) py));
    EXPECT_EQ (f.editor.getBracketBand(), EQ_LOW);
    EXPECT_TRUE (f.services.sent.empty());

    // Dragging to the top-left corner: frequency CC 0, gain CC 100; Q untouched.
    f.editor.mouseDrag (mouseAt (f.editor, 0, 0));
    // The position lies outside the travel, so both values stop at their ends and the point stays
    // at 55, 61. Frequency goes out before gain, and each is both sent and stored.
    EXPECT_EQ (f.services.sent, (std::vector<std::pair<int, int>> { { 33, 0 }, { 34, 100 } }));
    EXPECT_EQ (f.mirror.stored, (std::vector<std::pair<int, int>> { { 33, 0 }, { 34, 100 } }));
    EXPECT_EQ (point.getX(), 55);
    EXPECT_EQ (point.getY(), 61);

    // The same position again changes nothing and sends nothing.
    f.editor.mouseDrag (mouseAt (f.editor, 0, 0));
    EXPECT_EQ (f.services.sent.size(), 2u);

    // A zero wheel step keeps Q; a step up narrows the bracket and sends only Q.
    f.editor.mouseWheelMove (mouseAt (f.editor, 1, 1), wheel (0.0f));
    EXPECT_EQ (f.services.sent.size(), 2u);
    // The wheel works on the selected band wherever the mouse is: 1, 1 is over no point, and CC 35
    // is the low band's Q.
    f.editor.mouseWheelMove (mouseAt (f.editor, 1, 1), wheel (0.5f));
    ASSERT_EQ (f.services.sent.size(), 3u);
    EXPECT_EQ (f.services.sent.back().first, 35);
    EXPECT_GT (f.services.sent.back().second, 50);
}

TEST (KivParaEQComponent, EveryBandValueSurvivesAStillDrag)
{
    EqFixture f;
    // Takes all 101 values of each band to a pixel and back. Rounding to a neighbour on the way
    // would make a mere click on a point send a control change.
    for (int band = 0; band < 3; ++band)
        for (int v = 0; v <= 100; ++v)
        {
            const int frequencyCC = 33 + 3 * band, gainCC = frequencyCC + 1;
            f.mirror.values[frequencyCC] = v;
            f.mirror.values[gainCC] = 100 - v;
            // The update names only the frequency CC, yet the new gain is expected as well: the
            // editor has to read both again.
            f.editor.updateMidiCCValue ((unsigned char) frequencyCC);
            auto& point = f.editor.getPoint (band);
            const auto centre = point.getBounds().getCentre().toFloat();
            f.editor.mouseDown (mouseAt (f.editor, centre.x, centre.y));
            f.editor.mouseDrag (mouseAt (f.editor, centre.x, centre.y));
            f.editor.mouseUp (mouseAt (f.editor, centre.x, centre.y));
            EXPECT_EQ (f.editor.getBandCC (band, KivParaEQComponent::FREQUENCY), v) << "band " << band;
            EXPECT_EQ (f.editor.getBandCC (band, KivParaEQComponent::GAIN), 100 - v) << "band " << band;
        }
    EXPECT_TRUE (f.services.sent.empty());
}

TEST (KivParaEQComponent, PointsStartOnTheFlatCurve)
{
    FakeServices services (DEVICE_ID_CINDRA);
    KivParaEQComponent editor (DEVICE_ID_NONE, -1);
    for (int band = 0; band < 3; ++band)
    {
        EXPECT_EQ (editor.getBandCC (band, KivParaEQComponent::GAIN), 50);
        // 0 dB is the middle of the gain travel 61..220 (the point's top edge).
        EXPECT_EQ (editor.getPoint (band).getY(), 140) << band;
    }
}

TEST (KivParaEQComponent, QSidesAndBracketGeometry)
{
    const float c = 100.0f;
    // The distance of a side from the centre gives Q: 33 px means 0.2 and 10 px means 2.0. Beyond
    // 33 px Q stays at 0.2, as the 80 px row shows.
    const std::tuple<float, bool, float> sides[] = { { c - 33, true, 0.2f }, { c - 10, true, 2.0f }, { c + 10, false, 2.0f },
                                                     { c + 33, false, 0.2f }, { c - 80, true, 0.2f } };
    for (auto [x, left, q] : sides)
        EXPECT_NEAR (KivParaEQComponent::qForSide (x, c, left), q, 1e-5) << x;
    EXPECT_FLOAT_EQ (KivParaEQComponent::leftSideForQ (0.2f, c), c - 33);
    EXPECT_FLOAT_EQ (KivParaEQComponent::leftSideForQ (2.0f, c), c - 10);

    // An EQ that drives no model: points move, nothing is read or sent.
    FakeServices services (DEVICE_ID_CINDRA);
    KivParaEQComponent editor (DEVICE_ID_NONE, -1);
    editor.updateAllMidiCCValue();
    editor.mouseDown (mouseAt (editor, (float) editor.getPoint (EQ_HIGH).getX() + 5, (float) editor.getPoint (EQ_HIGH).getY() + 5));
    editor.mouseDrag (mouseAt (editor, 400, 100));
    EXPECT_TRUE (services.sent.empty());
    EXPECT_TRUE (services.mirror (DEVICE_ID_CINDRA).stored.empty());
}

namespace
{
std::vector<float> impulseAt (int index)
{
    // A single 1 in a block has magnitude 1 at each frequency, so its response is flat at 0 dB
    // wherever the impulse stands. The index must be below 2048.
    std::vector<float> block (2048, 0.0f);
    block[(size_t) index] = 1.0f;
    return block;
}
} // namespace

TEST (KivSpectrumComponent, FlatCurveRangesAndLevel)
{
    FakeServices services;
    KivSpectrumComponent view;
    view.setBounds (0, 0, 600, 305);
    EXPECT_EQ (view.getGrid().labelHeight, 19.0f);
    EXPECT_EQ (view.getPlotArea().getY(), 14);
    EXPECT_EQ (view.getPlotArea().getHeight(), 266);

    view.cleanSpectrum();
    for (int i = 0; i < IRResponse::binCount; i += 511)
        EXPECT_NEAR (view.getResponse().magnitudes()[(size_t) i], 0.0f, 1e-4);
    EXPECT_EQ (view.getValueRange(), juce::Rectangle<float> (20.0f, -60.0f, 21980.0f, 80.0f));

    const auto first = impulseAt (2047);
    view.setNewDataRaw (first.data());
    // The callers pass the curve length as x and the height as y.
    const auto curve = view.getResponse().displayCurve (600);
    ASSERT_EQ (curve.size(), 600u);
    for (auto h : curve)
        ASSERT_EQ (h, 0);

    // A louder block widens the range in steps of 10 dB.
    auto loud = impulseAt (2047);
    // This factor is 20.5 dB, just over the top of 20, so the range grows from 80 to 90 dB.
    loud[2047] = std::pow (10.0f, 20.5f / 20.0f);
    view.setNewDataRaw (loud.data());
    EXPECT_EQ (view.getValueRange().getHeight(), 90.0f);
    // A factor of 10 is exactly 20 dB, which still fits: the range is worked out anew for the
    // block and goes back to 80.
    loud[2047] = 10.0f;
    view.setNewDataRaw (loud.data());
    EXPECT_EQ (view.getValueRange().getHeight(), 80.0f);

    // 0..100 maps to -12..12 dB at 0.24 dB a step, and 200 is limited to the top; unlimited it
    // would give 36.
    EXPECT_DOUBLE_EQ (KivSpectrumComponent::levelGain (0), -12.0);
    EXPECT_DOUBLE_EQ (KivSpectrumComponent::levelGain (50), 0.0);
    EXPECT_DOUBLE_EQ (KivSpectrumComponent::levelGain (200), 12.0);
}

TEST (KivCustomMenu, FontsSeparatorsAndPerRowFallback)
{
    KivCustomMenu menu;
    auto& laf = menu.lookAndFeel;
    laf.setFont (juce::Font (30.0f), juce::Font (10.0f, juce::Font::bold), 7);
    EXPECT_EQ (laf.itemFont.getHeight(), 18.0f);
    EXPECT_EQ (laf.tickedItemFont.getHeight(), 18.0f);

    const auto fallback = laf.rowFont (juce::String (juce::CharPointer_UTF8 ("\xe4\xb8\xad\xe6\x96\x87")), false, false, 40);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    const auto ascii = laf.rowFont ("Plain", false, false, 40);
    EXPECT_EQ (ascii, laf.itemFont);   // the next ASCII row is back in the item font
    EXPECT_TRUE (laf.rowFont ("Ticked", true, false, 40).isBold());
    EXPECT_FALSE (laf.rowFont ("Ticked", true, true, 40).isBold());
    // The font may be at most the row height / 1.3: 22 leaves about 16.9, while 40 leaves 30.8 and
    // so does not touch the 18.
    EXPECT_NEAR (laf.rowFont ("Row", false, false, 22).getHeight(), 22.0f / 1.3f, 1e-4);

    // With the program's faces, a row the item face draws whole keeps it, accents and all: one
    // face for the menu. Only a row it lacks letters for falls back.
    laf.setFont (fontPlain, fontBold, 18);
    for (const char* row : { "MÉTAL", "MÉTRO", "ÉLEC", "МЕТАЛ" })
        EXPECT_EQ (laf.rowFont (juce::String::fromUTF8 (row), false, false, 40), laf.itemFont) << row;
    EXPECT_EQ (laf.rowFont (juce::String::fromUTF8 ("ÉLEC"), true, false, 40), laf.tickedItemFont);
    for (const char* row : { "中文", "설정" })
        EXPECT_EQ (laf.rowFont (juce::String::fromUTF8 (row), false, false, 40).getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << row;

    struct Case { int height, corner, darkY, x, width; };
    // The dark line lies at height / 2 - 1, with the light one right below: 22 gives 10 and 11. A
    // corner of 5 is taken off at both ends, leaving 90 of 100.
    const Case cases[] = { { 10, 0, 4, 0, 100 }, { 10, 5, 4, 5, 90 }, { 22, 0, 10, 0, 100 } };
    for (auto& c : cases)
    {
        juce::Rectangle<int> dark, light;
        KivCustomMenu::LookAndFeelLocal::separatorLines ({ 0, 0, 100, c.height }, c.corner, dark, light);
        EXPECT_EQ (dark, juce::Rectangle<int> (c.x, c.darkY, c.width, 1));
        EXPECT_EQ (light, dark.translated (0, 1));
    }
}

TEST (CustomLookAndFeel, ComboFontSizes)
{
    // The font is 0.85 of the box height, at most 15 and at least 0.1: 12 gives 10.2, while 30
    // would give 25.5 and is cut to 15.
    const std::pair<int, float> cases[] = { { 30, 15.0f }, { 12, 10.2f }, { 0, 0.1f } };
    for (auto [height, font] : cases)
        EXPECT_NEAR (CustomLookAndFeel::comboFontHeight (height), font, 1e-5);
}

TEST (CustomLookAndFeel, DefaultSansSerifNameResolvesToTheEmbeddedFamily)
{
    CustomLookAndFeel lnf;
    lnf.setDefaultSansSerifTypefaceName ("Arial Unicode MS");
    // Typeface pointers are compared, so a font has to resolve to the same embedded object. The
    // last row asks for a family by its own name, where the bold style picks the bold face.
    const std::pair<juce::Font, juce::Typeface::Ptr> cases[] = {
        { juce::Font ("Arial Unicode MS", 14.0f, juce::Font::plain), lumen::fonts::plainSY() },
        { juce::Font ("Arial Unicode MS", 17.0f, juce::Font::bold), lumen::fonts::boldSY() },
        { juce::Font (15.0f), lumen::fonts::plainSY() },   // the framework's sans-serif placeholder
        { juce::Font (lumen::fonts::plain()->getName(), 14.0f, juce::Font::bold), lumen::fonts::bold() },
    };
    for (const auto& [font, typeface] : cases)
        EXPECT_EQ (lnf.getTypefaceForFont (font), typeface) << font.getTypefaceName();

    // A family the program does not embed still resolves through the framework.
    EXPECT_NE (lnf.getTypefaceForFont (juce::Font ("No Such Family", 14.0f, juce::Font::plain)), nullptr);
}

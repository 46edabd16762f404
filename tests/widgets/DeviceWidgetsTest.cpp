/*
 * Drives the device-parameter widgets with hand-made mouse events and bus notifications, then
 * checks what they send, store and draw. Control runs two ways: a gesture turns a thumb's pixel
 * into a level that lands in the fake's sent list as a (CC, value) pair, while an update call or a
 * posted notification moves thumbs, lamps and pictures. FakeServices holds the shared state: sent
 * pairs, tips, pictures, the bus and a mirror of CC values per device id. It has to exist before
 * the widgets that use it. In the fake, table entry n belongs to CC n + 1, so entry 72 goes out as
 * CC 73.
 */
#include <gtest/gtest.h>

#include "WidgetFakes.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivPatchLevelComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/KivVolumeComponent.h"
#include "widgets/KivWarbleLightComponent.h"

using namespace widgettest;

// The scale is linear, -12 dB at 0 and 0.24 dB per step: 99 gives -12 + 23.76 = 11.76. Values
// above 100 clamp, so 127 reads the same as 100.
TEST (KivVolumeComponent, DecibelTexts)
{
    const std::pair<int, const char*> cases[] = { { 0, "-12.00dB" }, { 50, "0.00dB" }, { 99, "11.76dB" }, { 100, "12.00dB" }, { 127, "12.00dB" } };
    for (auto [value, text] : cases)
        EXPECT_EQ (KivVolumeComponent::decibelText (value), text);
}

// The master volume of the Ostra models (CC-table entry 77, 0..100) and of Borel (CC 64, 0..99).
const KivVolumeComponent::Model ostraVolume { DEVICE_ID_OSTRA, 100, 77, -1 };
// The last two fields are alternatives, with -1 in the one that does not apply: either a table
// entry, which goes out on the CC the device's mirror has for it (77 becomes CC 78), or a fixed CC
// number.
const KivVolumeComponent::Model ostraPlusVolume { DEVICE_ID_OSTRAPLUS, 100, 77, -1 };
// Borel's range ends at 99, so its right end reads 11.76dB and not 12.00dB.
const KivVolumeComponent::Model borelVolume { DEVICE_ID_BOREL, 99, -1, 64 };

// The whole range is walked because a thumb sits on whole pixels: if two volumes fell on one
// pixel, or rounding went the wrong way, the value sent would differ from the value set.
TEST (KivVolumeComponent, EveryValueSurvivesTheThumbAndHoverSendsNothing)
{
    for (auto model : { ostraVolume, borelVolume })
    {
        const int id = model.deviceId;
        FakeServices services (id);
        KivVolumeComponent bar;
        bar.setModel (model);
        for (int v = 0; v <= model.maxVolume; ++v)
        {
            bar.setVolume ((float) v);
            // This call does the sending; the value has to arrive both in the sent list and in the
            // mirror of the model's own device.
            bar.updateCurrentVolume();
            ASSERT_EQ (services.sent.back().second, v) << id;
            ASSERT_EQ (services.mirror (id).masterVolume, v);
        }
        // Emptied first, so that anything found after the hover can only come from the hover.
        services.sent.clear();
        bar.mouseEnter (mouseAt (bar, 5, 5));
        EXPECT_TRUE (services.sent.empty());
    }
}

// The table holds what differs per model: the value and tip at the right end, and the CC on the
// wire. The left end and the double click give the same values for the three models.
TEST (KivVolumeComponent, DragsAndDoubleClickPerModel)
{
    struct Case { KivVolumeComponent::Model model; int right; const char* rightTip; int cc; };
    const Case cases[] = { { ostraVolume, 100, "12.00dB", 78 }, { ostraPlusVolume, 100, "12.00dB", 78 },
                           { borelVolume, 99, "11.76dB", 64 } };
    for (auto& c : cases)
    {
        FakeServices services (c.model.deviceId);
        KivVolumeComponent bar;
        bar.setModel (c.model);
        // Volume 0 puts the thumb at the left end, so the press at x = 3 lands on it and starts a
        // drag. The two drags then overshoot both ends and must clamp to 0 and to the model's own
        // maximum.
        bar.setVolume (0);
        bar.mouseDown (mouseAt (bar, 3, 12));
        bar.mouseDrag (mouseAt (bar, -50, 12));
        EXPECT_EQ (services.sent.back(), std::make_pair (c.cc, 0));
        EXPECT_EQ (services.tips.strings.getLast(), "-12.00dB");
        bar.mouseDrag (mouseAt (bar, 500, 12));
        EXPECT_EQ (services.sent.back(), std::make_pair (c.cc, c.right));
        EXPECT_EQ (services.tips.strings.getLast(), c.rightTip);
        // A double click returns to 0 dB, which is 50 for Borel too, although its range is 0..99.
        bar.mouseDoubleClick (mouseAt (bar, 3, 12));
        EXPECT_EQ (bar.getThumb().getX(), 34);
        EXPECT_EQ (services.sent.back().second, 50);
        EXPECT_EQ (services.tips.strings.getLast(), "0.00dB");

        // A press beside the thumb moves and sends nothing.
        const auto sent = services.sent.size();
        // The number of sends is compared and not the last pair, since sending 50 once more would
        // leave the last pair looking the same.
        bar.mouseDown (mouseAt (bar, 80, 2));
        bar.mouseDrag (mouseAt (bar, 10, 2));
        EXPECT_EQ (services.sent.size(), sent);
    }
    // A model without a master volume and a bar before any setVolume: no range read from
    // garbage, nothing sent.
    FakeServices services (DEVICE_ID_CINDRA);
    // No volume is set before the press, so the bar works from the state its constructor left.
    // After the drag past the right edge it reports 100, but without a model there is no CC to
    // send that on.
    KivVolumeComponent bar;
    bar.setModel (std::nullopt);
    bar.mouseDown (mouseAt (bar, 3, 12));
    bar.mouseDrag (mouseAt (bar, 500, 12));
    EXPECT_EQ (bar.getCurrentVolume(), 100);
    EXPECT_TRUE (services.sent.empty());
}

TEST (KivStudioCompressComponent, CurvePoints)
{
    // The arguments are the ratio, threshold and gain controls, 0..100. At 0 they mean 2:1, -40 dB
    // and no gain: an input of 0 dB is 40 dB over the threshold and comes out at -40 + 40 / 2 =
    // -20 dB.
    const auto curve = KivStudioCompressDrawComponent::curveInDb (0, 0, 0);
    ASSERT_EQ (curve.size(), 64u);
    EXPECT_EQ (curve.front(), juce::Point<float> (-60.0f, -60.0f));
    // Points 1 to 62 span the soft knee, 5 dB to either side of the threshold, and the first and
    // last points close the straight parts. At the knee's upper end, -35 dB, the output is -40 + 5
    // / 2 = -37.5 dB.
    EXPECT_EQ (curve[1], juce::Point<float> (-45.0f, -45.0f));
    EXPECT_NEAR (curve[62].x, -35.0f, 1e-5);
    EXPECT_NEAR (curve[62].y, -37.5f, 1e-5);
    EXPECT_EQ (curve.back(), juce::Point<float> (0.0f, -20.0f));
    // One dot marks the threshold on the unbent line, the other the right end of the curve, so the
    // second equals the last curve point.
    const auto dots = KivStudioCompressDrawComponent::dotsInDb (0, 0, 0);
    EXPECT_EQ (dots[0], juce::Point<float> (-40.0f, -40.0f));
    EXPECT_EQ (dots[1], juce::Point<float> (0.0f, -20.0f));

    // Ratio 20: above the knee one dB per 20 dB of input.
    const auto flat = KivStudioCompressDrawComponent::curveInDb (100, 0, 0);
    // From point 62 at -35 dB to the last point at 0 dB the input rises by 35 dB, hence 35 / 20 =
    // 1.75 dB of output.
    EXPECT_NEAR (flat.back().y - flat[62].y, 35.0f / 20.0f, 1e-4);

    // Gain 40: the first point clamps to the left edge at -20 dB output.
    const auto p = KivStudioCompressDrawComponent::toPixels (KivStudioCompressDrawComponent::curveInDb (0, 0, 100).front(), 282, 274);
    // An input of -60 dB plus 40 dB of gain is -20 dB, two thirds of the way up a 60 dB scale. The
    // remaining third of 269 px lies above it, below a 5 px margin: 89.67 + 5 = 94.67.
    EXPECT_FLOAT_EQ (p.x, 0.0f);
    EXPECT_FLOAT_EQ (p.y, (1.0f - 40.0f / 60.0f) * 269.0f + 5.0f);
}

TEST (KivStudioCompressComponent, FollowsItsParametersOnly)
{
    FakeServices services (DEVICE_ID_ELVAR);
    auto& mirror = services.mirror (DEVICE_ID_ELVAR);
    KivStudioCompressComponent view (DEVICE_ID_ELVAR);
    // Building the view adds one subscriber to the bus; the posts below depend on it.
    ASSERT_EQ (services.bus.size(), 1u);
    mirror.values[15] = 100;   // threshold, entry 14
    // The payload carries the CC number above the low byte and the value in the low byte, so (15
    // << 8) | 100 is 3940. The curve is still empty after this post because no notification that
    // concerns the view has arrived yet.
    services.post (WidgetNotifications::parameterCC, (18 << 8) | 5);   // release (entry 17): ignored
    EXPECT_TRUE (view.getDrawComponent().getCurvePoints().empty());
    services.post (WidgetNotifications::parameterCC, (15 << 8) | 100);
    ASSERT_EQ (view.getDrawComponent().getCurvePoints().size(), 64u);
    // Threshold 100 stands for 0 dB, so the first dot has moved from (-40, -40) to (0, 0).
    EXPECT_EQ (view.getDrawComponent().getDotPoints()[0], KivStudioCompressDrawComponent::toPixels ({ 0.0f, 0.0f }, 282, 274));

    // A view that follows no model asks for no mirror and draws nothing.
    KivStudioCompressComponent unbound (DEVICE_ID_NONE);
    // Cleared after both views are built, so the list holds just the reads made from here on. The
    // post reaches the bound view as well, which is why requests for its id are accepted below.
    services.mirrorRequests.clear();
    services.post (WidgetNotifications::parameterCC, (15 << 8) | 1);
    unbound.updateAllMidiCCValue();
    for (int id : services.mirrorRequests)
        EXPECT_EQ (id, (int) DEVICE_ID_ELVAR);   // the bound view's reads only
    // With no mirror to read, the dots keep the place that control values of 0 give them.
    EXPECT_TRUE (unbound.getDrawComponent().getDotPoints()[0] == KivStudioCompressDrawComponent::toPixels ({ -40.0f, -40.0f }, 282, 274));
}

TEST (KivAmpTubeComponent, FramesFollowTheMirror)
{
    FakeServices services (DEVICE_ID_OSTRA);
    for (int i = 0; i < 21; ++i)
        services.addImage (juce::String::formatted ("AmpParts_Tube_%04d_png", i), 98, 128, juce::Colour ((juce::uint32) (0xff000000 | i)));
    KivAmpTubeComponent tube (DEVICE_ID_OSTRA);
    tube.loadPlistImage (21, "AmpParts_Tube_%04d_png");
    // The pictures are twice the display size: 98 x 128 is shown as 49 x 64.
    EXPECT_EQ (tube.getWidth(), 49);
    EXPECT_EQ (tube.getHeight(), 64);
    // The component id reads "block parameter" and decides which CC the tube follows. The fake
    // mirror numbers these as block * 10 + parameter, hence 36 here and 20 for the "2 0" used
    // further down.
    tube.setComponentID ("3 6");
    const int cc = 36;   // the fake mirror's CC for block 3, parameter 6
    auto& mirror = services.mirror (DEVICE_ID_OSTRA);
    // The frame is value * 20 / 100, rounded down and capped at the last one: 99 gives 19.8 and so
    // frame 19, while 127 stays at 20.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 50, 10 }, { 99, 19 }, { 100, 20 }, { 127, 20 } };
    for (auto [value, frame] : cases)
    {
        mirror.values[cc] = value;
        services.post (WidgetNotifications::parameterCC, (cc << 8) | 0);   // the payload's value is not used
        // juce::Image compares equal when both handles share the same pixel data, so this
        // identifies the registered frame itself and not merely one that looks alike.
        EXPECT_TRUE (tube.getPicture().getImage() == services.images[juce::String::formatted ("AmpParts_Tube_%04d_png", frame)]) << value;
    }
    mirror.values[cc] = 0;
    // The mirror now holds 0, but the notification names CC 37. The tube must not re-read on it
    // and keeps frame 20 from the last case.
    services.post (WidgetNotifications::parameterCC, ((cc + 1) << 8));
    EXPECT_TRUE (tube.getPicture().getImage() == services.images["AmpParts_Tube_0020_png"]);

    // A tube that follows no parameter keeps no picture.
    KivAmpTubeComponent unbound (DEVICE_ID_NONE);
    unbound.loadPlistImage (21, "AmpParts_Tube_%04d_png");
    unbound.setComponentID ("3 6");
    unbound.updatePlist();
    EXPECT_FALSE (unbound.getPicture().getImage().isValid());
}

TEST (KivWarbleLightComponent, LampsLit)
{
    FakeServices services (DEVICE_ID_CINDRA);
    services.addImage ("__Light_Close_png", 100, 100, juce::Colours::grey);
    services.addImage ("__Light_Open_png", 100, 100, juce::Colours::red);
    KivWarbleLightComponent lights;
    struct Case { int level, direction; const char* lit; };
    // Lamp 4 is the centre and the first to light, from level 2 on. A higher level lengthens the
    // bar from there, towards lamp 8 at direction 0 and towards lamp 0 at direction 64: level 60
    // lights three lamps, level 127 five.
    const Case cases[] = { { 1, 0, "000000000" }, { 2, 0, "000010000" }, { 2, 1, "000010000" },
                           { 127, 64, "111110000" }, { 127, 0, "000011111" }, { 60, 0, "000011100" } };
    for (auto& c : cases)
    {
        lights.levelValue = c.level;
        lights.directionValue = c.direction;
        lights.updateAllMidiCCValue();
        juce::String lit;
        for (int k = 0; k < 9; ++k)
            lit << (lights.isLit (k) ? "1" : "0");
        EXPECT_EQ (lit, c.lit) << c.level << " " << c.direction;
    }
    // With both parameters on one CC the level takes the notification and the direction keeps the
    // 0 of the last case. The 30 comes from the payload, since the test writes nothing to the
    // mirror.
    lights.levelCC = lights.directionCC = 9;
    services.post (WidgetNotifications::parameterCC, (9 << 8) | 30);
    EXPECT_EQ (lights.levelValue, 30);
    EXPECT_EQ (lights.directionValue, 0);
}

TEST (KivHarmonyLEDComponent, StepsStayInRangeAndNeedACC)
{
    FakeServices services (DEVICE_ID_OSTRA);
    for (int k = 0; k < 12; ++k)
        services.addImage (juce::String::formatted ("Widget_Harmony_KeyA_%02d_png", k), 85, 65);
    KivHarmonyLEDComponent led (KivHarmonyLEDComponent::KeyPictures::setA);
    led.setComponentID ("2 0");
    // Naming the control is not enough to show a key; that takes an index between 0 and 11.
    EXPECT_FALSE (led.isShowingKey());
    led.updatePlistIndex (4);
    led.buttonClicked (&led.getUpButton());
    // A step has to reach the device and the mirror alike, or the two would disagree about the
    // current key.
    EXPECT_EQ (services.sent.back(), std::make_pair (20, 5));
    EXPECT_EQ (services.mirror (DEVICE_ID_OSTRA).stored.back(), std::make_pair (20, 5));

    led.updatePlistIndex (11);
    const auto sent = services.sent.size();
    // 11 is the last key, so a step up neither wraps to 0 nor sends the same value again.
    led.buttonClicked (&led.getUpButton());
    EXPECT_EQ (services.sent.size(), sent);

    // An out-of-range device value steps back into C..B, never to 12.
    led.updatePlistIndex (13);
    EXPECT_FALSE (led.isShowingKey());
    // One step down from 13 would be 12, still outside the keys, so the result is clamped to 11.
    // In the same way the step up from -1 below lands on 0.
    led.buttonClicked (&led.getDownButton());
    EXPECT_EQ (services.sent.back().second, 11);
    EXPECT_TRUE (led.isShowingKey());
    led.updatePlistIndex (-1);
    led.buttonClicked (&led.getUpButton());
    EXPECT_EQ (services.sent.back().second, 0);

    // A display without key pictures learns no CC number: nothing sent.
    KivHarmonyLEDComponent unknown (KivHarmonyLEDComponent::KeyPictures::none);
    unknown.setComponentID ("2 0");
    unknown.buttonClicked (&unknown.getUpButton());
    // The index still moves on screen from 0 to 1. The last pair sent is the 0 from the display
    // above, which shows that this step stayed local.
    EXPECT_EQ (unknown.getCurrentIndex(), 1);
    EXPECT_EQ (services.sent.back().second, 0);

    // A bound controller is sent whatever the control id names.
    KivHarmonyLEDComponent bound (KivHarmonyLEDComponent::KeyPictures::setB);
    bound.setComponentID ("2 0");
    bound.bindController (57);
    // bindController takes precedence over the "2 0" id, which would have meant CC 20.
    bound.buttonClicked (&bound.getUpButton());
    EXPECT_EQ (services.sent.back(), std::make_pair (57, 1));
}

TEST (KivHarmonyLEDComponent, DigitIsLitOnlyWhileTheDisplayIsEnabled)
{
    FakeServices services (DEVICE_ID_OSTRA);
    for (int k = 0; k < 12; ++k)
        services.addImage (juce::String::formatted ("Widget_Harmony_KeyA_%02d_png", k), 85, 65);
    juce::Component page;
    KivHarmonyLEDComponent led (KivHarmonyLEDComponent::KeyPictures::setA);
    // The display needs a real parent here, because JUCE's isEnabled() is false as soon as one
    // ancestor is disabled, whatever the component's own flag says.
    page.addAndMakeVisible (led);
    led.updatePlistIndex (4);
    EXPECT_TRUE (led.isDigitLit());
    led.setEnabled (false);   // its block is off
    EXPECT_FALSE (led.isDigitLit());
    led.setEnabled (true);
    EXPECT_TRUE (led.isDigitLit());
    page.setEnabled (false);   // a disabled parent counts too
    EXPECT_FALSE (led.isDigitLit());
    page.setEnabled (true);
    EXPECT_TRUE (led.isDigitLit());
}

// Grabbing a thumb and letting go without moving must give back the level it was placed at. Both
// layouts go through the loop, since their thumbs need not share the same pixel range.
TEST (PatchLevel, EveryLevelRoundTripsThroughTheThumb)
{
    FakeServices services (DEVICE_ID_OSTRA);
    KivMultiPatchLevelComponent ostra (KivMultiPatchLevelComponent::twoThumbLayout (DEVICE_ID_OSTRA));
    KivMultiPatchLevelComponent cindra (KivMultiPatchLevelComponent::threeThumbLayout (DEVICE_ID_CINDRA, true));
    for (auto* slider : { static_cast<KivMultiPatchLevelComponent*> (&ostra), static_cast<KivMultiPatchLevelComponent*> (&cindra) })
    {
        for (int v = 0; v <= 100; ++v)
        {
            slider->updateMinValue (v);
            // The press point is taken from the thumb after each update, so that it hits the thumb
            // at its new place. The mouseUp ends that drag before the next level moves the thumb.
            auto& thumb = slider->getThumb (0);
            const int centre = thumb.getX() + thumb.getWidth() / 2;
            slider->mouseDown (mouseAt (*slider, (float) centre, (float) thumb.getY() + 5));
            slider->mouseDrag (mouseAt (*slider, (float) centre, (float) thumb.getY() + 5));
            slider->mouseUp (mouseAt (*slider, (float) centre, (float) thumb.getY() + 5));
            ASSERT_FALSE (services.sent.empty());
            ASSERT_EQ (services.sent.back().second, v);
        }
    }
    // The Cindra slider runs last, so the last pair is its own. It uses the Cindra mirror although
    // the fake was created for Ostra, because the layout carries the device id.
    EXPECT_EQ (services.sent.back().first, 75);   // Cindra min: entry 74 of the Cindra mirror
}

TEST (PatchLevel, ThumbsTipsAndToggle)
{
    FakeServices services (DEVICE_ID_OSTRAPLUS);
    KivMultiPatchLevelComponent slider (KivMultiPatchLevelComponent::twoThumbLayout (DEVICE_ID_OSTRAPLUS));
    slider.updateMinValue (33);
    EXPECT_EQ (slider.getThumb (0).getX(), 172);
    slider.updateMinValue (100);
    // The two thumbs share one scale without overlapping: the min thumb at its top reads 50.00 and
    // the max thumb at its bottom 51.00.
    EXPECT_EQ (services.tips.strings.getLast(), "50.00");
    slider.updateMaxValue (0);
    EXPECT_EQ (services.tips.strings.getLast(), "51.00");
    // 127 lies beyond the 0..100 range a thumb covers.
    slider.updateMinValue (127);
    EXPECT_EQ (slider.getThumb (0).getX(), 395);
    // Index 2 is the master level, whose tip counts in decibels from -12.00, with 0.00 at the
    // middle, and carries no unit.
    EXPECT_EQ (KivMultiPatchLevelComponent::tipText (2, 0.5f), "0.00");
    EXPECT_EQ (KivMultiPatchLevelComponent::tipText (2, 0.0f), "-12.00");

    // Dragging the max thumb far right sends 100 on entry 76 of the OstraPlus mirror.
    auto& thumb = slider.getThumb (1);
    slider.mouseDown (mouseAt (slider, (float) thumb.getX() + 2, (float) thumb.getY() + 2));
    slider.mouseDrag (mouseAt (slider, 900, 0));
    EXPECT_EQ (services.sent.back(), std::make_pair (77, 100));
    EXPECT_EQ (services.mirror (DEVICE_ID_OSTRAPLUS).stored.back(), std::make_pair (77, 100));
    // A press between the thumbs then a drag moves nothing.
    const auto count = services.sent.size();
    slider.mouseDown (mouseAt (slider, 20, 120));
    slider.mouseDrag (mouseAt (slider, 200, 120));
    EXPECT_EQ (services.sent.size(), count);

    FakeServices cindraServices (DEVICE_ID_CINDRA);
    KivMultiPatchLevelComponent cindra (KivMultiPatchLevelComponent::threeThumbLayout (DEVICE_ID_CINDRA, true));
    ASSERT_NE (cindra.getPrePostToggle(), nullptr);
    // The switch is inverted on the wire: on sends 0 and off sends 1. The notification is
    // synchronous so that the value has been sent by the time the next line checks it.
    cindra.getPrePostToggle()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (cindraServices.sent.back(), std::make_pair (78, 0));
    cindra.getPrePostToggle()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (cindraServices.sent.back(), std::make_pair (78, 1));
}

TEST (PatchLevel, OneThumbSliderNotifiesOnWholeChanges)
{
    FakeServices services (DEVICE_ID_BOREL);
    KivPatchLevelComponent slider;
    struct Listener : KivPatchLevelComponent::Listener
    {
        void kivPatchLevelChanged (KivPatchLevelComponent* s) override { values.push_back (s->getValue()); }
        std::vector<float> values;
    } listener;
    slider.addListener (&listener);
    // Passing false keeps the listener silent, which is why the double click below counts as the
    // first change. The value itself is kept at 150, while the thumb stops at its right end, 375.
    slider.setValue (150, false);
    EXPECT_EQ (slider.getValue(), 150.0f);
    EXPECT_EQ (slider.getThumb().getX(), 375);
    slider.mouseDoubleClick (mouseAt (slider, 1, 1));
    // The track runs from x = 47 to 375, so level 50 sits at 47 + 164 = 211.
    EXPECT_EQ (slider.getThumb().getX(), 211);
    ASSERT_EQ (listener.values.size(), 1u);
    // 328 px for 100 levels: one pixel may keep the whole value.
    slider.mouseDown (mouseAt (slider, 240, 130));
    slider.mouseDrag (mouseAt (slider, 240, 130));   // thumb centre to 240 -> x 211, still 50
    EXPECT_EQ (listener.values.size(), 1u);
    // Four pixels further the thumb is at 215, and (215 - 47) / 3.28 = 51.2. The whole level has
    // changed from 50 to 51, so the listener is told.
    slider.mouseDrag (mouseAt (slider, 244, 130));
    ASSERT_EQ (listener.values.size(), 2u);
    EXPECT_EQ ((int) listener.values.back(), 51);
}

// The value has to come back exactly, which a reading from the pixel could not give: level 1
// belongs at 47 + 3.28 = 50.28, and the whole pixels 50 and 51 read as 0.91 and 1.22. A drag that
// does not move must therefore leave the value alone.
TEST (PatchLevel, OneThumbSliderKeepsEveryLevelOnAPressAndDragInPlace)
{
    FakeServices services (DEVICE_ID_BOREL);
    KivPatchLevelComponent slider;
    struct Listener : KivPatchLevelComponent::Listener
    {
        void kivPatchLevelChanged (KivPatchLevelComponent*) override { ++changes; }
        int changes = 0;
    } listener;
    slider.addListener (&listener);
    for (int v = 0; v <= 100; ++v)
    {
        slider.setValue ((float) v, false);
        auto& thumb = slider.getThumb();
        const auto centre = thumb.getBounds().getCentre().toFloat();
        slider.mouseDown (mouseAt (slider, centre.x, centre.y));
        slider.mouseDrag (mouseAt (slider, centre.x, centre.y));
        slider.mouseUp (mouseAt (slider, centre.x, centre.y));
        EXPECT_EQ (slider.getValue(), (float) v);
    }
    EXPECT_EQ (listener.changes, 0);
}

TEST (SendReturn, LevelsTipsAndRoutingSwitch)
{
    FakeServices services (DEVICE_ID_OSTRA);
    KivSendReturnComponent editor (KivSendReturnComponent::switchLayout (DEVICE_ID_OSTRA));
    // The entries are send, return and routing switch in that order, so they go out as CC 73, 74
    // and 75. A -1 means there is no such control.
    editor.setEntries ({ 72, 73, 74 });
    // The handle travels 212 px, upwards for louder: y = 245 - level * 2.12, so level 1 is at
    // 242.88 and is cut to 242. Levels outside 0..100 stop at the ends.
    const std::pair<int, int> positions[] = { { 100, 33 }, { 0, 245 }, { 50, 139 }, { 1, 242 }, { 127, 33 }, { -5, 245 } };
    for (auto [level, y] : positions)
    {
        editor.updateSendValue (level);
        EXPECT_EQ (editor.getHandle (KivSendReturnComponent::SEND).getY(), y) << level;
    }
    for (int level = 0; level <= 100; ++level)
    {
        editor.updateSendValue (level);
        editor.changeCurrentSend();
        ASSERT_EQ (services.sent.back(), std::make_pair (73, level));
    }
    // The proportion runs from 0 at the top to 1 at the bottom. The level is cut to a whole number
    // while the tip keeps the exact position: one pixel down is level 99.53, sent as 99, but reads
    // 15 - 30 / 212 = 14.86dB.
    const std::tuple<float, int, const char*> drags[] = { { 0.0f, 100, "15.00dB" }, { 1.0f / 212, 99, "14.86dB" },
                                                         { 1.0f, 0, "-15.00dB" }, { 0.5f, 50, "0.00dB" }, { 209.0f / 212, 1, "-14.58dB" } };
    for (auto [p, level, tip] : drags)
    {
        EXPECT_EQ (KivSendReturnComponent::levelForProportion (p), level);
        EXPECT_EQ (KivSendReturnComponent::tipText (p), tip);
    }

    auto* routing = editor.getRoutingSwitch();
    ASSERT_NE (routing, nullptr);
    routing->setToggleState (true, juce::sendNotificationSync);
    // Unlike the pre/post toggle of the patch level, this switch sends its state as it is, 1 for
    // on.
    EXPECT_EQ (services.sent.back(), std::make_pair (75, 1));
    routing->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (services.sent.back(), std::make_pair (75, 0));

    // The plain editor writes its own model's mirror; one bound to no model sends nothing.
    KivSendReturnComponent plain (KivSendReturnComponent::plainLayout (DEVICE_ID_ELVAR));
    plain.setEntries ({ 72, 73, -1 });
    EXPECT_EQ (plain.getRoutingSwitch(), nullptr);
    plain.updateReturnValue (30);
    plain.changeCurrentReturn();
    // The value lands in the Elvar mirror, although the fake was created for Ostra: the layout's
    // device id decides.
    EXPECT_EQ (services.mirror (DEVICE_ID_ELVAR).stored.back(), std::make_pair (74, 30));
    KivSendReturnComponent unbound (KivSendReturnComponent::plainLayout (DEVICE_ID_NONE));
    unbound.setEntries ({ 72, 73, -1 });
    const auto count = services.sent.size();
    unbound.changeCurrentReturn();
    EXPECT_EQ (services.sent.size(), count);
    // Nor does one that was given no entries by its model's row.
    KivSendReturnComponent unnamed (KivSendReturnComponent::plainLayout (DEVICE_ID_ELVAR));
    unnamed.changeCurrentReturn();
    EXPECT_EQ (services.sent.size(), count);
}

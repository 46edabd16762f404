/*
 * Drives the knobs, faders, wah view and picture button by calling their mouse handlers directly
 * with built events, then reads back the value, frame, thumb position or listener count. No event
 * loop runs, so an effect has to be there when the handler returns. Tests that build widgets
 * create FakeServices first, so the service table is filled before a widget is constructed and
 * reset after it is destroyed. Pure mappings between value, frame and pixel are checked through
 * static functions, without a widget.
 */
#include <gtest/gtest.h>

#include "WidgetFakes.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivIRFaderComponent.h"
#include "widgets/KivKnob.h"
#include "widgets/KivPlistButton.h"
#include "widgets/KivSettingVolumeComponent.h"
#include "widgets/KivSideKnob.h"
#include "widgets/KivWahComponent.h"

using namespace widgettest;

namespace
{
// Counts callbacks, not value changes: one that arrives with an unchanged value raises the count
// too.
struct CountingKnobListener : KivKnob::Listener
{
    void kivKnobValueChanged (KivKnob*) override { ++changes; }
    int changes = 0;
};

/** Press at one point, then one ignored drag step, then a drag to `to`. */
template <typename Widget>
void pressAndDrag (Widget& w, juce::Point<float> from, juce::Point<float> to)
{
    w.mouseDown (mouseAt (w, from.x, from.y));
    // Sent at the press point on purpose: a widget that drops its first drag event drops this one,
    // so the step to `to` is the one that counts.
    w.mouseDrag (mouseAt (w, from.x, from.y));
    w.mouseDrag (mouseAt (w, to.x, to.y));
}
} // namespace

TEST (KivKnob, SnapsAndLimitsValues)
{
    const juce::NormalisableRange<double> range (0.0, 100.0, 1.0);
    const std::pair<double, double> cases[] = { { 150.0, 100.0 }, { 49.5, 50.0 }, { -0.4, 0.0 }, { 49.49, 49.0 }, { 100.0, 100.0 } };
    for (auto [in, out] : cases)
        EXPECT_EQ (KivKnob::snapToRange (range, in), out) << in;
}

TEST (KivKnob, FilmstripFrames)
{
    struct Case { float start, end; double p; int frame; };
    // A frame covers 3 degrees of the sweep: 30..330 runs from frame 10 to 110, and its middle,
    // 180 degrees, is frame 60.
    const Case cases[] = {
        { 30, 330, 0.0, 10 }, { 30, 330, 1.0, 110 }, { 30, 330, 0.5, 60 },
        { 0, 360, 0.0, 0 }, { 0, 360, 1.0, 0 },   // frame 120 wraps to the minimum's picture
        { 0, 360, 0.999, 120 - 0 },               // ceil(119.88) = 120 wraps too
    };
    for (auto& c : cases)
    {
        const int expected = c.frame == 120 ? 0 : c.frame;
        EXPECT_EQ (KivKnob::frameForProportion (c.start, c.end, c.p), expected) << c.start << ".." << c.end << " p " << c.p;
    }
}

TEST (KivKnob, StraightDragWheelAndDoubleClick)
{
    FakeServices services;
    KivKnob knob;
    knob.setBounds (0, 0, 70, 70);
    knob.setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
    knob.setKnobMode (KNOB_MODE_STRAIGHT);
    CountingKnobListener listener;
    knob.addListener (&listener);

    // First drag event after a press is ignored; 200 px up sweeps the range.
    knob.mouseDown (mouseAt (knob, 35, 200));
    knob.mouseDrag (mouseAt (knob, 35, 100));
    EXPECT_EQ (knob.getValue(), 0.0f);
    EXPECT_EQ (listener.changes, 0);
    // The distance is taken from the press at 200, not from the ignored step at 100: 200 px give
    // the whole 0..100, where 100 px would give only 50.
    knob.mouseDrag (mouseAt (knob, 35, 0));
    EXPECT_EQ (knob.getValue(), 100.0f);
    // 100 right and 100 down cancel out.
    knob.mouseDown (mouseAt (knob, 0, 0));
    knob.mouseDrag (mouseAt (knob, 0, 0));
    knob.mouseDrag (mouseAt (knob, 100, 100));
    EXPECT_EQ (knob.getValue(), 100.0f);
    EXPECT_EQ (listener.changes, 2);   // each accepted step notifies, also without change

    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel (-0.1f));
    EXPECT_EQ (knob.getValue(), 99.0f);
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel (0.0f));
    EXPECT_EQ (knob.getValue(), 99.0f);
    // Both wheel events were reported, the zero one as well, which adds two to the two drag
    // callbacks.
    EXPECT_EQ (listener.changes, 4);

    knob.setDefaultValue (150);   // limited to the 0..100 range in force
    knob.mouseDoubleClick (mouseAt (knob, 1, 1));
    EXPECT_EQ (knob.getValue(), 100.0f);
}

TEST (KivKnob, RotaryDragIgnoresTheCentre)
{
    FakeServices services;
    KivKnob knob;
    knob.setBounds (0, 0, 70, 70);
    knob.setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
    knob.setRotaryAngles (30, 330);
    CountingKnobListener listener;
    knob.addListener (&listener);
    // The end point is exactly 5 px from the centre (legs of 3 and 4), so the limit itself still
    // counts as too near to give a direction.
    pressAndDrag (knob, { 35, 35 }, { 38, 39 });   // 3, 4: within 5 px of the centre
    EXPECT_EQ (listener.changes, 0);
    knob.setValue (0, false);
    pressAndDrag (knob, { 35, 35 }, { 35, 5 });    // straight up: the middle of 30..330
    EXPECT_EQ (knob.getValue(), 50.0f);
}

// The children are disabled through their parent, which JUCE's isEnabled takes into account.
// Values set from code still apply, while user input has to be turned away inside the handlers,
// because these are called directly.
TEST (DisabledControls, ChangeNothing)
{
    FakeServices services;
    juce::Component parent;
    parent.setEnabled (false);

    KivKnob knob;
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 70, 70);
    knob.setKnobMode (KNOB_MODE_STRAIGHT);
    knob.setDefaultValue (80);
    knob.setValue (10, false);
    CountingKnobListener listener;
    knob.addListener (&listener);
    pressAndDrag (knob, { 10, 60 }, { 10, 0 });
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel (1.0f));
    knob.mouseDoubleClick (mouseAt (knob, 1, 1));
    EXPECT_EQ (knob.getValue(), 10.0f);
    EXPECT_EQ (listener.changes, 0);

    KivFaderComponent fader;
    parent.addAndMakeVisible (fader);
    fader.setRange (0, 100);
    fader.resetDisplay (28, 120, services.addImage ("n", 56, 32), services.addImage ("d", 56, 32, juce::Colours::grey));
    fader.setValue (50, false);
    // Image equality in JUCE compares the shared pixel data, not the colours, so this shows that
    // the very picture passed as the disabled thumb is in use.
    EXPECT_TRUE (fader.getThumb().getImage() == services.images["d"]);
    // The press lands 2 px below the thumb's top edge, wherever the value has put the thumb, so
    // that the drag starts on the thumb itself.
    pressAndDrag (fader, { 5, (float) fader.getThumb().getY() + 2 }, { 5, 0 });
    fader.mouseWheelMove (mouseAt (fader, 1, 1), wheel (1.0f));
    EXPECT_EQ (fader.getValue(), 50.0f);

    KivSideKnob side;
    parent.addAndMakeVisible (side);
    side.mouseWheelMove (mouseAt (side, 1, 1), wheel (1.0f));
    side.mouseDoubleClick (mouseAt (side, 1, 1));
    side.setMidiValue (7, false);
    pressAndDrag (side, { 1, 70 }, { 1, 0 });
    EXPECT_EQ (side.getMidiValue(), 7);
}

TEST (KivFaderComponent, DimmedFaderShowsTheDisabledThumbAndStillFollowsTheUser)
{
    FakeServices services;
    juce::Component parent;
    KivFaderComponent fader;
    parent.addAndMakeVisible (fader);
    fader.setRange (0, 100);
    fader.setDefaultValue (30);
    fader.resetDisplay (28, 120, services.addImage ("n", 56, 32), services.addImage ("d", 56, 32, juce::Colours::grey));
    fader.setValue (50, false);

    fader.setDimmed (true);
    EXPECT_TRUE (fader.isEnabled());
    EXPECT_TRUE (fader.getThumb().getImage() == services.images["d"]);
    pressAndDrag (fader, { 5, (float) fader.getThumb().getY() + 2 }, { 5, 0 });
    EXPECT_EQ (fader.getValue(), 100.0f);
    fader.mouseWheelMove (mouseAt (fader, 1, 1), wheel (-1.0f));
    EXPECT_EQ (fader.getValue(), 99.0f);
    fader.mouseDoubleClick (mouseAt (fader, 1, 1));
    EXPECT_EQ (fader.getValue(), 30.0f);

    fader.setDimmed (false);
    EXPECT_TRUE (fader.getThumb().getImage() == services.images["n"]);
    // The framework's enablement is separate: a disabled parent shows the disabled thumb, and
    // enabling it again brings the normal one back.
    parent.setEnabled (false);
    EXPECT_TRUE (fader.getThumb().getImage() == services.images["d"]);
    parent.setEnabled (true);
    EXPECT_TRUE (fader.getThumb().getImage() == services.images["n"]);
}

TEST (KivSideKnob, DoubleClickRestoresItsDefault)
{
    FakeServices services;
    KivSideKnob knob;
    knob.setDefaultValue (40);
    knob.setMidiValue (90, false);
    knob.mouseDoubleClick (mouseAt (knob, 1, 1));
    EXPECT_EQ (knob.getMidiValue(), 40);
    // A double click limits the default to 100, whereas setMidiValue keeps an out-of-range number
    // as given, as the next test shows with 150.
    knob.setDefaultValue (150);
    knob.mouseDoubleClick (mouseAt (knob, 1, 1));
    EXPECT_EQ (knob.getMidiValue(), 100);
}

TEST (KivSideKnob, FramesDragAndWheel)
{
    FakeServices services;
    KivSideKnob knob;
    // The frame is half the value, cut to a whole number and held within 0..49: 98 gives 49, and
    // 100 would give 50 but stays at 49. The value itself is stored unlimited.
    const std::pair<int, int> frames[] = { { 150, 49 }, { -5, 0 }, { 0, 0 }, { 1, 0 }, { 2, 1 }, { 98, 49 }, { 100, 49 } };
    for (auto [value, frame] : frames)
    {
        knob.setMidiValue (value, false);
        EXPECT_EQ (knob.getMidiValue(), value);
        EXPECT_EQ (knob.getCurrentFrame(), frame) << value;
    }
    knob.setMidiValue (0, false);
    pressAndDrag (knob, { 10, 300 }, { 10, 100 });
    EXPECT_EQ (knob.getMidiValue(), 100);
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel (0.2f));
    EXPECT_EQ (knob.getMidiValue(), 100);
    knob.mouseWheelMove (mouseAt (knob, 1, 1), wheel (-0.2f));
    EXPECT_EQ (knob.getMidiValue(), 99);
    knob.mouseDoubleClick (mouseAt (knob, 1, 1));
    EXPECT_EQ (knob.getMidiValue(), 0);
}

TEST (KivWahComponent, FrameOfValue)
{
    FakeServices services;
    // Each picture is one pixel taller than the one before, so the height of the view later tells
    // which frame it shows.
    for (int i = 0; i < 30; ++i)
        services.addImage (juce::String::formatted ("Wah_%02d_png", i), 84, 64 + i);
    KivWahComponent wah;
    wah.loadWahImage (30, "Wah_%02d_png");
    EXPECT_EQ (wah.getWidth(), 42);
    EXPECT_EQ (wah.getHeight(), 46);   // half of the last picture
    // The value is scaled by 29, the last frame, and truncated: 50 * 29 / 100 = 14.5 gives 14,
    // whose picture is shown (64 + 14) / 2 = 39 px high.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 50, 14 }, { 100, 29 } };
    for (auto [value, frame] : cases)
    {
        wah.setMidiValue (value, false);
        EXPECT_EQ (wah.getCurrentFrame(), frame);
        EXPECT_EQ (wah.getFrameView().getHeight(), (64 + frame) / 2);
    }
}

TEST (KivPlistButton, StepsAndWraps)
{
    FakeServices services;
    KivPlistButton button;
    juce::Image pictures[3];
    for (int i = 0; i < 3; ++i)
        pictures[i] = services.addImage (juce::String (i), 110, 110, juce::Colour ((juce::uint32) (0xff000000 | i)));
    button.setPlistImage (pictures[0], pictures[1], pictures[2]);
    button.setIndex (2);
    button.mouseUp (mouseAt (button, 1, 1));
    EXPECT_EQ (button.getIndex(), 0);
    EXPECT_TRUE (button.getView().getImage() == pictures[0]);
    button.setIndex (3);
    EXPECT_EQ (button.getIndex(), 0);
    button.setIndex (1);
    EXPECT_TRUE (button.getView().getImage() == pictures[1]);
}

TEST (KivFaderComponent, ThumbAndValueMappings)
{
    const juce::NormalisableRange<float> range (0.0f, 100.0f, 1.0f);
    // The thumb's y grows downwards, so the maximum sits at 0 and the minimum at the end of the
    // 104 px travel; 150 is limited to the maximum.
    EXPECT_FLOAT_EQ (KivFaderComponent::thumbYForValue (range, 100.0f, 104.0f), 0.0f);
    EXPECT_FLOAT_EQ (KivFaderComponent::thumbYForValue (range, 0.0f, 104.0f), 104.0f);
    EXPECT_FLOAT_EQ (KivFaderComponent::thumbYForValue (range, 150.0f, 104.0f), 0.0f);
    // The reverse mapping does not snap to the interval of 1: y 53 stays at about 49.04.
    EXPECT_NEAR (KivFaderComponent::valueForThumbY (range, 53.0f, 104.0f), 100.0f - 53.0f / 104.0f * 100.0f, 1e-4);

    FakeServices services;
    KivFaderComponent fader;
    fader.setRange (0, 100);
    fader.setValue (49.7f, false);
    fader.mouseWheelMove (mouseAt (fader, 40, 5), wheel (0.3f));   // outside the thumb's column
    EXPECT_FLOAT_EQ (fader.getValue(), 49.7f);
    // The wheel cuts the value to a whole number before it steps: 49.7 becomes 49, then 50 upwards
    // or 48 downwards. Rounding first would give 51 and 49.
    fader.mouseWheelMove (mouseAt (fader, 5, 5), wheel (0.3f));
    EXPECT_FLOAT_EQ (fader.getValue(), 50.0f);
    fader.setValue (49.7f, false);
    fader.mouseWheelMove (mouseAt (fader, 5, 5), wheel (-0.3f));
    EXPECT_FLOAT_EQ (fader.getValue(), 48.0f);
}

TEST (KivBarFader, PositionsAndBars)
{
    FakeServices services;
    KivIRFaderComponent fader;
    fader.setRange (0, 100);
    fader.setValue (50);
    // Half of a 261 px travel is 130.5, cut to 130. One pixel is then worth about 0.38, which is
    // why x 141 below still reads 50.
    EXPECT_EQ (fader.getThumb().getX(), 130);

    struct Listener : KivIRFaderComponent::Listener
    {
        void irFaderValueChanged (KivIRFaderComponent* f) override { values.push_back (f->getValue()); }
        std::vector<int> values;
    } listener;
    fader.addListener (&listener);
    fader.mouseDown (mouseAt (fader, 135, 5));
    fader.mouseDrag (mouseAt (fader, 140, 5));
    fader.mouseDrag (mouseAt (fader, 141, 5));   // 50.38 truncated: same value, notified again
    EXPECT_EQ (listener.values, (std::vector<int> { 50, 50 }));
    fader.setValue (10);
    EXPECT_EQ (listener.values.size(), 2u);   // setValue never notifies

    fader.setActive (false);
    // For value 10 the thumb stands at about x 26, so this press falls on it and it is the
    // inactive state that holds the value back.
    fader.mouseDown (mouseAt (fader, 27, 5));
    fader.mouseDrag (mouseAt (fader, 200, 5));
    EXPECT_EQ (fader.getValue(), 10);

    KivSettingVolumeComponent volume;
    volume.setRange (0, 100);
    struct VolumeListener : KivSettingVolumeComponent::Listener
    {
        void volumeValueChanged (KivSettingVolumeComponent*) override { ++calls; }
        int calls = 0;
    } volumeListener;
    volume.addListener (&volumeListener);
    volume.setVolume (30, false);
    EXPECT_EQ (volumeListener.calls, 0);
    // The flag decides about the callback, not a change of value: 30 is already set, yet the
    // listener is called.
    volume.setVolume (30, true);
    EXPECT_EQ (volumeListener.calls, 1);
    EXPECT_EQ (volume.getThumb().getX(), (int) (261 * 0.3f));
}

/*
 * Shows the progress of a counted operation as a bar, a percentage and a count, then changes to a
 * finished view with an OK button. The caller gives the total to start() and calls progressAdd()
 * once per step; the labels and the painted bar are both derived from count and total. When the
 * two are equal, finish() follows after a short delay. No method here resets count or clears
 * finished, so a panel stands for a single run.
 */
#include "KivPresetProgressPanel.h"
#include "link/DelayedCalls.h"
#include "CommonCode.h"
#include "LanguageManager.h"
#include "link/KivMessageManager.h"

namespace
{
int at (int size, double fraction, int offset) { return juce::roundToInt (size * fraction) + offset; }

// The text serves as the translation key, so callers pass it untranslated.
void setUpLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Justification justification)
{
    label.setText (juce::translate (text), juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
}
} // namespace

KivPresetProgressPanel::KivPresetProgressPanel()
{
    auto* services = Singleton<CommonCode>::GetInstancePtr();
    auto& fonts = services::sharedFonts();

    trackPicture = services->getImageFromMemory (trackPictureName);
    // The picture is drawn at half its pixel size, so the full bar is half its width. Without a
    // picture the width is 0 and the fallback below applies.
    barLength = (short) (trackPicture.getWidth() / 2);
    if (barLength <= 0)
        barLength = 256;

    auto titleFont = fonts.bold.withHeight (18.0f).withStyle (juce::Font::bold);
    setUpLabel (importTitle, "Synchronizing To Device", titleFont, juce::Justification::centred);
    setUpLabel (exportTitle, "Synchronizing To Device", titleFont, juce::Justification::centred);
    setUpLabel (finishedLabel, "Finished!", fonts.plain.withHeight (18.0f), juce::Justification::centredLeft);
    setUpLabel (percentageLabel, "0%", fonts.plain.withHeight (16.0f), juce::Justification::centred);
    setUpLabel (countLabel, "1/36", fonts.plain.withHeight (16.0f), juce::Justification::centred);

    finishedMark.setImage (services->getImageFromMemory (finishedPictureName));

    okButton.setImages ("UI_Button_OK_N", "UI_Button_OK_O", "UI_Button_OK_D", services->getCurrentLanguageSuffix());
    okButton.addListener (this);

    // addChildComponent leaves the children hidden; the next loop shows only those of the running
    // view. Both titles are visible until start() picks one.
    for (auto* c : std::initializer_list<juce::Component*> { &importTitle, &finishedLabel, &finishedMark,
                                                           &percentageLabel, &countLabel, &okButton, &exportTitle })
        addChildComponent (c);

    for (auto* c : std::initializer_list<juce::Component*> { &importTitle, &percentageLabel, &countLabel, &exportTitle })
        c->setVisible (true);

    setSize (980, 768);
    juce::KivMessageManager::getInstance()->addListener (this);
    Singleton<LanguageManager>::GetInstancePtr()->addChildLabel (this);
}

KivPresetProgressPanel::~KivPresetProgressPanel()
{
    // Reads the existing pointer instead of calling getInstance(), which could create the bus
    // again during shutdown. The panel must leave both lists here, or they would keep a pointer to
    // a deleted object.
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
    if (auto* languages = Singleton<LanguageManager>::getInstanceWithoutCreating())
        languages->removeChildLabel (this);
}

void KivPresetProgressPanel::start (short newTotal, int type)
{
    importTitle.setVisible (type == importToDevice);
    exportTitle.setVisible (type != importToDevice);
    total = newTotal;
    updateCountText();

    // With nothing to count, no progressAdd() would ever reach the total, so the finished view is
    // shown at once.
    if (total <= 0)
        finish();
}

void KivPresetProgressPanel::updateCountText()
{
    countLabel.setText (juce::String::formatted ("%d/%d", (int) count, (int) total), juce::dontSendNotification);
}

void KivPresetProgressPanel::progressAdd()
{
    ++count;

    // The cast comes before the division, which would otherwise drop the fraction: 9 of 36 gives
    // 25.00%. A total of 0 or less counts as complete and avoids dividing by zero.
    auto percent = total > 0 ? (float) count / (float) total * 100.0f : 100.0f;
    percentageLabel.setText (juce::String::formatted ("%.2f%%", (double) percent), juce::dontSendNotification);
    updateCountText();
    repaint();

    // Equality, not "at least", schedules the completion once even if further steps are reported.
    // The delay leaves time for the full bar and 100.00% to be seen before finish() hides them.
    if (count == total)
    {
        // The panel may be closed before the completion runs.
        juce::Component::SafePointer<KivPresetProgressPanel> safeThis (this);
        juce::KivDelayedCalls::callAfterDelay (100, [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->finish();
        });
    }
}

void KivPresetProgressPanel::finish()
{
    // Makes paint() leave out the bar, whose place the mark and its label take.
    finished = true;
    repaint();
    okButton.setVisible (true);
    finishedMark.setVisible (true);
    finishedLabel.setVisible (true);
    percentageLabel.setVisible (false);
    countLabel.setVisible (false);
}

juce::Rectangle<int> KivPresetProgressPanel::getCardBounds() const
{
    return { at (getWidth(), 0.5, -165), at (getHeight(), 0.5, -100), 330, 200 };
}

juce::Rectangle<int> KivPresetProgressPanel::getBarBounds() const
{
    auto length = total > 0 ? (float) barLength * (float) count / (float) total : (float) barLength;
    // Raises short bars to 10 pixels and stops at the full length. With a length of 256, 9 of 36
    // gives 64, 1 of 36 gives 7.1 and is drawn as 10, and a count beyond the total stays at 256.
    length = juce::jlimit (10.0f, (float) barLength, length);
    return { at (getWidth(), 0.5, -128), at (getHeight(), 0.5, -13), (int) length, 26 };
}

void KivPresetProgressPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));

    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle (getCardBounds().toFloat(), 5.0f);

    if (finished)
        return;

    auto bar = getBarBounds();
    // The track keeps its full width at the bar's origin and is drawn first, so the growing fill
    // covers it from the left.
    if (trackPicture.isValid())
        g.drawImage (trackPicture, juce::Rectangle<int> (bar.getX(), bar.getY(), trackPicture.getWidth() / 2, trackPicture.getHeight() / 2).toFloat());

    g.setColour (juce::Colour (0xff52e6cb));
    g.fillRoundedRectangle (bar.toFloat(), 15.0f);
}

void KivPresetProgressPanel::resized()
{
    auto w = getWidth(), h = getHeight();
    importTitle.setBounds (at (w, 0.5, -130), at (h, 0.4206, -15), 260, 30);
    exportTitle.setBounds (importTitle.getBounds());
    countLabel.setBounds (at (w, 0.5, -55), at (h, 0.4505, -15), 110, 30);
    percentageLabel.setBounds (at (w, 0.5, -55), at (h, 0.5, -15), 110, 30);
    finishedMark.setBounds (at (w, 0.4526, -12), at (h, 0.5006, -12), 25, 25);
    finishedLabel.setBounds (at (w, 0.5296, -55), at (h, 0.5, -15), 110, 30);
    // Unlike the other bounds, this position is fixed: 428 + 62 = 490 is the centre only at a
    // width of 980, so it must change with the panel's size.
    okButton.setBounds (428, 430, 124, 33);
}

// Notifications change nothing here; progress arrives only through progressAdd().
void KivPresetProgressPanel::handleNotification (int, void*, int) {}

void KivPresetProgressPanel::buttonClicked (juce::Button* button)
{
    // The button stays hidden until finish(), so the user cannot close a running operation's panel
    // with it.
    if (button == &okButton)
        Singleton<CommonCode>::GetInstancePtr()->closePopupPanel();
}

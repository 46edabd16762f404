/*
 * Fills the two port boxes from the MIDI backend's device lists and turns a pick in either into
 * opening that port and announcing the change. updateDeviceList stores each list beside the box it
 * fills, and comboBoxChanged later uses the box's item index to find the device in that stored
 * list, so a box and its list have to be refilled together. The panel is larger than its card and
 * paints both the dark veil and the white card itself; a click on it is judged by its position
 * against cardBounds.
 */
#include "MidiDevicePanel.h"
#include "CommonCode.h"
#include "LanguageManager.h"
#include "StandaloneFilterWindow.h"
#include "link/KivMidi.h"
#include "widgets/WidgetServices.h"

namespace
{
/** The text of port `i` in its box: its name, numbered when another port of the list has the
    same name (two units of one model), so that each can be picked. */
juce::String portText (const juce::Array<juce::MidiDeviceInfo>& devices, int i)
{
    // Counts over the whole list, so the numbers follow list order. For the names A, B, A the
    // third entry gets same = 2 and sameBefore = 1, and the texts are "A (1)", "B" and "A (2)".
    int sameBefore = 0, same = 0;
    for (int j = 0; j < devices.size(); ++j)
        if (devices[j].name == devices[i].name)
        {
            ++same;
            if (j < i)
                ++sameBefore;
        }
    return same > 1 ? devices[i].name + " (" + juce::String (sameBefore + 1) + ")" : devices[i].name;
}

void fillBox (juce::ComboBox& box, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& openId)
{
    for (int i = 0; i < devices.size(); ++i)
    {
        // Item ids start at 1 because a ComboBox reserves id 0 for no selection. The item's index
        // stays equal to i, which comboBoxChanged depends on.
        box.addItem (portText (devices, i), i + 1);
        // Matched by identifier, since names can repeat. With no port open, or the open one no
        // longer listed, the box stays without a selection. No notification goes out, or listing
        // the ports would reach comboBoxChanged and open the port again.
        if (openId.isNotEmpty() && devices[i].identifier == openId)
            box.setSelectedId (i + 1, juce::dontSendNotification);
    }
}
} // namespace

MidiDevicePanel::MidiDevicePanel()
{
    juce::KivMessageManager::getInstance()->addListener (this);

    addAndMakeVisible (card);
    card.setBounds (cardBounds());

    // The bounds passed in are those of the text line; the heading's 18 pixels from y 57 become 22
    // pixels from y 55 once expanded.
    auto setUpLabel = [this] (juce::Label& label, const char* key, juce::Rectangle<int> bounds, juce::Font font)
    {
        label.setText (juce::translate (key), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        label.setFont (font);
        // Two pixels more above and below the line: the faces of some languages draw accents and
        // descenders past their font's height, which the label's bounds would cut.
        label.setBounds (bounds.expanded (0, 2));
        addAndMakeVisible (label);
    };
    // The translated texts need the language's face (the plain and bold faces hold Latin only):
    // in English these are the plain and bold fonts themselves.
    const auto language = LanguageManager::GetInstancePtr()->getType();
    setUpLabel (headingLabel, "MIDI Device", { 19, 57, 141, 18 }, LanguageManager::getLabelFont (language, true).withHeight (18.0f));
    setUpLabel (inputLabel, "Input", { 36, 95, 77, 18 }, LanguageManager::getLabelFont (language, false).withHeight (16.0f));
    setUpLabel (outputLabel, "Output", { 36, 133, 77, 18 }, LanguageManager::getLabelFont (language, false).withHeight (16.0f));

    popupLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    popupLook.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    popupLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff42a2c8));
    popupLook.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);

    for (auto* box : { &inputBox, &outputBox })
    {
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        box->addListener (this);
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
        box->setColour (juce::ComboBox::textColourId, juce::Colours::black);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
        box->setColour (juce::ComboBox::buttonColourId, juce::Colours::white);
        box->setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
        box->setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff42a2c8));
        box->setLookAndFeel (&popupLook);
        addAndMakeVisible (box);
    }
    inputBox.setBounds (118, 93, 288, 24);
    outputBox.setBounds (118, 131, 288, 24);

    auto* common = CommonCode::GetInstancePtr();
    setKivImageButtonImages (refreshButton, common->getImageFromMemory ("MidiPanel_Refresh_N_png"),
                             common->getImageFromMemory ("MidiPanel_Refresh_O_png"),
                             common->getImageFromMemory ("MidiPanel_Refresh_D_png"));
    refreshButton.addListener (this);
    addAndMakeVisible (refreshButton);

    // Clicks pass through the card to this panel, whose mouseUp then ignores those inside the
    // card's bounds.
    card.setInterceptsMouseClicks (false, false);
    // The change of size calls resized, which places the refresh button.
    setSize (940, 784);
    updateDeviceList();
}

MidiDevicePanel::~MidiDevicePanel()
{
    // Reads the bus pointer itself instead of asking for the instance, and skips the removal when
    // the bus is already gone.
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
    // popupLook is a member as well, so both boxes let go of it before the members are destroyed.
    inputBox.setLookAndFeel (nullptr);
    outputBox.setLookAndFeel (nullptr);
}

// Each box is emptied before its list is read afresh, and fillBox then selects the open port
// again. Replacing a list without refilling its box would make a later pick open the wrong device.
void MidiDevicePanel::updateDeviceList()
{
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    auto& backend = midiIO->getBackend();

    inputBox.clear (juce::dontSendNotification);   // a refresh chooses nothing
    inputDevices = backend.getInputDevices();
    fillBox (inputBox, inputDevices, midiIO->getInputIdentifier());

    outputBox.clear (juce::dontSendNotification);
    outputDevices = backend.getOutputDevices();
    fillBox (outputBox, outputDevices, midiIO->getOutputIdentifier());
}

void MidiDevicePanel::comboBoxChanged (juce::ComboBox* box)
{
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    const int i = box->getSelectedItemIndex();

    // The index is -1 when nothing is selected; the test against the stored list also keeps the
    // array access in range.
    if (box == &inputBox && i >= 0 && i < inputDevices.size())
    {
        // The port is opened before the change is announced, so that listeners examining the ports
        // find the new one. The flag is true for the input and false for the output.
        midiIO->setMidiInput (inputDevices[i].identifier, nullptr);
        midiIO->sentDeviceChangeEvent (true);
    }
    else if (box == &outputBox && i >= 0 && i < outputDevices.size())
    {
        midiIO->setMidiOutput (outputDevices[i].identifier);
        midiIO->sentDeviceChangeEvent (false);
    }
}

void MidiDevicePanel::buttonClicked (juce::Button* button)
{
    if (button == &refreshButton)
        updateDeviceList();
}

void MidiDevicePanel::mouseUp (const juce::MouseEvent& e)
{
    // The card spans x 8 to 457 and y 40 to 209, as a Rectangle leaves out its right and bottom
    // edges; a release at (458, 100) therefore counts as outside.
    if (cardBounds().contains (e.getPosition()))
        return;

    if (auto* window = CommonCode::GetInstancePtr()->getStandaloneFilterWindow())
        window->closeMidiDevicePanelLater();
}

void MidiDevicePanel::paint (juce::Graphics& g)
{
    // Alpha 0x70 is 112 of 255, so the window beneath stays visible at a little over half
    // strength.
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (cardBounds().toFloat(), 10.0f);
}

void MidiDevicePanel::resized()
{
    refreshButton.setBounds (171, 166, 119, 34);
}

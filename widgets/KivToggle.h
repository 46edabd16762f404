#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/KivListenerList.h"

/** Element types of display-document elements; they decide the widget a page builds. */
enum Element_Type
{
    ELEMENT_TYPE_NONE = 0,
    ELEMENT_TYPE_IMAGE = 1,
    ELEMENT_TYPE_KNOB = 2,
    ELEMENT_TYPE_FADER = 3,
    ELEMENT_TYPE_BUTTON = 4,
    ELEMENT_TYPE_PLIST_BUTTON = 5,
    ELEMENT_TYPE_SWITCH = 6,
    ELEMENT_TYPE_TOGGLE = 7,
    ELEMENT_TYPE_WAH = 8,
    ELEMENT_TYPE_SIDE_KNOB = 9,
    ELEMENT_TYPE_NAM_LABEL = 10,
    ELEMENT_TYPE_HARMONY_LED = 90,
    ELEMENT_TYPE_SEND_RETURN = 91,
    ELEMENT_TYPE_PARA_EQ = 92,
    ELEMENT_TYPE_STUDIO_COMPRESS = 93,
    ELEMENT_TYPE_PEDAL_LIGHTS = 94,
    ELEMENT_TYPE_AMP_TUBE = 95,
    ELEMENT_TYPE_PATCH_LEVEL = 96,
    ELEMENT_TYPE_PATCH_LEVEL_PLUS = 97
};

/** A two-state image button: shows its off or on picture; a click flips the state.
    Message thread only. */
class KivToggle : public juce::ToggleButton
{
public:
    enum DrawType
    {
        DRAW_TYPE_LOOK_AND_FEEL = 1,
        DRAW_TYPE_IMAGE = 2
    };

    /** Told when the mouse enters the toggle. */
    class KivListener
    {
    public:
        virtual ~KivListener() = default;
        virtual void kivToggleMouseEnter (KivToggle* toggle) = 0;
    };

    explicit KivToggle (const juce::String& name = {});
    ~KivToggle() override;

    /** Stores both pictures and sizes the toggle to the current state's picture
        (0 x 0 for a null picture), keeping its position. */
    void setImages (const juce::Image& offImage, const juce::Image& onImage);

    virtual DrawType getDrawType() const { return drawType; }
    virtual void setDrawType (DrawType type) { drawType = type; }
    virtual Element_Type getElementType() const { return elementType; }
    virtual void setElementType (Element_Type type) { elementType = type; }

    void addKivListener (KivListener* listener) { kivListeners.add (listener); }

    void mouseEnter (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    KivListenerList<KivListener> kivListeners;
    juce::Image offImage, onImage;
    juce::Rectangle<int> imageArea;
    DrawType drawType = DRAW_TYPE_LOOK_AND_FEEL;
    Element_Type elementType = ELEMENT_TYPE_NONE;
};

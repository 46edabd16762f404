#pragma once

#include <memory>
#include <vector>
#include "widgets/ThumbTrack.h"
#include "widgets/KivToggleLanguage.h"

/** The multi-thumb patch-level slider shared by the Ostra, OstraPlus, Cindra, BorelPlus and
    Elvar editions: round thumbs on horizontal tracks over a background picture. Each drag
    step stores the thumb's value (0..100) in the model's data mirror and queues it.
    Message thread only. */
class KivMultiPatchLevelComponent : public juce::Component,
                                    public juce::Button::Listener
{
public:
    enum Thumb { MIN_THUMB = 0, MAX_THUMB = 1, MASTER_THUMB = 2 };

    struct LabelSpec
    {
        const char* name;
        const char* textKey;
        int x, y;
    };

    /** One model's layout and CC-table entries. */
    struct Layout
    {
        int deviceId;
        int width, height;
        int numThumbs;
        int thumbYs[3];
        float minThumbX, maxThumbX;
        const char* background;
        int ccEntries[3];     // min, max, master
        int toggleEntry;      // pre/post toggle CC-table entry, or -1 for no toggle
        std::vector<LabelSpec> labels;
    };

    explicit KivMultiPatchLevelComponent (const Layout& layout);
    ~KivMultiPatchLevelComponent() override;

    /** Two thumbs (min, max) of the Ostra models. */
    static Layout twoThumbLayout (int deviceId);
    /** Three thumbs (min, max, master); Cindra's taller layout adds the pre/post toggle. */
    static Layout threeThumbLayout (int deviceId, bool withPrePostToggle);

    void updateMinValue (int value) { updateValue (MIN_THUMB, value); }
    void updateMaxValue (int value) { updateValue (MAX_THUMB, value); }
    void updateMasterValue (int value);

    /** The pre/post toggle, or null on layouts without one. */
    KivToggleLanguage* getPrePostToggle() noexcept { return prePostToggle.get(); }
    juce::ImageComponent& getThumb (int thumb) { return *thumbs[(size_t) thumb]; }

    /** Value 0..100 for a thumb proportion (nearest whole value). */
    static int valueForProportion (float p) { return juce::roundToInt (100.0f * ThumbTrack::clamp01 (p)); }
    /** Tip text of a thumb at a proportion ("50.00", "-12.00"). */
    static juce::String tipText (int thumb, float proportion);

    void buttonClicked (juce::Button*) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

private:
    void updateValue (int thumb, int value);
    void showTip (int thumb);

    const Layout layout;
    ThumbTrack track;
    juce::ImageComponent background;
    std::vector<std::unique_ptr<juce::ImageComponent>> thumbs;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::unique_ptr<KivToggleLanguage> prePostToggle;
};

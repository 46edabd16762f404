// Builds the eighteen documents from the catalogue's lists and the block control table, lays
// out every page and collects the pictures the documents name.
#include "BlockControls.h"
#include "catalogue/ModelCatalogueData.h"
#include "widgets/WidgetArtwork.h"
#include <map>
#include <set>

namespace docgen
{
namespace
{
using lumen::catalogue::ModelLists;

/** Per-model facts: which special pages and editors its panel builds, and the entry and element
    counts of its shipped documents. */
struct ModelTraits
{
    int deviceId;
    const char* filePrefix;
    bool borel;              // bindings are control change numbers; six parameters per block
    bool tubes;              // amp pages carry the tube view
    bool paraEq;             // the parametric EQ page carries the EQ editor
    bool studioCompressor;   // the studio compressor page carries the compressor view
    bool capturePage;        // "NAM"
    bool sendReturnAndVolume;// "SR" and "VOL"
    int patchLevelKind;      // "PL": 96, 97, or 0 for none
    int patchLevelY;         // top of the patch-level editor, in panel coordinates
    bool captureCabinet;     // amp-cabinet entry "NAM"
    int moduleEntries, elements, maxElementsPerEntry;
};

const ModelTraits models[] = {
    // id                  prefix        borel  tubes  paraEq studio nam    sr/vol pl  plY  namCab entries elements max
    { DEVICE_ID_BOREL,     "Borel",      true,  false, false, false, false, false, 96, 295, false, 67,  392, 8 },
    { DEVICE_ID_OSTRA,     "Ostra",      false, true,  true,  true,  true,  true,  0,  0,   true,  109, 748, 13 },
    { DEVICE_ID_OSTRAPLUS, "OstraPlus",  false, true,  true,  true,  true,  true,  0,  0,   true,  115, 792, 13 },
    { DEVICE_ID_ELVAR,     "Elvar",      false, false, false, true,  true,  false, 97, 330, false, 92,  534, 13 },
    { DEVICE_ID_CINDRA,    "Cindra",     false, false, false, false, false, false, 97, 295, false, 71,  416, 13 },
    { DEVICE_ID_BORELPLUS, "BorelPlus",  false, false, false, false, true,  false, 97, 330, true,  79,  468, 13 },
};

const char* categoryTag (Category c)
{
    switch (c)
    {
        case Category::wah: return "WAH";
        case Category::cmp: return "CMP";
        case Category::efx: return "EFX";
        case Category::amp: return "AMP";
        case Category::eq: return "EQ";
        case Category::gate: return "GATE";
        case Category::mod: return "MOD";
        case Category::dly: return "DLY";
        case Category::rvb: return "RVB";
        case Category::cabinet: return "CAB";
        case Category::sendReturn: return "SR";
        case Category::volume:
        default: return "VOL";
    }
}

/** "12. GOLDEN STACK" -> "GOLDEN STACK". */
juce::String displayName (const juce::String& label)
{
    auto dot = label.indexOf (". ");
    return dot > 0 && label.substring (0, dot).containsOnly ("0123456789") ? label.substring (dot + 2) : label;
}

/** Resource-name form of a display name: letters and digits, words joined by '_'. */
juce::String slug (const juce::String& text)
{
    juce::String out;
    bool gap = false;
    for (auto ch : text)
    {
        if (juce::CharacterFunctions::isLetterOrDigit (ch) && ch < 128)
        {
            if (gap && out.isNotEmpty())
                out << "_";
            out << juce::String::charToString (ch);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }
    return out;
}

/** A stable colour for a name (FNV-1a over its bytes). */
float hueFor (const juce::String& text)
{
    juce::uint32 h = 2166136261u;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        h = (h ^ (juce::uint8) *p) * 16777619u;
    return (float) (h % 997u) / 997.0f;
}

// ---- Picture collection ---------------------------------------------------------------------

class Pictures
{
public:
    /** Registers a picture and returns its resource name ("..._png"). A name taken by a
        different drawing gets a letter suffix, so one name always means one picture. */
    juce::String add (PictureSpec pictureSpec)
    {
        auto base = pictureSpec.name;
        for (int attempt = 0;; ++attempt)
        {
            pictureSpec.name = attempt == 0 ? base : base + "_" + juce::String::charToString ((juce::juce_wchar) ('A' + attempt));
            auto it = byName.find (pictureSpec.name);
            if (it == byName.end())
            {
                byName.emplace (pictureSpec.name, list.size());
                list.push_back (pictureSpec);
                return pictureSpec.name + "_png";
            }
            if (list[it->second].sameDrawingAs (pictureSpec))
                return pictureSpec.name + "_png";
        }
    }

    std::vector<PictureSpec> list;

private:
    std::map<juce::String, size_t> byName;
};

PictureSpec picture (juce::String name, int w, int h, PictureKind kind)
{
    PictureSpec p;
    p.name = std::move (name);
    p.width = w;
    p.height = h;
    p.kind = kind;
    return p;
}

// ---- Shared control pictures ----------------------------------------------------------------

constexpr int footSize = 48, lampSize = 16, lampGap = 12;
/** A footswitch that carries its pilot lamp: the lamp, the gap, then the switch. */
constexpr int footLampHeight = lampSize + lampGap + footSize;

struct ControlPictures
{
    juce::String pedalKnob, ampKnob, footOn, footOff, footLampOn, footLampOff, jewelOn, jewelOff, toggleOn, toggleOff,
        fader, faderDisabled, tubePattern, lamp, lampOff, badge;
    int tubeFrames = 8;

    explicit ControlPictures (Pictures& pics)
    {
        auto strip = [&] (const char* name, int style)
        {
            auto p = picture (name, 96 * 12, 96 * 10, PictureKind::knobStrip);
            p.style = style;
            return pics.add (p);
        };
        pedalKnob = strip ("Knob_Pedal", 0);
        ampKnob = strip ("Knob_Amp", 1);

        auto twoState = [&] (const char* name, int w, int h, PictureKind kind, int style, bool on)
        {
            auto p = picture (name, w, h, kind);
            p.style = style;
            p.on = on;
            return pics.add (p);
        };
        footOn = twoState ("Switch_Foot_On", 96, 96, PictureKind::footSwitch, 0, true);
        footOff = twoState ("Switch_Foot_Off", 96, 96, PictureKind::footSwitch, 0, false);
        // The footswitch with its pilot lamp above it, for pedal pages without a lamp of their own.
        footLampOn = twoState ("Switch_Foot_Lamp_On", 96, 2 * footLampHeight, PictureKind::footSwitch, 2, true);
        footLampOff = twoState ("Switch_Foot_Lamp_Off", 96, 2 * footLampHeight, PictureKind::footSwitch, 2, false);
        jewelOn = twoState ("Switch_Jewel_On", 96, 96, PictureKind::footSwitch, 1, true);
        jewelOff = twoState ("Switch_Jewel_Off", 96, 96, PictureKind::footSwitch, 1, false);
        toggleOn = twoState ("Toggle_Mini_On", 48, 80, PictureKind::miniToggle, 0, true);
        toggleOff = twoState ("Toggle_Mini_Off", 48, 80, PictureKind::miniToggle, 0, false);
        // The fader thumbs are the widget library's own (drawn with the widgets' artwork).
        fader = WidgetArtwork::faderThumb;
        faderDisabled = WidgetArtwork::faderThumbDisabled;
        lamp = twoState ("Lamp_Pilot", 32, 32, PictureKind::pilotLamp, 0, true);
        lampOff = twoState ("Lamp_Pilot_Off", 32, 32, PictureKind::pilotLamp, 0, false);
        badge = twoState ("Badge_Maker", 48, 24, PictureKind::pilotLamp, 1, true);

        for (int i = 0; i < tubeFrames; ++i)
        {
            auto p = picture ("Amp_Tube_" + juce::String (i), 48, 96, PictureKind::tubeFrame);
            p.frame = i;
            pics.add (p);
        }
        tubePattern = "Amp_Tube_%d_png";
    }
};

// ---- Page layout ----------------------------------------------------------------------------

constexpr int knobSize = 52, ampKnobSize = 48, toggleW = 24, toggleH = 40, faderHeight = 150;
constexpr int harmonyW = 51, harmonyH = 79, tubeW = 24, tubeH = 48;

/** Size and place of a control on its page, before binding. */
struct Placed
{
    ControlSpec controlSpec;
    juce::Rectangle<int> area;
};

struct PageLayout
{
    int width = 0, height = 0;
    std::vector<Placed> controls;
    juce::Rectangle<int> blockSwitch, lamp, plate, tube;
};

juce::Point<int> controlSize (const ControlSpec& c, bool amp)
{
    switch (c.kind)
    {
        case kindToggle: return { toggleW, toggleH };
        case kindHarmonyLed: return { harmonyW, harmonyH };
        case kindFader: return { 56, faderHeight };
        default: return amp ? juce::Point<int> (ampKnobSize, ampKnobSize) : juce::Point<int> (knobSize, knobSize);
    }
}

/** A stompbox: controls in a grid at the top, the name plate, the pilot lamp and the footswitch. */
PageLayout pedalLayout (const std::vector<ControlSpec>& controls)
{
    PageLayout l;
    const bool faders = ! controls.empty() && controls.front().kind == kindFader;
    const int n = (int) controls.size();
    if (faders)
    {
        const int pitch = 60;
        l.width = n * pitch + 60;
        for (int i = 0; i < n; ++i)
            l.controls.push_back ({ controls[(size_t) i], { 30 + i * pitch + 2, 34, 56, faderHeight } });
        l.plate = { 24, 34 + faderHeight + 16, l.width - 48, 44 };
    }
    else
    {
        const int cols = n <= 3 ? juce::jmax (1, n) : n == 4 ? 2 : n <= 6 ? 3 : 4;
        const int rows = (n + cols - 1) / cols;
        const int cellW = 78, cellH = 80;
        l.width = juce::jmax (196, cols * cellW + 56);
        const int left = (l.width - cols * cellW) / 2;
        for (int i = 0; i < n; ++i)
        {
            const auto size = controlSize (controls[(size_t) i], false);
            const int cx = left + (i % cols) * cellW + cellW / 2;
            const int cy = 30 + (i / cols) * cellH + cellH / 2;
            l.controls.push_back ({ controls[(size_t) i], { cx - size.x / 2, cy - size.y / 2, size.x, size.y } });
        }
        l.plate = { 22, 30 + rows * cellH + 10, l.width - 44, 44 };
    }
    l.lamp = { l.width / 2 - lampSize / 2, l.plate.getBottom() + 10, lampSize, lampSize };
    l.blockSwitch = { l.width / 2 - footSize / 2, l.lamp.getBottom() + lampGap, footSize, footSize };
    l.height = l.blockSwitch.getBottom() + 26;
    return l;
}

/** An amp's control strip: name plate at the left, the tube, a row of knobs, the power jewel. */
PageLayout ampLayout (const std::vector<ControlSpec>& controls, bool tube)
{
    PageLayout l;
    l.width = 669;
    l.height = 132;
    l.plate = { 16, 44, 150, 44 };
    if (tube)
        l.tube = { 178, 42, tubeW, tubeH };
    const int first = 214, last = l.width - 72;
    const int n = (int) controls.size();
    const int pitch = juce::jmin (66, (last - first) / juce::jmax (1, n));
    for (int i = 0; i < n; ++i)
    {
        const auto size = controlSize (controls[(size_t) i], true);
        const int cx = first + i * pitch + pitch / 2;
        l.controls.push_back ({ controls[(size_t) i], { cx - size.x / 2, 66 - size.y / 2, size.x, size.y } });
    }
    l.blockSwitch = { l.width - 62, 42, footSize, footSize };
    l.lamp = { l.width - 46, l.blockSwitch.getY() - lampGap - lampSize, lampSize, lampSize };
    return l;
}

// ---- Building one model ---------------------------------------------------------------------

class ModelBuilder
{
public:
    ModelBuilder (const ModelTraits& t, Pictures& p, const ControlPictures& cp)
        : traits (t), pics (p), controls (cp), lists (lumen::catalogue::listsForDevice (t.deviceId))
    {
        docs.deviceId = t.deviceId;
        docs.filePrefix = t.filePrefix;
        docs.ccNumbersAreBindings = t.borel;
        docs.writeExtendedCabinetKeys = ! t.borel;
    }

    ModelDocuments build()
    {
        addBlockPages();
        addSpecialPages();
        padElements();
        putLampsInSwitches();
        addMicrophones();
        addAmpsAndCabinets();
        return docs;
    }

private:
    int binding (int block, int parameter) const
    {
        return traits.borel ? 11 + 6 * (block - 1) + parameter : parameter;
    }

    int switchBinding (int block) const { return traits.borel ? block : 50 + block; }

    Element blockSwitch (int block, juce::Rectangle<int> area, bool amp) const
    {
        Element e;
        e.type = kindSwitch;
        e.x = area.getX(), e.y = area.getY(), e.width = area.getWidth(), e.height = area.getHeight();
        e.image1 = amp ? controls.jewelOn : controls.footOn;
        e.image2 = amp ? controls.jewelOff : controls.footOff;
        e.midiCC = switchBinding (block);
        return e;
    }

    Element controlElement (const Placed& c, int block, bool amp) const
    {
        Element e;
        e.type = c.controlSpec.kind;
        e.x = c.area.getX(), e.y = c.area.getY(), e.width = c.area.getWidth(), e.height = c.area.getHeight();
        e.languageKey = c.controlSpec.languageKey;
        e.midiCC = binding (block, c.controlSpec.parameter);
        switch (c.controlSpec.kind)
        {
            case kindKnob:
                e.image1 = amp ? controls.ampKnob : controls.pedalKnob;
                e.startAngle = 30.0f, e.endAngle = 330.0f;
                e.parameter1 = c.controlSpec.minimum, e.parameter2 = c.controlSpec.maximum, e.parameter3 = c.controlSpec.defaultValue;
                break;
            case kindToggle:
                e.image1 = controls.toggleOn, e.image2 = controls.toggleOff;
                e.parameter1 = 0.0, e.parameter2 = 1.0, e.parameter3 = 0.0;
                break;
            case kindFader:
                e.image1 = controls.fader, e.image2 = controls.faderDisabled;
                e.parameter1 = c.controlSpec.minimum, e.parameter2 = c.controlSpec.maximum, e.parameter3 = c.controlSpec.defaultValue;
                break;
            case kindHarmonyLed:
            default:
                e.languageKey = {};
                break;
        }
        return e;
    }

    std::vector<Socket> socketsOf (const PageLayout& l, bool withSwitch) const
    {
        std::vector<Socket> s;
        for (auto& c : l.controls)
            s.push_back ({ c.controlSpec.kind, c.area });
        if (withSwitch)
            s.push_back ({ kindSwitch, l.blockSwitch });
        if (! l.tube.isEmpty())
            s.push_back ({ kindAmpTube, l.tube });
        s.push_back ({ 0, l.plate });
        return s;
    }

    juce::String iconFor (Category c, const juce::String& name, int style)
    {
        const bool amp = c == Category::amp, wah = c == Category::wah;
        // Shown at 1/2.5 standing on the chain line: the amp stack is wider than a pedal and the
        // wah a little taller, but all three stay about a pedal's height (65 px on the panel).
        auto p = picture ("Icon_" + juce::String (categoryTag (c)) + "_" + slug (name), amp ? 140 : wah ? 100 : 112,
                          wah ? 170 : 164, PictureKind::chainIcon);
        p.category = c;
        p.style = style;
        p.hue = hueFor (name);
        p.label = name;
        return pics.add (p);
    }

    /** The page of one block model. `block` is the slot it is shown in (bindings), `controlsOf`
        the category whose controls the model has. */
    void addModelPage (const juce::String& label, int block, Category controlsOf)
    {
        const auto name = displayName (label);
        auto style = pageStyleFor (controlsOf, name);
        const int paramLimit = parameterCount (traits.deviceId, block);
        std::vector<ControlSpec> specs;
        for (auto& c : style.controls)
            if (c.parameter < paramLimit)
                specs.push_back (c);

        const bool editor = (style.editor == Editor::paraEq && traits.paraEq)
                         || (style.editor == Editor::studioCompressor && traits.studioCompressor);
        ModuleEntry entry;
        entry.name = label;
        entry.block = block;
        const auto tag = juce::String (categoryTag (controlsOf));

        if (controlsOf == Category::amp)
        {
            auto layout = ampLayout (specs, traits.tubes);
            auto p = picture ("Page_AMP_" + slug (name), layout.width * 2, layout.height * 2, PictureKind::ampPage);
            p.category = Category::amp;
            p.style = style.enclosure;
            p.hue = hueFor (name);
            p.label = name;
            p.sockets = socketsOf (layout, true);
            entry.image = pics.add (p);
            entry.pointType = 2, entry.x = 0.5f, entry.y = 0.278f;
            for (auto& c : layout.controls)
                entry.elements.push_back (controlElement (c, block, true));
            if (traits.tubes)
            {
                Element tube;
                tube.type = kindAmpTube;
                tube.x = layout.tube.getX(), tube.y = layout.tube.getY();
                tube.width = tubeW, tube.height = tubeH;
                tube.image1 = controls.tubePattern;
                tube.parameter1 = controls.tubeFrames;
                tube.midiCC = binding (block, 0);   // glows with the gain
                entry.elements.push_back (tube);
            }
            entry.elements.push_back (blockSwitch (block, layout.blockSwitch, true));
            lamps[entry.name] = layout.lamp;
        }
        else if (editor)
        {
            // A rack unit that frames the editor; the editor sits in panel coordinates.
            const int w = 620, h = 440;
            const bool eq = style.editor == Editor::paraEq;
            PageLayout layout;
            layout.width = w, layout.height = h;
            layout.blockSwitch = { w - 64, h - 60, footSize, footSize };
            layout.plate = { 20, h - 56, 240, 40 };
            layout.lamp = { w - 100, h - 44, lampSize, lampSize };
            auto p = picture ("Page_" + tag + "_" + slug (name) + "_Rack", w * 2, h * 2, PictureKind::rackPage);
            p.category = controlsOf;
            p.style = eq ? 0 : 1;
            p.hue = hueFor (name);
            p.label = name;
            p.sockets = socketsOf (layout, true);
            entry.image = pics.add (p);
            Element view;
            view.type = eq ? kindParaEq : kindStudioCompress;
            const int viewW = eq ? 580 : 390, viewH = eq ? 300 : 407;
            const int pageLeft = panelWidth / 2 - w / 2, pageTop = juce::roundToInt (panelHeight * 0.65f) - h / 2;
            view.x = pageLeft + (w - viewW) / 2;
            view.y = pageTop + (eq ? 46 : 14);
            view.width = viewW, view.height = viewH;
            entry.elements.push_back (view);
            entry.elements.push_back (blockSwitch (block, layout.blockSwitch, false));
            lamps[entry.name] = layout.lamp;
        }
        else
        {
            auto layout = pedalLayout (specs);
            auto p = picture ("Page_" + tag + "_" + slug (name), layout.width * 2, layout.height * 2, PictureKind::pedalPage);
            p.category = controlsOf;
            p.style = style.enclosure;
            p.hue = hueFor (name);
            p.label = name;
            p.sockets = socketsOf (layout, true);
            entry.image = pics.add (p);
            for (auto& c : layout.controls)
                entry.elements.push_back (controlElement (c, block, false));
            entry.elements.push_back (blockSwitch (block, layout.blockSwitch, false));
            lamps[entry.name] = layout.lamp;
            pedalPages.insert (entry.name);
            // Below the plate's right end, clear of the name (centred, so a long one reaches
            // the plate's edges) and of the pilot lamp in the middle.
            badges[entry.name] = { layout.plate.getRight() - 24, layout.plate.getBottom() + 8, 24, 12 };
        }
        entry.icon = iconFor (controlsOf, name, style.enclosure);
        docs.modules.push_back (std::move (entry));
    }

    void addList (const juce::StringArray& list, int block, Category controlsOf)
    {
        for (auto& label : list)
        {
            if (label.isEmpty() || label == "BYPASS" || label == "USER" || label == "COLLECTION" || seen.count (label) != 0)
                continue;
            seen.insert (label);
            addModelPage (label, block, controlsOf);
        }
    }

    void addBlockPages()
    {
        addList (lists.wah, 0, Category::wah);
        addList (lists.cmp, 1, Category::cmp);
        addList (lists.efx, 2, Category::efx);
        addList (lists.efxForCmp, 1, Category::efx);
        addList (lists.efxForMod, 6, Category::efx);
        addList (lists.amp, 3, Category::amp);
        addList (lists.eq, 4, Category::eq);
        addList (lists.gate, 5, Category::gate);
        addList (lists.mod, 6, Category::mod);
        addList (lists.modForEfx, 2, Category::mod);
        addList (lists.dly, 7, Category::dly);
        addList (lists.dlyForRvb, 8, Category::dly);
        addList (lists.rvb, 8, Category::rvb);

        // Borel's devices answer with one amp model more than its list names; its page is kept
        // so that model shows when the device reports it.
        if (traits.borel)
            for (auto& label : lumen::catalogue::listsForDevice (DEVICE_ID_BORELPLUS).amp)
                if (label.startsWith ("28. "))
                    extraAmp = label, addModelPage (label, 3, Category::amp);
    }

    void addSpecialPages()
    {
        if (traits.capturePage)
        {
            std::vector<ControlSpec> specs = { { "AMP_GAIN", 0 }, { "AMP_BASS", 1 }, { "AMP_MIDDLE", 2 }, { "AMP_TREB", 3 }, { "AMP_MASTER", 4 } };
            auto layout = ampLayout (specs, false);
            auto p = picture ("Page_AMP_NAM", layout.width * 2, layout.height * 2, PictureKind::ampPage);
            p.category = Category::amp;
            p.style = 5;
            p.hue = 0.55f;
            p.sockets = socketsOf (layout, true);
            ModuleEntry entry;
            entry.name = "NAM";
            entry.block = 3;
            entry.image = pics.add (p);
            entry.icon = iconFor (Category::amp, "NAM", 5);
            entry.pointType = 2, entry.x = 0.5f, entry.y = 0.278f;
            for (auto& c : layout.controls)
                entry.elements.push_back (controlElement (c, 3, true));
            entry.elements.push_back (blockSwitch (3, layout.blockSwitch, true));
            Element label;
            label.type = kindNamLabel;
            label.x = layout.plate.getX(), label.y = layout.plate.getY();
            label.width = layout.plate.getWidth(), label.height = layout.plate.getHeight();
            label.parameter1 = 18.0;
            entry.elements.push_back (label);   // last: pages of models that are no capture stop here
            docs.modules.push_back (std::move (entry));
        }

        auto editorPage = [&] (const char* name, int block, int kind, int x, int y)
        {
            ModuleEntry entry;
            entry.name = name;
            entry.block = block;
            entry.pointType = 1, entry.x = 0.5f, entry.y = 0.65f;
            Element e;
            e.type = kind;
            e.x = x, e.y = y;
            e.midiCC = traits.borel ? 74 : 50 + block;
            entry.elements.push_back (e);
            docs.modules.push_back (std::move (entry));
        };
        if (traits.sendReturnAndVolume)
        {
            editorPage ("SR", 10, kindSendReturn, 155, 210);
            editorPage ("VOL", 11, kindPatchLevel, 120, 350);
        }
        if (traits.patchLevelKind != 0)
            editorPage ("PL", 10, traits.patchLevelKind, traits.borel ? 130 : 85, traits.patchLevelY);
    }

    /** Brings the element count to the model's shipped total with decorations: pilot lamps on
        the pedal pages, then on the amp pages, then maker's badges on the pedal pages. */
    void padElements()
    {
        int total = 0;
        for (auto& m : docs.modules)
            total += (int) m.elements.size();
        for (int pass = 0; pass < 3 && total < traits.elements; ++pass)
        {
            auto& places = pass == 2 ? badges : lamps;
            for (auto& m : docs.modules)
            {
                if (total >= traits.elements)
                    break;
                const bool amp = m.block == 3;
                if ((pass == 1) != amp || places.count (m.name) == 0 || (int) m.elements.size() >= traits.maxElementsPerEntry)
                    continue;
                const auto area = places[m.name];
                Element e;
                e.type = kindImage;
                e.x = area.getX(), e.y = area.getY(), e.width = area.getWidth(), e.height = area.getHeight();
                e.image1 = pass == 2 ? controls.badge : controls.lamp;
                if (pass != 2)
                    e.image2 = controls.lampOff;   // a lamp shows its block's state: lit, else dark
                m.elements.insert (m.elements.begin(), e);   // under the controls
                places.erase (m.name);
                ++total;
            }
        }
        jassert (total == traits.elements && (int) docs.modules.size() == traits.moduleEntries);
    }

    /** A pedal page the element count leaves without a lamp of its own carries it in its
        footswitch: the switch element reaches up over the lamp's place and shows the lamp with
        the ring, lit or dark with the block. The count stays, and no two elements overlap. */
    void putLampsInSwitches()
    {
        for (auto& m : docs.modules)
        {
            if (pedalPages.count (m.name) == 0 || lamps.count (m.name) == 0)
                continue;
            const auto lamp = lamps[m.name];
            for (auto& e : m.elements)
            {
                if (e.type != kindSwitch)
                    continue;
                jassert (e.y == lamp.getBottom() + lampGap && e.height == footSize);
                e.y = lamp.getY();
                e.height = footLampHeight;
                e.image1 = controls.footLampOn;
                e.image2 = controls.footLampOff;
            }
        }
    }

    void addMicrophones()
    {
        for (auto& label : lists.mic)
        {
            const auto name = displayName (label);
            auto p = picture ("Mic_" + slug (name), 120, 240, PictureKind::microphone);
            p.category = Category::cabinet;
            p.style = microphoneStyleFor (name);
            p.hue = hueFor (name);
            p.label = name;
            MicEntry m;
            m.name = label;
            m.image = pics.add (p);
            m.points = { { 0, 0 }, { 0, 0 }, { 0, 0 } };
            docs.mics.push_back (m);
        }
    }

    // The cabinet view of a 734-px editing panel. Borel's panel sets its microphone stand under
    // the cabinet it shows, so its cabinets stand in one column (centre 0.72) and a combo or a
    // head standing apart at 0.42 ends before the widest cabinet (240 px) begins.
    //
    // The other models' stand is fixed (its left edge at 288 px), and the microphone (60 px
    // wide) stands 93, 122 or 150 px into it at its EDGE, MIDDLE and CENTER places, so centred at
    // 411, 440 or 468 px. The cabinet stands so that its speaker nearest the microphone is
    // centred at 454 px, between the MIDDLE and CENTER places: CENTER then faces the speaker's
    // middle and EDGE still stands on the cabinet of the smallest speakers. The cabinet numbered
    // 2, whose microphone places lie 60 px further right, stands 60 px further right. Their amps
    // stand at 0.32, where the widest combo (192 px at scale 0.8) and a lone head (220 px) end
    // before the widest placed cabinet begins (354 px).
    static constexpr float panelWidth = 734.0f, speakerCentreX = 454.0f, cabinetTwoShift = 60.0f;

    float ampCentreX() const { return traits.borel ? 0.42f : 0.32f; }

    /** The centre of a cabinet picture's left speaker (the one the microphone faces) from the
        picture's centre, in shown pixels; as the artwork lays out the speakers: the grille is
        the picture less 15 px a side, split into equal columns, and a radio's grille is the
        left 60 % of its face. */
    static float speakerOffsetX (SpeakerLayout layout, int width)
    {
        switch (layout)
        {
            case SpeakerLayout::s2x10:
            case SpeakerLayout::s2x12:
            case SpeakerLayout::s4x10:
            case SpeakerLayout::s4x12:
            case SpeakerLayout::s8x10: return -(float) (width - 30) / 4.0f;
            case SpeakerLayout::radio: return -0.2f * (float) (width - 26);
            default: return 0.0f;
        }
    }

    /** The display-list name of the cabinet numbered 2 (list row 2, or the row that the model's
        display order maps to it). */
    juce::String cabinetNumberTwo() const
    {
        const int row = lists.cabinetOrder.isEmpty() ? 2 : lists.cabinetOrder.indexOf (2);
        return row >= 0 && row < lists.cabinet.size() ? lists.cabinet[row] : juce::String();
    }

    void addAmp (const juce::String& label)
    {
        const auto name = displayName (label);
        const auto family = ampFamilyFor (name);
        AmpCabinetEntry e;
        e.name = label;
        e.scale = 0.8f, e.x = ampCentreX(), e.y = 0.855f, e.xHeadBack = ampCentreX(), e.yHeadBack = 0.855f;
        e.showMic = 1;
        if (family == AmpFamily::clean || family == AmpFamily::crunch || family == AmpFamily::acoustic)
        {
            auto p = picture ("Amp_" + slug (name), 480, 380, PictureKind::comboAmp);
            p.category = Category::amp;
            p.style = (int) family;
            p.hue = hueFor (name);
            p.label = name;
            e.image = pics.add (p);
        }
        else
        {
            auto p = picture ("Head_" + slug (name), 440, 140, PictureKind::ampHead);
            p.category = Category::amp;
            p.style = (int) family;
            p.hue = hueFor (name);
            p.label = name;
            e.imageHead = pics.add (p);
        }
        docs.ampCabinets.push_back (e);
    }

    static juce::Point<int> cabinetSize (SpeakerLayout s)
    {
        switch (s)
        {
            case SpeakerLayout::s1x6:
            case SpeakerLayout::s1x8: return { 120, 120 };
            case SpeakerLayout::s1x10: return { 150, 140 };
            case SpeakerLayout::s1x12: return { 170, 160 };
            case SpeakerLayout::s2x10: return { 190, 150 };
            case SpeakerLayout::s2x12: return { 240, 160 };
            case SpeakerLayout::s4x10: return { 200, 230 };
            case SpeakerLayout::s8x10: return { 200, 300 };
            case SpeakerLayout::s1x15: return { 170, 190 };
            case SpeakerLayout::s2x15: return { 190, 280 };
            case SpeakerLayout::s1x18: return { 200, 220 };
            case SpeakerLayout::acoustic: return { 150, 180 };
            case SpeakerLayout::radio: return { 160, 110 };
            case SpeakerLayout::s4x12:
            default: return { 240, 240 };
        }
    }

    void addCabinet (const juce::String& label, PictureKind kind, int style, bool speaker)
    {
        const auto name = displayName (label);
        const auto layout = speaker ? speakerLayoutFor (name) : SpeakerLayout::s4x12;
        const auto size = speaker ? cabinetSize (layout) : juce::Point<int> (200, 200);
        auto p = picture ("Cab_" + slug (name), size.x * 2, size.y * 2, kind);
        p.category = Category::cabinet;
        p.style = speaker ? (int) layout : style;
        p.hue = hueFor (name);
        p.label = speaker ? name : juce::String();
        AmpCabinetEntry e;
        e.name = label;
        e.image = pics.add (p);
        e.scale = 1.0f, e.x = 0.72f, e.y = 0.93f, e.xHeadBack = 0.5f, e.yHeadBack = 0.855f;
        if (speaker && ! traits.borel)
        {
            const float speakerX = speakerCentreX + (label == cabinetNumberTwo() ? cabinetTwoShift : 0.0f);
            e.x = (speakerX - speakerOffsetX (layout, size.x)) / panelWidth;
        }
        e.showMic = speaker ? 1 : 0;
        // Heads stand on the wide cabinets; next to the small ones.
        if (size.x >= 190 && size.y >= 150 && layout != SpeakerLayout::radio)
        {
            e.yHead = -70.0f;
            e.xHead = (float) (size.x - 220) / 2.0f;
            if (size.x < 220)
            {
                e.smallHead = size.x < 200 ? 0.4f : 0.45f;
                e.xHead = (float) (size.x - 220) / 2.0f;
                e.yHead = -70.0f;
            }
        }
        docs.ampCabinets.push_back (e);
    }

    void addAmpsAndCabinets()
    {
        for (auto& label : lists.amp)
            if (label.isNotEmpty() && label != "BYPASS")
                addAmp (label);
        if (extraAmp.isNotEmpty())
            addAmp (extraAmp);

        for (auto& label : lists.cabinet)
        {
            if (label.isEmpty() || label == "BYPASS")
                continue;
            if (label == "USER" || label == "COLLECTION")
                addCabinet (label, PictureKind::irCabinet, label == "USER" ? 0 : 1, false);
            else
                addCabinet (label, PictureKind::cabinet, 0, true);
        }
        if (traits.borel)
            for (auto* builtIn : lumen::catalogue::borelBuiltInIrNames)
                addCabinet (builtIn, PictureKind::cabinet, 0, true);

        if (traits.captureCabinet)
        {
            auto p = picture ("Head_NAM", 440, 140, PictureKind::ampHead);
            p.category = Category::amp;
            p.style = 5;
            p.hue = 0.55f;
            AmpCabinetEntry e;
            e.name = "NAM";
            e.imageHead = pics.add (p);
            e.scale = 0.8f, e.x = ampCentreX(), e.y = 0.855f, e.xHeadBack = ampCentreX(), e.yHeadBack = 0.855f;
            e.showMic = 0;
            docs.ampCabinets.push_back (e);
        }
    }

    const ModelTraits& traits;
    Pictures& pics;
    const ControlPictures& controls;
    ModelLists lists;
    ModelDocuments docs;
    std::set<juce::String> seen, pedalPages;
    std::map<juce::String, juce::Rectangle<int>> lamps, badges;
    juce::String extraAmp;
};

struct Built
{
    std::vector<ModelDocuments> documents;
    std::vector<PictureSpec> pictures;
};

const Built& built()
{
    static const Built result = []
    {
        Built b;
        Pictures pics;
        ControlPictures controls (pics);
        for (auto& t : models)
            b.documents.push_back (ModelBuilder (t, pics, controls).build());
        b.pictures = pics.list;
        return b;
    }();
    return result;
}
} // namespace

bool PictureSpec::sameDrawingAs (const PictureSpec& o) const
{
    if (width != o.width || height != o.height || kind != o.kind || category != o.category || style != o.style
        || hue != o.hue || on != o.on || frame != o.frame || label != o.label || sockets.size() != o.sockets.size())
        return false;
    for (size_t i = 0; i < sockets.size(); ++i)
        if (sockets[i].kind != o.sockets[i].kind || sockets[i].area != o.sockets[i].area)
            return false;
    return true;
}

int parameterCount (int deviceId, int block)
{
    if (deviceId == DEVICE_ID_BOREL)
        return block >= 1 && block <= 8 ? 6 : 0;
    static const int counts[] = { 2, 4, 6, 8, 12, 4, 6, 8, 4, 6 };   // blocks 0..9
    if (block >= 0 && block < (int) std::size (counts))
        return counts[block];
    if (block == 10)
        return deviceId == DEVICE_ID_OSTRA || deviceId == DEVICE_ID_OSTRAPLUS ? 3 : deviceId == DEVICE_ID_ELVAR ? 2 : 4;
    if (block == 11)
        return deviceId == DEVICE_ID_OSTRA || deviceId == DEVICE_ID_OSTRAPLUS ? 2 : 0;
    return 0;
}

const std::vector<ModelDocuments>& allDocuments() { return built().documents; }
const std::vector<PictureSpec>& artworkList() { return built().pictures; }
} // namespace docgen

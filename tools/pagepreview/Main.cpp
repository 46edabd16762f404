// lumen_pagepreview --out <folder>
//
// Renders, for each model, three block pages from the embedded display documents into
// <folder>/<Model>_pages.png: the amp page with the cabinet view, and two other blocks' pages
// laid over it on the shade, each in a 734 x 735 editing-panel frame. Controls are drawn from
// their pictures at their default values; the program's own editors (EQ, compressor,
// send/return, patch level, harmony display) are outlined at their own size.
#include "DisplayConfig.h"
#include "catalogue/BinaryData.h"
#include "catalogue/ModelCatalogueData.h"
#include <iostream>

namespace
{
constexpr int W = 734, H = 735;

// An unknown name gives a null image instead of failing, so callers that compute from the
// picture's size test isValid first. ImageCache keeps decoded pictures for a while, so the three
// panels of a sheet need not decode the same data again.
juce::Image picture (const juce::String& resourceName)
{
    int size = 0;
    auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// Pictures are shown at half their pixel size. The integer division drops an odd pixel: 101 wide
// becomes 50.
juce::Rectangle<int> half (const juce::Image& img) { return { img.getWidth() / 2, img.getHeight() / 2 }; }

// The page's x and y are fractions of the frame. Point type 1 centres the picture on that point;
// otherwise the point is the middle of its top edge. With x = 0.5 and a picture 400 pixels wide, X
// is 367, the shown width 200 and the left edge 267.
juce::Rectangle<int> pagePictureArea (const ImageDisplayConfig& page, const juce::Image& img)
{
    auto r = half (img);
    const int X = juce::roundToInt ((float) W * page.x), Y = juce::roundToInt ((float) H * page.y);
    return page.pointType == 1 ? r.withCentre ({ X, Y }) : r.withPosition (X - r.getWidth() / 2, Y);
}

// Sizes only; the position stays at 0, 0 until drawElement moves the rectangle. An unlisted type
// gets an empty rectangle, which leaves nothing to outline.
juce::Rectangle<int> ownSize (int type)
{
    switch (type)
    {
        case 90: return { 51, 79 };
        case 91: return { 426, 355 };
        case 92: return { 580, 300 };
        case 93: return { 390, 407 };
        case 96: return { 500, 247 };
        case 97: return { 569, 305 };
        default: return {};
    }
}

// The origin is the top-left corner of the page picture, and element coordinates count from there,
// except for the editor types that the default case places in panel coordinates.
void drawElement (juce::Graphics& g, const ElementDisplayConfig& e, juce::Point<int> origin)
{
    auto area = juce::Rectangle<int> (e.elementX, e.elementY, e.elementWidth, e.elementHeight) + origin;
    const auto img1 = picture (e.elementImage1);
    switch (e.elementType)
    {
        case 1: g.drawImage (img1, area.toFloat(), juce::RectanglePlacement::centred); break;
        case 2:
        {
            // Without a picture the cell size would be zero, so the knob is left out.
            if (! img1.isValid())
                break;
            const double span = e.parameter2 - e.parameter1;
            // Default value as a proportion of the range, with negative defaults raised to 0
            // first. An empty or reversed range gives 0, which avoids dividing by zero.
            const double p = span > 0 ? (juce::jmax (0.0, e.parameter3) - e.parameter1) / span : 0.0;
            // The sheet holds one frame for every 3 degrees, in rows of 12 square cells. Angles 30
            // to 330 at p = 0.5 give 10 + 50 = frame 60, which is column 0 of row 5.
            const int frame = (int) std::ceil (e.elementStartAngle / 3.0f) + (int) std::ceil ((e.elementEndAngle - e.elementStartAngle) / 3.0f * p);
            const int cell = img1.getWidth() / 12;
            g.drawImage (img1, area.getX(), area.getY(), area.getWidth(), area.getHeight(), (frame % 12) * cell, (frame / 12) * cell, cell, cell);
            break;
        }
        case 3:
        {
            // Thumb at its pixel width's left, travelling down the element's height.
            const auto thumb = half (img1);
            // The divisor is held at 1 or more, so an empty range cannot divide by zero.
            const double p = (e.parameter3 - e.parameter1) / juce::jmax (1.0, e.parameter2 - e.parameter1);
            // The proportion is inverted because y grows downwards. For an element 100 high with a
            // thumb 20 high, p = 0.25 puts the thumb 60 pixels below the top.
            const int y = area.getY() + (int) ((1.0 - p) * (e.elementHeight - thumb.getHeight()));
            g.drawImage (img1, thumb.withPosition (area.getX(), y).toFloat());
            break;
        }
        // Type 6 shows the first picture and type 7 the second. Both are stretched over the whole
        // area, while type 1 keeps its proportions.
        case 6:
        case 7: g.drawImage (e.elementType == 6 ? img1 : picture (e.elementImage2), area.toFloat()); break;
        case 10:
            g.setColour (juce::Colours::white);
            // For this type parameter1 is a font size, not the start of a range: 16 gives a
            // 14-point-high bold text.
            g.setFont (juce::Font ((float) e.parameter1 - 2.0f, juce::Font::bold));
            g.drawText ("CAPTURE 1", area, juce::Justification::centred);
            break;
        case 95:
        {
            // The image name is a format pattern, filled in here with frame number 4. The frame is
            // drawn at half its pixel size, so the element's width and height are not used.
            const auto frame = picture (juce::String::formatted (e.elementImage1, 4));
            g.drawImage (frame, half (frame).withPosition (area.getPosition()).toFloat());
            break;
        }
        default:
        {
            // These editors are positioned from the panel's corner, so the page origin must not be
            // added. Type 91 has a fixed place, and the remaining types follow the page picture.
            const bool panelPlaced = e.elementType == 92 || e.elementType == 93 || e.elementType >= 96;
            auto r = ownSize (e.elementType).withPosition (panelPlaced ? juce::Point<int> (e.elementX, e.elementY)
                                                         : e.elementType == 91 ? juce::Point<int> (155, 210) : area.getPosition());
            g.setColour (juce::Colour (0x5581ecc0));
            g.fillRect (r);
            // Back to an opaque colour for the frame and text. It also keeps later pictures
            // opaque, since they are drawn with the current colour's alpha.
            g.setColour (juce::Colour (0xff81ecc0));
            g.drawRect (r, 2);
            g.drawText ("editor " + juce::String (e.elementType), r, juce::Justification::centred);
            break;
        }
    }
}

void drawPage (juce::Graphics& g, const ImageDisplayConfig& page)
{
    const auto img = picture (page.image);
    const auto area = pagePictureArea (page, img);
    g.drawImage (img, area.toFloat());
    // Elements are painted in document order, so a later one covers an earlier one where they
    // overlap.
    for (auto& e : page.elements)
        drawElement (g, *e, area.getPosition());
}

/** The cabinet view: the cabinet at its point, the amp beside it or its head on top. */
void drawCabinetView (juce::Graphics& g, const DisplayMap<AmpCabinetDisplayConfig>& cabs, const juce::String& ampName,
                      const juce::String& cabinetName, const DisplayMap<MicDisplayConfig>& mics, const juce::String& micName)
{
    // Anchors a scaled picture by the middle of its bottom edge. A 400 x 600 picture at scale 0.5
    // becomes 100 x 150; with x = 0.5 and y = 0.8 its left edge is 367 - 50 = 317 and its top 588
    // - 150 = 438.
    auto place = [&] (const AmpCabinetDisplayConfig& r, const juce::Image& img)
    {
        const auto w = (int) ((float) (img.getWidth() / 2) * r.scale), h = (int) (r.scale * (float) (img.getHeight() / 2));
        return juce::Rectangle<int> (juce::roundToInt ((float) W * r.x) - w / 2, juce::roundToInt ((float) H * r.y) - h, w, h);
    };
    juce::Rectangle<int> cabArea;
    const auto* cab = cabs.find (cabinetName);
    if (cab != nullptr)
    {
        const auto img = picture (cab->image);
        cabArea = place (*cab, img);
        g.drawImage (img, cabArea.toFloat());
    }
    if (const auto* amp = cabs.find (ampName))
    {
        const auto head = picture (amp->imageHead);
        // A head goes on the cabinet only if the cabinet gives a non-zero yHead. Otherwise it
        // stands at its own point, and an amp with no head picture is drawn whole.
        if (head.isValid() && cab != nullptr && cab->yHead != 0.0f)
        {
            auto r = half (head);
            // smallHead scales the full pixel size, so 0.5 equals the normal half size.
            if (cab->smallHead != 0.0f)
                r = { (int) ((float) head.getWidth() * cab->smallHead), (int) ((float) head.getHeight() * cab->smallHead) };
            // Keeps a shrunken head centred with its bottom edge unmoved. A 400 x 200 head at 0.4
            // is 160 x 80 instead of 200 x 100, so dx and dy are both 20.
            const float dx = (float) (half (head).getWidth() - r.getWidth()) * 0.5f, dy = (float) (half (head).getHeight() - r.getHeight());
            // xHead and yHead are pixel offsets from the cabinet's corner, unlike the frame
            // fractions xHeadBack and yHeadBack.
            g.drawImage (head, r.withPosition ((int) ((float) cabArea.getX() + cab->xHead + dx), (int) ((float) cabArea.getY() + cab->yHead + dy)).toFloat());
        }
        else if (head.isValid())
        {
            auto r = half (head);
            g.drawImage (head, r.withPosition (juce::roundToInt ((float) W * amp->xHeadBack) - r.getWidth() / 2,
                                               juce::roundToInt ((float) H * amp->yHeadBack) - r.getHeight()).toFloat());
        }
        else
        {
            const auto img = picture (amp->image);
            g.drawImage (img, place (*amp, img).toFloat());
        }
    }
    // The microphone is placed from the cabinet's rectangle, so it is skipped when that is empty.
    if (const auto* mic = mics.find (micName); mic != nullptr && ! cabArea.isEmpty())
    {
        const auto img = picture (mic->image);
        g.drawImage (img, half (img).withPosition (cabArea.getX() - 40, cabArea.getBottom() - half (img).getHeight()).toFloat());
    }
}

struct ModelMaps
{
    DisplayMap<ImageDisplayConfig> modules;
    DisplayMap<MicDisplayConfig> mics;
    DisplayMap<AmpCabinetDisplayConfig> cabs;
};

const char* resourceText (const juce::String& name, int& size)
{
    return BinaryData::getNamedResource (name.toRawUTF8(), size);
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first so that JUCE outlives the images, fonts and graphics contexts used below.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    const auto outIndex = args.indexOf ("--out");
    if (outIndex < 0 || outIndex + 1 >= args.size())
    {
        std::cerr << "usage: lumen_pagepreview --out <folder>\n";
        return 2;
    }
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[outIndex + 1]);
    folder.createDirectory();

    // The indices are positions in the model's catalogue lists, so reordering a list changes which
    // amp or cabinet the sheet shows.
    struct Model { const char* prefix; int deviceId; int ampIndex, cabinetIndex; };
    const Model models[] = { { "Ostra", DEVICE_ID_OSTRA, 20, 11 }, { "OstraPlus", DEVICE_ID_OSTRAPLUS, 40, 5 },
                             { "Cindra", DEVICE_ID_CINDRA, 3, 3 }, { "Borel", DEVICE_ID_BOREL, 17, 13 },
                             { "BorelPlus", DEVICE_ID_BORELPLUS, 28, 17 }, { "Elvar", DEVICE_ID_ELVAR, 12, 30 } };
    for (auto& m : models)
    {
        ModelMaps maps;
        int size = 0;
        const juce::String prefix (m.prefix);
        auto* text = resourceText (prefix + "_ModuleDisplay_json", size);
        DisplayDocuments::parseModuleDocument (text, (size_t) size, maps.modules);
        text = resourceText (prefix + "_MicDisplay_json", size);
        DisplayDocuments::parseMicDocument (text, (size_t) size, maps.mics);
        text = resourceText (prefix + "_AmpCabinetDisplay_json", size);
        DisplayDocuments::parseAmpCabinetDocument (text, (size_t) size, maps.cabs, m.deviceId != DEVICE_ID_BOREL);

        const auto lists = lumen::catalogue::listsForDevice (m.deviceId);
        const auto ampName = lists.amp[m.ampIndex];
        // The empty first name means the amp page without an overlay. Borel takes its third page
        // from the mod list instead of the eq list.
        const juce::String overlays[] = { {}, lists.efx[5], m.deviceId == DEVICE_ID_BOREL ? lists.mod[3] : lists.eq[1] };

        // Three panels with 10-pixel margins and gaps: 3 * 734 + 40 = 2242 wide and 755 high.
        juce::Image sheet (juce::Image::RGB, 3 * W + 40, H + 20, true);
        juce::Graphics sg (sheet);
        sg.fillAll (juce::Colour (0xff101214));
        for (int k = 0; k < 3; ++k)
        {
            // Each panel is its own image, so pages can use frame coordinates from 0, 0 and
            // anything outside the frame is clipped.
            juce::Image panel (juce::Image::RGB, W, H, true);
            juce::Graphics g (panel);
            g.fillAll (juce::Colour (0xff41484d));
            g.setColour (juce::Colour (0xff2f393f));
            g.fillRect (0, 0, W, 200);
            g.setColour (juce::Colours::white);
            g.drawText (prefix + ": " + (overlays[k].isEmpty() ? ampName : overlays[k]), 10, 8, W - 20, 20, juce::Justification::centredLeft);
            drawCabinetView (g, maps.cabs, ampName, lists.cabinet[m.cabinetIndex], maps.mics, lists.mic[0]);
            if (auto* amp = maps.modules.find (ampName))
                drawPage (g, *amp);
            if (overlays[k].isNotEmpty())
            {
                g.setColour (juce::Colour (0xbd000000));
                // The shade covers the frame from y = 204 to its bottom edge, 204 + 531 = 735.
                g.fillRect (0, 204, W, 531);
                g.setOpacity (1.0f);   // pictures take the current colour's alpha
                if (auto* page = maps.modules.find (overlays[k]))
                    drawPage (g, *page);
            }
            sg.drawImageAt (panel, 10 + k * (W + 10), 10);
        }
        juce::PNGImageFormat png;
        auto file = folder.getChildFile (prefix + "_pages.png");
        // FileOutputStream appends to an existing file, so an old sheet has to go before the new
        // one is written.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // A failed write ends the run with code 1; sheets already written for earlier models stay
        // in the folder.
        if (! out.openedOk() || ! png.writeImageToStream (sheet, out))
        {
            std::cerr << "lumen_pagepreview: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}

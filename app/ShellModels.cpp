/*
 * Merges the catalogue and the protocol traits into one table of model rows, built at the first
 * lookup and unchanged afterwards. Lookups by device id or by port names walk that table in
 * catalogue order and return pointers into it, which therefore stay valid while the program runs.
 * Two further functions, independent of the table, find the system's locale and turn it into a
 * start-up language number.
 */
#include "ShellModels.h"
#include "catalogue/ModelCatalogueData.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/BorelTraits.h"


namespace shell
{
namespace
{
// Needs row.deviceId set beforehand, since it is the lookup key. It leaves panels.capture alone,
// which framingARow has already filled from the traits.
void takeToolbarFacts (ModelRow& row)
{
    const auto* facts = lumen::catalogue::toolbarFactsFor (row.deviceId);
    jassert (facts != nullptr);
    if (facts == nullptr)
        return;
    row.name = facts->modelName;
    row.expPedalTip = facts->expPedalTip;
    row.hideVolume = facts->hidesMasterVolume;
    row.panels.pedal = facts->hasPedalPanel;
    row.panels.drumLoop = facts->hasDrumLoopPanel;
}

ModelRow framingARow (const FramingATraits& t)
{
    ModelRow row;
    row.deviceId = t.deviceId;
    row.panels.capture = t.hasCaptureSlots;
    return row;
}

ModelRow borelRow()
{
    ModelRow row;
    row.deviceId = traits::borel.deviceId;
    return row;
}

/** The rows in the catalogue's order of port texts. */
const std::vector<ModelRow>& rows()
{
    static const std::vector<ModelRow> table = []
    {
        std::vector<ModelRow> made;
        for (auto& model : lumen::catalogue::models())
        {
            // Each catalogue model other than Borel needs traits under its id, because the result
            // is dereferenced here.
            auto row = model.deviceId == traits::borel.deviceId ? borelRow() : framingARow (*traits::forDeviceId (model.deviceId));
            row.portText = model.portText;
            takeToolbarFacts (row);
            made.push_back (row);
        }
        return made;
    }();
    return table;
}
} // namespace

const std::vector<ModelRow>& modelRows() { return rows(); }

const ModelRow* modelForDeviceId (int deviceId)
{
    for (auto& row : rows())
        if (row.deviceId == deviceId)
            return &row;
    return nullptr;
}

const ModelRow* recogniseModel (const juce::String& inputName, const juce::String& outputName)
{
    // Order matters where one port text is part of another: the earlier row wins.
    for (auto& row : rows())
        if (inputName.contains (row.portText) && outputName.contains (row.portText))
            return &row;
    return nullptr;
}

int startupLanguageForTag (const juce::String& tag)
{
    // Script tags are tested before regions, so "zh-Hans-HK" gives 2 although zh_HK is in the
    // traditional list.
    if (tag.contains ("-Hant-"))
        return 3;
    if (tag.contains ("-Hans-"))
        return 2;

    // POSIX locale form: language_REGION, possibly followed by .codeset or @modifier.
    auto locale = tag.upToFirstOccurrenceOf (".", false, false)
                     .upToFirstOccurrenceOf ("@", false, false)
                     .replaceCharacter ('-', '_');
    // The framework reads a Linux locale as the language's and the territory's English names.
    static const juce::StringArray traditional { "zh_TW", "zh_HK", "zh_MO", "Chinese_Taiwan", "Chinese_Hong Kong",
                                                 "Chinese_Hong Kong SAR", "Chinese_Macao", "Chinese_Macau",
                                                 "Chinese_Macao SAR" };
    static const juce::StringArray simplified { "zh_CN", "zh_SG", "Chinese_China", "Chinese_Singapore" };
    // Whole entries are compared: "zh_TW.UTF-8" has been cut to "zh_TW" by now and gives 3.
    if (traditional.contains (locale))
        return 3;
    if (simplified.contains (locale))
        return 2;
    return 1;
}

// An empty variable counts as unset: with lcAll "" and lcMessages null, lang decides.
juce::String posixMessagesLocale (const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : { lcAll, lcMessages, lang })
        if (value != nullptr && *value != 0)
            return juce::String::fromUTF8 (value);
    return {};
}
} // namespace shell

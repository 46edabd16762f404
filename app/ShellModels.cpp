#include "ShellModels.h"
#include "protocol/FramingB.h"
#include "CommonCode.h"

#include <climits>

namespace shell
{
namespace
{
// Tempo bytes: Ostra marks an edited tempo with scene byte 90 = 3 and Elvar with byte 89 = 1;
// the device reads the same value back from byte 8 of the message.
constexpr TempoLayout ostraTempo { 91, 92, 7, 90, 3, 3 };
constexpr TempoLayout ostraPlusTempo { 91, 92, 7, -1, 0, 0 };
constexpr TempoLayout elvarTempo { 90, 91, 7, 89, 1, 1 };
constexpr TempoLayout scene91Tempo { 91, 92, 7, -1, 0, 1 };     // Cindra, BorelPlus
constexpr TempoLayout borelTempo { 100, 101, 4, -1, 0, 0 };     // preset record, 4-bit halves

const std::array<ModelRow, 6> rows {{
    { DEVICE_ID_BORELPLUS, "BorelPlus", "KIV BOREL PLUS", Framing::A, 72, 36, 24, true, true,
      40, 240, scene91Tempo, 16, 105, true, "EXP & FS", true, { true, true, true },
      "*.borelPluspatch", { { 8654, 0 }, { 311544, 0 } } },
    { DEVICE_ID_BOREL, "Borel", "KIV DOVAN", Framing::B, 72, 36, 0, false, false,
      40, 240, borelTempo, 18, 68, false, nullptr, false, { false, false, false },
      "*.kivpreset", { { 0, 0 }, { 0, 0 }, 8351, 300643, 300644 } },
    { DEVICE_ID_OSTRAPLUS, "OstraPlus", "KIV OSTRA PLUS", Framing::A, 126, 126, 24, true, true,
      40, 480, ostraPlusTempo, 16, 106, true, "EXP & Pedal1", false, { true, true, true },
      "*.ostrapluspatch", { { 9616, 9902 }, { 1230848, 1267456 } } },
    { DEVICE_ID_OSTRA, "Ostra", "KIV OSTRA", Framing::A, 128, 128, 24, true, true,
      40, 480, ostraTempo, 16, 106, true, "EXP & Pedal1", false, { true, true, true },
      "*.ostrapatch", { { 9616, 9902 }, { 1230848, 1267456 } } },
    { DEVICE_ID_ELVAR, "Elvar", "KIV ELVAR", Framing::A, 128, 64, 12, true, true,
      40, 240, elvarTempo, 16, 105, true, "EXP & Pedal2", true, { true, true, true },
      "*.elvarpatch", { { 8416, 8696 }, { 1113088, 0 } } },
    { DEVICE_ID_CINDRA, "Cindra", "KIV CINDRA", Framing::A, 72, 36, 12, false, false,
      40, 240, scene91Tempo, 16, 105, true, "EXP", true, { true, true, false },
      "*.cindrapatch", { { 8402, 0 }, { 302472, 0 } } },
}};

bool isOneOf (juce::int64 size, const std::array<juce::int64, 2>& sizes)
{
    return size > 0 && (size == sizes[0] || size == sizes[1]);
}
} // namespace

const std::array<ModelRow, 6>& modelRows() { return rows; }

const ModelRow* modelForDeviceId (int deviceId)
{
    for (auto& row : rows)
        if (row.deviceId == deviceId)
            return &row;
    return nullptr;
}

const ModelRow* recogniseModel (const juce::String& inputName, const juce::String& outputName)
{
    for (auto& row : rows)
        if (inputName.contains (row.portText) && outputName.contains (row.portText))
            return &row;
    return nullptr;
}

int startupLanguageForTag (const juce::String& tag)
{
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
    if (traditional.contains (locale))
        return 3;
    if (simplified.contains (locale))
        return 2;
    return 1;
}

juce::String posixMessagesLocale (const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : { lcAll, lcMessages, lang })
        if (value != nullptr && *value != 0)
            return juce::String::fromUTF8 (value);
    return {};
}

int parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (long long) (p.getAndAdvance() - '0');
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }

    value = negative ? -value : value;
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}

std::optional<TempoEdit> tempoEditFor (int deviceId, const juce::String& labelText)
{
    auto* row = modelForDeviceId (deviceId);
    if (row == nullptr)
        return std::nullopt;

    TempoEdit edit;
    edit.value = juce::jlimit (row->tempoMin, row->tempoMax, parseLeadingInt (labelText));

    if (row->framing == Framing::B)
    {
        edit.high = (uint8_t) ((edit.value & 0xFF) >> 4);
        edit.low = (uint8_t) (edit.value & 0x0F);
        edit.message = framingB::request::tempo (edit.value);
    }
    else
    {
        edit.high = (uint8_t) (edit.value >> 7);
        edit.low = (uint8_t) (edit.value & 0x7F);
        edit.message = { 0xF0, 0x43, 0x58, 0x70, 0x03, 0x01, edit.high, edit.low,
                         (uint8_t) row->tempo.messageExtra, 0, 0, 0, 0, 0, 0xF7 };
    }
    return edit;
}

juce::String filterPresetName (int deviceId, const juce::String& labelText)
{
    auto* row = modelForDeviceId (deviceId);
    const bool ascii = row != nullptr && row->asciiNameFilter;
    const int length = row != nullptr ? row->nameLength : 16;

    auto filtered = ascii ? CommonCode::censorStrWithOutSymbol_Ostra (labelText)
                          : CommonCode::censorStrWithOutSymbol (labelText);
    return filtered.substring (0, length);
}

std::vector<uint8_t> renameMessage (uint8_t presetNumber, const juce::String& name, int nameLength)
{
    std::vector<uint8_t> m { 0xF0, 0x43, 0x58, 0x70, 0x12, 0x01, (uint8_t) (presetNumber & 0x7F) };
    for (int i = 0; i < nameLength; ++i)
        m.push_back (i < name.length() ? (uint8_t) (name[i] & 0x7F) : 0);
    m.push_back (0xF7);
    return m;
}

ImportAction importActionFor (int deviceId, juce::int64 fileSize)
{
    auto* row = modelForDeviceId (deviceId);
    if (row == nullptr || fileSize <= 0)
        return ImportAction::ignore;

    auto& s = row->importSizes;
    if (isOneOf (fileSize, s.single) || (s.singleMin > 0 && fileSize >= s.singleMin && fileSize <= s.singleMax))
        return ImportAction::singlePreset;
    if (isOneOf (fileSize, s.all) || (s.allMin > 0 && fileSize >= s.allMin))
        return ImportAction::allPresets;
    return ImportAction::ignore;
}
} // namespace shell

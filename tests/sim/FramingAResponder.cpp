/*
 * Plays the device's side of framing A: it takes one message from the program, changes the
 * simulated device as the message asks and hands back the answers. FramingAResponder::respond
 * first has classify name the request, then compares the size with expectedLength and looks for
 * bytes above 7F, and only then acts in one switch, whose cases index the message on the strength
 * of those checks. What a request changes is kept in SimDeviceState, where the edit buffer is
 * separate from the stored presets. The behaviour options choose between ways a device may act,
 * and the answer form decides how open bytes are filled and how long an answer is. makeResponder
 * picks the responder by the model's framing.
 */
#include "tests/sim/FramingAResponder.h"
#include "tests/sim/FramingBResponder.h"

#include <algorithm>
#include <cstring>

namespace lumen::sim
{
namespace
{
// One row of the request table. classify takes the first row whose two bytes match, so a pair may
// stand in the table only once.
struct Route
{
    // Compared with bytes 4 and 5 of the message, straight after the four header bytes.
    uint8_t cmd, op;
    SimRequest kind;
};

// Every framing-A request the device knows, by command and op.
constexpr Route routes[] = {
    { 0x03, 0x00, SimRequest::tempoRead },          { 0x03, 0x01, SimRequest::tempoWrite },
    { 0x06, 0x01, SimRequest::swap },               { 0x07, 0x01, SimRequest::saveAs },
    { 0x08, 0x01, SimRequest::irPaste },
    { 0x09, 0x00, SimRequest::irRecordRead },       { 0x09, 0x01, SimRequest::irRecordWrite },
    { 0x0B, 0x00, SimRequest::presetRead },         { 0x0B, 0x01, SimRequest::presetWrite },
    { 0x0C, 0x00, SimRequest::currentPresetRead },  { 0x0C, 0x01, SimRequest::currentPresetWrite },
    { 0x0D, 0x00, SimRequest::chainRead },          { 0x0D, 0x01, SimRequest::chainWrite },
    { 0x0F, 0x00, SimRequest::ccTableRead },        { 0x0F, 0x01, SimRequest::ccTableWrite },
    { 0x10, 0x00, SimRequest::irSamplesRead },      { 0x10, 0x01, SimRequest::irSamplesWrite },
    { 0x11, 0x00, SimRequest::irCurveRead },        { 0x11, 0x01, SimRequest::irCurveWrite },
    { 0x12, 0x01, SimRequest::rename },
    { 0x13, 0x00, SimRequest::pedalRead },          { 0x13, 0x01, SimRequest::pedalWrite },
    { 0x14, 0x00, SimRequest::systemSettingsRead }, { 0x14, 0x01, SimRequest::systemSettingsWrite },
    { 0x15, 0x00, SimRequest::deviceStateRead },    { 0x15, 0x01, SimRequest::deviceStateWrite },
    { 0x16, 0x01, SimRequest::irDelete },           { 0x17, 0x01, SimRequest::userFactory },
    { 0x18, 0x00, SimRequest::loopRead },           { 0x18, 0x01, SimRequest::loopWrite },
    { 0x19, 0x00, SimRequest::drumRead },           { 0x19, 0x01, SimRequest::drumWrite },
    { 0x61, 0x01, SimRequest::bootPicture },        { 0x62, 0x01, SimRequest::editorVersion },
    { 0x6A, 0x00, SimRequest::librarySamplesRead }, { 0x6A, 0x01, SimRequest::librarySamplesWrite },
    { 0x6B, 0x00, SimRequest::libraryCurveRead },   { 0x6B, 0x01, SimRequest::libraryCurveWrite },
    { 0x6C, 0x00, SimRequest::libraryRecordRead },  { 0x6C, 0x01, SimRequest::libraryRecordWrite },
    { 0x6D, 0x01, SimRequest::libraryIrDelete },    { 0x6E, 0x01, SimRequest::libraryIrApply },
    { 0x75, 0x01, SimRequest::bulkMode },
    { 0x05, 0x00, SimRequest::cpuRead },
};

constexpr uint8_t cmdBlackBox = 0x58;
// The action a capture packet asks for, held in byte 2 of its unpacked header. Setting, loading
// and deleting share one command and op, so this byte alone tells them apart.
constexpr uint8_t blackBoxLoad = 1, blackBoxSetInfo = 3, blackBoxGetInfo = 4, blackBoxDelete = 6;
// Sizes before packing. A full packet is 12 + 136 = 148 bytes; the info record fills only 128 of
// the 136 data bytes.
constexpr int packetHeaderBytes = 12, packetChunkBytes = 136, captureInfoBytes = 128;

// Whole message lengths: six leading bytes and the closing F7 make 7, and eight argument bytes
// between them make 15.
constexpr int shortGet = 7, fixedForm = 15;
// Length of a message with rawArgs plain bytes followed by a pair-packed block, in which each two
// bytes travel as three and an odd last byte takes a whole group. A 36-byte IR record after its
// slot byte gives 6 + 1 + 54 + 1 = 62.
constexpr int packedForm (int rawArgs, int blockBytes) { return 6 + rawArgs + (blockBytes + 1) / 2 * 3 + 1; }

// The minimum of seven bytes is what lets classify read the command and op at bytes 4 and 5
// without a further check.
bool isFramingA (const Bytes& m)
{
    return m.size() >= 7 && m[0] == 0xF0 && m[1] == 0x43 && m[2] == 0x58 && m[3] == 0x70 && m.back() == 0xF7;
}

// These queries carry their code at byte 3, where a full frame has 70, and have no command or op.
// At five bytes they would fail isFramingA, so classify has to test for them first.
bool isShortQuery (const Bytes& m, uint8_t code)
{
    return m.size() == 5 && m[0] == 0xF0 && m[1] == 0x43 && m[2] == 0x58 && m[3] == code && m[4] == 0xF7;
}

// The bits are copied with memcpy because reading a float through an integer pointer is undefined
// in C++. The byte order is that of getU32, and putFloat mirrors it with putU32.
float floatAt (const uint8_t* p)
{
    const uint32_t bits = getU32 (p);
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

void putFloat (Bytes& b, size_t at, float f)
{
    uint32_t bits;
    std::memcpy (&bits, &f, 4);
    putU32 (b, at, bits);
}

// Lies outside the byte range, so it cannot be mistaken for a real value; this is why ackOf takes
// ints and not bytes.
constexpr int unnamed = -1;
// Below 80, so it is a legal data byte inside a SysEx message, and not zero, so a reader that
// relies on an open byte being 0 shows up.
constexpr uint8_t filler = 0x55;

/** An acknowledgement whose bytes 6 on are `named` (unnamed: a byte the tables leave open), in
    the given form. */
Bytes ackOf (SimAnswerForm form, uint8_t cmd, uint8_t op, std::initializer_list<int> named)
{
    Bytes args;
    for (int b : named)
        args.push_back (b == unnamed ? (form == SimAnswerForm::longest ? filler : (uint8_t) 0) : (uint8_t) b);
    // The minimal form ends after the last named byte. An acknowledgement with one status byte is
    // then 6 + 1 + 1 = 8 bytes long, against 15 in the other forms.
    if (form == SimAnswerForm::minimal)
        return frameA (cmd, op, args);
    args.resize (8, form == SimAnswerForm::longest ? filler : (uint8_t) 0);
    return frameA (cmd, op, args);
}

/** A data reply in the fixed form: the named bytes from byte 6, the rest of its eight argument
    bytes open (0, or 55 in the longest form). */
Bytes fixedDataOf (SimAnswerForm form, uint8_t cmd, Bytes named)
{
    // The minimal form is padded here too, unlike in ackOf, so a data reply keeps its 15 bytes in
    // each form. A block longer than eight bytes is cut to eight.
    named.resize (8, form == SimAnswerForm::longest ? filler : (uint8_t) 0);
    return frameA (cmd, syx::opData, named);
}

/** One of the two short-query replies: only its length and the bytes at `at` are read, so the
    other bytes are the framing's header in the standard form and open otherwise. */
Bytes lengthOnlyReply (SimAnswerForm form, size_t length, uint8_t code, size_t at, const Bytes& content)
{
    Bytes b (length, form == SimAnswerForm::longest ? filler : (uint8_t) 0);
    b.front() = 0xF0;
    b.back() = 0xF7;
    if (form == SimAnswerForm::standard)
    {
        // Only the standard form has a real header. In the others these bytes are 0 or 55, so a
        // program that recognises the reply by its header and not by its length fails with them.
        b[1] = 0x43; b[2] = 0x58; b[3] = code;
        std::fill (b.begin() + 4, b.end() - 1, (uint8_t) 0);
    }
    // Copied last so that the fills above cannot overwrite it. The content has to end before the
    // closing F7: 40 bytes at 4 in a 45-byte reply fill bytes 4 to 43, and byte 44 is the F7.
    std::copy (content.begin(), content.end(), b.begin() + (std::ptrdiff_t) at);
    return b;
}
} // namespace

// Three reloads after a write times three on selecting the current preset give nine behaviours.
// The other options keep their defaults, so a test that needs one of them sets it itself.
std::vector<SimBehaviour> allBehaviours()
{
    std::vector<SimBehaviour> all;
    for (auto w : { SimReload::none, SimReload::firstScene, SimReload::sameScene })
        for (auto c : { SimReload::none, SimReload::firstScene, SimReload::sameScene })
            all.push_back ({ w, c });
    return all;
}

namespace
{
const char* reloadName (SimReload r)
{
    switch (r)
    {
        case SimReload::none:       return "none";
        case SimReload::firstScene: return "firstScene";
        case SimReload::sameScene:  return "sameScene";
    }
    return "?";
}
} // namespace

// Gives for example afterWrite_none_onSelectCurrent_sameScene, made of letters and underscores
// only. Of the further options only storesOwnFlag shows, so behaviours that differ in another one
// get the same text.
std::string describe (const SimBehaviour& b)
{
    return std::string ("afterWrite_") + reloadName (b.afterWrite) + "_onSelectCurrent_" + reloadName (b.onSelectCurrent)
         + (b.storesOwnFlag ? "_ownFlag" : "");
}

// Picks the scene byte in which the device sets a flag of its own. The search runs from the last
// block down to one with at most one model, whose byte has no model choice to disturb; without
// such a block, or without a table of counts, it is the scene's last byte. With counts of 5, 1, 8,
// 1, 6 the answer is 3.
int ownFlagByte (const SimModelTraits& t)
{
    for (int block = t.blockCount - 1; block >= 0; --block)
        if (t.blockModelCounts != nullptr && t.blockModelCounts[block] <= 1)
            return block;
    return t.sceneSize - 1;
}

std::string describe (SimLateControl late)
{
    return late == SimLateControl::applied ? "lateControlApplied" : "lateControlDropped";
}

std::string describe (SimSwapCurrent swap)
{
    switch (swap)
    {
        case SimSwapCurrent::keepsSlot:     return "swapKeepsSlot";
        case SimSwapCurrent::followsPreset: return "swapFollowsPreset";
        case SimSwapCurrent::reloadsSlot:   return "swapReloadsSlot";
    }
    return "?";
}

std::string describe (SimAnswerForm form)
{
    return form == SimAnswerForm::minimal ? "minimal" : form == SimAnswerForm::longest ? "longest" : "standard";
}

// Loads a stored preset into the edit buffer again, as the chosen behaviour says; the cases for
// preset writes, state writes and program changes share it. With none nothing is touched and
// unsaved edits survive.
void reloadPreset (SimDeviceState& s, const SimModelTraits& t, int slot, SimReload how)
{
    if (how == SimReload::none)
        return;
    // Read before selecting, since selecting a preset may change the scene. States of three bytes
    // or fewer hold no scene, and for them sameScene acts like firstScene.
    const auto scene = s.deviceState.size() > 3 ? s.deviceState[3] : (uint8_t) 0;
    if (t.framing == SimFraming::b)
    {
        // Framing B has its own selection and keeps no scene here, so firstScene and sameScene
        // come to the same thing.
        borel::selectPreset (s, slot);
        return;
    }
    // The old scene is put back only when the selection succeeded; after a failed one the state
    // stays as selectPreset left it.
    if (selectPreset (s, t, slot) && how == SimReload::sameScene && s.deviceState.size() > 3)
        s.deviceState[3] = scene;
}

std::unique_ptr<SimResponder> makeFramingBResponder (const SimModelTraits& traits);

std::unique_ptr<SimResponder> makeResponder (const SimModelTraits& traits)
{
    if (traits.framing == SimFraming::b)
        return makeFramingBResponder (traits);
    return std::make_unique<FramingAResponder> (traits);
}

// Names the request from its bytes alone, without looking at the device's state. A command the
// model lacks comes out as unknown, just like one that does not exist, so respond stays silent for
// both. Wrong lengths are mostly left to expectedLength, which needs the kind first.
SimRequest FramingAResponder::classify (const Bytes& m) const
{
    if (isShortQuery (m, 0x00))
        return SimRequest::versionQuery;
    if (isShortQuery (m, 0x60))
        return t.captureSlots > 0 ? SimRequest::captureCount : SimRequest::unknown;
    // Any channel is accepted here; respond turns away all but the first, so that its note can
    // name the channel.
    if (m.size() == 3 && (m[0] & 0xF0) == 0xB0)
        return SimRequest::controlChange;
    if (m.size() == 2 && (m[0] & 0xF0) == 0xC0)
        return SimRequest::programChange;
    if (! isFramingA (m))
        return SimRequest::unknown;

    // On a model without capture slots the command falls through to the table, which has no row
    // for it, and ends as unknown.
    if (m[4] == cmdBlackBox && t.captureSlots > 0)
    {
        if (m[5] == syx::opGet)
            return SimRequest::captureInfoRead;
        if (m[5] != syx::opSet || m.size() < 6 + 2 + 1)
            return SimRequest::unknown;
        // The op says only that something is set; the action lies inside the packed header, so its
        // first three bytes are unpacked here. The 7 taken off the size are the six leading bytes
        // and the closing F7.
        const auto header = sevenBitUnpack (m.data() + 6, m.size() - 7, 3);
        if (header.size() < 3)
            return SimRequest::unknown;
        switch (header[2])
        {
            case blackBoxLoad:    return SimRequest::captureLoad;
            case blackBoxSetInfo: return SimRequest::captureSetInfo;
            case blackBoxDelete:  return SimRequest::captureDelete;
            default:              return SimRequest::unknown;
        }
    }

    for (const auto& r : routes)
        if (r.cmd == m[4] && r.op == m[5])
        {
            // The table covers all models, so the requests a model lacks are filtered out by its
            // traits from here on.
            if (r.kind == SimRequest::bootPicture && t.bootPictureBytes == 0)
                return SimRequest::unknown;
            if ((r.kind == SimRequest::pedalRead || r.kind == SimRequest::pedalWrite) && t.pedalBytes == 0)
                return SimRequest::unknown;
            if ((r.kind == SimRequest::libraryCurveRead || r.kind == SimRequest::libraryCurveWrite) && ! t.libraryCurves)
                return SimRequest::unknown;
            // Only the read is refused. A model that cannot send its preset curves back still
            // takes curve writes.
            if (r.kind == SimRequest::irCurveRead && ! t.presetCurveReads)
                return SimRequest::unknown;
            return r.kind;
        }
    return SimRequest::unknown;
}

// Length the message must have, counted from F0 to F7, or 0 where no single length applies and the
// case in respond checks for itself. The cases there index bytes without testing the size, so a
// request added to the table needs its true length here.
int FramingAResponder::expectedLength (SimRequest kind) const
{
    // The part byte is there only on models that split a preset over several messages, so the slot
    // is followed by one plain byte or none.
    const int scenePacked = packedForm (t.presetPartByte ? 2 : 1, t.sceneSize);
    // 132 bytes pack into 198, which with the 7 framing bytes makes 205 for a chunk of samples,
    // curve or picture.
    const int chunkPacked = packedForm (0, 4 + 128); // u16 slot, u16 offset, 128 data bytes
    switch (kind)
    {
        case SimRequest::versionQuery:
        case SimRequest::captureCount:        return 5;
        case SimRequest::controlChange:       return 3;
        case SimRequest::programChange:       return 2;
        case SimRequest::tempoRead:
        case SimRequest::chainRead:
        case SimRequest::ccTableRead:
        case SimRequest::pedalRead:
        case SimRequest::systemSettingsRead:
        case SimRequest::cpuRead:
        case SimRequest::deviceStateRead:
        case SimRequest::loopRead:
        case SimRequest::drumRead:            return shortGet;
        case SimRequest::currentPresetRead:   return t.currentPresetParts > 1 ? fixedForm : shortGet;
        case SimRequest::presetWrite:         return scenePacked;
        // A write to the edit buffer carries the part byte on each model, even where a stored
        // preset's write has none.
        case SimRequest::currentPresetWrite:  return packedForm (2, t.sceneSize);
        case SimRequest::irRecordWrite:
        case SimRequest::libraryRecordWrite:  return packedForm (1, 36);
        case SimRequest::irSamplesWrite:
        case SimRequest::irCurveWrite:
        case SimRequest::librarySamplesWrite:
        case SimRequest::libraryCurveWrite:
        case SimRequest::bootPicture:         return chunkPacked;
        case SimRequest::chainWrite:          return 0;   // with or without the routing byte: checked where it is taken
        case SimRequest::ccTableWrite:        return 6 + t.ccTableSize + 1;
        case SimRequest::rename:              return 6 + 1 + t.nameLength + 1;
        // Twelve argument bytes for the nine-byte pedal block and seven for the shorter one; the
        // pedalWrite case shows which byte goes where.
        case SimRequest::pedalWrite:          return 6 + (t.pedalBytes == 9 ? 12 : 7) + 1;
        case SimRequest::systemSettingsWrite: return packedForm (0, t.systemSettingsSize);
        case SimRequest::captureInfoRead:
        case SimRequest::captureLoad:
        case SimRequest::captureSetInfo:
        case SimRequest::captureDelete:
        case SimRequest::unknown:
        case SimRequest::count_:              return 0;
        // The remaining requests have eight argument bytes, so their cases may read bytes 6 to 13.
        // The eight drum bytes use up that whole range.
        default:                              return fixedForm;
    }
}

// Carries out one message and returns its kind, the answers in sending order and a note where
// something was off. With refuse set, the editor version, the preset writes and the preset curve
// write answer with a failing verdict; the other requests pay no attention to it.
SimResponse FramingAResponder::respond (SimDeviceState& s, const Bytes& m, bool refuse)
{
    SimResponse r;
    r.kind = classify (m);
    // Each use comes before the case has changed anything or queued an answer, so an ignored
    // request leaves the device as it was and the program without a reply. New checks have to keep
    // to that order.
    auto ignore = [&r] (std::string why) { r.note = "ignored: " + std::move (why); return r; };

    if (r.kind == SimRequest::unknown)
        return ignore ("not a request of this device");

    // 0 stands for no fixed length and skips the test. Such kinds have to check the size
    // themselves before they index.
    const int expected = expectedLength (r.kind);
    if (expected != 0 && (int) m.size() != expected)
        return ignore ("length " + std::to_string (m.size()) + ", expected " + std::to_string (expected));
    // Inside a SysEx message a byte of 80 or above would be a status byte. The loop leaves out the
    // F0 and the F7, the two that are allowed to be.
    if (m[0] == 0xF0)
        for (size_t i = 1; i + 1 < m.size(); ++i)
            if (m[i] & 0x80)
                return ignore ("data byte " + std::to_string (i) + " above 7F");

    auto reply = [&r] (Bytes b) { r.replies.push_back (std::move (b)); };
    const uint8_t cmd = m.size() > 4 ? m[4] : 0;
    // Points into the edit buffer at the current scene, so a write through it takes effect at
    // once. A case that selects a preset must not use it afterwards, because the scene or the
    // buffer may have changed by then.
    uint8_t* scene = s.currentScene (t);
    const auto sceneBytes = (size_t) t.sceneSize;

    // IR slots (preset IRs or the IR library) by command.
    const bool library = cmd >= 0x6A && cmd <= 0x6E;
    // Both sets of IRs have the same layout, so one case serves the preset and the library
    // command. irSlotOk goes by the set chosen here, whose sizes may differ.
    auto& irs = library ? s.libraryIrs : s.presetIrs;
    auto irSlotOk = [&irs] (int slot) { return slot >= 0 && slot < (int) irs.size(); };

    switch (r.kind)
    {
        case SimRequest::versionQuery:
        {
            Bytes text (40, 0); // 32 bytes firmware version, 8 bytes device name
            // Longer texts are cut at 32 and 8 bytes, shorter ones are followed by zeros. A text
            // that fills its field has no closing zero.
            std::memcpy (text.data(), s.firmwareVersion.data(), std::min<size_t> (32, s.firmwareVersion.size()));
            std::memcpy (text.data() + 32, s.deviceName.data(), std::min<size_t> (8, s.deviceName.size()));
            reply (lengthOnlyReply (form, 45, 0x00, 4, text));
            break;
        }

        case SimRequest::captureCount:
        {
            reply (lengthOnlyReply (form, 37, 0x60, 28, { (uint8_t) s.captures.size(), s.captureExtra }));
            break;
        }

        case SimRequest::editorVersion:
            // The four version bytes are recorded even when the answer refuses them, so a test can
            // see what was sent in either case.
            s.lastEditorVersion.assign (m.begin() + 6, m.begin() + 10);
            reply (ackOf (form, cmd, syx::opAck, { refuse ? 0 : 1 }));
            break;

        case SimRequest::systemSettingsRead:
        {
            // An odd block's last byte lies in its group's first two packed bytes: the least
            // answer ends there.
            auto packed = pairPack (s.systemSettings);
            // Five bytes pack into three groups, nine bytes; the ninth belongs to the padding
            // alone, so the minimal answer sends eight.
            if (form == SimAnswerForm::minimal && s.systemSettings.size() % 2 != 0)
                packed.pop_back();
            reply (frameA (cmd, syx::opData, packed));
            break;
        }

        case SimRequest::systemSettingsWrite:
            s.systemSettings = pairUnpack (m.data() + 6, m.size() - 7);
            // A block of odd size comes out of the packing one byte longer, and this cuts the
            // padding off again.
            s.systemSettings.resize ((size_t) t.systemSettingsSize);
            reply (ackOf (form, cmd, syx::opAck, {}));
            break;

        case SimRequest::deviceStateRead:
            reply (fixedDataOf (form, cmd, s.deviceState));
            break;

        case SimRequest::deviceStateWrite:
        {
            // Byte 6 is the preset to make current. It is tested before anything changes, since it
            // becomes an index into the presets.
            if (m[6] >= t.presetCount)
                return ignore ("preset slot " + std::to_string (m[6]));
            // Making the current preset current again is a selection of it, like its program change.
            if (m[6] != s.currentPreset())
                selectPreset (s, t, m[6]);
            else
                reloadPreset (s, t, m[6], behaviour.onSelectCurrent);
            // Set after the selection, so that loading a preset cannot overwrite it; the reply
            // below then shows the state as it finally stands.
            s.deviceState[1] = m[7];
            reply (fixedDataOf (form, cmd, s.deviceState));
            break;
        }

        case SimRequest::tempoRead:
        {
            // Byte 8 is named only where the model keeps a third tempo byte.
            Bytes d { scene[t.tempoOffset], scene[t.tempoOffset + 1] };
            if (t.tempoExtraOffset >= 0)
                d.push_back (scene[t.tempoExtraOffset]);
            reply (fixedDataOf (form, cmd, d));
            break;
        }

        // Changes the current scene of the edit buffer only and sends no answer, so a program
        // cannot wait for one. Byte 8 counts only where the model has a third tempo byte.
        case SimRequest::tempoWrite:
            scene[t.tempoOffset] = m[6];
            scene[t.tempoOffset + 1] = m[7];
            if (t.tempoExtraOffset >= 0)
                scene[t.tempoExtraOffset] = m[8];
            break;

        case SimRequest::chainRead:
        {
            // The routing flags follow the order only on models whose scenes carry them.
            Bytes d (scene + t.chainOffset, scene + t.chainOffset + t.chainLength);
            if (t.routingOffset >= 0)
                d.push_back (scene[t.routingOffset]);
            reply (frameA (cmd, syx::opData, d));
            break;
        }

        case SimRequest::chainWrite:
        {
            // The order, and on some models the routing byte after it.
            const size_t orderOnly = 6 + (size_t) t.chainLength + 1;
            // With a chain of 12 blocks the message is 19 bytes long, or 20 with the routing byte.
            // On a model without routing the longer one is ignored.
            const bool withRouting = t.routingOffset >= 0 && m.size() == orderOnly + 1;
            if (m.size() != orderOnly && ! withRouting)
                return ignore ("length " + std::to_string (m.size()));
            // The order goes into each scene of the edit buffer, while the routing byte below goes
            // into the current one only. Stored presets stay as they are until a save.
            for (int sc = 0; sc < t.scenesPerPreset; ++sc)
                std::memcpy (s.scene (s.editBuffer, sc, t) + t.chainOffset, m.data() + 6, (size_t) t.chainLength);
            if (withRouting)
                scene[t.routingOffset] = m[6 + (size_t) t.chainLength];
            break;
        }

        case SimRequest::ccTableRead:
            reply (frameA (cmd, syx::opData, s.ccTable));
            break;

        case SimRequest::ccTableWrite:
            // The length check has already fixed the size, so the table keeps ccTableSize bytes.
            // No answer is sent.
            s.ccTable.assign (m.begin() + 6, m.end() - 1);
            break;

        case SimRequest::pedalRead:
        {
            // An assignment byte may be above 7F, so it travels as two halves, the low one first:
            // 5A is sent as 0A, 05.
            const uint8_t* p = scene + t.pedalOffset; // mode, two switches, two assignments, (four limits)
            Bytes d { p[0], p[1], p[2], (uint8_t) (p[3] & 0x0F), (uint8_t) (p[3] >> 4),
                      (uint8_t) (p[4] & 0x0F), (uint8_t) (p[4] >> 4), s.pedalState };
            if (t.pedalBytes == 9)
                d.insert (d.end(), { p[5], p[6], p[7], p[8] });
            reply (frameA (cmd, syx::opData, d));
            break;
        }

        case SimRequest::pedalWrite:
        {
            const bool nine = t.pedalBytes == 9;
            // The reverse of the read: bytes 9 and 10 holding 0A and 05 join to 5A. Byte 13 stands
            // where the read reports the pedal's state and is passed over, so the four limits come
            // from bytes 14 to 17. The short message ends before them, which is why each is read
            // only when nine is set.
            const uint8_t block[9] = { m[6], m[7], m[8], (uint8_t) ((m[9] & 0x0F) | (m[10] << 4)),
                                       (uint8_t) ((m[11] & 0x0F) | (m[12] << 4)), nine ? m[14] : (uint8_t) 0,
                                       nine ? m[15] : (uint8_t) 0, nine ? m[16] : (uint8_t) 0, nine ? m[17] : (uint8_t) 0 };
            // The write names no scene. The Ostra family's goes into every scene; the shorter
            // one (Elvar's) is the current scene's, and whether the device also copies it into
            // the other scenes is an option.
            if (nine || behaviour.unlistedPedalWriteEveryScene)
                for (int sc = 0; sc < t.scenesPerPreset; ++sc)
                    std::memcpy (s.scene (s.editBuffer, sc, t) + t.pedalOffset, block, (size_t) t.pedalBytes);
            else
                std::memcpy (scene + t.pedalOffset, block, (size_t) t.pedalBytes);
            // Elvar's tables give its pedal write no answer: whether it sends one is an option.
            if (nine || behaviour.answersUnlistedPedalWrite)
                reply (ackOf (form, cmd, syx::opAck, {}));
            break;
        }

        case SimRequest::loopRead:
            reply (fixedDataOf (form, cmd, { s.loop[0], s.loop[1], s.loop[2], s.loop[3] }));
            break;

        case SimRequest::loopWrite:
            std::copy (m.begin() + 6, m.begin() + 10, s.loop.begin());
            reply (ackOf (form, cmd, syx::opAck, {}));
            break;

        case SimRequest::drumRead:
            reply (frameA (cmd, syx::opData, Bytes (s.drum.begin(), s.drum.end())));
            break;

        case SimRequest::drumWrite:
            std::copy (m.begin() + 6, m.begin() + 14, s.drum.begin());
            reply (ackOf (form, cmd, syx::opAck, {}));
            break;

        case SimRequest::presetRead:
        case SimRequest::currentPresetRead:
        {
            const bool current = r.kind == SimRequest::currentPresetRead;
            // For the edit buffer the slot is the device's own current one; the short form of that
            // request has its F7 at byte 6.
            const int slot = current ? s.currentPreset() : m[6];
            // Byte 7 is read only where the message is the 15-byte form. On a model with one
            // current part the request is seven bytes long and has no byte 7.
            const int part = t.currentPresetParts > 1 || ! current ? m[7] : 0;
            if (slot >= t.presetCount || part >= t.scenesPerPreset)
                return ignore ("slot " + std::to_string (slot) + " part " + std::to_string (part));
            const auto& group = current ? s.editBuffer : s.presets[(size_t) slot];
            // One-message presets answer without a part byte.
            Bytes d { (uint8_t) slot };
            if (t.presetPartByte)
                d.push_back ((uint8_t) part);
            // The scenes of a preset lie one after another, so part 2 starts at twice the scene
            // size.
            const auto packed = pairPack (group.data() + (size_t) part * sceneBytes, sceneBytes);
            d.insert (d.end(), packed.begin(), packed.end());
            reply (frameA (cmd, syx::opData, d));
            break;
        }

        case SimRequest::presetWrite:
        case SimRequest::currentPresetWrite:
        {
            const bool current = r.kind == SimRequest::currentPresetWrite;
            // Has to agree with the lengths in expectedLength: without a part byte the packed
            // scene starts at byte 7, with one at byte 8.
            const bool withPart = current || t.presetPartByte;
            const int slot = m[6], part = withPart ? m[7] : 0;
            const size_t dataAt = withPart ? 8 : 7;
            if (slot >= t.presetCount || part >= t.scenesPerPreset)
                return ignore ("slot " + std::to_string (slot) + " part " + std::to_string (part));
            // A refused write leaves the preset untouched but is still answered, with verdict 0,
            // unlike a bad slot, which gets no answer.
            if (! refuse)
            {
                const auto sceneData = pairUnpack (m.data() + dataAt, m.size() - dataAt - 1);
                auto& group = current ? s.editBuffer : s.presets[(size_t) slot];
                // Copies exactly one scene. For an odd scene size the unpacked data has a padding
                // byte at its end, which is left behind so that it does not run into the next
                // scene.
                std::memcpy (group.data() + (size_t) part * sceneBytes, sceneData.data(), sceneBytes);
                // The stored copy then differs from what was sent, so a program that reads the
                // preset back and compares has to allow for this bit. Edit buffer writes are kept
                // as sent.
                if (! current && behaviour.storesOwnFlag)
                    group[(size_t) part * sceneBytes + (size_t) ownFlagByte (t)] |= 0x40;
                // Reloading waits for the last part, since before it the slot would still mix old
                // and new scenes. It selects the written slot, even if another one was current. On
                // a model with one scene each write ends a preset.
                if (! current && part == t.scenesPerPreset - 1)
                    reloadPreset (s, t, slot, behaviour.afterWrite);
            }
            // 0B 03: byte 6 the slot, byte 7 the verdict; 0C 03: byte 8 the verdict.
            const int status = refuse ? 0 : 1;
            reply (current ? ackOf (form, cmd, syx::opAck, { unnamed, unnamed, status })
                           : ackOf (form, cmd, syx::opAck, { slot, status }));
            break;
        }

        case SimRequest::saveAs:
        {
            const int from = m[6], to = m[7];
            if (from >= t.presetCount || to >= t.presetCount)
                return ignore ("slots " + std::to_string (from) + ", " + std::to_string (to));
            // What is stored is the edit buffer, not the preset in slot from; from only says whose
            // IR goes along. The current preset does not change.
            s.presets[(size_t) to] = s.editBuffer;
            s.presetIrs[(size_t) to] = s.presetIrs[(size_t) from];
            reply (ackOf (form, cmd, syx::opAck, {}));
            break;
        }

        case SimRequest::swap:
        {
            const int a = m[6], b = m[7];
            if (a >= t.presetCount || b >= t.presetCount)
                return ignore ("slots " + std::to_string (a) + ", " + std::to_string (b));
            // The IR moves with its preset, since IRs are kept by preset slot.
            std::swap (s.presets[(size_t) a], s.presets[(size_t) b]);
            std::swap (s.presetIrs[(size_t) a], s.presetIrs[(size_t) b]);
            // The tables name the preset the program selects next, not where the device stands
            // until then when the swap moved its current preset.
            if (const int current = s.currentPreset(); a != b && (current == a || current == b))
            {
                // With presets 3 and 7 swapped while 3 is current, followsPreset makes 7 current
                // and keeps the edit buffer, reloadsSlot stays on 3 and loads what now lies there,
                // and keepsSlot changes neither.
                if (behaviour.onSwapCurrent == SimSwapCurrent::followsPreset)
                    s.deviceState[0] = (uint8_t) (current == a ? b : a);
                else if (behaviour.onSwapCurrent == SimSwapCurrent::reloadsSlot)
                    selectPreset (s, t, current);
            }
            reply (ackOf (form, cmd, syx::opAck, { unnamed, b })); // byte 7: the preset to select
            break;
        }

        case SimRequest::rename:
        {
            // Only the name bytes are written, in each scene of the group, so other unsaved edits
            // in the buffer survive a rename.
            const int slot = m[6];
            if (slot >= t.presetCount)
                return ignore ("preset slot " + std::to_string (slot));
            // The slot is renamed; the current preset's edit buffer shows the new name too.
            for (auto* group : { &s.presets[(size_t) slot], slot == s.currentPreset() ? &s.editBuffer : nullptr })
                if (group != nullptr)
                    for (int sc = 0; sc < t.scenesPerPreset; ++sc)
                        std::memcpy (s.scene (*group, sc, t) + t.nameOffset, m.data() + 7, (size_t) t.nameLength);
            reply (ackOf (form, cmd, syx::opAck, {}));
            break;
        }

        case SimRequest::userFactory:
            if (s.deviceState.size() > 4)
                s.deviceState[4] = m[6];
            break;

        case SimRequest::cpuRead:
            reply (frameA (cmd, syx::opData, { s.cpuLoad[0], s.cpuLoad[1] }));
            break;

        case SimRequest::bulkMode:
            s.bulkMode = m[6];
            // Acknowledged under the data op, not the acknowledgement op, as are the IR delete,
            // paste and apply below; a program that waits for the other op would not see it.
            reply (ackOf (form, cmd, syx::opData, {}));
            break;

        case SimRequest::irRecordRead:
        case SimRequest::libraryRecordRead:
        {
            if (! irSlotOk (m[6]))
                return ignore ("IR slot " + std::to_string (m[6]));
            Bytes d { m[6] };
            const auto packed = pairPack (irs[m[6]].record);
            d.insert (d.end(), packed.begin(), packed.end());
            reply (frameA (cmd, syx::opData, d)); // 62 bytes
            break;
        }

        case SimRequest::irRecordWrite:
        case SimRequest::libraryRecordWrite:
            if (! irSlotOk (m[6]))
                return ignore ("IR slot " + std::to_string (m[6]));
            // Drops seven bytes in front, the slot included, and the F7: 62 - 8 = 54 packed bytes
            // give the 36 of the record.
            irs[m[6]].record = pairUnpack (m.data() + 7, m.size() - 8);
            reply (ackOf (form, cmd, syx::opAck, {}));
            break;

        case SimRequest::irSamplesRead:
        case SimRequest::librarySamplesRead:
        case SimRequest::irCurveRead:
        case SimRequest::libraryCurveRead:
        {
            const bool curve = r.kind == SimRequest::irCurveRead || r.kind == SimRequest::libraryCurveRead;
            // Slot and offset are two 16-bit numbers, four bytes that pack into six, so the last
            // two of the eight argument bytes are not used.
            const auto head = pairUnpack (m.data() + 6, 6);
            const int slot = getU16 (head.data()), offset = getU16 (head.data() + 2);
            // Offsets count values, not bytes. A chunk has 128 data bytes either way: 64 curve
            // points of two bytes or 32 samples of four.
            const int perChunk = curve ? 64 : 32, total = curve ? t.irCurvePoints : t.irSampleCount;
            // Only offsets at the start of a chunk are taken. With 100 curve points these would be
            // 0 and 64, the second chunk holding 36 points.
            if (! irSlotOk (slot) || offset >= total || offset % perChunk != 0)
                return ignore ("IR slot " + std::to_string (slot) + " offset " + std::to_string (offset));
            Bytes d (4 + 128, 0);
            putU16 (d, 0, (uint16_t) slot);
            putU16 (d, 2, (uint16_t) offset);
            const auto& ir = irs[(size_t) slot];
            for (int i = 0; i < perChunk && offset + i < total; ++i) // the last curve chunk ends in zeros
            {
                if (curve)
                    putU16 (d, 4 + (size_t) i * 2, (uint16_t) ir.curve[(size_t) (offset + i)]);
                else
                    putFloat (d, 4 + (size_t) i * 4, ir.samples[(size_t) (offset + i)]);
            }
            reply (frameA (cmd, syx::opData, pairPack (d))); // 205 bytes
            break;
        }

        case SimRequest::irSamplesWrite:
        case SimRequest::librarySamplesWrite:
        case SimRequest::irCurveWrite:
        case SimRequest::libraryCurveWrite:
        {
            const bool curve = r.kind == SimRequest::irCurveWrite || r.kind == SimRequest::libraryCurveWrite;
            const auto d = pairUnpack (m.data() + 6, m.size() - 7);
            const int slot = getU16 (d.data()), offset = getU16 (d.data() + 2);
            const int perChunk = curve ? 64 : 32, total = curve ? t.irCurvePoints : t.irSampleCount;
            if (! irSlotOk (slot) || offset >= total || offset % perChunk != 0)
                return ignore ("IR slot " + std::to_string (slot) + " offset " + std::to_string (offset));
            auto& ir = irs[(size_t) slot];
            // A preset curve chunk the device does not take is answered with status 4; the
            // other writes of an upload carry no status and are answered as they are.
            if (refuse && r.kind == SimRequest::irCurveWrite)
            {
                reply (ackOf (form, cmd, syx::opAck, { 4 }));
                break;
            }
            // Values past the end of the curve or samples are dropped, since the last chunk is
            // sent at full length even when less of it is used.
            for (int i = 0; i < perChunk && offset + i < total; ++i)
            {
                if (curve)
                    ir.curve[(size_t) (offset + i)] = (int16_t) getU16 (d.data() + 4 + i * 2);
                else
                    ir.samples[(size_t) (offset + i)] = floatAt (d.data() + 4 + i * 4);
            }
            // Only the preset curve's answer carries a status (3 for the chunk that ends the
            // upload); sample and library answers carry nothing.
            const bool last = offset + perChunk >= total;
            // Whether the upload is complete is judged from this chunk's offset alone, not from
            // which chunks have arrived. With 1024 points the chunk at 960 gets status 3 and the
            // others get 2.
            reply (r.kind == SimRequest::irCurveWrite ? ackOf (form, cmd, syx::opAck, { last ? 3 : 2 })
                                                      : ackOf (form, cmd, syx::opAck, {}));
            break;
        }

        case SimRequest::irDelete:
        case SimRequest::libraryIrDelete:
        {
            if (! irSlotOk (m[6]))
                return ignore ("IR slot " + std::to_string (m[6]));
            auto& ir = irs[m[6]];
            std::fill (ir.record.begin(), ir.record.end(), 0);
            // An emptied slot has eight dashes at bytes 4 to 11 of its record. The fills keep the
            // sizes, so the slot can still be read and written like any other.
            std::memset (ir.record.data() + 4, '-', 8);
            std::fill (ir.samples.begin(), ir.samples.end(), 0.0f);
            std::fill (ir.curve.begin(), ir.curve.end(), (int16_t) 0);
            reply (ackOf (form, cmd, syx::opData, { m[6] }));
            break;
        }

        case SimRequest::irPaste:
            if (! irSlotOk (m[6]) || ! irSlotOk (m[7]))
                return ignore ("IR slots " + std::to_string (m[6]) + ", " + std::to_string (m[7]));
            // Byte 6 is the source and byte 7 the target. The whole entry is copied, record,
            // samples and curve together.
            irs[m[7]] = irs[m[6]];
            reply (ackOf (form, cmd, syx::opData, { m[6], m[7] }));
            break;

        case SimRequest::libraryIrApply:
            if (! irSlotOk (m[6]))
                return ignore ("IR library slot " + std::to_string (m[6]));
            // Copies from the library into the current preset's own slot, so a later change of the
            // library entry does not reach the preset.
            s.presetIrs[(size_t) s.currentPreset()] = irs[m[6]];
            reply (ackOf (form, cmd, syx::opData, {}));
            // The notice follows the answer as a second message, so a program has to cope with one
            // it did not ask for.
            if (behaviour.noticesLibraryApplied)
                reply (noticeA (0x6C, 0x00, { m[6] }));
            break;

        case SimRequest::bootPicture:
        {
            const auto d = pairUnpack (m.data() + 6, m.size() - 7);
            // The four leading bytes are one 32-bit offset here, not a slot and a 16-bit offset,
            // so the message length is that of an IR chunk.
            const uint32_t offset = getU32 (d.data());
            if (offset >= (uint32_t) t.bootPictureBytes)
                return ignore ("picture offset " + std::to_string (offset));
            // A picture of 300 bytes ends with the chunk at 256, of which 44 bytes are kept; 256 +
            // 128 reaches past 300, so that chunk also counts as the last.
            const size_t n = std::min<size_t> (128, (size_t) t.bootPictureBytes - offset);
            std::memcpy (s.bootPicture.data() + offset, d.data() + 4, n);
            // Counts chunks taken, so one that is sent twice counts twice.
            ++s.bootPictureChunks;
            // Byte 6: 2 progress, 3 the picture is complete (where the device names a status).
            const bool last = offset + 128 >= (uint32_t) t.bootPictureBytes;
            if (behaviour.bootPictureAckStatus)
                reply (ackOf (form, cmd, syx::opAck, { last ? 3 : 2 }));
            else
                reply (ackOf (form, cmd, syx::opAck, {}));
            break;
        }

        case SimRequest::captureInfoRead:
        case SimRequest::captureLoad:
        case SimRequest::captureSetInfo:
        case SimRequest::captureDelete:
        {
            // Header bytes read here: 1 the slot, 2 the action, 3 the capture's type, 4 to 7 the
            // offset and 8 to 11 the total. Unpacking stops at one full packet.
            const auto packet = sevenBitUnpack (m.data() + 6, m.size() - 7, packetHeaderBytes + packetChunkBytes);
            // classify looked at no more than three header bytes, and at none for an info read, so
            // the full header is checked here before the offset and total are read from it.
            if (packet.size() < (size_t) packetHeaderBytes)
                return ignore ("capture packet of " + std::to_string (packet.size()) + " bytes");
            const int slot = packet[1];
            if (slot >= (int) s.captures.size())
                return ignore ("capture slot " + std::to_string (slot));
            auto& capture = s.captures[(size_t) slot];
            const uint32_t offset = getU32 (packet.data() + 4), total = getU32 (packet.data() + 8);
            const uint8_t* data = packet.data() + packetHeaderBytes;
            const size_t dataBytes = packet.size() - packetHeaderBytes;

            if (r.kind == SimRequest::captureInfoRead)
            {
                // A full packet: the 128-byte record padded to one 136-byte chunk (177 bytes).
                Bytes answer (packetHeaderBytes + packetChunkBytes, 0);
                answer[1] = (uint8_t) slot;
                answer[2] = blackBoxGetInfo;
                putU32 (answer, 8, captureInfoBytes);
                std::memcpy (answer.data() + packetHeaderBytes, capture.info.data(), captureInfoBytes);
                reply (frameA (cmd, syx::opData, sevenBitPack (answer)));
                break;
            }
            if (r.kind == SimRequest::captureLoad)
            {
                // The sender's total has to match the slot's size exactly. This also means that
                // offset and total - offset below stay inside the capture's data.
                if (total != (uint32_t) capture.data.size() || offset >= total)
                    return ignore ("capture load offset " + std::to_string (offset) + " of " + std::to_string (total));
                // The smallest of a full chunk, the room left and the bytes received, so neither a
                // short packet nor a last one padded to full size runs over an end.
                const size_t n = std::min<size_t> ({ (size_t) packetChunkBytes, (size_t) (total - offset), dataBytes });
                std::memcpy (capture.data.data() + offset, data, n);
                capture.type = packet[3];
            }
            else if (r.kind == SimRequest::captureSetInfo)
            {
                // The record is taken whole or not at all. Its offset and total are not looked at.
                if (dataBytes < (size_t) captureInfoBytes)
                    return ignore ("capture info of " + std::to_string (dataBytes) + " bytes");
                capture.info.assign (data, data + captureInfoBytes);
            }
            else
            {
                // Fills with zeros and keeps the sizes; the total check for a later load depends
                // on the data keeping its length.
                std::fill (capture.info.begin(), capture.info.end(), 0);
                std::fill (capture.data.begin(), capture.data.end(), 0);
            }
            // The load packet's answer carries its header (21 bytes); the info record's and the
            // delete's carry nothing that is read.
            if (r.kind != SimRequest::captureLoad)
                reply (ackOf (form, cmd, syx::opAck, {}));
            else
            {
                // The 12 header bytes pack into 14, giving 6 + 14 + 1 = 21. Since the header comes
                // back with its offset, the program can tell which chunk is meant. The longest
                // form puts eight more bytes in front of the F7.
                auto ack = frameA (cmd, syx::opAck, sevenBitPack (packet.data(), packetHeaderBytes));
                if (form == SimAnswerForm::longest)
                    ack.insert (ack.end() - 1, 8, filler);
                reply (ack);
            }
            break;
        }

        case SimRequest::controlChange:
            if ((m[0] & 0x0F) != 0)
                return ignore ("control change on channel " + std::to_string ((m[0] & 0x0F) + 1));
            // A control without a table entry is noted but does not count as ignored. Apart from
            // the looper's report, control changes get no answer.
            if (applyControlChange (s, t, m[1], m[2]) == 0)
                r.note = "CC " + std::to_string (m[1]) + " is in no CC-table entry";
            // A looper button moves the looper, which reports its new state on the same control.
            else if (isLoopTransport (s, t, m[1]))
                reply ({ 0xB0, m[1], s.loop[1] });
            break;

        case SimRequest::programChange:
            if ((m[0] & 0x0F) != 0)
                return ignore ("program change on channel " + std::to_string ((m[0] & 0x0F) + 1));
            if (m[1] >= t.presetCount)
                return ignore ("program " + std::to_string (m[1]));
            // Sending the number of the preset that is already current is a case of its own,
            // because devices differ in whether that throws away unsaved edits.
            if (m[1] != s.currentPreset())
                selectPreset (s, t, m[1]);
            else
                reloadPreset (s, t, m[1], behaviour.onSelectCurrent);
            break;

        // unknown has already returned above and classify does not give count_; they are listed so
        // that the switch names each kind.
        case SimRequest::unknown:
        case SimRequest::count_:
            break;
    }
    return r;
}
} // namespace lumen::sim

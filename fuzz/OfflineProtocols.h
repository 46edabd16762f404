#pragma once

#include "FuzzSupport.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/IRImport.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include <array>
#include <utility>

/** The protocol objects of both framings with their port replaced by a list of queued requests,
    and a request of every kind queued: what the reply harnesses feed and what the seed corpus
    is made from. */
namespace lumen::fuzz
{
struct OfflineFramingA final : KivMidiTransmissionFramingA
{
    OfflineFramingA (const FramingATraits& t, UserDataFramingA& m) : KivMidiTransmissionFramingA (t, m)
    {
        queued.namedBy = &namedBy;
        queued.namingProto = this;
    }
    // A framing-A answer repeats its request's command (byte 4); the version reply (45 bytes)
    // and the capture-slot count reply (37 bytes) are known by their length alone.
    QueuedRequests queued { 4, { 45, 37 } };

    bool portsOpen() const override { return true; }
    void submit (const SysexBytes& bytes, Check check, Completion completion) override
    {
        queued.addMember (this, check, bytes.data(), bytes.size(), std::move (completion), QueuedRequests::keyFromBytes,
                          namingOf (check, bytes.data(), bytes.size()));
    }

    /** The kinds of answers of a read series whose checks take only the answer that names what
        their request asked for: a preset part (slot and part), an IR record (slot), an IR chunk
        of each command (slot and offset) and a capture packet's acknowledgement (its header). */
    enum NamingKind { presetPart, irRecord, libraryIRRecord, irSamples, irCurve, libraryIRSamples, libraryIRCurve, capturePacket };

    /** How the answer of a request of a check names what it asked for. */
    enum class Rule { none, presetPart, loadedPresetPart, irRecord, libraryIRRecord, irChunk, irChunkRead, capturePacket };

    /** The rule of a check's requests (a train queues one check many times: the last is kept). */
    LUMEN_FUZZ_UNTRACED Rule ruleOf (Check check)
    {
        if (check == lastCheck)
            return lastRule;
        using P = KivMidiTransmissionFramingA;
        static const std::pair<Check, Rule> rules[] = {
            { &P::getOnePresetCheck, Rule::presetPart },           { &P::loadedPresetReadCheck, Rule::loadedPresetPart },
            { &P::getIRCrcAndNameCheck, Rule::irRecord },          { &P::getCollectionIRCrcAndNameCheck, Rule::libraryIRRecord },
            { &P::exportIR_Check, Rule::irChunk },                 { &P::exportIRCurve_Check, Rule::irChunk },
            { &P::exportCollectionIR_Check, Rule::irChunk },       { &P::exportCollectionIRCurve_Check, Rule::irChunk },
            { &P::readIRChunkCheck, Rule::irChunkRead },           { &P::loadBlackBox_Check, Rule::capturePacket },
        };
        lastCheck = check;
        lastRule = Rule::none;
        for (const auto& [c, r] : rules)
            if (c == check)
                lastRule = r;
        return lastRule;
    }
    Check lastCheck = nullptr;
    Rule lastRule = Rule::none;

    /** What the answer of a request of `check` must name: what the check compares with the
        request's bytes. A byte or pair-packed number the request lacks is not compared (the
        checks take any then). */
    LUMEN_FUZZ_UNTRACED ReplyNaming namingOf (Check check, const uint8_t* q, size_t n)
    {
        const auto byte = [&] (size_t i) LUMEN_FUZZ_UNTRACED { return i < n ? (int64_t) q[i] : ReplyNaming::any; };
        const auto word = [&] (size_t i) LUMEN_FUZZ_UNTRACED { return i + 3 <= n ? (int64_t) framingA::pairUnpack16 (q + i) : ReplyNaming::any; };
        const auto chunkKind = [&]() LUMEN_FUZZ_UNTRACED -> int {
            switch (n > 4 ? q[4] : 0)
            {
                case SYX_CMD_IR_DATA: return irSamples;
                case SYX_CMD_IR_CURVE: return irCurve;
                case SYX_CMD_COLLECTION_IR_DATA: return libraryIRSamples;
                case SYX_CMD_COLLECTION_IR_CURVE: return libraryIRCurve;
                default: return ReplyNaming::none;
            }
        };
        constexpr auto any = ReplyNaming::any;
        switch (ruleOf (check))
        {
            case Rule::presetPart: return { presetPart, { byte (6), traits.presetPartByte ? byte (7) : any, any } };
            case Rule::loadedPresetPart: return { presetPart, { byte (6), byte (7), any } };
            case Rule::irRecord: return { irRecord, { byte (6), any, any } };
            case Rule::libraryIRRecord: return { libraryIRRecord, { byte (6), any, any } };
            case Rule::irChunkRead:
                if (n < 12)
                    return {};
                [[fallthrough]];
            case Rule::irChunk: return { chunkKind(), { word (6), word (9), any } };
            case Rule::capturePacket:
            {
                // A packet of the data takes only the acknowledgement of its own header; the
                // others any acknowledgement.
                ReplyNaming naming { capturePacket, {} };
                if (const auto asked = framingA::head::capturePacketOf (q, n); asked && asked->op == BLACKBOX_OP_LOAD)
                    naming.values = { asked->op, asked->offset, asked->slot };
                return naming;
            }
            case Rule::none: break;
        }
        return {};
    }

    /** What `m` names as an answer of `kind`, read by the reply tables' own key readers. */
    LUMEN_FUZZ_UNTRACED static bool namedBy (const void* p, int kind, const juce::MidiMessage& m, ReplyNaming::Values& out)
    {
        const auto& proto = *static_cast<const OfflineFramingA*> (p);
        const framingA::ByteView v { m.getRawData(), (size_t) m.getRawDataSize() };
        const auto chunk = [&] (uint8_t cmd) LUMEN_FUZZ_UNTRACED {
            const auto key = framingA::reply::irChunkKey (v, cmd);
            if (key)
                out = { key->slot, key->offset, ReplyNaming::any };
            return key.has_value();
        };
        switch (kind)
        {
            case presetPart:
            {
                const auto key = framingA::reply::presetPartKey (v, SYX_CMD_PRESET, (size_t) proto.traits.scene.size,
                                                                 proto.traits.presetPartByte);
                if (key)
                    out = { key->slot, key->part, ReplyNaming::any };
                return key.has_value();
            }
            case irRecord:
            case libraryIRRecord:
            {
                const auto slot = framingA::reply::irCrcAndNameSlot (v, kind == irRecord ? SYX_CMD_IR_CRC_NAME
                                                                                         : SYX_CMD_COLLECTION_IR_CRC_NAME);
                if (slot)
                    out = { *slot, ReplyNaming::any, ReplyNaming::any };
                return slot.has_value();
            }
            case irSamples: return chunk (SYX_CMD_IR_DATA);
            case irCurve: return chunk (SYX_CMD_IR_CURVE);
            case libraryIRSamples: return chunk (SYX_CMD_COLLECTION_IR_DATA);
            case libraryIRCurve: return chunk (SYX_CMD_COLLECTION_IR_CURVE);
            case capturePacket:
            {
                const auto h = framingA::reply::blackBoxAck (v);
                if (h)
                    out = { h->op, h->offset, h->slot };
                return h.has_value();
            }
            default: return true;
        }
    }
    void submitChunk (const SysexBytes& bytes, SendData::Check check, SendData::Failed,
                      std::shared_ptr<juce::KIV_MIDI_IO::Transfer>) override
    {
        queued.add (bytes.data(), bytes.size(), std::move (check));
    }
    void submitProgramChange (int) override {}

    /** The connect burst first, then one request of every other kind (the order is part of the
        corpora's meaning: a message's head byte indexes this queue). With `once`, the kinds that
        depend on nothing an input changes are made by the first input only (see
        RequestsMadeOnce); every kind that starts a transfer or changes this object or the
        mirror is queued by this object itself every time, but for the WAV export's and the
        capture upload's chunk trains, which only the inputs that may answer one make (see
        QueuedRequests::madeWhenReached): nothing else asks whether they run. */
    void queueEveryKind (RequestsMadeOnce* once = nullptr)
    {
        if (once != nullptr)
        {
            once->begin (this);
            if (once->made)
                connectShape();   // what the burst's making does to the mirror and this object
        }
        queued.madeOnce (once, [this] { queueConnectRequests ([] (int, void*, unsigned long) {}); });
        const uint8_t order[16] {};
        getBPM(); getModuleLink(); setModuleLink (0, order); setSystemSet(); setDeviceState (1, 2);
        setCMD (1); getPedalSet(); setPedalSet(); setLoop(); setDrum();
        std::vector<uint8_t> group ((size_t) traits.groupSize(), 0);
        sendSavePreset (group.data(), 1);
        sendLoadPreset (group.data(), 2);
        queued.madeOnce (once, [this] { exportIR (0, false); });
        queued.madeWhenReached (once, [this] { exportIR (1, true); });
        std::array<float, irSampleCount> block {};
        block[0] = 1.0f;
        std::array<int16_t, irCurvePoints> curve {};
        queued.madeOnce (once, [&] {
            loadIR (0, block.data());
            loadIRCurve (0, curve.data(), false);
            loadIRCurve (1, curve.data(), true);
            loadCollectionIRCurve (0, curve.data());
        });
        setIRCrcAndName (0, "A");
        setCollectionIRCrcAndName (0, "B");
        deleteIR (1); deleteCollectionIR (1); applyCollectionIR (0); pasteToIR (0, 1);
        if (traits.hasCaptureSlots)
        {
            std::array<uint8_t, 128> info {};
            setBlackBoxInfo (0, 0, info.data());
            queued.madeWhenReached (once, [this] {
                std::vector<float> filter (1024, 0.0f);
                loadBlackBox (0, 0, 1, filter.data(), filter.data());
            });
            deleteBlackBox (0, 1);
            resetAllBlackBoxName();
        }
        PresetSave save;
        save.group.assign ((size_t) traits.groupSize(), 0);
        save.target = 1;
        save.copyFrom = 0;
        savePreset (std::move (save), [] (writecheck::Ending) {});

        // The processor-load poll, the slot exchange, an IR library import's samples, the boot
        // picture upload (two chunks), and the editor's own writes: the edit buffer, the rename
        // and the save-as copy. (The connect burst holds the reads of every preset and IR slot.)
        getCPU ([] (int, void*, unsigned long) {});
        swapPreset (0, 1);
        queued.madeOnce (once, [&] {
            for (const auto& m : irimport::sampleTrain (SYX_CMD_COLLECTION_IR_DATA, 1, block.data()))
                queued.add (m, queued.bind (this, &KivMidiTransmissionFramingA::loadCollectionIR_Check));
        });
        uploadBootPicture (std::vector<uint8_t> (256, 0x11));
        queued.madeOnce (once, [&] {
            for (uint8_t part = 0; part < (uint8_t) traits.sceneCount; ++part)
                queued.add (framingA::request::writeCurrentPresetPart (0, part, group.data() + part * traits.scene.size,
                                                                       (size_t) traits.scene.size),
                            queued.bind (this, &KivMidiTransmissionFramingA::setCurrentPresetCheck));
            const std::vector<uint8_t> name ((size_t) mirror.traits.presetNameLength, 'N');
            queued.add (framingA::request::renamePreset (1, name.data(), name.size(), name.size()),
                        queued.bind (this, &KivMidiTransmissionFramingA::setCurrentPresetNameCheck));
            queued.add (framingA::request::saveAsPreset (0, 2), queued.bind (this, &KivMidiTransmissionFramingA::sendSaveAsPresetCheck));
        });
        if (once != nullptr)
            once->made = true;
    }
};

struct OfflineBorel final : KivMidiTransmissionBorel
{
    // Framing B's replies are told apart by their length: a request meets the messages of the
    // length its check takes.
    QueuedRequests queued = QueuedRequests::byAnswerLength();

    void submit (const framingB::Bytes& bytes, Check check, Completion completion, int, Failed, int) override
    {
        queued.addMember (this, check, bytes.data(), bytes.size(), std::move (completion), answerLength (check));
    }

    /** The length of the answers a reply check takes, as the framing's replies are laid out
        (version 48 bytes, global parameters 17, preset data 113, switch echo 11, write
        acknowledgement 10, IR upload answer 13, IR read end 128); any length for a check not
        listed. */
    static int answerLength (Check check)
    {
        using P = KivMidiTransmissionBorel;
        static const std::pair<Check, int> lengths[] = {
            { &P::getVersionCheck, 48 },       { &P::getGlobleParameterCheck, 17 }, { &P::getOnePresetCheck, 113 },
            { &P::getCurrentPresetCheck, 113 }, { &P::switchPresetCheck, 11 },      { &P::sendSavePresetCheck, 10 },
            { &P::sendLoadPresetCheck, 10 },   { &P::importIRSilent_Check, 13 },    { &P::importIR_Check, 13 },
            { &P::exportIR_Check, 128 },
        };
        for (const auto& [c, n] : lengths)
            if (c == check)
                return n;
        return QueuedRequests::anyKey;
    }

    /** The connect burst, then one request of every other kind. The IR read at the end is the
        WAV export's (`exportRead`) or the preset overlays' read of two slots: both take the
        device's IR packets into the one receive buffer. With `once`, the kinds that depend on
        nothing an input changes are made by the first input only (see RequestsMadeOnce; `once`
        then serves inputs of the same `exportRead`); the others are queued every time. */
    void queueEveryKind (bool exportRead, RequestsMadeOnce* once = nullptr)
    {
        if (once != nullptr)
            once->begin (this);
        prepareConnect();
        queued.madeOnce (once, [this] {
            queueConnectRequests ([] (int, void*, unsigned long) {});
            getAllPreset();
        });
        framingB::Preset preset {};
        sendSavePreset (preset, 1, false, [] (int, void*, unsigned long) {});
        sendLoadPreset (preset, 2);
        switchPreset (1, 2);
        queued.madeOnce (once, [this] {
            std::vector<uint8_t> record (100 + 8192, 0);   // an IR record: 100-byte header, 8192 IR bytes
            record[100] = 1;
            importIRSilent (record.data(), 0);
            importIR (record.data() + 100, 1);
        });
        savePreset (preset, 3, true, [] (writecheck::Ending) {});
        setTempo (120);
        setIRName ("IR", 0, true);
        if (exportRead)
            exportIR ([] (int, void*, unsigned long) {}, 0);
        else
            readPresetIRs ({ 0, 1 }, [] (std::optional<IRsBySlot>) {});
        if (once != nullptr)
            once->made = true;
    }
};
} // namespace lumen::fuzz

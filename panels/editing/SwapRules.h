#pragma once

#include <juce_core/juce_core.h>
#include <vector>

class ModelerConfig;

namespace editing
{
/** One chain slot that can hold the models of another category (a `category swap`). */
struct SwapSlot
{
    int block = 0;                                          ///< the slot's block number
    juce::StringArray ModelerConfig::* otherList = nullptr; ///< the list it offers while swapped
    uint8_t routingBit = 0;                                 ///< its flag in the routing byte, where the flags live there
};

/** The category-swap rules of one model, chosen by its editing-panel row, so that the panel,
    its chooser and its hold gesture ask one object whatever the model.

    The models keep the swap in one of two places:
    - in the routing byte (Ostra, OstraPlus): a flag per slot; while it is set, model value v of
      the slot names entry v - B + 1 of the other list (B: the entry count of the slot's own
      list), and entry u of the other list is stored as u + B - 1;
    - in the slot's own block byte (BorelPlus, Elvar): bit 0x20 set means the slot holds a model
      of the other category, and the model index is then the byte & 0x9F (on every other block
      the byte & 0xBF).
    Bit 0x40 is the off bit everywhere. A model without swaps lists no slot. Pure; any thread. */
class SwapRules
{
public:
    enum class Flag
    {
        inRoutingByte,
        inBlockByte
    };

    SwapRules() = default;   ///< no swap slots
    SwapRules (Flag where, std::vector<SwapSlot> slots);

    static constexpr uint8_t otherCategory = 0x20;   ///< the block-byte flag
    static constexpr uint8_t off = 0x40;

    /** The swap slots, in the order a press tests them. */
    const std::vector<SwapSlot>& slots() const noexcept { return swapSlots; }
    bool isSwapSlot (int block) const { return slotOf (block) != nullptr; }

    /** Whether the slot holds a model of its other category now. */
    bool isSwapped (int block, uint8_t blockByte, uint8_t routingFlags) const;

    /** The catalogue list of a block (blocks 0 to 8): its own, or the other category's while
        `swapped`. Null for other blocks. */
    const juce::StringArray* modelList (const ModelerConfig& catalogue, int block, bool swapped) const;

    /** The display name of a block's model: its entry of the list the block shows; the amp
        from `firstCaptureAmp` on is the capture page "NAM"; empty for an index outside the list
        and for blocks other than 0 to 8. */
    juce::String modelName (const ModelerConfig& catalogue, int block, uint8_t blockByte, uint8_t routingFlags,
                            int firstCaptureAmp) const;

    /** The chooser's bold row: the model index in the list shown; for blocks 10 and 11 1 while
        on, 0 while off. */
    int chooserValue (const ModelerConfig& catalogue, int block, uint8_t blockByte, uint8_t routingFlags) const;

    /** The block byte a chooser row of value `u` stores: u with the block on; row 0 switches the
        block off and keeps its model. A swapped slot stays swapped. */
    uint8_t chosenByte (const ModelerConfig* catalogue, int block, int u, uint8_t oldByte, uint8_t routingFlags) const;

    /** What holding a swap slot's icon changes: the routing-byte flags to flip (0 where the flag
        is the block byte's) and the slot's new block byte, model 1 of the new category with the
        off bit kept. */
    struct Held
    {
        uint8_t routingBits;
        uint8_t blockByte;
    };
    Held held (const ModelerConfig* catalogue, int block, uint8_t blockByte, uint8_t routingFlags) const;

private:
    const SwapSlot* slotOf (int block) const;
    int ownLength (const ModelerConfig* catalogue, int block) const;
    int listIndex (const ModelerConfig* catalogue, int block, uint8_t blockByte, bool swapped) const;

    Flag flag = Flag::inBlockByte;
    std::vector<SwapSlot> swapSlots;
};
} // namespace editing

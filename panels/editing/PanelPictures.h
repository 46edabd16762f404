#pragma once

#include <juce_core/juce_core.h>

/** Resource names of the shared editing panel's own artwork (drawn by tools/artgen). */
namespace panelart
{
inline const char* const background = "Panel_Background_png";          // 1468 x 1470
inline const char* const chainLine = "Panel_ChainLine_png";            // 1258 x 22
inline const char* const defaultAmp = "Panel_DefaultAmp_png";          // 560 x 510
inline const char* const shade = "Panel_Shade_png";                    // 30 x 30, black at alpha 0xBD
inline const char* const routingMark = "Panel_RoutingMark_png";        // 24 x 66
inline const char* const user = "Panel_User_png";                      // 80 x 40
inline const char* const factory = "Panel_Factory_png";                // 80 x 40
inline const char* const copyScene = "Panel_CopyScene_png";            // 60 x 44
inline const char* const editedMark = "Panel_EditedMark_png";          // 36 x 34
inline const char* const sideScrollTrack = "Panel_SideScrollTrack_png"; // 30 x 1470

/** Scene toggle pictures, scene 1..3 (60 x 44). */
inline juce::String scene (int number, bool on)
{
    return "Panel_Scene" + juce::String (number) + (on ? "_On_png" : "_Off_png");
}

/** Microphone stage for position 0..2, in the cabinet-2 variant or the one of every other cabinet (528 x 364). */
inline juce::String micStage (int position, bool cabinet2)
{
    return juce::String ("Panel_MicStage_") + (cabinet2 ? "Cab2_" : "") + juce::String (position) + "_png";
}

/** Placeholder chain icon of a block, until the first preset is shown; the patch-level block's icon. */
inline const char* const patchLevelIcon = "Panel_Icon_PL_png";   // 85 x 129
inline juce::String defaultIcon (int block)
{
    static const char* const names[12] = { "WAH", "CMP", "EFX", "AMP", "EQ", "GATE", "MOD", "DLY", "RVB", "IR", "SR", "VOL" };
    return juce::String ("Panel_Icon_") + names[block >= 0 && block < 12 ? block : 0] + "_png";
}

/** Footswitch caption "A:" .. "C:" (80 x 44) and function pictures 0..9 (80 x 44). */
inline juce::String footswitchCaption (char letter) { return juce::String ("Panel_Footswitch_") + letter + "_png"; }
inline juce::String stompFunction (int value) { return "Panel_Stomp_" + juce::String (value) + "_png"; }

/** SERIAL and PARALLEL choices of the routing box (200 x 54) in the language group's set:
    suffix "_FT" Traditional Chinese, "_CN" Simplified Chinese, "" every other language. */
inline juce::String routingChoice (bool parallel, bool chosen, const juce::String& suffix)
{
    return juce::String ("Panel_") + (parallel ? "Parallel" : "Serial") + (chosen ? "_On" : "_Off") + suffix + "_png";
}

/** Routing diagrams (486 x 348): 0 straight, 1 first pair parallel, 2 second pair, 3 all parallel. */
inline juce::String routingDiagram (int bits)
{
    static const char* const names[4] = { "Straight", "FirstPair", "SecondPair", "AllParallel" };
    return juce::String ("Panel_Routing_") + names[bits & 3] + "_png";
}
} // namespace panelart

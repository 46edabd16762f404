#pragma once

/** Resource names of the widgets' fixed artwork, shared by the widgets and the artwork
    generator. Pictures are stored at twice the size they are shown at. */
namespace WidgetArtwork
{
// Bar faders (IR, drum and settings faders): track 560 x 36, thumbs 34 x 33.
inline constexpr const char* barFaderTrack = "Widget_BarFader_Track_png";
inline constexpr const char* barFaderThumb = "Widget_BarFader_Thumb_png";
inline constexpr const char* barFaderThumbOver = "Widget_BarFader_Thumb_Over_png";
inline constexpr const char* barFaderThumbDown = "Widget_BarFader_Thumb_Down_png";

// Vertical fader thumbs, 56 x 64 (named in the display documents).
inline constexpr const char* faderThumb = "_Fader_1_Normal_png";
inline constexpr const char* faderThumbDisabled = "_Fader_1_Disabled_png";

// Main volume bar: track 168 x 66, thumbs 30 x 32.
inline constexpr const char* volumeTrack = "Widget_Volume_Track_png";
inline constexpr const char* volumeThumb = "Widget_Volume_Thumb_png";
inline constexpr const char* volumeThumbOver = "Widget_Volume_Thumb_Over_png";
inline constexpr const char* volumeThumbDown = "Widget_Volume_Thumb_Down_png";

// Parametric EQ: points 20 x 20 (normal, over = down), Q sides 3 x 528, Q areas 10 x 528.
inline constexpr const char* eqPointNormal[3] = { "Widget_EQ_Low_Point_png", "Widget_EQ_Mid_Point_png", "Widget_EQ_High_Point_png" };
inline constexpr const char* eqPointOver[3] = { "Widget_EQ_Low_Point_Over_png", "Widget_EQ_Mid_Point_Over_png", "Widget_EQ_High_Point_Over_png" };
inline constexpr const char* eqQSide[3] = { "Widget_EQ_Low_QSide_png", "Widget_EQ_Mid_QSide_png", "Widget_EQ_High_QSide_png" };
inline constexpr const char* eqQArea[3] = { "Widget_EQ_Low_QArea_png", "Widget_EQ_Mid_QArea_png", "Widget_EQ_High_QArea_png" };

// Patch-level sliders: 60 x 60 thumbs of the multi-thumb sliders, one 117 x 126 thumb of the
// one-thumb slider, and one background per layout.
inline constexpr const char* patchThumb = "Widget_PatchLevel_Thumb_png";
inline constexpr const char* patchThumbOver = "Widget_PatchLevel_Thumb_Over_png";
inline constexpr const char* patchThumbDown = "Widget_PatchLevel_Thumb_Down_png";
inline constexpr const char* patchSingleThumb = "Widget_PatchLevel_Single_Thumb_png";
inline constexpr const char* patchSingleBackground = "Widget_PatchLevel_Single_Background_png";   // 968 x 560
inline constexpr const char* patchTwoBackground = "Widget_PatchLevel_Two_Background_png";         // 1000 x 495
inline constexpr const char* patchThreeTallBackground = "Widget_PatchLevel_Three_Tall_Background_png"; // 1138 x 788
inline constexpr const char* patchThreeBackground = "Widget_PatchLevel_Three_Background_png";    // 1138 x 610

// Send/return editors: panels 755 x 710 and 852 x 710, handles 86 x 172, switch 130 x 130.
inline constexpr const char* sendReturnPanel = "Widget_SendReturn_Panel_png";
inline constexpr const char* sendReturnPanelWide = "Widget_SendReturn_Panel_Wide_png";
inline constexpr const char* sendReturnHandle = "Widget_SendReturn_Handle_png";
inline constexpr const char* sendReturnHandleOver = "Widget_SendReturn_Handle_Over_png";
inline constexpr const char* sendReturnHandleDown = "Widget_SendReturn_Handle_Down_png";
inline constexpr const char* sendReturnSwitchOff = "Widget_SendReturn_Switch_Off_png";
inline constexpr const char* sendReturnSwitchOn = "Widget_SendReturn_Switch_On_png";

// Harmony display: panel 103 x 123, arrows 56 x 36, keys 85 x 65 ("%02d": key 0..11).
inline constexpr const char* harmonyPanel = "Widget_Harmony_Panel_png";
inline constexpr const char* harmonyLeft = "Widget_Harmony_Left_png";
inline constexpr const char* harmonyLeftDown = "Widget_Harmony_Left_Down_png";
inline constexpr const char* harmonyRight = "Widget_Harmony_Right_png";
inline constexpr const char* harmonyRightDown = "Widget_Harmony_Right_Down_png";
inline constexpr const char* harmonyKeySetA = "Widget_Harmony_KeyA_%02d_png";
inline constexpr const char* harmonyKeySetB = "Widget_Harmony_KeyB_%02d_png";

// Pedal lights, 100 x 100.
inline constexpr const char* lightClose = "__Light_Close_png";
inline constexpr const char* lightOpen = "__Light_Open_png";

// Scroll-bar thumbs of the application look-and-feel, 22 x 1008.
inline constexpr const char* scrollThumb = "Widget_Scroll_Thumb_png";
inline constexpr const char* scrollThumbOver = "Widget_Scroll_Thumb_Over_png";
inline constexpr const char* scrollThumbDown = "Widget_Scroll_Thumb_Down_png";
} // namespace WidgetArtwork

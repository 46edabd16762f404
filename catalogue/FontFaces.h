#pragma once

// How tall each embedded face draws at one font height: the share of the height its em takes
// (see EmbeddedTypeface). The program's shared fonts and the artwork generator's pictures with
// words both use these, so a word looks the same size in a label and in a picture.
namespace lumen::fonts::emsPerHeight
{
/** The Latin face's own line is one em. */
inline constexpr float latin = 1.0f;
/** The CJK faces' line is nearly one and a half ems; set to one em, like the Latin face. */
inline constexpr float cjk = 1.0f;
/** The Korean face's line is 1.15 ems; set to one em. */
inline constexpr float korean = 1.0f;
/** The Thai face keeps some room above and below its letters for the marks that stack there. */
inline constexpr float thai = 1.25f;
} // namespace lumen::fonts::emsPerHeight

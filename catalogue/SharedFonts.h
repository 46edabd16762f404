#pragma once

// The look of all text and the device port names, for every source file that includes this
// header. Each including file gets its own fonts (internal linkage), made before main runs, so a
// height one file gives its copy stays invisible to the others. The typefaces behind them are
// made once per process from the embedded font files and shared.
//
//   plainTypeface / fontPlain                 Carlito Regular          Latin, Cyrillic
//   boldTypeface / fontBold                   Carlito Bold             Latin, Cyrillic
//   plainTypefaceSY / fontPlainSY             Noto Sans CJK SC Regular Latin, Cyrillic, CJK
//   plainTypefaceSY_Korean / fontPlainSY_...  Nanum Gothic Regular     basic Latin, Hangul
//   plainTypefaceSY_Korean_Bold / ..._Bold    Nanum Gothic Bold        basic Latin, Hangul
//   plainTypefaceSY_Thai / fontPlainSY_Thai   Loma (TLWG)              Latin, Thai
//   plainTypefaceSY_Thai_Bold / ..._Bold      Loma Bold (TLWG)         Latin, Thai
//   boldTypefaceSY / fontBoldSY               Noto Sans CJK SC Bold    Latin, Cyrillic, CJK
#include <juce_graphics/juce_graphics.h>

namespace lumen::fonts
{
/** The shared typefaces, made on first use from the embedded fonts. Any thread. */
juce::Typeface::Ptr plain();
juce::Typeface::Ptr bold();
juce::Typeface::Ptr plainSY();
juce::Typeface::Ptr korean();
juce::Typeface::Ptr koreanBold();
juce::Typeface::Ptr thai();
juce::Typeface::Ptr thaiBold();
juce::Typeface::Ptr boldSY();

/** The name the application sets as the default sans-serif typeface. */
inline constexpr const char* defaultSansSerifName = "Arial Unicode MS";

/** For LookAndFeel::getTypefaceForFont: the embedded typeface for a font that names the default
    sans-serif typeface ("Arial Unicode MS", which Linux lacks, or the framework's
    "<Sans-Serif>" placeholder) or one of the embedded families; nullptr for any other font.
    Bold fonts get the bold face of the family. */
juce::Typeface::Ptr typefaceForFont (const juce::Font&);
} // namespace lumen::fonts

[[maybe_unused]] static juce::Typeface::Ptr plainTypeface = lumen::fonts::plain();
[[maybe_unused]] static juce::Typeface::Ptr boldTypeface = lumen::fonts::bold();
[[maybe_unused]] static juce::Typeface::Ptr plainTypefaceSY = lumen::fonts::plainSY();
[[maybe_unused]] static juce::Typeface::Ptr plainTypefaceSY_Korean = lumen::fonts::korean();
[[maybe_unused]] static juce::Typeface::Ptr plainTypefaceSY_Korean_Bold = lumen::fonts::koreanBold();
[[maybe_unused]] static juce::Typeface::Ptr plainTypefaceSY_Thai = lumen::fonts::thai();
[[maybe_unused]] static juce::Typeface::Ptr plainTypefaceSY_Thai_Bold = lumen::fonts::thaiBold();
[[maybe_unused]] static juce::Typeface::Ptr boldTypefaceSY = lumen::fonts::boldSY();

[[maybe_unused]] static juce::Font fontPlain = juce::Font (plainTypeface).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontBold = juce::Font (boldTypeface).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontPlainSY = juce::Font (plainTypefaceSY).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontPlainSY_Korean = juce::Font (plainTypefaceSY_Korean).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontPlainSY_Korean_Bold = juce::Font (plainTypefaceSY_Korean_Bold).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontPlainSY_Thai = juce::Font (plainTypefaceSY_Thai).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontPlainSY_Thai_Bold = juce::Font (plainTypefaceSY_Thai_Bold).withHeight (14.0f);
[[maybe_unused]] static juce::Font fontBoldSY = juce::Font (boldTypefaceSY).withHeight (14.0f);

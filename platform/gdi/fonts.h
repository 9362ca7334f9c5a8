// fonts.h -- logical fonts and the engine's fonts behind them: how a LOGFONT's face name finds a
// fontconfig pattern, realisation, and the metrics GDI reports.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gdi/font_engine.h"
#include "gdi/objects.h"

namespace gdi {

// The fontconfig pattern for a LOGFONT: a family fontconfig knows by that name, else our table of
// Windows faces, else (and for an empty name) the Japanese Gothic, or the Mincho for FF_ROMAN.
std::string FacePattern(const LOGFONTA& lf);

// The engine's font for a logical font, made on first use; null when no face can be had.
std::shared_ptr<font_engine::Font> Realize(Font& font);

// GetTextMetricsA's answer for a logical font and its realisation.
TEXTMETRICA Metrics(const LOGFONTA& lf, font_engine::Font& realized);

// Starts making, on a thread of its own, the fonts that listing every family (EnumFontsA without
// a face name) realises, so that a program's font list at start-up finds them ready.
void PrepareFontList();

// The character set text is decoded with: DEFAULT_CHARSET is the system's own (Shift-JIS).
BYTE EffectiveCharSet(BYTE charSet);

}  // namespace gdi

#pragma once

#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

/// The tool's one way to the terminal: every line and every result lgr47 writes goes through
/// these functions, so output is UTF-8, unbuffered in effect (flushed at once) and in order.

/// Writes UTF-8 text as it is to stream and flushes it.
void WriteText(FILE* stream, std::string_view text);

/// Writes UTF-8 text to standard output (results: tables, JSON, statistics), control characters
/// but line feeds and tabs shown as VisibleLines shows them.
void WriteOut(std::string_view text);
/// Writes text as UTF-8 to standard output.
void WriteOut(const QString& text);
/// Writes UTF-8 text as it is to standard output.
inline void WriteOut(const char* text) {
  WriteOut(std::string_view(text));
}

/// Writes UTF-8 text and a line end to standard error (notices, prompts), made safe by
/// VisibleLines: whatever a file name or a logger put into the text, it cannot act on the terminal.
void WriteErrLine(std::string_view text);
/// Writes text as UTF-8 and a line end to standard error.
void WriteErrLine(const QString& text);
/// Writes UTF-8 text and a line end to standard error.
inline void WriteErrLine(const char* text) {
  WriteErrLine(std::string_view(text));
}

/// Writes an error line on standard error: "lgr47: " followed by text.
void WriteError(std::string_view text);
/// Writes an error line on standard error: "lgr47: " followed by text.
void WriteError(const QString& text);
/// Writes an error line on standard error: "lgr47: " followed by text.
inline void WriteError(const char* text) {
  WriteError(std::string_view(text));
}

/// Text that came from a logger or a file, safe to show on a terminal.
///
/// Control characters cannot act on the terminal any more, they are shown instead: C0 controls
/// and DEL as "\x1b", C1 controls (U+0080..U+009F) as "\u009b", and bytes that are not UTF-8 as
/// "\xNN"; everything else is kept. JSON output needs none of this, its writer escapes them.
std::string VisibleText(std::string_view text);
/// VisibleText of a QString.
QString VisibleText(const QString& text);
/// VisibleText that keeps line feeds and tabs: for whole messages and results of several lines.
std::string VisibleLines(std::string_view text);
/// VisibleLines of a QString.
QString VisibleLines(const QString& text);
/// VisibleText, or VisibleLines when keepLineBreaks.
std::string VisibleText(std::string_view text, bool keepLineBreaks);

#pragma once
// Text that came from a memory card (a side log's fields, a file or folder
// name) is data: shown as plain text, never as markup, and never wider than
// the control it is shown in.

#include <QString>

#include <string>

class QLabel;

namespace vireo {

// Puts `text` into `label` as plain text, cut with an ellipsis to the
// label's width; when it had to be cut, the whole text is the tooltip
// (also as plain text), otherwise the label has no tooltip.
void ShowCardText(QLabel* label, const QString& text);

// A tooltip that shows `text` literally: tooltips take markup whenever a
// text looks like it, so the text is escaped into a paragraph of its own.
QString PlainToolTip(const QString& text);

// Paths and names in the window's text form: a QString that gives the
// file system's bytes back exactly, whatever they are (see EscapedText), and
// the readable form for showing them (see ReadableName).
QString PathText(const std::string& bytes);
std::string PathBytes(const QString& text);
QString ReadableText(const std::string& bytes);

} // namespace vireo

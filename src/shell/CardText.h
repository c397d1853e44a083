#pragma once
// Text that came from a memory card (a side log's fields, a file or folder
// name) is data: shown as plain text, never as markup, and never wider than
// the control it is shown in.

#include <QString>

class QLabel;

namespace vireo {

// Puts `text` into `label` as plain text, cut with an ellipsis to the
// label's width; when it had to be cut, the whole text is the tooltip
// (also as plain text), otherwise the label has no tooltip.
void ShowCardText(QLabel* label, const QString& text);

// A tooltip that shows `text` literally: tooltips take markup whenever a
// text looks like it, so the text is escaped into a paragraph of its own.
QString PlainToolTip(const QString& text);

} // namespace vireo

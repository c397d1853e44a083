/*
 * Puts text from a memory card into Qt labels and tooltips as plain text, and moves file-system
 * names between byte strings and QStrings. Names go through the browser's EscapedText, NameBytes
 * and ReadableName helpers, viewed as 16-bit units.
 */
#include "shell/CardText.h"

#include "browser/FolderEntries.h"

#include <QLabel>

#include <QTextDocument>

#include <algorithm>

namespace vireo {

QString PlainToolTip(const QString& text) {
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void ShowCardText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    // Room is the contents width less a positive indent and one more pixel, never below 0: a
    // 200-pixel contents rect with indent 4 elides to 195 pixels.
    const int room = label->contentsRect().width() - std::max(label->indent(), 0) - 1;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
    label->setText(shown);
    // The elided text is compared with the original, so a text that fits clears any tooltip left
    // from an earlier, longer one.
    label->setToolTip(shown == text ? QString() : PlainToolTip(text));
}

QString PathText(const std::string& bytes) {
    const std::u16string text = EscapedText(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::string PathBytes(const QString& text) {
    return NameBytes(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size())));
}

QString ReadableText(const std::string& bytes) {
    return QString::fromStdString(ReadableName(bytes));
}

} // namespace vireo

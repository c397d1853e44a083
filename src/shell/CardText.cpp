#include "shell/CardText.h"

#include <QLabel>

#include <QTextDocument>

#include <algorithm>

namespace vireo {

QString PlainToolTip(const QString& text) {
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void ShowCardText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    const int room = label->contentsRect().width() - std::max(label->indent(), 0) - 1;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : PlainToolTip(text));
}

} // namespace vireo

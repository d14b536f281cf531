#include "app/NotedLabel.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace vantrel {

namespace {

const QRegularExpression kBlankRun(QStringLiteral(" {2,}"));

}  // namespace

NotedLabel::NotedLabel(QWidget* parent) : QLabel(parent) {}

void NotedLabel::setNoteOffset(int pixels) {
    m_noteOffset = pixels;
    updateGeometry();
    update();
}

QString NotedLabel::name() const {
    const auto match = kBlankRun.match(text());
    return match.hasMatch() ? text().left(match.capturedStart()) : text();
}

QString NotedLabel::note() const {
    const auto match = kBlankRun.match(text());
    return match.hasMatch() ? text().mid(match.capturedEnd()) : QString();
}

QSize NotedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = std::max(metrics.horizontalAdvance(name()),
                               m_noteOffset + metrics.horizontalAdvance(note()));
    return {width, metrics.height()};
}

void NotedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QPalette::ColorRole role = foregroundRole();
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          name(), role);
    style()->drawItemText(&painter, area.adjusted(m_noteOffset, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), note(), role);
}

}  // namespace vantrel

#include "app/PreviewDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolTip>

#include "app/PreviewModel.h"

namespace vantrel {
namespace {

// As the tile's frame and its column of parts were laid out: a frame of one pixel, margins of
// three, two between parts.
constexpr int kInset = 1 + 3;
constexpr int kSpacing = 2;
constexpr QColor kWarning(192, 0, 0);
constexpr auto kLabelAlignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs;

QStyle* styleOf(const QWidget* view) { return view ? view->style() : QApplication::style(); }

// A style sheet styles what lies inside a scroll area as its viewport's, as it styled the widgets
// a tile was made of; the view itself gets other metrics (a check box two pixels lower, for one).
const QWidget* surfaceOf(const QWidget* view) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(view);
    return area ? area->viewport() : view;
}

QFont markFont(QFont font) {
    font.setBold(true);
    return font;
}

// The tick as a check box of its own would draw it, in `rect`.
QStyleOptionButton tickOption(const QRect& rect, const QModelIndex& index, const QWidget* view,
                              QStyle::State state) {
    QStyleOptionButton option;
    if (view) option.initFrom(view);
    option.state = state & (QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus |
                            QStyle::State_KeyboardFocusChange);
    option.state |= index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked
                        ? QStyle::State_On
                        : QStyle::State_Off;
    option.rect = rect;
    option.text = index.data(Qt::DisplayRole).toString();
    return option;
}

}  // namespace

PreviewDelegate::Parts PreviewDelegate::partsOf(const QRect& tile, const QModelIndex& index,
                                                const QWidget* view) {
    QStyle* style = styleOf(view);
    const QWidget* surface = surfaceOf(view);
    const QFont font = view ? view->font() : QApplication::font();
    const QFontMetrics metrics(font);
    const QRect content = tile.adjusted(kInset, kInset, -kInset, -kInset);
    Parts parts;
    parts.thumbnail = QRect(content.topLeft(), kThumbnailSize);
    QStyleOptionButton tick = tickOption({}, index, view, QStyle::State_Enabled);
    const QSize label =
        style->itemTextRect(metrics, QRect(), Qt::TextShowMnemonic, false, tick.text).size();
    const int tickHeight =
        style->sizeFromContents(QStyle::CT_CheckBox, &tick, label, surface).height();
    parts.name = QRect(content.left(), parts.thumbnail.bottom() + 1 + kSpacing, content.width(),
                       metrics.height());
    parts.tick =
        QRect(content.left(), parts.name.bottom() + 1 + kSpacing, content.width(), tickHeight);
    tick.rect = parts.tick;
    parts.tickClick = style->subElementRect(QStyle::SE_CheckBoxClickRect, &tick, surface);
    const int infoHeight =
        metrics
            .boundingRect(0, 0, content.width(), 2000, kLabelAlignment | Qt::TextWordWrap,
                          index.data(PreviewModel::InfoRole).toString())
            .height();
    parts.info =
        QRect(content.left(), parts.tick.bottom() + 1 + kSpacing, content.width(), infoHeight);
    parts.mark = QRect(content.left(), parts.info.bottom() + 1 + kSpacing, content.width(),
                       QFontMetrics(markFont(font)).height());
    return parts;
}

QSize PreviewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return kTileSize;
}

void PreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QWidget* view = option.widget;
    QStyle* style = styleOf(view);
    const QWidget* surface = surfaceOf(view);
    const Parts parts = partsOf(option.rect, index, view);
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->save();
    painter->setFont(option.font);

    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(option);
    frame.state = option.state & (QStyle::State_Enabled | QStyle::State_Active);
    frame.frameShape = QFrame::StyledPanel;
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    style->drawControl(QStyle::CE_ShapedFrame, &frame, painter, surface);

    const QPixmap thumbnail = index.data(Qt::DecorationRole).value<QPixmap>();
    painter->save();
    painter->setClipRect(parts.thumbnail);
    if (!thumbnail.isNull()) {
        style->drawItemPixmap(painter, parts.thumbnail, Qt::AlignCenter, thumbnail);
    } else {
        style->drawItemText(
            painter, parts.thumbnail, Qt::AlignCenter | Qt::TextExpandTabs, option.palette, enabled,
            index.data(PreviewModel::PlaceholderRole).toString(), QPalette::WindowText);
    }
    painter->restore();

    const QString name = QFontMetrics(option.font)
                             .elidedText(index.data(PreviewModel::FileNameRole).toString(),
                                         Qt::ElideMiddle, parts.name.width());
    style->drawItemText(painter, parts.name, kLabelAlignment, option.palette, enabled, name,
                        QPalette::WindowText);

    const QStyleOptionButton tick = tickOption(parts.tick, index, view, option.state);
    style->drawControl(QStyle::CE_CheckBox, &tick, painter, surface);

    QPalette warning = option.palette;
    warning.setColor(QPalette::WindowText, kWarning);
    painter->save();
    painter->setClipRect(parts.info);
    style->drawItemText(painter, parts.info, kLabelAlignment | Qt::TextWordWrap,
                        index.data(PreviewModel::FailedRole).toBool() ? warning : option.palette,
                        enabled, index.data(PreviewModel::InfoRole).toString(),
                        QPalette::WindowText);
    painter->restore();

    if (index.data(PreviewModel::HotlinkRole).toBool()) {
        painter->setFont(markFont(option.font));
        painter->setClipRect(parts.mark);
        style->drawItemText(painter, parts.mark, kLabelAlignment, warning, enabled, tr("防盗链"),
                            QPalette::WindowText);
    }
    painter->restore();
}

bool PreviewDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto turn = [&] {
        const bool ticked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            // As a check box turns: pressed and released on it.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool onTick = mouse->button() == Qt::LeftButton &&
                                partsOf(option.rect, index, option.widget)
                                    .tickClick.contains(mouse->position().toPoint());
            if (event->type() != QEvent::MouseButtonRelease) {
                m_pressed = onTick ? QPersistentModelIndex(index) : QPersistentModelIndex();
                return onTick;
            }
            const bool click = onTick && m_pressed == index;
            m_pressed = QPersistentModelIndex();
            return click && turn();
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return (key == Qt::Key_Space || key == Qt::Key_Select) && turn();
        }
        default:
            return false;
    }
}

bool PreviewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.data(PreviewModel::HotlinkRole).toBool() &&
        partsOf(option.rect, index, view).mark.contains(event->pos())) {
        QToolTip::showText(
            event->globalPos(),
            tr("以论坛网址为 Referer 请求时, 服务器拒绝或送出别的内容: 贴到论坛上将无法显示"),
            view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace vantrel

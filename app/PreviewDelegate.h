#pragma once

#include <QPersistentModelIndex>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

namespace vantrel {

// Draws an entry of the PreviewModel as a tile: a frame around the thumbnail (or what stands in
// its place), the file name (cut in the middle when too long), the tick labelled with the pixel
// size, the file size and type or in red why it fails, and in red the hotlink mark; parts placed as
// a column of widgets would place them. The tick turns with a click on it or with Space on the
// current tile; the mark has a tooltip of its own, the rest of the tile the address.
class PreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr QSize kTileSize{128, 188};
    static constexpr QSize kThumbnailSize{120, 90};

    // Where the parts of the tile for `index` go when it is drawn at `tile` in `view`.
    struct Parts {
        QRect thumbnail, name, tick, info, mark;
        QRect tickClick;  // what a click turns the tick with: its box and its label
    };
    static Parts partsOf(const QRect& tile, const QModelIndex& index, const QWidget* view);

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QPersistentModelIndex m_pressed;  // the tile whose tick the left button went down on
};

}  // namespace vantrel

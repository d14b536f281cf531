#include "app/PreviewList.h"

#include <QFocusEvent>

namespace vantrel {

bool PreviewList::focusNextPrevChild(bool next) {
    if (hasFocus() && model() != nullptr && currentIndex().isValid()) {
        const int row = currentIndex().row() + (next ? 1 : -1);
        if (row >= 0 && row < model()->rowCount()) {
            setCurrentIndex(model()->index(row, 0));
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

void PreviewList::focusInEvent(QFocusEvent* event) {
    if (model() != nullptr && model()->rowCount() > 0) {
        if (event->reason() == Qt::TabFocusReason) setCurrentIndex(model()->index(0, 0));
        if (event->reason() == Qt::BacktabFocusReason)
            setCurrentIndex(model()->index(model()->rowCount() - 1, 0));
    }
    QListView::focusInEvent(event);
}

}  // namespace vantrel

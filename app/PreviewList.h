#pragma once

#include <QListView>

namespace vantrel {

// The preview's tiles in a list view. The keyboard reaches their ticks as it reached a row of
// check boxes: Tab and Shift+Tab step from tile to tile, in list order, and leave the list past
// its first and last; coming in with Tab starts at the first tile, with Shift+Tab at the last.
class PreviewList : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace vantrel

#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "links/fetch/FetchPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TMemo;

namespace vantrel {

struct PictureOutcome;
class PreviewList;
class PreviewModel;
class ShownPreviews;

// The picture view of the source list: a tile per address, in list order, with its thumbnail,
// W × H, file size and type, a tick and, on failure, the reason; the tiles are the entries of a
// PreviewModel, drawn in a list view by a PreviewDelegate, so that a list of any length makes
// no widget per address. The source list is the one truth: the tiles are made from it, any edit
// of it outdates them (they go, and come back on the next look), and applying the ticks
// rewrites it. Pictures are fetched on a thread of its own
// and shown as they arrive; a new preview, an edit of the list or the page's end cancels the
// transfers and waits for that thread, so nothing is left running. With "原图" ticked each
// thumbnail of a known form is replaced by its original where fetching proves it (its tile marked
// 原图, its size the original's). "保存图片..." saves the ticked pictures into a folder the user
// picks, on a thread of its own, telling its progress and end through saveStatus.
class PreviewPage : public QWidget {
    Q_OBJECT

public:
    // `sourceList` and `rebuildCodeList` (run after the ticks rewrote the list) outlive the page.
    PreviewPage(TMemo& sourceList, std::function<void()> rebuildCodeList,
                QWidget* parent = nullptr);
    ~PreviewPage() override;

    void setFetchOptions(const FetchOptions& options) { m_fetchOptions = options; }
    // While the ticked pictures are being saved.
    bool saving() const { return m_saving; }
    // Until every picture has its outcome.
    bool loading() const { return m_loading; }
    // Whether the tiles show the source list as it now stands.
    bool current() const { return m_current; }
    // The pixel size of the picture at `address`, once the page has read it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pictureSize(
        const QString& address) const;

public slots:
    void startPreview();  // also run when the page is shown while not current
    void cancelPreview();
    void applyTicks();
    void saveTicked();  // asks for the folder, then saves into it
    void saveTickedInto(const QString& folder);
    void cancelSave();

signals:
    void previewFinished();  // every tile has its outcome, or the preview was cancelled
    // The save's progress or end, for the status bar; `running` while it can be cancelled.
    void saveStatus(const QString& text, bool running);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finishIfDone();
    void applyMinimumSize();
    void sourceEdited();
    void stopThread();
    void showCount();
    // Why a picture shows none, in the window's language; empty when it shows one.
    static QString reasonOf(const PictureOutcome& outcome);
    void finishSave(const QString& status, const QStringList& failures);

    TMemo& m_sourceList;
    std::function<void()> m_rebuildCodeList;
    FetchOptions m_fetchOptions;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_fullSize = nullptr;
    QLineEdit* m_forum = nullptr;
    QCheckBox* m_minimumOn = nullptr;
    QSpinBox* m_minimumWidth = nullptr;
    QSpinBox* m_minimumHeight = nullptr;
    QLabel* m_status = nullptr;
    PreviewModel* m_model = nullptr;
    ShownPreviews* m_shown = nullptr;
    PreviewList* m_tiles = nullptr;
    bool m_failed = false;  // the fetch ran out of memory
    bool m_loading = false;
    bool m_current = false;
    bool m_rewriting = false;   // the page itself is writing the source list
    unsigned m_generation = 0;  // results of an earlier preview are dropped
    std::jthread m_thread;
    bool m_saving = false;
    QString m_lastFolder;  // the folder of the last save, offered again while the program runs
    std::jthread m_saveThread;
};

}  // namespace vantrel

#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/HostPace.h"
#include "links/fetch/FetchPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TMemo;

namespace vantrel {

struct PictureOutcome;
struct PreviewResult;
class PreviewList;
class PreviewModel;
class ShownPreviews;

// The picture view of the source list: a tile per address, in list order or largest first, with
// its thumbnail, file name, W × H, file size and type, a tick and, on failure, the reason; the
// tiles are the entries of a PreviewModel, drawn in a list view by a PreviewDelegate, so that a
// list of any length makes no widget per address. The source list is the one truth: the tiles
// are made from it, any edit of it outdates them (they go, and come back on the next look), and
// applying the ticks rewrites it.
//
// Servers are asked only for what the user looks at: the tiles in view and a margin (a row
// above, a view's worth below), in the order shown, fetched in batches on a thread of their own
// and shown as they arrive; "全部载入" asks for the rest too. Leaving the page pauses: the batch
// under way is stopped and its unfinished pictures wait, to be fetched again when the page is
// shown. Every host gets at most kRequestsPerHost requests a minute, the hotlink check's second
// request counted. A new preview, an edit of the list, Esc or the page's end stop everything.
//
// With "原图" ticked each thumbnail of a known form is replaced by its original where fetching
// proves it (its tile marked 原图, its size the original's). "保存图片..." saves the ticked
// pictures into a folder the user picks, on a thread of its own, telling its progress and end
// through saveStatus.
class PreviewPage : public QWidget {
    Q_OBJECT

public:
    // Six connections at a time, as a browser opens, and on average one picture every 0.2 s for
    // as long as the user loads: a forum thread's pictures of a few pages come in a minute, while
    // a list of tens of thousands from one host is spread over hours rather than sent at once.
    static constexpr int kRequestsPerHost = 300;

    // `sourceList` and `rebuildCodeList` (run after the ticks rewrote the list) outlive the page.
    PreviewPage(TMemo& sourceList, std::function<void()> rebuildCodeList,
                QWidget* parent = nullptr);
    ~PreviewPage() override;

    void setFetchOptions(const FetchOptions& options) { m_fetchOptions = options; }
    // While the ticked pictures are being saved.
    bool saving() const { return m_saving; }
    // The bound on requests to one host within `window`; kRequestsPerHost a minute by default.
    void setHostBound(int requests, std::chrono::milliseconds window);
    // While pictures that are wanted (in sight, or all once asked) have no outcome and the page
    // is shown: being fetched, or waiting for the host bound.
    bool loading() const { return m_loading; }
    // Whether the tiles show the source list as it now stands.
    bool current() const { return m_current; }
    // The pixel size of the picture at `address`, once the page has read it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pictureSize(
        const QString& address) const;

public slots:
    void startPreview();  // also run when the page is shown while not current
    void cancelPreview();
    void loadAll();
    void applyTicks();
    void saveTicked();  // asks for the folder, then saves into it
    void saveTickedInto(const QString& folder);
    void cancelSave();

signals:
    // Every wanted picture has its outcome, or the preview was stopped.
    void previewFinished();
    // The save's progress or end, for the status bar; `running` while it can be cancelled.
    void saveStatus(const QString& text, bool running);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Wanted { None, InSight, All };
    enum class Asked : char { No, InFlight, Done };

    void fetchMore();
    std::vector<int> nextBatch();
    std::vector<int> rowsInSight() const;
    void startBatch(const std::vector<int>& rows);
    void takeResult(int row, const PreviewResult& result);
    void endBatch(bool outOfMemory);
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
    QPushButton* m_loadAll = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_fullSize = nullptr;
    QLineEdit* m_forum = nullptr;
    QCheckBox* m_minimumOn = nullptr;
    QSpinBox* m_minimumWidth = nullptr;
    QSpinBox* m_minimumHeight = nullptr;
    QComboBox* m_order = nullptr;
    QLabel* m_status = nullptr;
    PreviewModel* m_model = nullptr;
    ShownPreviews* m_shown = nullptr;
    PreviewList* m_tiles = nullptr;
    QTimer* m_paceTimer = nullptr;  // wakes the fetch when the host bound lets more go
    HostPace m_pace{kRequestsPerHost, std::chrono::minutes(1)};
    std::vector<Asked> m_asked;    // of each entry, in list order
    std::vector<QString> m_hosts;  // of each entry, found when first needed
    int m_firstUnasked = 0;        // no entry before it is still to be asked for
    Wanted m_wanted = Wanted::None;
    bool m_batchRunning = false;
    bool m_choosing = false;  // the next batch is being chosen
    bool m_outOfMemory = false;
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

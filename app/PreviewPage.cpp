#include "app/PreviewPage.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/ByteText.h"
#include "app/FetchStatus.h"
#include "app/PreviewDelegate.h"
#include "app/PreviewList.h"
#include "app/PreviewModel.h"
#include "app/TMemo.h"
#include "links/fullsize/FullSize.h"
#include "links/picture/PictureFetch.h"
#include "links/picture/PictureProblem.h"
#include "links/save/PictureSaver.h"

namespace vantrel {
namespace {

constexpr QSize kThumbnailSize = PreviewDelegate::kThumbnailSize;
constexpr int kGap = 6;  // around the tiles
// Pictures fetched together: a view's worth and its margin, or the next part of the list. Past
// the batch the next one starts, so that a slow picture holds back no more than its batch.
constexpr std::size_t kBatch = 48;
// Entries looked at for one batch of the rest of the list, so that a list of one host held back
// by its bound is not walked whole on every batch.
constexpr int kLookedAt = 4096;

// Decoded at a size that fits the tile: a reader that can scale while decoding (JPEG) never
// builds the whole picture.
QImage thumbnailOf(const std::string& body) {
    QByteArray bytes = QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() &&
        (size.width() > kThumbnailSize.width() || size.height() > kThumbnailSize.height()))
        reader.setScaledSize(size.scaled(kThumbnailSize, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (!image.isNull() &&
        (image.width() > kThumbnailSize.width() || image.height() > kThumbnailSize.height()))
        image = image.scaled(kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

PreviewPage::PreviewPage(TMemo& sourceList, std::function<void()> rebuildCodeList, QWidget* parent)
    : QWidget(parent), m_sourceList(sourceList), m_rebuildCodeList(std::move(rebuildCodeList)) {
    setObjectName(QStringLiteral("TabSheet3"));
    m_refresh = new QPushButton(tr("刷新预览"), this);
    m_refresh->setObjectName(QStringLiteral("PreviewRefresh"));
    m_loadAll = new QPushButton(tr("全部载入"), this);
    m_loadAll->setObjectName(QStringLiteral("PreviewLoadAll"));
    m_loadAll->setToolTip(tr("载入列表中的全部图片, 不只是看到的"));
    m_forum = new QLineEdit(this);
    m_forum->setObjectName(QStringLiteral("Edit_ForumUrl"));
    m_forum->setPlaceholderText(tr("论坛网址, 用于防盗链检查 (为空则不检查)"));
    m_forum->setAccessibleName(tr("论坛网址"));
    auto* forumLabel = new QLabel(tr("论坛网址:"), this);
    forumLabel->setBuddy(m_forum);
    // Tab steps through the parts in the order they are made.
    m_save = new QPushButton(tr("保存图片..."), this);
    m_save->setObjectName(QStringLiteral("PreviewSave"));
    m_save->setToolTip(tr("把勾选的图片保存到文件夹"));
    m_minimumOn = new QCheckBox(tr("隐藏小于"), this);
    m_minimumOn->setObjectName(QStringLiteral("CheckBox_MinSize"));
    m_minimumWidth = new QSpinBox(this);
    m_minimumHeight = new QSpinBox(this);
    m_minimumWidth->setObjectName(QStringLiteral("SpinBox_MinWidth"));
    m_minimumHeight->setObjectName(QStringLiteral("SpinBox_MinHeight"));
    for (QSpinBox* box : {m_minimumWidth, m_minimumHeight}) {
        box->setRange(0, 100000);
        box->setValue(100);
    }
    m_minimumWidth->setAccessibleName(tr("最小宽度"));
    m_minimumHeight->setAccessibleName(tr("最小高度"));
    // A screen reader lands in the box's own field, which must carry the name too.
    for (QSpinBox* box : {m_minimumWidth, m_minimumHeight})
        box->findChild<QLineEdit*>()->setAccessibleName(box->accessibleName());
    m_fullSize = new QCheckBox(tr("原图"), this);
    m_fullSize->setObjectName(QStringLiteral("CheckBox_FullSize"));
    m_fullSize->setToolTip(tr("缩略图换成原图: 只在原图确实存在且不小于缩略图时"));
    m_order = new QComboBox(this);
    m_order->setObjectName(QStringLiteral("PreviewOrder"));
    m_order->addItem(tr("列表顺序"));
    m_order->addItem(tr("从大到小"));
    m_order->setAccessibleName(tr("排列顺序"));
    m_order->setToolTip(tr("按列表顺序, 或按像素大小从大到小排列"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("PreviewStatus"));
    m_status->setAccessibleName(tr("预览状态"));
    m_apply = new QPushButton(tr("应用勾选"), this);
    m_apply->setObjectName(QStringLiteral("PreviewApply"));
    m_apply->setToolTip(tr("来源列表只留下勾选的图片地址, 并重建代码列表"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_refresh);
    top->addWidget(m_loadAll);
    top->addWidget(forumLabel);
    top->addWidget(m_forum, 1);
    top->addWidget(m_save);
    auto* filter = new QHBoxLayout;
    filter->addWidget(m_minimumOn);
    filter->addWidget(m_minimumWidth);
    filter->addWidget(new QLabel(QStringLiteral("×"), this));
    filter->addWidget(m_minimumHeight);
    filter->addWidget(new QLabel(tr("的图片"), this));
    // The new parts go where there is room to spare, at the row's stretch and after the forum
    // field: no designed control moves.
    filter->addSpacing(12);
    filter->addWidget(m_fullSize);
    filter->addStretch(1);
    filter->addWidget(m_apply);

    m_model = new PreviewModel(this);
    m_shown = new ShownPreviews(this);
    m_shown->setSourceModel(m_model);
    m_tiles = new PreviewList(this);
    m_tiles->setObjectName(QStringLiteral("PreviewList"));
    m_tiles->setViewMode(QListView::IconMode);
    m_tiles->setMovement(QListView::Static);
    m_tiles->setResizeMode(QListView::Adjust);
    m_tiles->setUniformItemSizes(true);
    m_tiles->setSpacing(kGap);
    m_tiles->setSelectionMode(QAbstractItemView::NoSelection);
    m_tiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tiles->setItemDelegate(new PreviewDelegate(m_tiles));
    m_tiles->setModel(m_shown);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addWidget(m_tiles, 1);
    // The counts on a line of their own, as wide as the page less the order: they never push a
    // control aside.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_order);
    layout->addLayout(bottom);

    m_paceTimer = new QTimer(this);
    m_paceTimer->setSingleShot(true);
    connect(m_paceTimer, &QTimer::timeout, this, &PreviewPage::fetchMore);
    connect(m_refresh, &QPushButton::clicked, this, &PreviewPage::startPreview);
    connect(m_loadAll, &QPushButton::clicked, this, &PreviewPage::loadAll);
    connect(m_forum, &QLineEdit::returnPressed, this, &PreviewPage::startPreview);
    connect(m_apply, &QPushButton::clicked, this, &PreviewPage::applyTicks);
    connect(m_save, &QPushButton::clicked, this, &PreviewPage::saveTicked);
    connect(m_fullSize, &QCheckBox::toggled, this, [this] {
        if (m_current) startPreview();
    });
    connect(m_minimumOn, &QCheckBox::toggled, this, &PreviewPage::applyMinimumSize);
    for (QSpinBox* box : {m_minimumWidth, m_minimumHeight})
        connect(box, &QSpinBox::valueChanged, this, &PreviewPage::applyMinimumSize);
    connect(m_order, &QComboBox::currentIndexChanged, this, [this](int order) {
        m_shown->setOrder(order == 1 ? ShownPreviews::Order::LargestFirst
                                     : ShownPreviews::Order::List);
        fetchMore();
    });
    // What comes into sight is fetched: scrolled to, or laid out for the first time.
    QScrollBar* bar = m_tiles->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &PreviewPage::fetchMore);
    connect(bar, &QScrollBar::rangeChanged, this, &PreviewPage::fetchMore);
    connect(&m_sourceList, &QPlainTextEdit::textChanged, this, &PreviewPage::sourceEdited);
    // Whole texts before the layout first runs, which it does only once the page is shown.
    for (QWidget* part : findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(part) || qobject_cast<QLabel*>(part)) part->adjustSize();
    }
}

PreviewPage::~PreviewPage() {
    m_saveThread.request_stop();
    if (m_saveThread.joinable()) m_saveThread.join();
    stopThread();
}

void PreviewPage::setHostBound(int requests, std::chrono::milliseconds window) {
    m_pace = HostPace(requests, window);
}

void PreviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_current) return startPreview();
    fetchMore();  // where it paused
}

// Leaving the page pauses: the batch stops at once, and what it had not finished waits.
void PreviewPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;  // the window minimised: the page is still the one shown
    m_paceTimer->stop();
    if (m_batchRunning) m_thread.request_stop();
}

void PreviewPage::stopThread() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
    m_batchRunning = false;
    m_paceTimer->stop();
}

void PreviewPage::finishIfDone() {
    if (m_loading) return;
    showCount();
    emit previewFinished();
}

void PreviewPage::startPreview() {
    stopThread();
    ++m_generation;
    m_current = true;
    m_outOfMemory = false;
    QStringList shown;
    for (const std::string_view line : m_sourceList.lines()) {
        QString address = textFromBytes(line);
        if (address.trimmed().isEmpty()) continue;  // no address, no tile
        shown << std::move(address);
    }
    const auto count = static_cast<std::size_t>(shown.size());
    m_model->setAddresses(std::move(shown));
    m_asked.assign(count, Asked::No);
    m_hosts.assign(count, QString());
    m_firstUnasked = 0;
    if (count == 0) {
        m_wanted = Wanted::None;
        m_loading = false;
        m_status->setText(tr("来源列表中没有图片地址"));
        emit previewFinished();
        return;
    }
    m_wanted = Wanted::InSight;
    fetchMore();
}

void PreviewPage::loadAll() {
    if (!m_current) startPreview();
    if (m_wanted == Wanted::None && m_model->entryCount() == 0) return;
    m_wanted = Wanted::All;
    // Those Esc cancelled are wanted again.
    m_model->reopenCancelled();
    for (int row = 0; row < m_model->entryCount(); ++row) {
        Asked& asked = m_asked[static_cast<std::size_t>(row)];
        if (asked == Asked::Done && m_model->awaits(row)) asked = Asked::No;
    }
    m_firstUnasked = 0;
    fetchMore();
}

// Starts the next batch, unless one is under way (it calls here as it ends), the page is not
// shown, or nothing wanted is left: then the preview is idle and says so.
void PreviewPage::fetchMore() {
    // Finding the tiles in sight lays the list out, which moves its bar, which calls here again.
    if (m_batchRunning || m_choosing) return;
    if (m_wanted != Wanted::None && isVisible()) {
        std::vector<int> rows;
        {
            const QScopedValueRollback choosing(m_choosing, true);
            rows = nextBatch();
        }
        if (!rows.empty()) return startBatch(rows);
        if (const auto chance = m_pace.nextChance()) {
            m_loading = true;
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(*chance - HostPace::Clock::now());
            m_paceTimer->start(std::max<int>(1, static_cast<int>(wait.count())));
            showCount();
            return;
        }
    }
    const bool was = std::exchange(m_loading, false);
    if (was) finishIfDone();
}

// The entries in sight not yet asked for, in the order shown, then with 全部载入 the rest in list
// order; each as the host bound lets it go.
std::vector<int> PreviewPage::nextBatch() {
    const int requests = m_forum->text().trimmed().isEmpty() ? 1 : 2;
    const auto now = HostPace::Clock::now();
    m_pace.nextChance();  // only those refused below count
    std::vector<int> batch;
    const auto consider = [&](int row) {
        auto& asked = m_asked[static_cast<std::size_t>(row)];
        if (asked != Asked::No || !m_model->awaits(row)) return;
        QString& host = m_hosts[static_cast<std::size_t>(row)];
        if (host.isEmpty()) host = hostOf(m_model->address(row));
        if (!m_pace.take(host, requests, now)) return;
        asked = Asked::InFlight;
        batch.push_back(row);
    };
    for (const int row : rowsInSight()) {
        if (batch.size() == kBatch) return batch;
        consider(row);
    }
    if (m_wanted != Wanted::All) return batch;
    const int count = m_model->entryCount();
    while (m_firstUnasked < count &&
           (m_asked[static_cast<std::size_t>(m_firstUnasked)] != Asked::No ||
            !m_model->awaits(m_firstUnasked)))
        ++m_firstUnasked;
    for (int row = m_firstUnasked, end = std::min(count, m_firstUnasked + kLookedAt);
         row < end && batch.size() < kBatch; ++row)
        consider(row);
    return batch;
}

// The source rows of the tiles in view, a row of tiles above them and a view's worth below, in
// the order shown. Before the list has placed its tiles, the first batch's worth.
std::vector<int> PreviewPage::rowsInSight() const {
    const int shown = m_shown->rowCount();
    std::vector<int> rows;
    if (shown == 0) return rows;
    const auto rectOf = [this](int row) { return m_tiles->visualRect(m_shown->index(row, 0)); };
    int first = 0, end = std::min<int>(shown, static_cast<int>(kBatch) / 2);
    const QRect firstRect = rectOf(0);
    if (firstRect.isValid() && m_tiles->viewport()->height() > 0) {
        // Placed in rows, left to right and top to bottom, in the order shown.
        const int height = m_tiles->viewport()->height();
        const auto partition = [&](int from, auto below) {
            int low = from, high = shown;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (below(rectOf(middle))) {
                    low = middle + 1;
                } else {
                    high = middle;
                }
            }
            return low;
        };
        first = partition(0, [](const QRect& tile) { return tile.bottom() < 0; });
        end = partition(first, [&](const QRect& tile) { return tile.top() < height; });
        const int perRow =
            std::max(1, m_tiles->viewport()->width() / std::max(1, firstRect.width() + kGap));
        const int inView = end - first;
        first = std::max(0, first - perRow);
        end = std::min(shown, end + inView);
    }
    rows.reserve(static_cast<std::size_t>(end - first));
    for (int row = first; row < end; ++row)
        rows.push_back(m_shown->mapToSource(m_shown->index(row, 0)).row());
    return rows;
}

void PreviewPage::startBatch(const std::vector<int>& rows) {
    if (m_thread.joinable()) m_thread.join();  // it has posted its end already
    m_batchRunning = true;
    m_loading = true;
    showCount();
    std::vector<std::string> addresses;
    addresses.reserve(rows.size());
    for (const int row : rows) addresses.push_back(bytesFromText(m_model->address(row)));
    PictureFetchOptions options;
    options.fetch = m_fetchOptions;
    options.fetch.maxBytes = std::min(m_fetchOptions.maxBytes, kPictureMaxBytes);
    options.fetch.progress = nullptr;
    options.foreignReferer = bytesFromText(m_forum->text().trimmed());
    const unsigned generation = m_generation;
    const bool fullSize = m_fullSize->isChecked();
    m_thread = std::jthread([this, rows, addresses = std::move(addresses), options, generation,
                             fullSize](std::stop_token stop) mutable {
        options.fetch.stop = std::move(stop);
        bool outOfMemory = false;
        try {
            std::vector<bool> upgraded(addresses.size());
            if (fullSize) {
                for (const FullSizeChoice& choice : chooseFullSize(addresses, options)) {
                    if (!choice.upgraded()) continue;
                    addresses[choice.index] = choice.address;
                    upgraded[choice.index] = true;
                }
            }
            fetchPictures(addresses, options, [&](PictureOutcome&& outcome) {
                auto result = std::make_shared<PreviewResult>();
                const int row = rows[outcome.index];
                result->index = row;
                result->header = outcome.header;
                result->bytes = outcome.fetch.body.size();
                result->contentType = textFromBytes(outcome.fetch.contentType);
                result->cancelled = pictureFailure(outcome) == PictureFailure::Cancelled;
                result->problem = reasonOf(outcome);
                result->hotlinkProtected = outcome.hotlinkProtected;
                if (upgraded[outcome.index])
                    result->original = textFromBytes(addresses[outcome.index]);
                if (result->problem.isEmpty() ||
                    pictureFailure(outcome) == PictureFailure::TooLarge)
                    result->thumbnail = thumbnailOf(outcome.fetch.body);
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, row, result] {
                        if (generation == m_generation) takeResult(row, *result);
                    },
                    Qt::QueuedConnection);
            });
        } catch (const std::bad_alloc&) {
            outOfMemory = true;  // what arrived stays shown
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, outOfMemory] {
                if (generation == m_generation) endBatch(outOfMemory);
            },
            Qt::QueuedConnection);
    });
}

void PreviewPage::takeResult(int row, const PreviewResult& result) {
    Asked& asked = m_asked[static_cast<std::size_t>(row)];
    // Stopped by a pause, not by the user: it waits to be fetched again.
    if (result.cancelled && m_wanted != Wanted::None) {
        asked = Asked::No;
        m_firstUnasked = std::min(m_firstUnasked, row);
        return;
    }
    asked = Asked::Done;
    m_model->showResult(result);
    showCount();
}

void PreviewPage::endBatch(bool outOfMemory) {
    m_batchRunning = false;
    m_outOfMemory = m_outOfMemory || outOfMemory;
    // Out of memory, the preview takes no more.
    if (outOfMemory) m_wanted = Wanted::None;
    fetchMore();
}

QString PreviewPage::reasonOf(const PictureOutcome& outcome) {
    const FetchResult& fetch = outcome.fetch;
    switch (pictureFailure(outcome)) {
        case PictureFailure::None:
            return {};
        case PictureFailure::Cancelled:
            return FetchStatus::cancelled();
        case PictureFailure::HttpStatus:
            return QStringLiteral("HTTP %1").arg(fetch.httpStatus);
        case PictureFailure::NotPicture:
            return fetch.contentType.empty()
                       ? tr("不是图片")
                       : tr("不是图片 (%1)").arg(textFromBytes(fetch.contentType));
        case PictureFailure::Damaged:
            return tr("图片已损坏");
        case PictureFailure::TooLarge:
            return tr("太大 (超过 %1)").arg(byteSize(fetch.body.size()));
        case PictureFailure::TimedOut:
        case PictureFailure::Unreachable:
        case PictureFailure::Broken:
            break;
    }
    return FetchStatus::reason(fetch);
}

void PreviewPage::applyMinimumSize() {
    m_model->setMinimumSize(
        m_minimumOn->isChecked()
            ? std::optional(std::pair{static_cast<std::uint32_t>(m_minimumWidth->value()),
                                      static_cast<std::uint32_t>(m_minimumHeight->value())})
            : std::nullopt);
    showCount();
    fetchMore();  // tiles hidden bring others into sight
}

void PreviewPage::showCount() {
    QString text = tr("已载入 %1 / %2, 失败 %3, 隐藏 %4")
                       .arg(m_model->arrivedCount())
                       .arg(m_model->entryCount())
                       .arg(m_model->failedCount())
                       .arg(m_model->hiddenCount());
    if (m_outOfMemory) text += tr(", 内存不足");
    m_status->setText(text);
}

// Esc: nothing more is asked for, and what has no outcome says it was cancelled.
void PreviewPage::cancelPreview() {
    if (!m_current || m_wanted == Wanted::None) return;
    m_wanted = Wanted::None;
    m_paceTimer->stop();
    m_model->cancelPending();
    if (m_batchRunning) {
        m_thread.request_stop();
    } else {
        fetchMore();
    }
    showCount();
}

void PreviewPage::applyTicks() {
    if (!m_current) return;
    // A picture still coming for a dropped entry is dropped too.
    const QStringList kept = m_model->dropUnticked();
    m_rewriting = true;
    m_sourceList.setLines(bytesFromTexts(kept));
    m_rewriting = false;
    m_rebuildCodeList();
    showCount();
    fetchMore();
}

void PreviewPage::saveTicked() {
    if (m_saving) return;
    const QStringList addresses = m_model->tickedAddresses();
    if (addresses.isEmpty()) {
        emit saveStatus(tr("没有勾选的图片"), false);
        return;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("保存图片到文件夹"), m_lastFolder);
    if (folder.isEmpty()) return;
    m_lastFolder = folder;
    saveTickedInto(folder);
}

void PreviewPage::saveTickedInto(const QString& folder) {
    if (m_saving) return;
    const QStringList addresses = m_model->tickedAddresses();
    m_saving = true;
    m_save->setEnabled(false);
    emit saveStatus(tr("保存图片 0 / %1").arg(addresses.size()), true);
    std::vector<SaveItem> items;
    for (const QString& address : addresses) items.push_back({bytesFromText(address), {}});
    PictureFetchOptions options;
    options.fetch = m_fetchOptions;
    options.fetch.maxBytes = std::min(m_fetchOptions.maxBytes, kPictureMaxBytes);
    options.fetch.progress = nullptr;
#if defined(Q_OS_WIN)
    const std::string path = folder.toStdString();  // the saver's names are UTF-8 there
#else
    const std::string path = QFile::encodeName(folder).toStdString();
#endif
    if (m_saveThread.joinable()) m_saveThread.join();  // the last one has already posted
    m_saveThread = std::jthread([this, items = std::move(items), options, path, folder,
                                 addresses](std::stop_token stop) mutable {
        options.fetch.stop = stop;
        int saved = 0, already = 0, ended = 0;
        QStringList failures;
        QString status;
        try {
            PictureSaver saver(path);
            saver.save(items, options, [&](const SaveOutcome& outcome) {
                ++ended;
                if (outcome.status == SaveOutcome::Status::Saved) ++saved;
                if (outcome.status == SaveOutcome::Status::AlreadySaved) ++already;
                if (outcome.status == SaveOutcome::Status::Failed)
                    failures << addresses[static_cast<int>(outcome.index)] + QStringLiteral(": ") +
                                    textFromBytes(outcome.problem);
                const QString progress = tr("保存图片 %1 / %2").arg(ended).arg(items.size());
                QMetaObject::invokeMethod(
                    this, [this, progress] { emit saveStatus(progress, true); },
                    Qt::QueuedConnection);
            });
            status = stop.stop_requested() ? tr("保存已取消. ") : QString();
            status += tr("已保存 %1 张图片到 %2").arg(saved).arg(folder);
            if (already > 0) status += tr(", %1 张已存在").arg(already);
            if (!failures.isEmpty()) status += tr(", %1 张失败").arg(failures.size());
        } catch (const SaveFolderError& error) {
            status = tr("无法保存: %1").arg(QString::fromUtf8(error.what()));
        } catch (const std::bad_alloc&) {
            status = tr("无法保存: 内存不足");
        }
        QMetaObject::invokeMethod(
            this, [this, status, failures] { finishSave(status, failures); }, Qt::QueuedConnection);
    });
}

void PreviewPage::finishSave(const QString& status, const QStringList& failures) {
    m_saving = false;
    m_save->setEnabled(true);
    emit saveStatus(status, false);
    if (failures.isEmpty()) return;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    tr("%1 张图片没有保存.").arg(failures.size()), QMessageBox::Ok, this);
    box.setDetailedText(failures.join(QLatin1Char('\n')));
    box.exec();
}

void PreviewPage::cancelSave() { m_saveThread.request_stop(); }

void PreviewPage::sourceEdited() {
    if (m_rewriting || !m_current) return;
    stopThread();
    ++m_generation;
    m_model->setAddresses({});
    m_asked.clear();
    m_hosts.clear();
    m_wanted = Wanted::None;
    m_loading = false;
    m_outOfMemory = false;
    m_current = false;
    m_status->setText(tr("来源列表已改变"));
    if (isVisible()) startPreview();
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PreviewPage::pictureSize(
    const QString& address) const {
    return m_model->pictureSize(address);
}

}  // namespace vantrel

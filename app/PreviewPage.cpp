#include "app/PreviewPage.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/ByteText.h"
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
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("PreviewStatus"));
    m_apply = new QPushButton(tr("应用勾选"), this);
    m_apply->setObjectName(QStringLiteral("PreviewApply"));
    m_apply->setToolTip(tr("来源列表只留下勾选的图片地址, 并重建代码列表"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_refresh);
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
    filter->addWidget(m_status);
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

    connect(m_refresh, &QPushButton::clicked, this, &PreviewPage::startPreview);
    connect(m_apply, &QPushButton::clicked, this, &PreviewPage::applyTicks);
    connect(m_save, &QPushButton::clicked, this, &PreviewPage::saveTicked);
    connect(m_fullSize, &QCheckBox::toggled, this, [this] {
        if (m_current) startPreview();
    });
    connect(m_minimumOn, &QCheckBox::toggled, this, &PreviewPage::applyMinimumSize);
    for (QSpinBox* box : {m_minimumWidth, m_minimumHeight})
        connect(box, &QSpinBox::valueChanged, this, &PreviewPage::applyMinimumSize);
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

void PreviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_current) startPreview();
}

void PreviewPage::stopThread() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void PreviewPage::finishIfDone() {
    if (loading()) return;
    showCount();
    emit previewFinished();
}

void PreviewPage::startPreview() {
    stopThread();
    ++m_generation;
    m_current = true;
    m_failed = false;
    std::vector<std::string> addresses;
    QStringList shown;
    for (const std::string_view line : m_sourceList.lines()) {
        QString address = textFromBytes(line);
        if (address.trimmed().isEmpty()) continue;  // no address, no tile
        shown << std::move(address);
        addresses.emplace_back(line);
    }
    m_model->setAddresses(std::move(shown));
    if (addresses.empty()) {
        m_status->setText(tr("来源列表中没有图片地址"));
        emit previewFinished();
        return;
    }
    m_loading = true;
    showCount();
    PictureFetchOptions options;
    options.fetch = m_fetchOptions;
    options.fetch.maxBytes = std::min(m_fetchOptions.maxBytes, kPictureMaxBytes);
    options.fetch.progress = nullptr;
    options.foreignReferer = bytesFromText(m_forum->text().trimmed());
    const unsigned generation = m_generation;
    const bool fullSize = m_fullSize->isChecked();
    m_thread = std::jthread([this, addresses = std::move(addresses), options, generation,
                             fullSize](std::stop_token stop) mutable {
        options.fetch.stop = std::move(stop);
        bool failed = false;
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
                result->index = static_cast<int>(outcome.index);
                result->header = outcome.header;
                result->bytes = outcome.fetch.body.size();
                result->contentType = textFromBytes(outcome.fetch.contentType);
                result->problem = reasonOf(outcome);
                result->hotlinkProtected = outcome.hotlinkProtected;
                if (upgraded[outcome.index])
                    result->original = textFromBytes(addresses[outcome.index]);
                if (result->problem.isEmpty() ||
                    pictureFailure(outcome) == PictureFailure::TooLarge)
                    result->thumbnail = thumbnailOf(outcome.fetch.body);
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, result] {
                        if (generation != m_generation) return;
                        m_model->showResult(*result);
                        showCount();
                    },
                    Qt::QueuedConnection);
            });
        } catch (const std::bad_alloc&) {
            failed = true;  // what arrived stays shown
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, failed] {
                if (generation != m_generation) return;
                m_loading = false;
                m_failed = failed;
                finishIfDone();
            },
            Qt::QueuedConnection);
    });
}

QString PreviewPage::reasonOf(const PictureOutcome& outcome) {
    const FetchResult& fetch = outcome.fetch;
    switch (pictureFailure(outcome)) {
        case PictureFailure::None:
            return {};
        case PictureFailure::Cancelled:
            return tr("已取消");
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
            return tr("超时");
        case PictureFailure::Unreachable:
        case PictureFailure::Broken:
            break;
    }
    return tr("无法读取: %1").arg(textFromBytes(fetch.error));
}

void PreviewPage::applyMinimumSize() {
    m_model->setMinimumSize(
        m_minimumOn->isChecked()
            ? std::optional(std::pair{static_cast<std::uint32_t>(m_minimumWidth->value()),
                                      static_cast<std::uint32_t>(m_minimumHeight->value())})
            : std::nullopt);
    showCount();
}

void PreviewPage::showCount() {
    const int hidden = m_model->hiddenCount();
    QString text = tr("已载入 %1 / %2").arg(m_model->arrivedCount()).arg(m_model->entryCount());
    if (hidden > 0) text += tr(", 隐藏 %1").arg(hidden);
    if (m_failed) text += tr(", 内存不足");
    m_status->setText(text);
}

void PreviewPage::cancelPreview() { stopThread(); }

void PreviewPage::applyTicks() {
    if (!m_current) return;
    // A picture still coming for a dropped entry is dropped too.
    const QStringList kept = m_model->dropUnticked();
    m_rewriting = true;
    m_sourceList.setLines(bytesFromTexts(kept));
    m_rewriting = false;
    m_rebuildCodeList();
    showCount();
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
    m_loading = false;
    m_failed = false;
    m_current = false;
    m_status->setText(tr("来源列表已改变"));
    if (isVisible()) startPreview();
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PreviewPage::pictureSize(
    const QString& address) const {
    return m_model->pictureSize(address);
}

}  // namespace vantrel

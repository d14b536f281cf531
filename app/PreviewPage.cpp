#include "app/PreviewPage.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "app/ByteText.h"
#include "app/TMemo.h"
#include "links/picture/PictureFetch.h"
#include "links/picture/PictureProblem.h"

namespace vantrel {
namespace {

constexpr QSize kThumbnailSize(120, 90);
constexpr QSize kTileSize(128, 172);
constexpr std::size_t kTilesPerTurn = 24;
constexpr int kColumns = 4;
constexpr int kGap = 6;

// Tiles are placed by hand: a layout would place every tile again for each one added.
QPoint tilePlace(int place) {
    return {kGap + place % kColumns * (kTileSize.width() + kGap),
            kGap + place / kColumns * (kTileSize.height() + kGap)};
}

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

QString byteSize(std::uint64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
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
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("PreviewStatus"));
    m_apply = new QPushButton(tr("应用勾选"), this);
    m_apply->setObjectName(QStringLiteral("PreviewApply"));
    m_apply->setToolTip(tr("来源列表只留下勾选的图片地址, 并重建代码列表"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_refresh);
    top->addWidget(forumLabel);
    top->addWidget(m_forum, 1);
    auto* filter = new QHBoxLayout;
    filter->addWidget(m_minimumOn);
    filter->addWidget(m_minimumWidth);
    filter->addWidget(new QLabel(QStringLiteral("×"), this));
    filter->addWidget(m_minimumHeight);
    filter->addWidget(new QLabel(tr("的图片"), this));
    filter->addStretch(1);
    filter->addWidget(m_status);
    filter->addWidget(m_apply);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PreviewScroll"));
    scroll->setWidgetResizable(true);
    m_tileArea = new QWidget(scroll);
    scroll->setWidget(m_tileArea);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addWidget(scroll, 1);

    connect(m_refresh, &QPushButton::clicked, this, &PreviewPage::startPreview);
    connect(m_apply, &QPushButton::clicked, this, &PreviewPage::applyTicks);
    connect(m_minimumOn, &QCheckBox::toggled, this, &PreviewPage::applyMinimumSize);
    for (QSpinBox* box : {m_minimumWidth, m_minimumHeight})
        connect(box, &QSpinBox::valueChanged, this, &PreviewPage::applyMinimumSize);
    connect(&m_sourceList, &QPlainTextEdit::textChanged, this, &PreviewPage::sourceEdited);
    // Whole texts before the layout first runs, which it does only once the page is shown.
    for (QWidget* part : findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(part) || qobject_cast<QLabel*>(part)) part->adjustSize();
    }
}

PreviewPage::~PreviewPage() { stopThread(); }

void PreviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_current) startPreview();
}

void PreviewPage::stopThread() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void PreviewPage::clearTiles() {
    for (Tile& tile : m_tiles) delete tile.frame;
    m_tiles.clear();
    setPlacedCount(0);
    m_made = 0;
    m_arrived = 0;
}

void PreviewPage::makeTile(Tile& tile) {
    const QString& address = tile.address;
    tile.frame = new QFrame(m_tileArea);
    tile.frame->setObjectName(QStringLiteral("PreviewTile"));
    tile.frame->setProperty("address", address);
    static_cast<QFrame*>(tile.frame)->setFrameShape(QFrame::StyledPanel);
    // A fixed size keeps what changes inside a tile from laying out all the others again.
    tile.frame->setFixedSize(kTileSize);
    tile.frame->setToolTip(address);
    auto* column = new QVBoxLayout(tile.frame);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    tile.thumbnail = new QLabel(tr("载入中..."), tile.frame);
    tile.thumbnail->setObjectName(QStringLiteral("PreviewThumbnail"));
    tile.thumbnail->setFixedSize(kThumbnailSize);
    tile.thumbnail->setAlignment(Qt::AlignCenter);
    tile.tick = new QCheckBox(QStringLiteral("? × ?"), tile.frame);
    tile.tick->setObjectName(QStringLiteral("PreviewTick"));
    tile.tick->setChecked(true);
    tile.tick->setAccessibleName(address);
    tile.info = new QLabel(tile.frame);
    tile.info->setObjectName(QStringLiteral("PreviewInfo"));
    tile.info->setWordWrap(true);
    tile.mark = new QLabel(tr("防盗链"), tile.frame);
    tile.mark->setObjectName(QStringLiteral("PreviewHotlink"));
    tile.mark->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
    tile.mark->setToolTip(
        tr("以论坛网址为 Referer 请求时, 服务器拒绝或送出别的内容: 贴到论坛上将无法显示"));
    tile.mark->hide();
    for (QWidget* part :
         std::initializer_list<QWidget*>{tile.thumbnail, tile.tick, tile.info, tile.mark})
        column->addWidget(part);
    column->addStretch(1);
    tile.frame->move(tilePlace(m_placed));
    tile.frame->show();
    setPlacedCount(m_placed + 1);
    if (tile.early) {
        const PreviewResult result = *std::exchange(tile.early, std::nullopt);
        showResult(result);
    }
}

void PreviewPage::makeSomeTiles(unsigned generation) {
    if (generation != m_generation) return;
    const std::size_t end = std::min(m_tiles.size(), m_made + kTilesPerTurn);
    for (; m_made < end; ++m_made) makeTile(m_tiles[m_made]);
    if (m_made < m_tiles.size()) {
        QTimer::singleShot(0, this, [this, generation] { makeSomeTiles(generation); });
    } else {
        finishIfDone();
    }
}

void PreviewPage::finishIfDone() {
    if (loading()) return;
    showCount();
    emit previewFinished();
}

void PreviewPage::startPreview() {
    stopThread();
    ++m_generation;
    clearTiles();
    m_current = true;
    m_failed = false;
    std::vector<std::string> addresses;
    for (const std::string_view line : m_sourceList.lines()) {
        QString address = textFromBytes(line);
        if (address.trimmed().isEmpty()) continue;  // no address, no tile
        m_tiles.emplace_back().address = std::move(address);
        addresses.emplace_back(line);
    }
    if (addresses.empty()) {
        m_status->setText(tr("来源列表中没有图片地址"));
        emit previewFinished();
        return;
    }
    m_loading = true;
    showCount();
    makeSomeTiles(m_generation);
    PictureFetchOptions options;
    options.fetch = m_fetchOptions;
    options.fetch.maxBytes = std::min(m_fetchOptions.maxBytes, kPictureMaxBytes);
    options.fetch.progress = nullptr;
    options.foreignReferer = bytesFromText(m_forum->text().trimmed());
    const unsigned generation = m_generation;
    m_thread = std::jthread([this, addresses = std::move(addresses), options,
                             generation](std::stop_token stop) mutable {
        options.fetch.stop = std::move(stop);
        bool failed = false;
        try {
            fetchPictures(addresses, options, [&](PictureOutcome&& outcome) {
                auto result = std::make_shared<PreviewResult>();
                result->index = static_cast<int>(outcome.index);
                result->header = outcome.header;
                result->bytes = outcome.fetch.body.size();
                result->contentType = textFromBytes(outcome.fetch.contentType);
                result->problem = reasonOf(outcome);
                result->hotlinkProtected = outcome.hotlinkProtected;
                if (result->problem.isEmpty() ||
                    pictureFailure(outcome) == PictureFailure::TooLarge)
                    result->thumbnail = thumbnailOf(outcome.fetch.body);
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, result] {
                        if (generation == m_generation) showResult(*result);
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

void PreviewPage::showResult(const PreviewResult& result) {
    if (result.index < 0 || result.index >= static_cast<int>(m_tiles.size())) return;
    Tile& tile = m_tiles[static_cast<std::size_t>(result.index)];
    if (tile.dropped) return;
    if (!tile.arrived) ++m_arrived;
    tile.arrived = true;
    tile.header = result.header;
    if (tile.frame == nullptr) {
        tile.early = result;
        return showCount();
    }
    if (!result.thumbnail.isNull()) {
        tile.thumbnail->setPixmap(QPixmap::fromImage(result.thumbnail));
    } else {
        tile.thumbnail->setText(result.problem.isEmpty() ? tr("无法显示") : QString());
    }
    tile.tick->setText(
        result.header.sized()
            ? QStringLiteral("%1 × %2").arg(result.header.width).arg(result.header.height)
            : QStringLiteral("? × ?"));
    QString type = result.contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (type.isEmpty()) type = textFromBytes(pictureTypeName(result.header.type));
    if (result.problem.isEmpty()) {
        tile.info->setText(byteSize(result.bytes) + QStringLiteral(" · ") + type);
        tile.info->setStyleSheet(QString());
    } else {
        tile.info->setText(result.problem);
        tile.info->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    }
    tile.mark->setVisible(result.hotlinkProtected.value_or(false));
    applyMinimumSize();
    showCount();
}

void PreviewPage::applyMinimumSize() {
    const bool on = m_minimumOn->isChecked();
    const auto width = static_cast<std::uint32_t>(m_minimumWidth->value());
    const auto height = static_cast<std::uint32_t>(m_minimumHeight->value());
    bool changed = false;
    for (Tile& tile : m_tiles) {
        if (tile.frame == nullptr || tile.dropped) continue;
        const bool small =
            on && tile.header.sized() && (tile.header.width < width || tile.header.height < height);
        if (small == tile.hiddenAsSmall) continue;
        tile.hiddenAsSmall = small;
        tile.tick->setChecked(!small);
        changed = true;
    }
    if (changed) relayout();
}

// The shown tiles close up, in list order.
void PreviewPage::relayout() {
    int place = 0;
    for (Tile& tile : m_tiles) {
        if (tile.frame == nullptr || tile.dropped) continue;
        tile.frame->setVisible(!tile.hiddenAsSmall);
        if (!tile.hiddenAsSmall) tile.frame->move(tilePlace(place++));
    }
    setPlacedCount(place);
}

// The tile area grows with its rows, for the scroll bar.
void PreviewPage::setPlacedCount(int count) {
    m_placed = count;
    const int rows = (count + kColumns - 1) / kColumns;
    m_tileArea->setMinimumSize(kGap + kColumns * (kTileSize.width() + kGap),
                               tilePlace(rows * kColumns).y());
}

void PreviewPage::showCount() {
    const int hidden =
        static_cast<int>(std::count_if(m_tiles.begin(), m_tiles.end(), [](const Tile& t) {
            return !t.dropped && t.hiddenAsSmall;
        }));
    QString text = tr("已载入 %1 / %2").arg(m_arrived).arg(m_tiles.size());
    if (hidden > 0) text += tr(", 隐藏 %1").arg(hidden);
    if (m_failed) text += tr(", 内存不足");
    m_status->setText(text);
}

void PreviewPage::cancelPreview() { stopThread(); }

void PreviewPage::applyTicks() {
    if (!m_current) return;
    QStringList kept;
    for (Tile& tile : m_tiles) {
        if (tile.dropped) continue;
        if (tile.frame == nullptr || tile.tick->isChecked()) {  // a tile not made yet is ticked
            kept << tile.address;
        } else {
            delete tile.frame;  // its picture, if still coming, is dropped
            tile.frame = nullptr;
            tile.dropped = true;
        }
    }
    m_rewriting = true;
    m_sourceList.setLines(bytesFromTexts(kept));
    m_rewriting = false;
    relayout();
    m_rebuildCodeList();
    showCount();
}

void PreviewPage::sourceEdited() {
    if (m_rewriting || !m_current) return;
    stopThread();
    ++m_generation;
    clearTiles();
    m_loading = false;
    m_failed = false;
    m_current = false;
    m_status->setText(tr("来源列表已改变"));
    if (isVisible()) startPreview();
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PreviewPage::pictureSize(
    const QString& address) const {
    for (const Tile& tile : m_tiles) {
        if (!tile.dropped && tile.header.sized() && tile.address == address)
            return std::pair{tile.header.width, tile.header.height};
    }
    return std::nullopt;
}

}  // namespace vantrel

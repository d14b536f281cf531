#include "app/PreviewModel.h"

#include <QCoreApplication>

#include <algorithm>

#include "app/ByteText.h"

namespace vantrel {

QString byteSize(std::uint64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

void PreviewModel::setAddresses(QStringList addresses) {
    beginResetModel();
    m_entries.clear();
    m_entries.reserve(static_cast<std::size_t>(addresses.size()));
    for (QString& address : addresses) m_entries.emplace_back().address = std::move(address);
    m_arrived = 0;
    m_failed = 0;
    m_hidden = 0;
    endResetModel();
}

void PreviewModel::showResult(const PreviewResult& result) {
    if (result.index < 0 || result.index >= entryCount()) return;
    Entry& entry = m_entries[static_cast<std::size_t>(result.index)];
    if (entry.dropped || (entry.arrived && !entry.cancelled)) return;
    entry.arrived = true;
    entry.cancelled = result.cancelled;
    if (entry.cancelled) {
        entry.info = tr("已取消");
    } else {
        ++m_arrived;
        if (!result.original.isEmpty()) entry.address = result.original;
        entry.header = result.header;
        entry.thumbnail = QPixmap::fromImage(result.thumbnail);
        entry.failed = !result.problem.isEmpty();
        if (entry.failed) {
            entry.info = result.problem;
        } else {
            QString type = result.contentType.section(QLatin1Char(';'), 0, 0).trimmed();
            if (type.isEmpty()) type = textFromBytes(pictureTypeName(result.header.type));
            entry.info = byteSize(result.bytes) + QStringLiteral(" · ") + type;
            if (!result.original.isEmpty())
                entry.info = tr("原图") + QStringLiteral(" · ") + entry.info;
        }
        entry.hotlink = result.hotlinkProtected.value_or(false);
        // A picture a forum page could not show is no better than a broken one.
        if (entry.failed || entry.hotlink) {
            ++m_failed;
            entry.ticked = false;
        }
        judgeSize(entry);
    }
    const QModelIndex changed = index(result.index);
    emit dataChanged(changed, changed);
}

bool PreviewModel::judgeSize(Entry& entry) {
    const bool small =
        m_minimum && entry.header.sized() &&
        (entry.header.width < m_minimum->first || entry.header.height < m_minimum->second);
    if (entry.dropped || small == entry.hiddenAsSmall) return false;
    entry.hiddenAsSmall = small;
    entry.ticked = !small && !entry.failed && !entry.hotlink;
    m_hidden += small ? 1 : -1;
    return true;
}

void PreviewModel::setMinimumSize(std::optional<std::pair<std::uint32_t, std::uint32_t>> minimum) {
    m_minimum = minimum;
    bool changed = false;
    for (Entry& entry : m_entries) changed = judgeSize(entry) || changed;
    if (changed) changedAll();
}

// One signal for all: the shown entries are filtered again in one pass.
void PreviewModel::changedAll() {
    if (!m_entries.empty()) emit dataChanged(index(0), index(entryCount() - 1));
}

void PreviewModel::cancelPending() {
    bool changed = false;
    for (Entry& entry : m_entries) {
        if (entry.arrived || entry.dropped) continue;
        entry.arrived = entry.cancelled = changed = true;
        entry.info = tr("已取消");
    }
    if (changed) changedAll();
}

void PreviewModel::reopenCancelled() {
    bool changed = false;
    for (Entry& entry : m_entries) {
        if (!entry.cancelled) continue;
        entry.arrived = entry.cancelled = false;
        entry.info.clear();
        changed = true;
    }
    if (changed) changedAll();
}

QStringList PreviewModel::dropUnticked() {
    QStringList kept;
    bool changed = false;
    for (Entry& entry : m_entries) {
        if (entry.dropped) continue;
        if (entry.ticked) {
            kept << entry.address;
            continue;
        }
        if (entry.hiddenAsSmall) --m_hidden;
        Entry dropped;
        dropped.address = std::move(entry.address);
        dropped.dropped = true;
        entry = std::move(dropped);
        changed = true;
    }
    if (changed) changedAll();
    return kept;
}

QStringList PreviewModel::tickedAddresses() const {
    QStringList ticked;
    for (const Entry& entry : m_entries) {
        if (!entry.dropped && entry.ticked) ticked << entry.address;
    }
    return ticked;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PreviewModel::pictureSize(
    const QString& address) const {
    for (const Entry& entry : m_entries) {
        if (!entry.dropped && entry.header.sized() && entry.address == address)
            return std::pair{entry.header.width, entry.header.height};
    }
    return std::nullopt;
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : entryCount();
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return entry.header.sized()
                       ? QStringLiteral("%1 × %2").arg(entry.header.width).arg(entry.header.height)
                       : QStringLiteral("? × ?");
        case Qt::DecorationRole:
            return entry.thumbnail;
        case Qt::CheckStateRole:
            return entry.ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
        case AddressRole:
            return entry.address;
        case FileNameRole: {
            const QStringView address(entry.address);
            const QStringView path(address.begin(),
                                   std::find_if(address.begin(), address.end(),
                                                [](QChar c) { return c == u'?' || c == u'#'; }));
            return path.mid(path.lastIndexOf(u'/') + 1).toString();
        }
        case InfoRole:
            return entry.info;
        case FailedRole:
            return entry.failed;
        case HotlinkRole:
            return entry.hotlink;
        case PlaceholderRole:
            if (!entry.arrived) return tr("载入中...");
            return entry.thumbnail.isNull() && !entry.failed ? tr("无法显示") : QString();
        case ShownRole:
            return !entry.dropped && !entry.hiddenAsSmall;
        case PixelsRole:
            return entry.header.sized() ? qint64{entry.header.width} * entry.header.height
                                        : qint64{-1};
        default:
            return {};
    }
}

bool PreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    m_entries[static_cast<std::size_t>(index.row())].ticked =
        value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

ShownPreviews::ShownPreviews(QObject* parent) : QSortFilterProxyModel(parent) {
    setFilterRole(PreviewModel::ShownRole);
}

void ShownPreviews::setOrder(Order order) {
    // The filter stays dynamic either way, so a sorted view follows each size as it arrives.
    sort(order == Order::LargestFirst ? 0 : -1);
}

bool ShownPreviews::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const qint64 a = left.data(PreviewModel::PixelsRole).toLongLong();
    const qint64 b = right.data(PreviewModel::PixelsRole).toLongLong();
    return a != b ? a > b : left.row() < right.row();
}

bool ShownPreviews::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return sourceModel()->index(sourceRow, 0, sourceParent).data(PreviewModel::ShownRole).toBool();
}

}  // namespace vantrel

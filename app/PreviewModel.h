#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "links/picture/PictureHeader.h"

namespace vantrel {

// What the page learnt of one picture, made on the fetching thread.
struct PreviewResult {
    int index = 0;  // the entry's
    PictureHeader header;
    std::uint64_t bytes = 0;
    QString contentType;     // as the server sent it
    QString problem;         // why it shows no picture, in the window's language; empty if it does
    bool cancelled = false;  // stopped before it ended: not a fault of the picture
    std::optional<bool> hotlinkProtected;
    QImage thumbnail;  // decoded and scaled off the GUI thread; null when none could be made
    QString original;  // the original the thumbnail was replaced by (full size); empty if none
};

// A file size as the tiles show it: "415 B", "12.5 KB", "3.2 MB".
QString byteSize(std::uint64_t bytes);

// The preview's entries: one per address, in list order, with what arrived of its picture and
// its tick. An entry whose picture failed (any problem, or hotlink protected) is unticked as it
// arrives. An entry is hidden as small (and unticked) while a minimum size is set that its
// picture's known size falls short of, and dropped for good when the ticks are applied without
// it; ShownPreviews leaves both out. Counts are kept as entries change, so that a result costs
// the same for a list of any length.
class PreviewModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Qt::DisplayRole is the pixel size ("W × H", "? × ?" while unknown), Qt::DecorationRole the
    // thumbnail (a QPixmap, null while none), Qt::CheckStateRole the tick, Qt::ToolTipRole and
    // Qt::AccessibleTextRole the address.
    enum Role {
        AddressRole = Qt::UserRole + 1,  // QString
        FileNameRole,     // QString: the address's last path segment, without its query
        InfoRole,         // QString: file size and type, or why it fails; empty until it arrived
        FailedRole,       // bool: the info says why it fails
        HotlinkRole,      // bool: a forum page showing it would be refused
        PlaceholderRole,  // QString: what stands in the thumbnail's place while it has none
        ShownRole,        // bool: neither hidden as small nor dropped
        PixelsRole,       // qint64: width × height, -1 while unknown
    };

    using QAbstractListModel::QAbstractListModel;

    // One entry for each of `addresses`, ticked, nothing arrived.
    void setAddresses(QStringList addresses);
    // Shows what arrived for the entry `result.index`; one dropped or out of range is left alone.
    void showResult(const PreviewResult& result);
    // Marks every entry that has no outcome yet as cancelled, in one change.
    void cancelPending();
    // Takes the cancelled entries back to having no outcome, to be loaded again.
    void reopenCancelled();
    // Whether the entry at `row` waits for its picture: no outcome yet (or a cancelled one taken
    // back), not dropped.
    bool awaits(int row) const {
        const Entry& entry = m_entries[static_cast<std::size_t>(row)];
        return !entry.arrived && !entry.dropped;
    }
    const QString& address(int row) const {
        return m_entries[static_cast<std::size_t>(row)].address;
    }
    // Hides, and unticks, the pictures known to be narrower or lower than `minimum`; those that
    // come back are ticked again. nullopt hides none.
    void setMinimumSize(std::optional<std::pair<std::uint32_t, std::uint32_t>> minimum);
    // Drops every unticked entry, those hidden as small with them; returns the addresses of the
    // others, in order.
    QStringList dropUnticked();
    // The addresses of the ticked entries, in order; the entries stay as they are.
    QStringList tickedAddresses() const;

    // Dropped entries count here, as the preview counts what it set out to load; cancelled ones
    // count neither as arrived nor as failed.
    int entryCount() const { return static_cast<int>(m_entries.size()); }
    int arrivedCount() const { return m_arrived; }
    int failedCount() const { return m_failed; }
    int hiddenCount() const { return m_hidden; }  // hidden as small, not dropped
    // The pixel size of the picture at `address`, once it is known, unless its entry is dropped.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pictureSize(
        const QString& address) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry {
        QString address;
        PictureHeader header;
        QPixmap thumbnail;
        QString info;
        bool failed = false;
        bool hotlink = false;
        bool arrived = false;
        bool cancelled = false;
        bool ticked = true;
        bool hiddenAsSmall = false;
        bool dropped = false;
    };

    // Whether the entry's hidden state changed.
    bool judgeSize(Entry& entry);
    void changedAll();

    std::vector<Entry> m_entries;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> m_minimum;
    int m_arrived = 0;
    int m_failed = 0;
    int m_hidden = 0;  // of the entries not dropped
};

// The entries a view shows: those neither hidden as small nor dropped, in list order or by pixel
// size, the largest first (those of unknown size last, each group in list order).
class ShownPreviews : public QSortFilterProxyModel {
    Q_OBJECT

public:
    enum class Order { List, LargestFirst };

    explicit ShownPreviews(QObject* parent = nullptr);
    void setOrder(Order order);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace vantrel

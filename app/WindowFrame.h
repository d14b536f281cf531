#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>

#include <cstdint>
#include <optional>

class QWidget;

namespace vantrel {

// The frame a window manager draws around a top-level window. Under X, Qt 6.4 keeps the frame it
// read before the manager set its extents when no configure follows them, so there the extents
// are read from the window itself; elsewhere Qt's frame geometry holds.
QMargins windowFrame(const QWidget& window);

// Signals each time the window manager sets a new frame on the watched window (under X; elsewhere
// Qt's own move and resize events tell).
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit FrameWatch(QWidget* window);
    ~FrameWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void frameChanged();

private:
    QWidget* m_window;
    std::uint32_t m_extentsAtom = 0;
};

// Centres a top-level window over the whole desktop, all monitors together, when it is first
// shown; placed while the window manager's frame was unknown, it is placed again once the frame
// is known, unless it has been moved in the meantime. The client area is placed, not the frame,
// so that where it lands does not hang on how the window manager reads a frame position. A
// child of the window, which it watches.
class DesktopPlacement : public QObject {
    Q_OBJECT

public:
    explicit DesktopPlacement(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void placeAgainOnceFramed();

    QWidget* m_window;
    struct Placement {
        QPoint client;   // where the placement put the client area
        QMargins frame;  // the window manager's frame it reckoned with
    };
    std::optional<Placement> m_placement;  // once shown
};

}  // namespace vantrel

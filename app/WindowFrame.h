#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>

#include <cstdint>

class QWidget;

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

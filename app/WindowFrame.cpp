#include "app/WindowFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace vantrel {
namespace {

QMargins qtFrame(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

#if QT_CONFIG(xcb)

xcb_connection_t* xConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// Looked up once: the program has one connection to the X server.
xcb_atom_t extentsAtom(xcb_connection_t* connection) {
    static const xcb_atom_t atom = [connection] {
        static constexpr char kName[] = "_NET_FRAME_EXTENTS";
        const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }();
    return atom;
}

#endif

}  // namespace

QMargins windowFrame(const QWidget& window) {
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = xConnection();
    if (connection != nullptr && window.internalWinId() != 0) {
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.internalWinId()),
                             extentsAtom(connection), XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
            xcb_get_property_value_length(reply.get()) == 16) {
            // left, right, top, bottom
            const auto* extents =
                static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            return {static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                    static_cast<int>(extents[1]), static_cast<int>(extents[3])};
        }
    }
#endif
    return qtFrame(window);
}

FrameWatch::FrameWatch(QWidget* window) : QObject(window), m_window(window) {
#if QT_CONFIG(xcb)
    if (xcb_connection_t* connection = xConnection(); connection != nullptr) {
        m_extentsAtom = extentsAtom(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
#endif
}

FrameWatch::~FrameWatch() {
    if (QCoreApplication* application = QCoreApplication::instance(); application != nullptr) {
        application->removeNativeEventFilter(this);
    }
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#if QT_CONFIG(xcb)
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom == m_extentsAtom && m_window->internalWinId() != 0 &&
        change->window == static_cast<xcb_window_t>(m_window->internalWinId())) {
        emit frameChanged();
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

DesktopPlacement::DesktopPlacement(QWidget* window) : QObject(window), m_window(window) {
    auto* frameWatch = new FrameWatch(window);
    connect(frameWatch, &FrameWatch::frameChanged, this, &DesktopPlacement::placeAgainOnceFramed,
            Qt::QueuedConnection);
    window->installEventFilter(this);
}

bool DesktopPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::Show:
            if (!m_placement) place();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::Paint:  // the first paint after the window manager has framed the window
            // Until a frame is known; later changes of it come through the frame watch, so a
            // repaint does not ask the window system each time.
            if (m_placement && m_placement->frame.isNull()) placeAgainOnceFramed();
            break;
        default:
            break;
    }
    return false;
}

void DesktopPlacement::place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->virtualGeometry();
    const QMargins frame = windowFrame(*m_window);
    const QSize outer = m_window->size().grownBy(frame);
    // Its origin not added: the desktop's size alone decides.
    const QPoint place(std::max(0, (desktop.width() - outer.width()) / 2),
                       std::max(0, (desktop.height() - outer.height()) / 2));
    const QPoint client = place + QPoint(frame.left(), frame.top());
    m_window->setGeometry(QRect(client, m_window->size()));
    m_placement = Placement{client, frame};
}

// A window manager frames the window only after it is shown, and the frame changes the outer
// size the placement used.
void DesktopPlacement::placeAgainOnceFramed() {
    if (m_placement && m_window->isVisible() &&
        m_window->geometry().topLeft() == m_placement->client &&
        windowFrame(*m_window) != m_placement->frame) {
        place();
    }
}

}  // namespace vantrel

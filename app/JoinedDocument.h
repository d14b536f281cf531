#pragma once

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "app/TextLines.h"

class QTextDocument;

namespace vantrel {

// A decoder of UTF-8 that keeps a leading U+FEFF as text, as a text document and
// TMemo::lines() keep a line's own.
QStringDecoder utf8Decoder();

// Each line decoded as textFromBytes() decodes it and followed by `lineBreak`, in one string:
// a list's text is some tens of megabytes, made without a copy of it as UTF-8 first.
QString joinedText(const TextLines& lines, QStringView lineBreak);

// The lines as UTF-8, each followed by `lineBreak`; lines that are not UTF-8 (no fetched list
// has them) as their text marks them.
QByteArray joinedUtf8(const TextLines& lines, std::string_view lineBreak);

// Makes a plain-text document on a thread of its own: a text document takes about a second for
// a few hundred thousand lines. One at a time; the destructor waits for the one under way.
class DocumentBuilder {
public:
    // Called on the receiver's thread with the document, which lives on that thread and has no
    // parent, or with null when there was no memory for it. Whoever gives it a parent owns it;
    // otherwise the last holder of the pointer deletes it, wherever that is.
    using Built = std::function<void(const std::shared_ptr<QTextDocument>&)>;

    // `receiver` outlives the builder; `built` is dropped with it.
    explicit DocumentBuilder(QObject& receiver) : m_receiver(receiver) {}
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // Starts a document of `text` for a QPlainTextEdit in `font` with `margin`, with nothing to
    // undo, once the one made before is done.
    void start(QString text, const QFont& font, qreal margin, Built built);
    // Waits for the document under way, and hands it over at once.
    void finish();

private:
    QObject& m_receiver;
    std::jthread m_thread;
};

}  // namespace vantrel

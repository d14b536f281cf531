#include "app/JoinedDocument.h"

#include <QCoreApplication>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>

#include <algorithm>
#include <new>
#include <utility>

#include "links/base/LargeBufferAllocator.h"
#include "links/charset/TextDecoder.h"

namespace vantrel {

QStringDecoder utf8Decoder() {
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
}

QString joinedText(const TextLines& lines, QStringView lineBreak) {
    const std::size_t size = lines.bytes().size() + lines.size() * lineBreak.size();
    // A UTF-8 byte never makes more than one UTF-16 unit.
    QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
    adviseHugePages(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    QStringDecoder decoder = utf8Decoder();
    QChar* const start = text.data();
    QChar* out = start;
    for (const std::string_view line : lines) {
        out = decoder.appendToBuffer(
            out, QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        out = std::copy(lineBreak.begin(), lineBreak.end(), out);
    }
    text.truncate(out - start);
    return text;
}

QByteArray joinedUtf8(const TextLines& lines, std::string_view lineBreak) {
    if (!isValidUtf8(lines.bytes())) {
        return joinedText(lines, QString::fromLatin1(lineBreak.data(),
                                                     static_cast<qsizetype>(lineBreak.size())))
            .toUtf8();
    }
    const std::size_t size = lines.bytes().size() + lines.size() * lineBreak.size();
    QByteArray text(static_cast<qsizetype>(size), Qt::Uninitialized);
    adviseHugePages(text.data(), size);
    char* out = text.data();
    for (const std::string_view line : lines) {
        out = std::copy(line.begin(), line.end(), out);
        out = std::copy(lineBreak.begin(), lineBreak.end(), out);
    }
    return text;
}

void DocumentBuilder::start(QString text, const QFont& font, qreal margin, Built built) {
    if (m_thread.joinable()) m_thread.join();
    m_thread = std::jthread([&receiver = m_receiver, text = std::move(text), font, margin,
                             built = std::move(built), gui = m_receiver.thread()] {
        std::shared_ptr<QTextDocument> document;
        try {
            document.reset(new QTextDocument, [](QTextDocument* made) {
                if (made->parent() == nullptr) delete made;
            });
            document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
            document->setDefaultFont(font);
            document->setDocumentMargin(margin);
            document->setUndoRedoEnabled(false);
            document->setPlainText(text);
            document->setUndoRedoEnabled(true);
            document->moveToThread(gui);
        } catch (const std::bad_alloc&) {
            document.reset();
        }
        QMetaObject::invokeMethod(
            &receiver, [built, document] { built(document); }, Qt::QueuedConnection);
    });
}

void DocumentBuilder::finish() {
    if (!m_thread.joinable()) return;
    m_thread.join();
    QCoreApplication::sendPostedEvents(&m_receiver, QEvent::MetaCall);
}

}  // namespace vantrel

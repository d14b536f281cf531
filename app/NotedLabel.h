#pragma once

#include <QLabel>

namespace vantrel {

// A label whose caption is a name, a run of blanks and a note, like "图片说明: 为空，功能则无效".
// The text stays as given, but the note is drawn at a fixed offset, so that it begins right of the
// field laid over the blanks whatever the width of a blank in the font.
class NotedLabel : public QLabel {
    Q_OBJECT

public:
    explicit NotedLabel(QWidget* parent = nullptr);

    void setNoteOffset(int pixels);
    int noteOffset() const { return m_noteOffset; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name() const;
    QString note() const;

    int m_noteOffset = 0;
};

}  // namespace vantrel

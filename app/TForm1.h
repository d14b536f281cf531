#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>

#include "listing/CodeList.h"

namespace Ui {
class TForm1;
}
class QGroupBox;
class QRadioButton;

// The main window. Its controls hold all of the program's state: the source list, the code
// list, the title and link, the chosen filter and format. Handlers read and write them directly.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QString statusText() const { return m_statusPanel->text(); }

public slots:
    void Button1Click();  // fetch
    void RadioButton_jpgClick();
    void RadioButton_gifClick();
    void RadioButton_pngClick();
    void RadioButton_bmpClick();
    void RadioButton_jpegClick();
    void RadioButton_NoStyleClick();
    void RadioButton_HtmlClick();
    void RadioButton_UbbClick();
    void RadioButton_AllImgClick();
    void Button2Click();  // copy
    void Button4Click();  // exit
    void Button3Click();  // online page
    void Label2Click();   // site label
    void Button5Click();  // update
    void FormCreate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applySettings();
    void placeNotes();
    void wireRadioButtons();
    void listWithFilter(const ImageFilter& filter);
    void switchFormat();
    CodeFormat chosenFormat() const;
    void updateTabStops(QGroupBox* group);
    void setStatus(const QString& text);
    void showMessage(const QString& text);

    std::unique_ptr<Ui::TForm1> m_ui;
    QLabel* m_statusPanel = nullptr;
    bool m_placed = false;
};

// The one main window, from its creation until the program ends.
extern TForm1* Form1;

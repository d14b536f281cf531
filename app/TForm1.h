#pragma once

#include <QClipboard>
#include <QLabel>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/FirstLineValidator.h"
#include "links/fetch/FetchPage.h"
#include "listing/CodeList.h"

namespace Ui {
class TForm1;
}
class QGroupBox;
class QRadioButton;
class QTimer;
class QToolButton;

namespace vantrel {
struct FetchOutcome;
struct PageCharset;
class PreviewPage;
}  // namespace vantrel

// The main window. Its controls hold all of the program's state: the source list, the code
// list, the title and link, the chosen filter and format. Handlers read and write them directly.
// A page is fetched and scanned on a thread of its own, which touches no control: its outcome
// comes back to the GUI thread, which fills the source list. The window ends that thread when
// it is destroyed.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The longest page address the address field takes: far past what servers accept in a
    // request line (some kilobytes), far short of what a paste by mistake brings.
    static constexpr qsizetype kMaxAddressLength = 65536;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QString statusText() const { return m_statusPanel->text(); }
    bool fetching() const { return m_fetching; }
    // Whether the process may end without waiting for the window's threads: one is at work (a
    // page's fetch or scan, the preview's pictures, a memo's document or paste) and no picture is
    // being saved, whose file must not be left half-written.
    bool endsAtOnce() const;
    // Limits for the fetches that follow: by default none but the stall and connect limits.
    void setFetchOptions(const vantrel::FetchOptions& options);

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
    void cancelFetch();  // Esc and the status bar's cancel button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillPages();
    void setUpFields();
    void applySettings();
    void placeNotes();
    void nameForScreenReaders();
    void boundAddressPastes();
    bool addressPasteFits(QClipboard::Mode mode);
    void refuseLongAddress();
    void wireRadioButtons();
    void listWithFilter(const vantrel::ImageFilter& named);
    void switchFormat();
    CodeFormat chosenFormat() const;
    void updateTabStops(QGroupBox* group);
    void setStatus(const QString& text);
    void showMessage(const QString& text);
    void startFetch(const std::string& address);
    void showFetchProgress();
    void finishFetch(vantrel::FetchOutcome outcome);
    void endFetch();
    void showCharset(const vantrel::PageCharset& charset);
    void rebuildCodeList();
    void showListCount();

    std::unique_ptr<Ui::TForm1> m_ui;
    QLabel* m_statusPanel = nullptr;
    QToolButton* m_cancelButton = nullptr;
    QTimer* m_progressTimer = nullptr;
    QLabel* m_charsetPanel = nullptr;
    vantrel::PreviewPage* m_preview = nullptr;  // the third page, owned by the page control
    vantrel::FirstLineValidator m_firstLine;
    vantrel::FirstLineValidator m_address;
    bool m_labelPressed = false;
    vantrel::FetchOptions m_fetchOptions;
    bool m_fetching = false;
    bool m_cancelled = false;
    // The fetch the status bar reports, so that its count follows the list as the preview
    // rewrites it; none while it reports anything else.
    std::optional<vantrel::FetchResult> m_reported;
    bool m_reportedThorough = false;
    // Written by the fetching thread, read by the progress timer.
    std::atomic<std::uint64_t> m_received{0}, m_announced{0};
    std::jthread m_fetchThread;
};

// The one main window, from its creation until the program ends.
extern TForm1* Form1;

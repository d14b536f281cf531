#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>

#include "app/ByteText.h"
#include "app/TForm1.h"
#include "app/TMemo.h"
#include "tests/app/LineTexts.h"

namespace vantrel::test {

// A shown main window, its controls found by name.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    template <class T>
    T* control(const char* name) {
        T* widget = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    TMemo* sourceList() { return control<TMemo>("Memo_ImgUrlList"); }
    TMemo* codeList() { return control<TMemo>("Memo_ImgList"); }
    // Fetches `address` and waits, generously, until the fetch has ended.
    void fetch(const std::string& address) {
        control<QLineEdit>("Edit_Url")->setText(QString::fromStdString(address));
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_form->fetching(); }, 20000)) << address;
    }
    std::unique_ptr<TForm1> m_form;
};

// A memo's lines as text, and the other way.
inline QStringList linesOf(TMemo& memo) { return textsOf(memo.lines()); }
inline void putLines(TMemo& memo, const QStringList& lines) {
    memo.setLines(bytesFromTexts(lines));
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (m_old) {
            qputenv(m_name, *m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

}  // namespace vantrel::test

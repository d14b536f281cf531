#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPlainTextEdit>
#include <QTest>
#include <QtGlobal>

#include <memory>
#include <optional>

#include "app/TForm1.h"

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
    QPlainTextEdit* sourceList() { return control<QPlainTextEdit>("Memo_ImgUrlList"); }
    QPlainTextEdit* codeList() { return control<QPlainTextEdit>("Memo_ImgList"); }
    std::unique_ptr<TForm1> m_form;
};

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

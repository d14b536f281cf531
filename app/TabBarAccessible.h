#pragma once

#include <QAccessibleInterface>
#include <QObject>
#include <QString>

namespace vantrel {

// A factory for QAccessible::installFactory: tab bars as screen readers should see them. Qt's
// own reports the current tab as focused wherever the focus is, and never as selected; here the
// current tab is selected, and focused only while the tab bar has the focus. The tabs are pressed
// as Qt's are; the scroll buttons stay the tab bar's last children.
QAccessibleInterface* tabBarAccessible(const QString& className, QObject* object);

}  // namespace vantrel

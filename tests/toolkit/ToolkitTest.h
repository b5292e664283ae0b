#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include <QString>
#include <QStringList>

#include "UITestSupport.h"

// Readable Qt texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '[' << texts.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString()
        << ']';
}

namespace tollmeter::ui::test {

// Every toolkit test starts and ends with the toolkit's global state reset.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { UITestSupport::reset(); }
    void TearDown() override { UITestSupport::reset(); }
};

}  // namespace tollmeter::ui::test

#pragma once

#include "MessageBox.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class LoopbackPlatform;
class StudentData;

// The program's objects that the library needs, built once as main builds them (the module
// manager, GData and the main window, which knows the download folder), with every box
// recorded and answered with its first button.
class LibraryTest : public testing::Test
{
protected:
    static void SetUpTestSuite();
    // The same objects, with an edition whose service address is the platform's.
    static void SetUpTestSuiteOn(const LoopbackPlatform& platform);
    static void SetUpTestSuiteOn(const QString& address);
    void SetUp() override;
    void TearDown() override;

    static QString downloadDir();
    QStringList boxTexts() const;
    // Logs the account in and waits for its library; null, with the failure recorded, when
    // either does not come.
    StudentData* logInWithLibrary(const QString& user, const QString& password);

    QList<zr::MessageBox::Call> m_boxes;
};

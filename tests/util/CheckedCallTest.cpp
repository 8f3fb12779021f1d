/*
 * Checks how the two result checkers report a failed call: the system one logs the description of
 * the pending error code and returns, the Qt one logs a fixed description and throws the same
 * text. An AppLogRecorder made at the start of a test or case collects the records that the
 * expectations then read. The error code is state outside the checkers, so a test that expects its
 * description sets it right before the check.
 */
#include "platform/SystemError.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/WinUtilities.h"

#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

TEST(CheckedCallTest, SuccessWritesNothingEvenWithAnErrorPending)
{
    AppLogRecorder recorder;
    // A leftover error code is no failure by itself: the result passed in decides.
    platform::SystemError::setLastCode(EACCES);
    WinUtil::CheckResult(true, L"file.cpp", L"WinUtil::Something", 10);
    QtUtil::CheckQtResult(true, "QtUiThread.cpp", "QtUiThread::QtUiThread", 11);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(CheckedCallTest, FailedSystemCallIsLoggedWordForWordAndTheCallerGoesOn)
{
    struct
    {
        int code;
        const char* description;
    } cases[] = {
        {EACCES, "Permission denied"},
        {98765, "Win32 error: there is no description available for the error raised!"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so the second case also finds exactly one record, at index
        // 0.
        AppLogRecorder recorder;
        platform::SystemError::setLastCode(c.code);
        EXPECT_NO_THROW(WinUtil::CheckResult(false, L"/src/WinUtilities.cpp", L"WinUtil::GetUserNameW", 42));
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0],
                  std::string("ProxySelector::operator <<; Error: file=/src/WinUtilities.cpp "
                              ",function=WinUtil::GetUserNameW , line=42\nThe error with and description=") +
                      c.description);
    }
}

TEST(CheckedCallTest, FailedQtCallIsLoggedAndThrown)
{
    AppLogRecorder recorder;
    const std::string expected = "Error: file=QtOptions.cpp ,function=QtOptions::QtOptions , line=77\n"
                                 "The error with and description=General QT error";
    try {
        QtUtil::CheckQtResult(false, "QtOptions.cpp", "QtOptions::QtOptions", 77);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), expected);
    }
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0], "ProxySelector::operator <<; " + expected);
}

TEST(CheckedCallTest, CheckMacrosNameTheCallSite)
{
    AppLogRecorder recorder;
    EXPECT_THROW(QTUTIL_CHECK(false, "Caller::connect"), std::runtime_error);
    ASSERT_EQ(recorder.messages().size(), 1u);
    // The text stops at "line=" because the number moves with every edit above the macro.
    EXPECT_NE(recorder.messages()[0].find("file=CheckedCallTest.cpp ,function=Caller::connect , line="),
              std::string::npos)
        << recorder.messages()[0];

    platform::SystemError::setLastCode(ENOENT);
    WINUTIL_CHECK(false, L"Caller::open");
    ASSERT_EQ(recorder.messages().size(), 2u);
    // Left without "file=" in front, so a folder before the file name passes here, while the Qt
    // check above wants the bare name.
    EXPECT_NE(recorder.messages()[1].find("CheckedCallTest.cpp ,function=Caller::open , line="), std::string::npos);
    EXPECT_NE(recorder.messages()[1].find("description=No such file or directory"), std::string::npos);
}

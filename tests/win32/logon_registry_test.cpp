/*
 * Tests the Win32 log-on registry wrapper against the real current-user Run key. Values are
 * written through createKey, setValue, deleteValue and closeKey, then read back directly with
 * RegGetValueW by runValue, independent of the wrapper. The fixture tests share one value name,
 * which TearDown closes and deletes, so a failed assertion leaves no start-up entry behind. The
 * last test goes through RegisterStartup with the program's own name and path, and removes the
 * value itself.
 */
#include "platform/win32/win32_logon_registry.h"

#include "platform/native_path.h"
#include "platform/win32/win32_app_services.h"
#include "settings/register_startup.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <optional>

namespace ticker {
namespace {

constexpr const char* kName = "ticker_win32_tests_run";

/// The Run value `name` as the system's log-on start reads it; nothing when there is none.
std::optional<std::wstring> runValue(const std::wstring& name) {
    // The first call passes no buffer and only learns the size in bytes, terminator included; the
    // second call fills a string of that many wide characters.
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, Win32LogonRegistry::kRunKey, name.c_str(), RRF_RT_REG_SZ,
                       nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, Win32LogonRegistry::kRunKey, name.c_str(), RRF_RT_REG_SZ,
                       nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size is trimmed to what the second call reported, and trailing nulls are dropped: "abc"
    // reports 8 bytes, giving 4 characters, then "abc".
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') {
        value.pop_back();
    }
    return value;
}

class Win32LogonRegistryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The key is closed before the value is deleted, and this runs even after a failed ASSERT.
        registry.closeKey();
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, Win32LogonRegistry::kRunKey,
                             L"ticker_win32_tests_run");
    }
    Win32LogonRegistry registry;
};

TEST_F(Win32LogonRegistryTest,
       EnablingWritesTheQuotedPathReplacingAnEarlierOneAndDisablingRemovesIt) {
    ASSERT_EQ(registry.createKey(), 0);
    ASSERT_EQ(registry.setValue(kName, "C:\\Old Place\\vornic-ticker.exe"), 0);
    ASSERT_EQ(registry.setValue(kName, "C:\\Program Files\\Vornic Ticker\\vornic-ticker.exe"), 0);
    EXPECT_EQ(registry.closeKey(), 0);
    // The second setValue replaced the first, and the path is stored wrapped in double quotes.
    EXPECT_EQ(runValue(L"ticker_win32_tests_run"),
              L"\"C:\\Program Files\\Vornic Ticker\\vornic-ticker.exe\"");

    ASSERT_EQ(registry.createKey(), 0);
    EXPECT_EQ(registry.deleteValue(kName), 0);
    EXPECT_EQ(runValue(L"ticker_win32_tests_run"), std::nullopt);
    // Already gone: a code the caller takes for done, not a failure.
    EXPECT_EQ(registry.deleteValue(kName), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.closeKey(), 0);
}

TEST_F(Win32LogonRegistryTest, APathInTheSystemCodePageIsWrittenAsTheSameCharacters) {
    const std::wstring path = L"C:\\Programme\\Nachrichten f\u00fcr alle\\vornic-ticker.exe";
    const std::optional<std::string> bytes = programPath(path);
    // programPath gives nothing when the system code page cannot spell the path, so the test is
    // skipped rather than failed.
    if (!bytes) {
        GTEST_SKIP() << "the system code page " << ::GetACP() << " has no u with umlaut";
    }
    ASSERT_EQ(registry.createKey(), 0);
    ASSERT_EQ(registry.setValue(kName, *bytes), 0);
    EXPECT_EQ(runValue(L"ticker_win32_tests_run"), L"\"" + path + L"\"");
}

TEST_F(Win32LogonRegistryTest, WhatCannotBeAValueIsRefusedWithItsCode) {
    // Without createKey there is no open key, and both calls return ERROR_INVALID_HANDLE before
    // touching the registry.
    EXPECT_EQ(registry.setValue(kName, "C:\\ticker.exe"), ERROR_INVALID_HANDLE) << "no key open";
    EXPECT_EQ(registry.deleteValue(kName), ERROR_INVALID_HANDLE) << "no key open";
    ASSERT_EQ(registry.createKey(), 0);
    struct Case {
        const char* what;
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {"no name: the key's default value", "", "C:\\ticker.exe"},
        {"no path", kName, ""},
        {"a quote in the path", kName, "C:\\say \"hi\"\\ticker.exe"},
        {"a line break in the path", kName, "C:\\ticker.exe\r\nC:\\other.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.setValue(c.name, c.path), ERROR_INVALID_PARAMETER) << c.what;
    }
    // None of the refused cases left a value, not even the key's default value under the empty
    // name.
    EXPECT_EQ(runValue(L"ticker_win32_tests_run"), std::nullopt);
    EXPECT_EQ(runValue(L""), std::nullopt);
}

TEST(Win32LogonRegistry, TheProgramRegistersItselfByItsNameAndPath) {
    Win32AppServices app;
    Win32LogonRegistry registry;
    test::FakeMessageBox messages;
    const std::wstring name = nativePath(app.exeName()).wstring();
    RegisterStartup(registry, messages, app.exeName(), app.exePath(), true);
    EXPECT_EQ(runValue(name), L"\"" + nativePath(app.exePath()).wstring() + L"\"");
    RegisterStartup(registry, messages, app.exeName(), app.exePath(), false);
    EXPECT_EQ(runValue(name), std::nullopt);
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace ticker

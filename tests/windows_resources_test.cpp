// windows_resources_test.cpp - what Windows reads from pewrol.exe besides its
// code: the version resource that its Properties show, and the application
// manifest it is started with, each read through the system's own calls.
// PEWROL_EXE names the program.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/version.h"

namespace {
std::wstring widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

const std::wstring exe = widened(PEWROL_EXE);

// The version numbers as the project writes them, from Windows' four.
std::wstring dotted(DWORD ms, DWORD ls, bool with_fourth) {
  std::wstring v = std::to_wstring(HIWORD(ms)) + L"." + std::to_wstring(LOWORD(ms)) + L"." + std::to_wstring(HIWORD(ls));
  return with_fourth ? v + L"." + std::to_wstring(LOWORD(ls)) : v;
}

class version_resource : public testing::Test {
protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD n = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_NE(0u, n) << "no version resource, error " << GetLastError();
    info.resize(n);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, n, info.data()));
  }
  // A value of the resource by its path, or null.
  const void* value(const std::wstring& path, UINT& len) {
    void* p = nullptr;
    return VerQueryValueW(info.data(), path.c_str(), &p, &len) && len > 0 ? p : nullptr;
  }
  std::vector<char> info;
};

TEST_F(version_resource, numbers_are_the_program_version) {
  UINT len = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value(L"\\", len));
  ASSERT_NE(nullptr, fixed);
  ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), len);
  EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
  EXPECT_EQ(widened(pewrol::version) + L".0", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS, true));
  EXPECT_EQ(widened(pewrol::version) + L".0", dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS, true));
  EXPECT_EQ(DWORD{VFT_APP}, fixed->dwFileType);
  EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask) << "marked debug, pre-release or patched";
}

// The strings are read in the language and code page the resource itself
// names, as Explorer reads them.
TEST_F(version_resource, strings_name_the_program_its_version_and_copyright) {
  UINT len = 0;
  const auto* translation = static_cast<const WORD*>(value(L"\\VarFileInfo\\Translation", len));
  ASSERT_NE(nullptr, translation);
  ASSERT_GE(len, 4u);
  wchar_t block[32];
  swprintf(block, 32, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  auto text = [&](const wchar_t* name) {
    UINT n = 0;
    const auto* s = static_cast<const wchar_t*>(value(block + std::wstring(name), n));
    return s ? std::wstring(s) : std::wstring(L"(missing)");
  };
  const struct {
    const wchar_t* name;
    std::wstring want;
  } cases[] = {
      {L"ProductName", L"pewrol"},
      {L"ProductVersion", widened(pewrol::version)},
      {L"FileVersion", widened(pewrol::version)},
      {L"OriginalFilename", L"pewrol.exe"},
      {L"InternalName", L"pewrol"},
      {L"CompanyName", L"The pewrol developers"},
      {L"LegalCopyright", L"Copyright (c) 2026 The pewrol developers"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, text(c.name)) << std::string(c.name, c.name + wcslen(c.name));
  EXPECT_NE(L"(missing)", text(L"FileDescription"));
}

// The activation context that Windows makes from the manifest when it starts
// pewrol.exe. Windows refuses to start a program whose manifest it cannot
// read, so making the context at all is the first check.
class manifest : public testing::Test {
protected:
  void SetUp() override {
    ACTCTXW a{};
    a.cbSize = sizeof a;
    a.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    a.lpSource = exe.c_str();
    a.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID, the one read at start
    ctx = CreateActCtxW(&a);
    ASSERT_NE(INVALID_HANDLE_VALUE, ctx) << "the manifest does not read, error " << GetLastError();
  }
  void TearDown() override {
    if (ctx != INVALID_HANDLE_VALUE) ReleaseActCtx(ctx);
  }
  HANDLE ctx = INVALID_HANDLE_VALUE;
};

TEST_F(manifest, utf8_code_page_and_long_names) {
  const struct {
    const wchar_t* ns;
    const wchar_t* name;
    const wchar_t* want;
  } cases[] = {
      {L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage", L"UTF-8"},
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware", L"true"},
  };
  for (const auto& c : cases) {
    wchar_t got[64] = L"";
    SIZE_T n = 0;
    EXPECT_TRUE(QueryActCtxSettingsW(0, ctx, c.ns, c.name, got, 64, &n))
        << std::string(c.name, c.name + wcslen(c.name)) << ": error " << GetLastError();
    EXPECT_STREQ(c.want, got);
  }
}

TEST_F(manifest, runs_as_the_user_who_starts_it) {
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
  SIZE_T n = 0;
  ASSERT_TRUE(QueryActCtxW(0, ctx, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &n));
  EXPECT_EQ(ACTCTX_RUN_LEVEL_AS_INVOKER, level.RunLevel);
  EXPECT_EQ(0u, level.UiAccess);
}

// Windows 7, 8, 8.1 and 10 (which 11 shares): without its entry, a Windows
// runs the program as one made for an older version.
TEST_F(manifest, names_every_supported_windows) {
  SIZE_T n = 0;
  QueryActCtxW(0, ctx, nullptr, CompatibilityInformationInActivationContext, nullptr, 0, &n);
  ASSERT_GE(n, sizeof(DWORD)) << "error " << GetLastError();
  std::vector<unsigned char> buf(n);
  ASSERT_TRUE(QueryActCtxW(0, ctx, nullptr, CompatibilityInformationInActivationContext, buf.data(), n, &n));
  DWORD count = 0;
  std::memcpy(&count, buf.data(), sizeof count);
  // An element is a GUID and its type (20 bytes after the 4 of the count), or
  // on newer systems those and the version last tested (32 bytes, after 8).
  std::size_t first = 4, each = 20;
  if (n != first + count * each) first = 8, each = 32;
  ASSERT_EQ(first + count * each, n) << "an answer of " << count << " elements in " << n << " bytes";
  std::vector<GUID> os;
  for (DWORD i = 0; i < count; ++i) {
    COMPATIBILITY_CONTEXT_ELEMENT e;
    std::memcpy(&e, buf.data() + first + i * each, sizeof e);
    if (e.Type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) os.push_back(e.Id);
  }
  const struct {
    GUID id;
    const char* windows;
  } cases[] = {
      {{0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}, "7"},
      {{0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}, "8"},
      {{0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}, "8.1"},
      {{0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}, "10 and 11"},
  };
  for (const auto& c : cases) {
    bool found = false;
    for (const GUID& g : os) found |= IsEqualGUID(g, c.id) != 0;
    EXPECT_TRUE(found) << "Windows " << c.windows;
  }
}
}  // namespace

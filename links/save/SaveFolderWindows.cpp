// Names are UTF-8 inside the program and UTF-16 for the system. CREATE_NEW never opens an existing
// file or follows a link at the name, and MoveFileExW without MOVEFILE_REPLACE_EXISTING never
// replaces one.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>

#include "links/save/SaveFolder.h"

namespace vantrel {
namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

struct OpenHandle {
    HANDLE handle;
    ~OpenHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

}  // namespace

SaveFolder::SaveFolder(std::string path) : m_path(std::move(path)) {
    const DWORD attributes = GetFileAttributesW(wide(m_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fail("cannot open", static_cast<int>(GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) fail("cannot open", ERROR_DIRECTORY);
}

SaveFolder::~SaveFolder() = default;

void SaveFolder::fail(std::string_view doing, int error) const {
    throw SaveFolderError(std::string(doing) + " " + m_path + ": " +
                          std::system_category().message(error));
}

SaveFolder::Existing SaveFolder::compare(const std::string& name, std::string_view bytes) const {
    const OpenHandle file{CreateFileW(wide(m_path + "\\" + name).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return Existing::None;
        if (error == ERROR_PATH_NOT_FOUND) fail("cannot save into", static_cast<int>(error));
        return Existing::Other;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.handle, &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        ((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
         information.nFileSizeLow) != bytes.size())
        return Existing::Other;
    std::string held(bytes.size(), '\0');
    std::size_t read = 0;
    while (read < held.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(held.size() - read, 1 << 20));
        if (!ReadFile(file.handle, held.data() + read, want, &got, nullptr) || got == 0)
            return Existing::Other;
        read += got;
    }
    return held == bytes ? Existing::Same : Existing::Other;
}

std::string SaveFolder::writeTemporary(std::string_view bytes) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        char name[48];
        std::snprintf(name, sizeof name, ".vantrel-%016llx-%u.part",
                      static_cast<unsigned long long>(random()), ++m_temporaries);
        const HANDLE file = CreateFileW(wide(m_path + "\\" + name).c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (file == INVALID_HANDLE_VALUE)
            fail("cannot save into", static_cast<int>(GetLastError()));
        DWORD error = 0;
        for (std::size_t written = 0; written < bytes.size() && error == 0;) {
            DWORD put = 0;
            const DWORD want =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
            if (!WriteFile(file, bytes.data() + written, want, &put, nullptr))
                error = GetLastError();
            written += put;
        }
        if (!CloseHandle(file) && error == 0) error = GetLastError();
        if (error != 0) {
            remove(name);
            fail("cannot save into", static_cast<int>(error));
        }
        return name;
    }
}

bool SaveFolder::rename(const std::string& temporary, const std::string& name) {
    if (MoveFileExW(wide(m_path + "\\" + temporary).c_str(), wide(m_path + "\\" + name).c_str(),
                    MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    remove(temporary);
    fail("cannot save into", static_cast<int>(error));
}

void SaveFolder::remove(const std::string& name) noexcept {
    DeleteFileW(wide(m_path + "\\" + name).c_str());
}

}  // namespace vantrel

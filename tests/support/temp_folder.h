#pragma once
#include <string>

namespace dj::test {

// A fresh, empty folder under the temporary folder, removed with everything in it when the object goes.
class TempFolder {
  public:
    explicit TempFolder(const std::wstring& nameHint = L"dj");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring Child(const std::wstring& relative) const { return path_ + L"\\" + relative; }

  private:
    std::wstring path_;
};

// Removes a folder tree; true when it is gone.
bool RemoveTree(const std::wstring& path);
// Writes bytes to a file, replacing it; true on success.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

}  // namespace dj::test

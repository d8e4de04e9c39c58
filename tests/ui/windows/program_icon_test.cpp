// The icon that quorvel.exe carries, read from the file as data as Explorer reads it: its group
// names the 16, 32, 48 and 256-pixel images, the largest stored as PNG, and Windows makes an icon
// of each size from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/byte_order.h"
#include "support/windows/program_path.h"
#include "ui/windows/resource_ids.h"

namespace quorvel::test {
namespace {

std::string resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    const HRSRC found = FindResourceW(module, name, type);
    const HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
    if (loaded == nullptr) {
        return {};
    }
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
}

class ProgramIcon : public testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(programPath(QUORVEL_EXECUTABLE).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << QUORVEL_EXECUTABLE;
    }
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = nullptr;
};

// The group (GRPICONDIR): a 6-byte header, then 14 bytes for each image, which names the image's
// own RT_ICON resource.
TEST_F(ProgramIcon, TheGroupHas16To256PixelsAndTheLargestIsPng) {
    const std::string group =
        resourceBytes(module_, MAKEINTRESOURCEW(QUORVEL_ICON_ID), MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), 6u);
    ASSERT_EQ(little(group, 4, 2), 4u);
    ASSERT_EQ(group.size(), 6u + 4 * 14);
    const int sizes[] = {16, 32, 48, 256};
    for (std::size_t i = 0; i < 4; ++i) {
        const int size = sizes[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 14 * i;
        EXPECT_EQ(little(group, entry, 1), static_cast<std::uint32_t>(size % 256));
        EXPECT_EQ(little(group, entry + 1, 1), static_cast<std::uint32_t>(size % 256));
        EXPECT_EQ(little(group, entry + 6, 2), 32u);
        const auto id = static_cast<WORD>(little(group, entry + 12, 2));
        const std::string image = resourceBytes(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
        ASSERT_EQ(image.size(), little(group, entry + 8, 4));
        if (size == 256) {
            ASSERT_GE(image.size(), 24u);
            EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            EXPECT_EQ(image.substr(12, 4), "IHDR");
            EXPECT_EQ(big(image, 16), 256u);
            EXPECT_EQ(big(image, 20), 256u);
        } else {
            EXPECT_EQ(little(image, 0, 4), 40u);  // BITMAPINFOHEADER
            EXPECT_EQ(little(image, 4, 4), static_cast<std::uint32_t>(size));
        }
    }
}

// What Explorer asks for: an icon of each size, made from the image of that size.
TEST_F(ProgramIcon, WindowsMakesAnIconOfEachSize) {
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const auto icon = static_cast<HICON>(
            LoadImageW(module_, MAKEINTRESOURCEW(QUORVEL_ICON_ID), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour = {};
        ASSERT_NE(GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

}  // namespace
}  // namespace quorvel::test

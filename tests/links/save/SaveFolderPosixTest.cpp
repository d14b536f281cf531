// What only POSIX systems let a test set up: planted links, and file systems of its own that are
// full or read-only.
#include "links/save/SaveFolder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "links/save/SafeFileName.h"
#include "tests/links/save/SaveTestFolder.h"

namespace vantrel {
namespace {

using test::SaveTestFolder;

TEST(SaveFolder, PlantedLinksAndFoldersAreNeverFollowedOrReplaced) {
    SaveTestFolder outside, dir;
    outside.write("target", "keep me");
    std::filesystem::create_symlink(outside.path() + "/target", dir.path() + "/link");
    std::filesystem::create_symlink(outside.path() + "/dangling", dir.path() + "/dangling");
    std::filesystem::create_directory(dir.path() + "/folder");
    SaveFolder folder(dir.path());
    for (const std::string name : {"link", "dangling", "folder"}) {
        // Even the bytes the link's target holds are not "the same file".
        const auto placed =
            folder.place([&](unsigned n) { return numberedFileName(name, n); }, "keep me");
        EXPECT_EQ(placed.name, name + " (2)") << name;
        EXPECT_FALSE(placed.alreadyThere) << name;
    }
    EXPECT_EQ(outside.read("target"), "keep me");
    EXPECT_EQ(outside.names(), std::set<std::string>{"target"}) << "nothing made through a link";
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/link"));
}

// A small tmpfs of the test's own, which root cannot write past when it is full or read-only;
// skipped where the test may not mount one.
class MountedFolder : public ::testing::Test {
protected:
    bool mount(const char* options, unsigned long flags) {
        if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", flags, options) != 0) {
            m_why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return false;
        }
        m_mounted = true;
        return true;
    }
    void TearDown() override {
        if (m_mounted) ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    SaveTestFolder m_dir;
    bool m_mounted = false;
    std::string m_why;
};

TEST_F(MountedFolder, AFullFileSystemStopsTheRunAndLeavesNoPartFile) {
    if (!mount("size=64k", 0)) GTEST_SKIP() << m_why;
    SaveFolder folder(m_dir.path());
    EXPECT_EQ(folder.place([](unsigned) { return "small"; }, std::string(1000, 's')).name, "small");
    try {
        folder.place([](unsigned) { return "large"; }, std::string(1 << 20, 'l'));
        ADD_FAILURE() << "a megabyte saved on a 64 KiB file system";
    } catch (const SaveFolderError& error) {
        EXPECT_NE(std::string(error.what()).find(std::strerror(ENOSPC)), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(m_dir.names(), std::set<std::string>{"small"});
}

TEST_F(MountedFolder, AReadOnlyFolderStopsTheRunEvenForRoot) {
    if (!mount("size=64k", MS_RDONLY)) GTEST_SKIP() << m_why;
    SaveFolder folder(m_dir.path());
    try {
        folder.place([](unsigned) { return "x.jpg"; }, "bytes");
        ADD_FAILURE() << "saved into a read-only file system";
    } catch (const SaveFolderError& error) {
        EXPECT_NE(std::string(error.what()).find(std::strerror(EROFS)), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(m_dir.names().empty());
}

}  // namespace
}  // namespace vantrel

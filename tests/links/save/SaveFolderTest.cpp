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

#include "tests/links/save/SaveTestFolder.h"

namespace vantrel {
namespace {

using test::SaveTestFolder;

std::string numbered(const std::string& name, unsigned number) {
    return number == 1 ? name : name + "." + std::to_string(number);
}

TEST(SaveFolder, NewNamesSameBytesAndOtherFiles) {
    SaveTestFolder dir;
    SaveFolder folder(dir.path());
    const auto as = [](std::string name) {
        return [name](unsigned n) { return numbered(name, n); };
    };
    EXPECT_EQ(folder.place(as("a"), "one").name, "a");
    const SaveFolder::Placed again = folder.place(as("a"), "one");
    EXPECT_EQ(again.name, "a");
    EXPECT_TRUE(again.alreadyThere);
    EXPECT_EQ(folder.place(as("a"), "two").name, "a.2");
    EXPECT_EQ(folder.place(as("a"), "two").name, "a.2") << "found again under its number";
    EXPECT_EQ(folder.place(as("a"), "").name, "a.3") << "an empty picture is other bytes too";
    EXPECT_EQ(dir.read("a"), "one");
    EXPECT_EQ(dir.read("a.2"), "two");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "a.2", "a.3"}));
}

TEST(SaveFolder, PlantedLinksAndFoldersAreNeverFollowedOrReplaced) {
    SaveTestFolder outside, dir;
    outside.write("target", "keep me");
    std::filesystem::create_symlink(outside.path() + "/target", dir.path() + "/link");
    std::filesystem::create_symlink(outside.path() + "/dangling", dir.path() + "/dangling");
    std::filesystem::create_directory(dir.path() + "/folder");
    SaveFolder folder(dir.path());
    for (const std::string name : {"link", "dangling", "folder"}) {
        // Even the bytes the link's target holds are not "the same file".
        const auto placed = folder.place([&](unsigned n) { return numbered(name, n); }, "keep me");
        EXPECT_EQ(placed.name, name + ".2") << name;
        EXPECT_FALSE(placed.alreadyThere) << name;
    }
    EXPECT_EQ(outside.read("target"), "keep me");
    EXPECT_EQ(outside.names(), std::set<std::string>{"target"}) << "nothing made through a link";
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/link"));
}

TEST(SaveFolder, AVanishedFolderStopsWithItsName) {
    SaveTestFolder parent;
    const std::string path = parent.path() + "/gone";
    std::filesystem::create_directory(path);
    SaveFolder folder(path);
    std::filesystem::remove(path);
    try {
        folder.place([](unsigned) { return "x"; }, "bytes");
        ADD_FAILURE() << "saved into a removed folder";
    } catch (const SaveFolderError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the folder is not made again";
    EXPECT_THROW(SaveFolder(parent.path() + "/never"), SaveFolderError);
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

#include "links/save/SaveFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "links/save/SafeFileName.h"
#include "tests/links/save/SaveTestFolder.h"

namespace vantrel {
namespace {

using test::SaveTestFolder;

TEST(SaveFolder, NewNamesSameBytesAndOtherFiles) {
    SaveTestFolder dir;
    SaveFolder folder(dir.path());
    const auto as = [](std::string name) {
        return [name](unsigned n) { return numberedFileName(name, n); };
    };
    EXPECT_EQ(folder.place(as("a"), "one").name, "a");
    const SaveFolder::Placed again = folder.place(as("a"), "one");
    EXPECT_EQ(again.name, "a");
    EXPECT_TRUE(again.alreadyThere);
    EXPECT_EQ(folder.place(as("a"), "two").name, "a (2)");
    EXPECT_EQ(folder.place(as("a"), "two").name, "a (2)") << "found again under its number";
    EXPECT_EQ(folder.place(as("a"), "").name, "a (3)") << "an empty picture is other bytes too";
    EXPECT_EQ(dir.read("a"), "one");
    EXPECT_EQ(dir.read("a (2)"), "two");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "a (2)", "a (3)"}));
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

}  // namespace
}  // namespace vantrel

#include "links/save/PictureSaver.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/links/save/SaveTestFolder.h"
#include "tests/support/PathServer.h"
#include "tests/support/PictureServer.h"

namespace vantrel {
namespace {

using test::SaveTestFolder;
using test::ServedPath;
using test::testPictureBytes;

ServedPath picture(std::string_view file, std::string headers = "Content-Type: image/jpeg\r\n") {
    return {testPictureBytes(file), std::move(headers)};
}

std::map<std::size_t, SaveOutcome> saveAll(PictureSaver& saver, const std::vector<SaveItem>& items,
                                           const PictureFetchOptions& options = {}) {
    std::map<std::size_t, SaveOutcome> outcomes;
    saver.save(items, options, [&](const SaveOutcome& outcome) {
        EXPECT_FALSE(outcomes.contains(outcome.index)) << "reported twice: " << outcome.index;
        outcomes[outcome.index] = outcome;
    });
    EXPECT_EQ(outcomes.size(), items.size());
    return outcomes;
}

const std::string kChinese = "\xe4\xb8\xad\xe6\x96\x87";  // 中文

TEST(PictureSaver, HostileNamesLandSafelyInTheFolderAndFailuresSayWhy) {
    const std::string longName(300, 'n');
    struct Case {
        std::string path;  // as requested
        ServedPath served;
        std::string want;  // the file name, or the problem when `fails`
        bool fails = false;
    };
    const std::vector<Case> cases = {
        {"/p/%2e%2e%2f%2e%2e%2fx.jpg", picture("baseline-40x30.jpg"), "_.._x.jpg"},
        {"/p/con.jpg", picture("progressive-33x17.jpg"), "_con.jpg"},
        {"/p/a%5Cb.jpg", picture("rgb-64x48.png"), "a_b.png"},
        {"/p/" + longName + ".jpg", picture("pal-21x13.gif"), std::string(196, 'n') + ".gif"},
        {"/p/%D6%D0%CE%C4.jpg", picture("info-17x9.bmp"), kChinese + ".bmp"},
        {"/q/%E4%B8%AD%E6%96%87.bmp", picture("core-5x3.bmp"), kChinese + " (2).bmp"},
        {"/p/noext", picture("lossy-50x20.webp"), "noext.webp"},
        {"/p/wrong.gif", picture("baseline-40x30.jpg"), "wrong.jpg"},
        {"/p/cd.webp",
         picture("lossless-31x7.webp",
                 "Content-Type: image/webp\r\nContent-Disposition: attachment; "
                 "filename=\"../../evil.jpg\"\r\n"),
         "cd.webp"},
        {"/p/missing.jpg", {"gone", "", "404 Not Found"}, "HTTP 404", true},
        {"/p/page.jpg",
         {"<html>log in</html>", "Content-Type: text/html\r\n"},
         "not a picture (text/html)",
         true},
        {"/p/slow.jpg", {"", "Content-Type: image/jpeg\r\n", "200 OK", true}, "timed out", true},
        {"/p/huge.webp", picture("alpha-300x200.webp", "Content-Type: image/webp\r\n"),
         "larger than 4000 bytes", true},
    };
    std::map<std::string, ServedPath> paths;
    for (const Case& c : cases) paths[c.path] = c.served;
    paths["/p/huge.webp"].body += std::string(10000, '\0');  // past the cap of 4000 below
    test::PathServer server(paths);
    SaveTestFolder parent;
    const std::string folder = parent.path() + "/pictures";
    std::filesystem::create_directory(folder);

    std::vector<SaveItem> items;
    for (const Case& c : cases) items.push_back({server.url(c.path), {}});
    PictureFetchOptions options;
    options.fetch.maxSeconds = 1;
    options.fetch.maxBytes = 4000;
    options.transfersInAll = 1;  // one at a time: the two 中文 pictures end in list order
    PictureSaver saver(folder);
    const auto outcomes = saveAll(saver, items, options);

    std::set<std::string> wantNames;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SaveOutcome& got = outcomes.at(i);
        if (cases[i].fails) {
            EXPECT_EQ(got.status, SaveOutcome::Status::Failed) << cases[i].path;
            EXPECT_EQ(got.problem, cases[i].want) << cases[i].path;
            continue;
        }
        EXPECT_EQ(got.status, SaveOutcome::Status::Saved) << cases[i].path << ": " << got.problem;
        EXPECT_EQ(got.fileName, cases[i].want) << cases[i].path;
        wantNames.insert(cases[i].want);
        std::ifstream in(folder + "/" + cases[i].want, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), cases[i].served.body) << cases[i].path;
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, wantNames) << "no partial or temporary file left";
    EXPECT_EQ(parent.names(), std::set<std::string>{"pictures"}) << "nothing saved outside";

    // Saved again: every picture is found there, nothing written.
    const auto again = saveAll(saver, items, options);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].fails) continue;
        EXPECT_EQ(again.at(i).status, SaveOutcome::Status::AlreadySaved) << cases[i].path;
        EXPECT_EQ(again.at(i).fileName, cases[i].want) << cases[i].path;
    }
}

TEST(PictureSaver, ANameTemplateAndAnExistingFileOfOtherBytes) {
    test::PathServer server({{"/a/same.jpg", picture("baseline-40x30.jpg")},
                             {"/b/same.jpg", picture("progressive-33x17.jpg")}});
    SaveTestFolder folder;
    folder.write("same.jpg", "someone else's");
    PictureSaver saver(folder.path());
    PictureFetchOptions options;
    options.transfersInAll = 1;
    const auto outcomes = saveAll(
        saver, {{server.url("/a/same.jpg"), {}}, {server.url("/b/same.jpg"), "1-..%2Fsame.jpg"}},
        options);
    EXPECT_EQ(outcomes.at(0).fileName, "same (2).jpg");
    EXPECT_EQ(outcomes.at(1).fileName, "1-.._same.jpg");
    EXPECT_EQ(folder.read("same.jpg"), "someone else's");
    EXPECT_EQ(folder.read("same (2).jpg"), testPictureBytes("baseline-40x30.jpg"));
}

TEST(PictureSaver, AFolderErrorStopsTheRunAndPassesOut) {
    test::PathServer server({{"/a.jpg", picture("baseline-40x30.jpg")}});
    SaveTestFolder parent;
    const std::string path = parent.path() + "/gone";
    std::filesystem::create_directory(path);
    PictureSaver saver(path);
    std::filesystem::remove(path);
    int reported = 0;
    EXPECT_THROW(
        saver.save({{server.url("/a.jpg"), {}}}, {}, [&](const SaveOutcome&) { ++reported; }),
        SaveFolderError);
    EXPECT_EQ(reported, 0);
}

TEST(PictureSaver, AStopCancelsEveryPicture) {
    test::PathServer server({{"/a.jpg", picture("baseline-40x30.jpg")}});
    SaveTestFolder folder;
    PictureSaver saver(folder.path());
    std::stop_source stop;
    stop.request_stop();
    PictureFetchOptions options;
    options.fetch.stop = stop.get_token();
    const auto outcomes = saveAll(saver, {{server.url("/a.jpg"), {}}}, options);
    EXPECT_EQ(outcomes.at(0).status, SaveOutcome::Status::Failed);
    EXPECT_EQ(outcomes.at(0).problem, "cancelled");
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace vantrel

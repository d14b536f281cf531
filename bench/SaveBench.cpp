// 500 small pictures from one loopback server, saved by vantrel-links --save and by
// curl --parallel --parallel-max 32 -O from the same list, each into a fresh folder, in turns:
// pictures per second of each, the median of the rounds.
// Usage: save_bench [ROUNDS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/PathServer.h"
#include "tests/support/PictureServer.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPictures = 500;

// Runs `args` (argv[0] looked up in PATH) from `folder`, output dropped; whether it exited 0.
bool runIn(const fs::path& folder, const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::size_t filesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Every picture its own bytes, as a gallery's are: a JPEG with a different comment each.
    const std::string jpeg = vantrel::test::testPictureBytes("baseline-40x30.jpg");
    std::map<std::string, vantrel::test::ServedPath> paths;
    for (int i = 0; i < kPictures; ++i) {
        const std::string comment = "picture " + std::to_string(i);
        std::string bytes =
            jpeg.substr(0, 2) + "\xff\xfe" + static_cast<char>((comment.size() + 2) >> 8) +
            static_cast<char>((comment.size() + 2) & 0xff) + comment + jpeg.substr(2);
        paths["/p/" + std::to_string(i) + ".jpg"] = {std::move(bytes),
                                                     "Content-Type: image/jpeg\r\n"};
    }
    vantrel::test::PathServer server(paths);

    const fs::path scratch =
        fs::temp_directory_path() / ("vantrel-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path list = scratch / "list.txt";
    std::vector<std::string> curl{"curl", "--silent", "--parallel", "--parallel-max", "32"};
    {
        std::ofstream out(list);
        for (int i = 0; i < kPictures; ++i) {
            const std::string url = server.url("/p/" + std::to_string(i) + ".jpg");
            out << url << '\n';
            curl.push_back("-O");
            curl.push_back(url);
        }
    }
    struct Tool {
        const char* name;
        std::vector<double> perSecond;
    };
    Tool tools[] = {{"vantrel-links --save", {}}, {"curl --parallel --parallel-max 32 -O", {}}};
    for (int round = 0; round < rounds; ++round) {
        for (int t = 0; t < 2; ++t) {
            const fs::path folder =
                scratch / ("round-" + std::to_string(round) + "-" + std::to_string(t));
            fs::create_directories(folder);
            const std::vector<std::string> args =
                t == 0 ? std::vector<std::string>{VANTREL_LINKS_PROGRAM, "--quiet", "--list",
                                                  list.string(),         "--save",  folder.string()}
                       : curl;
            const auto start = std::chrono::steady_clock::now();
            const bool ok = runIn(folder, args);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok || filesIn(folder) != kPictures) {
                std::fprintf(stderr, "%s: failed or saved %zu of %d\n", tools[t].name,
                             filesIn(folder), kPictures);
                return 1;
            }
            tools[t].perSecond.push_back(kPictures / seconds);
        }
    }
    fs::remove_all(scratch);
    std::printf("%d pictures of about 440 bytes from one loopback server, %d rounds\n", kPictures,
                rounds);
    for (Tool& tool : tools) {
        std::sort(tool.perSecond.begin(), tool.perSecond.end());
        std::printf("%-40s median %7.0f pictures/s (%.0f to %.0f)\n", tool.name,
                    tool.perSecond[tool.perSecond.size() / 2], tool.perSecond.front(),
                    tool.perSecond.back());
    }
}

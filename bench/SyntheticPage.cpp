#include "bench/SyntheticPage.h"

#include <random>

namespace vantrel::bench {

std::string makeSyntheticPage(std::size_t bytes, bool distinct) {
    std::mt19937 random(42);
    const char* words[] = {"новости", "lorem", "ipsum", "Москва", "update", "photo", "события"};
    const char* kinds[] = {".jpg", ".png", ".gif", ".jpeg"};
    std::string page =
        "<!DOCTYPE html><html><head><title>Синтетическая страница</title></head><body>\n";
    page.reserve(bytes + 1024);
    int picture = 0;
    while (page.size() < bytes) {
        // Every second picture repeats one seen before.
        const int id = (!distinct && picture % 2 == 1)
                           ? static_cast<int>(random() % (picture / 2 + 1))
                           : picture;
        ++picture;
        const std::string word = words[random() % std::size(words)];
        const std::string name = "/img/" + std::to_string(id % 97) + "/pic" + std::to_string(id) +
                                 kinds[id % std::size(kinds)];
        page += "<div class=\"item\"><h3>" + word + " " + std::to_string(id) + "</h3><p>" + word +
                " text</p><span>" + word + "</span>\n<ul><li><a href=\"/n/" + std::to_string(id) +
                ".html\">more</a></li><li>" + word +
                "</li></ul><b>x</b>\n<img class=\"thumb\" src=\"" +
                (id % 3 == 0 ? "http://cdn.example" + name : name.substr(1)) + "\" alt=\"" + word +
                "\" width=\"120\"><br><i>" + word + "</i></div>\n";
    }
    page += "</body></html>\n";
    return page;
}

}  // namespace vantrel::bench

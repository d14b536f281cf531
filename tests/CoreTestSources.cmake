# The core's test sources, each listed once: by the tests here and by the Windows build's
# (tests/windows), which runs the portable ones. A suite's tests link only its library.
# Portable sources need nothing but the library and GoogleTest; the others start loopback servers
# or programs of the test support, which is POSIX.
set(VANTREL_CORE_SUITES base search scan charset thorough fetch picture page fullsize save
    listing)

set(vantrel_base_library vantrel_base)
set(vantrel_base_portable links/base/AddressBytesTest.cpp)

set(vantrel_search_library vantrel_search)
set(vantrel_search_portable links/search/PosTextFromTest.cpp)
set(vantrel_search_posix links/search/ForcedKernelTest.cpp)

set(vantrel_scan_library vantrel_scan)
set(vantrel_scan_portable links/scan/ImageLinkScanTest.cpp links/scan/UniqueLinksTest.cpp
                          links/scan/CorpusTest.cpp)

set(vantrel_charset_library vantrel_charset)
set(vantrel_charset_portable links/charset/CharsetTest.cpp links/charset/PageCharsetTest.cpp
                             links/charset/TextDecoderTest.cpp)

set(vantrel_thorough_library vantrel_thorough)
set(vantrel_thorough_portable links/thorough/ThoroughLinksTest.cpp
                              links/thorough/HtmlTokenizerTest.cpp links/thorough/WebAddressTest.cpp
                              links/thorough/SrcsetTest.cpp links/thorough/CssUrlsTest.cpp
                              links/thorough/CharacterReferencesTest.cpp)

set(vantrel_fetch_library vantrel_fetch)
set(vantrel_fetch_posix links/fetch/DownloadPageTest.cpp links/fetch/FetchLimitsTest.cpp
                        links/fetch/FetchPagesTest.cpp links/fetch/TransferPoolTest.cpp)

set(vantrel_picture_library vantrel_picture)
set(vantrel_picture_posix links/picture/PictureHeaderTest.cpp links/picture/PictureFetchTest.cpp
                          links/picture/PictureProblemTest.cpp)

set(vantrel_page_library vantrel_page)
set(vantrel_page_portable links/page/PageScanTest.cpp)
set(vantrel_page_posix links/page/ExtractImageLinksTest.cpp links/page/UserInfoTest.cpp)

set(vantrel_fullsize_library vantrel_fullsize)
set(vantrel_fullsize_portable links/fullsize/FullSizeRulesTest.cpp)
set(vantrel_fullsize_posix links/fullsize/FullSizeTest.cpp)

set(vantrel_save_library vantrel_save)
set(vantrel_save_portable links/save/SafeFileNameTest.cpp links/save/SaveFolderTest.cpp)
set(vantrel_save_posix links/save/SaveFolderPosixTest.cpp links/save/PictureSaverTest.cpp)

set(vantrel_listing_library vantrel_listing)
set(vantrel_listing_portable listing/CodeListTest.cpp listing/CodeTemplateTest.cpp
                             listing/FilterListTest.cpp listing/Unit_FunctionTest.cpp)
set(vantrel_listing_posix listing/PixelSizeCodeTest.cpp)

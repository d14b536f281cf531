#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/charset/PageCharset.h"
#include "links/scan/UniqueLinks.h"
#include "links/thorough/LinkOrigin.h"

namespace vantrel {

class TextDecoder;

enum class ScanMode {
    Default,   // the addresses after "src=" in <img> tags, resolved against the page address
    Thorough,  // the pictures a browser would show (links/thorough/ThoroughLinks.h)
};

// What a page is scanned for, and where it came from.
struct PageScanRequest {
    ScanMode mode = ScanMode::Default;
    std::string pageAddress;   // as typed; the default scan resolves against it
    std::string finalAddress;  // where the page was read from after redirects; empty for none
    std::string localeName;    // whose usual set an undeclared page that is no UTF-8 is read in
    bool raw = false;          // the addresses as the page's bytes, not as UTF-8
    // The set is shown to the user, so it must be found even where the addresses do not depend
    // on it; else an undeclared page whose addresses are all ASCII is taken for UTF-8 unread.
    bool charsetShown = true;
};

// A scanned page: its picture addresses and the character set it was read in. Not for use from
// two threads at once (the decoder keeps state between calls).
class PageScan {
public:
    PageScan(UniqueLinks links, PageCharset charset, const PageScanRequest& request);
    PageScan(PageScan&&) noexcept;
    PageScan& operator=(PageScan&&) noexcept;
    ~PageScan();

    std::size_t size() const { return m_links.size(); }
    // Address `index` as UTF-8, or for a raw scan as the page's bytes: a view of the scan's own
    // buffer, or of `scratch`, which it overwrites.
    std::string_view address(std::size_t index, std::string& scratch) const;
    // The 1-based position in the page of the tag that named address `index`.
    std::uint64_t positionOf(std::size_t index) const {
        return m_thorough ? positionWithoutOrigin(m_links.positionOf(index))
                          : m_links.positionOf(index);
    }
    // Where a thorough scan found address `index`: "img data-src", "a href", "style",
    // "json-ld", "script"... (LinkOrigin.h); empty for the default scan.
    std::string originOf(std::size_t index) const {
        return m_thorough ? originName(vantrel::originOf(m_links.positionOf(index)))
                          : std::string();
    }
    // Every address as address() gives it, each a string of its own.
    std::vector<std::string> strings() const;

    // The set the page was read in, and where it was found.
    const PageCharset& charset() const { return m_charset; }
    // The addresses as scanned, in the set linksCharset() names: the page's own for the default
    // scan, UTF-8 for the thorough one, whose addresses are ASCII, and for a page in UTF-16. A
    // thorough scan's positions carry the origin (LinkOrigin.h).
    const UniqueLinks& links() const { return m_links; }
    const Charset& linksCharset() const;

private:
    UniqueLinks m_links;
    PageCharset m_charset;
    const Charset* m_linksCharset;
    bool m_thorough;                         // positions carry the origin
    std::unique_ptr<TextDecoder> m_decoder;  // none where address() gives the bytes as they are
};

// The scan that `request` asks for over a page at hand; `contentType` is the HTTP header's value
// (empty for a saved page). The set is the one detectPageCharset gives, except that UTF-8 stands
// in for an undeclared set that cannot change the addresses (see PageScanRequest::charsetShown).
// A page in UTF-16 (its byte order mark or Content-Type says so) is scanned in its UTF-8 text:
// its addresses are UTF-8 even in a raw scan, and their positions are in that text.
PageScan scanPage(std::string_view page, std::string_view contentType,
                  const PageScanRequest& request);

// The default scan of a page handed over in pieces as it is read or arrives, never held whole:
// add() its bytes in order, then finish(). The list and the set are those scanPage gives for the
// whole page: the set is decided from the first KiB (byte order mark, `contentType`, <meta>) as
// scanPage decides it, and an undeclared page is checked for UTF-8 as it passes, since its bytes
// cannot be read again. A page in UTF-16 is held whole and given to scanPage, which scans its
// UTF-8 text. `pageSize`, as far as known, sizes the list up front.
class PageStreamScan {
public:
    PageStreamScan(const PageScanRequest& request, std::string contentType,
                   std::size_t pageSize = 0);
    ~PageStreamScan();
    PageStreamScan(const PageStreamScan&) = delete;
    PageStreamScan& operator=(const PageStreamScan&) = delete;

    void add(std::string_view bytes);
    // Bytes added so far.
    std::size_t size() const;
    PageScan finish();

private:
    class Pieces;
    std::unique_ptr<Pieces> m_pieces;
};

// A saved page scanned by scanPageFile; `whole` is false when it passed the cap and only the
// part before it was scanned.
struct SavedPageScan {
    PageScan scan;
    bool whole;
};

// The same scan over the saved page in file `name` ("-" for `in`), at most its first `cap` bytes,
// read a few MiB at a time: a huge page is never held whole, and the memory the kernel must clear
// for it stays a few MiB instead of the page's size. A regular file is read a second time where
// an undeclared set must be found from every byte; pipes and devices are checked as they pass.
// A page with a UTF-16 byte order mark is held whole, as PageStreamScan holds it.
// Nullopt for the thorough scan, which needs the page whole (scanPage). Throws
// std::runtime_error naming the file when it cannot be read.
std::optional<SavedPageScan> scanPageFile(const std::string& name, std::istream& in,
                                          const PageScanRequest& request, std::size_t cap);

}  // namespace vantrel

#pragma once

// The picture addresses of a web page, under the names the program has always given them. Each
// is declared where it is defined; this header only gathers them.

#include "links/fetch/DownloadPage.h"         // IWYU pragma: export
#include "links/page/ExtractImageLinks.h"     // IWYU pragma: export
#include "links/search/PosTextFrom.h"         // IWYU pragma: export

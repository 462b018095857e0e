#pragma once

#include <stop_token>

#include "core/site_patterns.h"
#include "core/text.h"
#include "scrape/scrape_to_list.h"
#include "scrape/source_descriptor.h"

namespace lumora {

/// The rows a source makes of its decoded page: its pattern's matches (group j
/// in cell j - 1), or, for the project list while its built-in pattern is in
/// force, the JSON answer read project by project. Every cell shows what the
/// browser would: HTML character references are decoded (&amp; in a link
/// becomes &). Any thread.
SourceRows SourceRowsOf(const SourceDescriptor& source, const Text& pageText,
                        const SitePatterns& patterns = BuiltInPatterns(), std::stop_token stop = {});

}  // namespace lumora

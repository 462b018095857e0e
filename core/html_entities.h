#pragma once

#include <string_view>

#include "core/text.h"

namespace lumora {

/// text (GBK) with its HTML character references turned into the characters a
/// browser shows: named ones the pages use (&amp;, &quot;, &nbsp;, &hellip;, …)
/// and numeric ones (&#8211;, &#038;, &#x1F9E7;). &nbsp; and &#160; become a
/// plain space; a character GBK cannot hold becomes what the GBK conversion
/// makes of it ("?"). A reference the table does not know, or one without its
/// closing ";" (numeric ones excepted, as browsers read them), stays as written.
/// The text is walked by characters, so a trail byte "&" is never a reference.
Text DecodeCharacterReferences(std::string_view text);

}  // namespace lumora

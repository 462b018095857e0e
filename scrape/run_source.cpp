/*
 * Runs one scraping source from address to rows. SourceAddress asks the descriptor's address
 * function for the request address, and FetchBody gets the body the way the descriptor's fetch
 * kind says. Decode turns the body into working text, and RunSource hands that text to
 * SourceRowsOf. The same stop token travels through every step, and the steps after the fetch give
 * up with empty results once a stop is requested. ReadSourceInputs is a separate step on the
 * window's thread that gathers the typed inputs the address functions read.
 */
#include "scrape/run_source.h"

#include "controls/toolkit.h"
#include "core/charset.h"
#include "core/escape_decoding.h"
#include "scrape/source_rows.h"
#include "scrape/stored_page.h"
#include "web/http_read_page.h"
#include "web/web_request.h"

namespace lumora {
namespace {

Bytes FetchBody(const SourceDescriptor& source, const std::string& address, const std::string& cookie,
                std::stop_token stop) {
    // The stored page ignores both address and cookie and returns the same bytes on every call.
    switch (source.fetch) {
    case PageFetch::WebRequest: {
        WebRequestParams params;
        params.method = Text(source.method);
        params.cookies = cookie;
        return WebRequest(address, params, std::move(stop));
    }
    case PageFetch::HttpReadPage:
        return HttpReadPage(address, std::move(stop), {}, cookie);
    case PageFetch::StoredPage:
        return Bytes(StoredLendingPage());
    }
    // Reached only for a fetch value outside the listed ones, which gives an empty body.
    return {};
}

Text Decode(PageDecoding decoding, const Text& text) {
    switch (decoding) {
    case PageDecoding::None:
        return text;
    case PageDecoding::Utf8ToAnsi:
        return Utf8TextToAnsi(text);
    case PageDecoding::UnicodeEscapes:
        return DecodeUnicodeEscapes(text);
    }
    return text;
}

void ReadBox(const Form& form, std::string_view name, Text& into) {
    // A box the form lacks leaves into untouched, which is how a missing box keeps its initial
    // text.
    if (const EditBox* box = form.Find<EditBox>(std::string(name))) into = ReadText(*box);
}

}  // namespace

std::string SourceAddress(const SourceDescriptor& source, const Settings& settings, const SourceInputs& inputs) {
    // A source without an address function, such as the stored-page one, requests an empty
    // address.
    return source.address ? source.address(source, settings, inputs) : std::string();
}

Text SourcePageText(const SourceDescriptor& source, const Settings& settings, const SourceInputs& inputs,
                    std::stop_token stop) {
    const std::string address = SourceAddress(source, settings, inputs);
    const Bytes body = FetchBody(source, address, SiteCookies(settings).For(address), stop);
    // A transfer cut short by the stop is no page.
    if (stop.stop_requested()) return {};
    return SourceTextOfBody(source, body);
}

Text SourceTextOfBody(const SourceDescriptor& source, const Bytes& body) {
    return Decode(source.decoding, TextFromBytes(body));
}

SourceRows RunSource(const SourceDescriptor& source, const Settings& settings, const SourceInputs& inputs,
                     std::stop_token stop) {
    const Text page = SourcePageText(source, settings, inputs, stop);
    if (page.empty() || stop.stop_requested()) return {};
    return SourceRowsOf(source, page, settings.patterns, std::move(stop));
}

SourceInputs ReadSourceInputs(const SourceDescriptor& source, const Form& form) {
    SourceInputs inputs;
    // Each input box names, through a pointer to member, the SourceInputs field that receives its
    // text.
    for (const SourceInputBox& box : source.inputs) ReadBox(form, box.name, inputs.*box.field);
    return inputs;
}

}  // namespace lumora

/*
 * Builds the plain page read on CurlTransfer with fixed settings: HTTP/1.0, up to 10 redirects to
 * http or https, compression, an old browser agent and no-cache headers. It runs the transfer and
 * returns either the full result or the body alone.
 */
#include "web/http_read_page.h"

namespace lumora {

TransferResult HttpReadPageResult(const std::string& address, std::stop_token stop, const TransferLimits& limits,
                                  const std::string& cookie) {
    detail::CurlTransfer transfer(address, limits);
    transfer.UseHttp10();
    transfer.FollowRedirects(10, false);
    transfer.AcceptCompressed();
    transfer.SetUserAgent(kReadPageUserAgent);
    transfer.AddHeader("Accept: */*");
    transfer.AddHeader("Cache-Control: no-cache");
    transfer.AddHeader("Pragma: no-cache");
    // libcurl keeps a Cookie header of ours off the hops to other hosts.
    if (!cookie.empty()) transfer.AddHeader("Cookie: " + cookie);
    transfer.SetRequest("GET", {});
    return transfer.Run(std::move(stop));
}

Bytes HttpReadPage(const std::string& address, std::stop_token stop, const TransferLimits& limits,
                   const std::string& cookie) {
    // The body is whatever the result holds, so partial bytes survive a read that broke off.
    return HttpReadPageResult(address, std::move(stop), limits, cookie).body;
}

}  // namespace lumora

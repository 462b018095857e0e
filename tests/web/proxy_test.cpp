#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "support/refused_port.h"
#include "support/temp_files.h"
#include "web/curl_transfer.h"
#include "web/http_read_page.h"
#include "web/web_request.h"

namespace lumora {
namespace {

// The default proxy is process-wide: each test puts it back.
struct ProxyGuard {
    explicit ProxyGuard(const std::string& proxy) { SetDefaultProxy(proxy); }
    ~ProxyGuard() { SetDefaultProxy(""); }
};

// A loopback server acting as a plain-HTTP proxy: it answers the absolute
// address it is asked for, which itself refuses every connection.
struct ProxySetUp {
    test::LoopbackServer proxy;
    test::RefusedPort site;
    std::string address = site.base() + "/page";
    ProxySetUp() {
        proxy.Get(".*/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("through", "text/plain");
        });
    }
};

TEST(Proxy, TheDefaultProxyCarriesEveryKindOfRead) {
    ProxySetUp setUp;
    ProxyGuard guard(setUp.proxy.base());
    EXPECT_EQ(HttpReadPage(setUp.address).view(), "through");
    EXPECT_EQ(WebRequest(setUp.address).view(), "through");
}

TEST(Proxy, TheEnvironmentsProxyIsTakenOnlyWhenAskedFor) {
    ProxySetUp setUp;
    test::EnvGuard env("http_proxy", setUp.proxy.base());
    {
        ProxyGuard guard("");
        TransferResult direct = HttpReadPageResult(setUp.address);
        EXPECT_EQ(direct.failure, TransferFailure::Connect);
    }
    ProxyGuard guard("env");
    EXPECT_EQ(HttpReadPage(setUp.address).view(), "through");
}

TEST(Proxy, ARefusingProxyIsNamedInTheFailure) {
    test::RefusedPort proxy;
    test::LoopbackServer site;
    ProxyGuard guard("socks5h://127.0.0.1:" + std::to_string(proxy.port()));
    TransferResult result = HttpReadPageResult(site.base() + "/");
    EXPECT_EQ(result.failure, TransferFailure::Connect);
    EXPECT_EQ(result.message.rfind("through the proxy: ", 0), 0u) << result.message;
    EXPECT_EQ(site.TotalHits(), 0);
}

TEST(Proxy, AFailureIsNotedForTheThreadThatAsked) {
    test::RefusedPort site;
    TransferFailureNote note;
    HttpReadPage(site.base() + "/a");
    EXPECT_EQ(note.Last().rfind(site.base() + "/a: ", 0), 0u) << note.Last();
}

}  // namespace
}  // namespace lumora

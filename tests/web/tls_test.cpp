#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/temp_files.h"
#include "web/http_read_page.h"
#include "web/web_request.h"

namespace lumora {
namespace {

// A self-signed certificate for 127.0.0.1 (P-256, valid for a hundred years)
// and its key: correct in every way except that no trusted authority signed it.
constexpr const char* kSelfSignedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBjzCCATagAwIBAgIUNfEgZDgz5/Q2Yy2H3pDwdGRpfNIwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMTE1NDcyNFoYDzIxMjYxMTE3
MTU0NzI0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATS8qsIMHSeMkudUCBEsxw/YDqIcNglVs5PspbWGKRGuQ6gLOwSNJUK
Cdd1vjG9IxMxyjl/03wqICvGfjxhwG8ro2QwYjAdBgNVHQ4EFgQUfGH0zJmKwnxy
Z/qRd8ZURijJeEswHwYDVR0jBBgwFoAUfGH0zJmKwnxyZ/qRd8ZURijJeEswDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0cAMEQC
IARyyiyENX51LvBpvCr41X6M42DLkiBVpPc6tQdJtY/TAiA9YvtLLcwfeCvul6+q
E7W39/wXTn8o/VmZ24fFrvF9AA==
-----END CERTIFICATE-----
)";
constexpr const char* kSelfSignedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgfuwJZa5jWsnykH/r
4D3aitoByIIfBTKfr7PKthLemsmhRANCAATS8qsIMHSeMkudUCBEsxw/YDqIcNgl
Vs5PspbWGKRGuQ6gLOwSNJUKCdd1vjG9IxMxyjl/03wqICvGfjxhwG8r
-----END PRIVATE KEY-----
)";

class SelfSignedServer {
public:
    SelfSignedServer()
        : m_server(m_files.Write("cert.pem", kSelfSignedCertificate).c_str(),
                   m_files.Write("key.pem", kSelfSignedKey).c_str()) {
        m_server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secret", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Bound already, so connections queue; this only keeps stop() from racing the start.
        for (int i = 0; i < 2000 && m_port > 0 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SelfSignedServer() {
        m_server.stop();
        m_thread.join();
    }
    bool valid() { return m_server.is_valid() && m_port > 0; }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(m_port); }

private:
    test::TempDir m_files;
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST(Tls, AnUntrustedCertificateIsRefused) {
    SelfSignedServer server;
    ASSERT_TRUE(server.valid());
    TransferResult read = HttpReadPageResult(server.base() + "/");
    EXPECT_EQ(read.failure, TransferFailure::Tls) << read.message;
    EXPECT_TRUE(read.body.empty());

    WebRequestParams params;
    EXPECT_TRUE(WebRequest(server.base() + "/", params).empty());
    EXPECT_TRUE(params.responseHeaders.empty());
}

}  // namespace
}  // namespace lumora

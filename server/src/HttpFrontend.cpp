#include "HttpFrontend.h"

#include "HttpTransport.h"
#include "SqlService.h"

namespace brivento::server {

struct HttpFrontend::Impl {
    Impl(ShopGateway& gateway, const HttpOptions& o, Log log)
        : service(gateway, SqlServiceOptions{o.threads, o.shopWorkers, o.maxQueuedPerShop, o.debugLog}),
          transport(service, HttpTransportOptions{o.requestTimeout}, std::move(log)) {}

    SqlService service;
    HttpTransport transport; // gone before the service it hands requests to
};

HttpFrontend::HttpFrontend(ShopGateway& gateway, HttpOptions options, Log log)
    : m_impl(std::make_unique<Impl>(gateway, options, std::move(log))) {}

HttpFrontend::~HttpFrontend() {
    // The workers end first: none may answer into a transport that is gone.
    m_impl->service.stop();
}

int HttpFrontend::bind(const std::string& address, int port) {
    return m_impl->transport.bind(address, port);
}

void HttpFrontend::run() {
    m_impl->transport.run();
    m_impl->service.stop();
}

void HttpFrontend::stop() {
    m_impl->transport.stop();
}

} // namespace brivento::server

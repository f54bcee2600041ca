// The proxy server text of the settings and the system's proxy variables (proxy URLs).
#include "fuzz/fuzz_target.h"

#include "app/core/reg_configuration.h"

WOC_FUZZ_TARGET(proxy_text)
{
    QByteArray host;
    int32_t port = 0;
    woc::ParseProxyServerText(reinterpret_cast<const char*>(data), size, host, port);
    // The same bytes as the two proxy variables, split at the first null byte.
    const QByteArray input = woc::fuzz::InputBytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const woc::TSystemProxySettings system = woc::SystemProxyFromEnvironment(
        split < 0 ? input : input.left(split), split < 0 ? QByteArray() : input.mid(split + 1));
    woc::ParseProxyServerText(system.ProxyServer, host, port);
    return 0;
}

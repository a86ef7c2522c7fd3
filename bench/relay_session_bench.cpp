// One probe or one send after another against a relay, each timed from the call to its return:
// the figures behind the "relay 100 ms away" rows, where the relay sits behind bench/delay_proxy.py
// and every round trip of the dialogue costs 100 ms.
//
//     bench-relay-session --port P --road probe|send --runs N [--tls off|required] [--ca FILE]
//
// The relay is 127.0.0.1:P; the password comes from the environment as in the product. Prints one
// line per run, "<milliseconds> <result>", and exits 1 if any run failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "mail/request_mail.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: bench-relay-session --port P --road probe|send --runs N [--tls off|required] "
                 "[--ca FILE]\n");
    return 2;
}

// The PEM text of --ca FILE (the product's certificate authorities are compiled in instead).
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    RelaySettings relay;
    relay.host = "127.0.0.1";
    relay.licensingMailbox = "licensing@bench.invalid";
    relay.requestMailbox = "requests@bench.invalid";
    relay.probeBound = std::chrono::seconds(30);
    relay.sendBound = std::chrono::seconds(30);
    relay.tls = RelayTls::Off;
    std::string road;
    int runs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--port")
            relay.port = static_cast<unsigned short>(std::atoi(value.c_str()));
        else if (option == "--road")
            road = value;
        else if (option == "--runs")
            runs = std::atoi(value.c_str());
        else if (option == "--tls")
            relay.tls = ParseRelayTls(value);
        else if (option == "--ca")
            relay.caCertificates = ReadFile(value);
        else
            return Usage();
    }
    if (relay.port == 0 || runs <= 0 || (road != "probe" && road != "send"))
        return Usage();

    // A request of the size the form gives, in Chinese.
    const std::u16string request =
        u"授权产品 【Velmira-云打印管理平台软件】\n版本 【专业版】\n授权用户全称 【Example Co(试用授权)】\n"
        u"代理商名称 【Example Reseller】\n授权版本 【V3.0.0】\n纯打印机数 【5】\n复合机数 夏普【2】\n"
        u"刷卡器数量【3】\n节点服务器数量【1】\n"
        u"选购功能列表 【刷卡打印;漫游打印;分账报表;配额管理;设备监控;统一驱动;快捷扫描;】\n\n机器码:\n"
        u"QkZFQkZCRkYwMDA5MDZFQXxQQzAxfDAwMUEyQjNDNEQ1RSYwQzExMjIzMzQ0NTU=";
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int result = road == "probe" ? ProbeMailServer(relay)
                                           : SendRequestMail(relay, request, u"Example Reseller", "buyer@example.com");
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        std::printf("%.1f %d\n", elapsed.count(), result);
        std::fflush(stdout);
        failures += result != 0;
    }
    return failures == 0 ? 0 : 1;
}
